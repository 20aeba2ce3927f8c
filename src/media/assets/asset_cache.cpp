/*
 * Preloads music tracks and character animations ahead of the script lines that use them, and
 * frees them once those lines are past. An asset is found by name and is also filed under its
 * first coming use line; adding a use line or removing passed ones moves it in that index. The
 * loading walk follows the index from a given line, within a time budget and the number of loads
 * each kind allows. Tracks are read on a thread of their own, while animations use asynchronous
 * requests whose finished results are collected separately. The static slots and the list of
 * loading animations are shared by all caches.
 */
#include "media/assets/asset_cache.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/cpu_boost.h"
#include "core/error.h"
#include "core/log.h"
#include "media/assets/asset_io.h"
#include "platform/anim_kit.h"
#include "platform/scene.h"

namespace bramble {

namespace {
// The cache made last is the current one, and its destructor puts the previous one back. Nested
// caches must therefore be destroyed in reverse order of their making.
AssetCache* g_current = nullptr;
}

// --- SharedBufferStream ---

SharedBufferStream::SharedBufferStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : bytes_(bytes ? std::move(bytes) : std::make_shared<const std::vector<std::uint8_t>>()) {}

std::size_t SharedBufferStream::Read(std::span<std::uint8_t> buffer) {
    const auto size = static_cast<std::int64_t>(bytes_->size());
    // Seek allows a position beyond the end, where a read gives 0 bytes. The position cannot be
    // negative, because Seek refuses that.
    if (position_ >= size) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - position_, static_cast<std::int64_t>(buffer.size())));
    std::copy_n(bytes_->data() + position_, n, buffer.data());
    position_ += static_cast<std::int64_t>(n);
    return n;
}

void SharedBufferStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperation("The stream of a preloaded file is read-only.");
}

// In a file of 100 bytes, -10 from the end gives position 90. The member is assigned only after
// the test, so a refused seek leaves the old position in place.
std::int64_t SharedBufferStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) base = Length();
    const std::int64_t target = base + offset;
    if (target < 0) throw IoError("Seek before the start of a preloaded file.");
    position_ = target;
    return position_;
}

// --- Asset ---

std::optional<std::int32_t> AssetCache::Asset::FirstUseLine() const {
    std::optional<std::int32_t> first;
    bool hasParents = false;
    // Living parents take precedence over the asset's own lines: with used parents first needed at
    // 40 and 25 the answer is 25, even if its own first line is 10.
    for (const auto& weak : m_parents) {
        const auto parent = weak.lock();
        if (!parent) continue;
        hasParents = true;
        if (!parent->IsUsed()) continue;
        if (const auto line = parent->FirstUseLine(); line && (!first || *line < *first)) first = line;
    }
    if (!hasParents && !m_futureUseLines.empty()) return m_futureUseLines.front();
    // No living parent has a line to give, so the asset's own first line counts.
    if (hasParents && !first && !m_futureUseLines.empty()) return m_futureUseLines.front();
    return first;
}

// An asset is in use through its own lines or through any living parent that is in use, however
// far up. Expired parents are passed over.
bool AssetCache::Asset::IsUsed() const {
    if (!m_futureUseLines.empty()) return true;
    for (const auto& weak : m_parents) {
        if (const auto parent = weak.lock(); parent && parent->IsUsed()) return true;
    }
    return false;
}

void AssetCache::Asset::AddUseLine(std::int32_t line) {
    // Keeps the list sorted, so its front is the next use. Duplicates stay: a line added twice is
    // stored twice.
    m_futureUseLines.insert(std::upper_bound(m_futureUseLines.begin(), m_futureUseLines.end(), line), line);
}

std::optional<std::int32_t> AssetCache::Asset::RemoveUseLinesUntil(std::int32_t line) {
    const auto keep = std::lower_bound(m_futureUseLines.begin(), m_futureUseLines.end(), line);
    m_futureUseLines.erase(m_futureUseLines.begin(), keep);
    if (m_futureUseLines.empty()) return std::nullopt;
    return m_futureUseLines.front();
}

// --- AssetCache ---

AssetCache::AssetCache(platform::Scene* scene) : scene_(scene), previous_(g_current) { g_current = this; }

AssetCache::~AssetCache() {
    // Must come before the root is destroyed, so that animations remove their players while the
    // parent object still exists.
    Clear();
    if (animationRoot_ && scene_ != nullptr) scene_->Destroy(animationRoot_.get());
    if (g_current == this) g_current = previous_;
}

AssetCache* AssetCache::Current() { return g_current; }

// Only forgets the shared state. It disposes no asset and waits for no thread.
void AssetCache::ResetStatics() {
    g_current = nullptr;
    Track::Next = nullptr;
    CharacterAnimation::Next = nullptr;
    CharacterAnimation::m_animBorrowed = 0;
    CharacterAnimation::loadingAnims().clear();
}

// Seconds from an arbitrary start, so only differences between two calls mean anything. A
// realClock, when set, replaces the steady clock.
double AssetCache::Now() const {
    if (realClock) return realClock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void AssetCache::CountMiss(std::string_view name) {
    auto it = misses.find(name);
    if (it == misses.end()) it = misses.emplace(std::string(name), 0).first;
    ++it->second;
}

// Made on first use. Without a scene the result is null: StartLoad then makes a record without a
// player, and ReturnAnimation destroys the record it is given.
platform::GameObject* AssetCache::animationRoot() {
    if (scene_ == nullptr) return nullptr;
    if (!animationRoot_) {
        // Kept inactive: players waiting here are neither updated nor drawn.
        animationRoot_ = &scene_->CreateObject("AnimationCache");
        animationRoot_->SetActive(false);
    }
    return animationRoot_.get();
}

void AssetCache::File(std::int32_t line, const std::shared_ptr<Asset>& asset) { m_assetsByLine.Add(line, asset); }

void AssetCache::Unfile(std::int32_t line, const std::shared_ptr<Asset>& asset) { m_assetsByLine.Remove(line, asset); }

std::shared_ptr<AssetCache::Asset> AssetCache::AddAssetUseLine(std::string_view name, std::int32_t line,
                                                               const Create& create) {
    std::shared_ptr<Asset> asset;
    std::optional<std::int32_t> filedAt;
    if (const auto it = m_assetsByName.find(name); it != m_assetsByName.end()) {
        asset = it->second;
        // Where it is filed now: under its first use line, when it has one of its own.
        if (!asset->futureUseLines().empty()) filedAt = asset->FirstUseLine();
    } else {
        // The name is registered only after creation succeeds, so a null result leaves no empty
        // entry behind.
        asset = create(*this, std::string(name));
        if (!asset) throw std::invalid_argument("No asset was made for \"" + std::string(name) + "\"");
        m_assetsByName.emplace(std::string(name), asset);
    }
    asset->AddUseLine(line);
    const std::optional<std::int32_t> first = asset->FirstUseLine();
    if (filedAt != first) {
        if (filedAt) Unfile(*filedAt, asset);
        if (first) File(*first, asset);
    }
    return asset;
}

// Registers the asset by name only, without filing it under a line. The loading walk reaches it
// through the children of a filed parent.
std::shared_ptr<AssetCache::Asset> AssetCache::AddChildAsset(std::string_view name, const Create& create) {
    if (const auto it = m_assetsByName.find(name); it != m_assetsByName.end()) return it->second;
    auto asset = create(*this, std::string(name));
    if (!asset) throw std::invalid_argument("No asset was made for \"" + std::string(name) + "\"");
    m_assetsByName.emplace(std::string(name), asset);
    return asset;
}

bool AssetCache::RemoveUnneededAssets(std::int32_t startLine, std::int32_t endLine) {
    if (endLine <= startLine) return false;
    // The loop files and unfiles assets, so it must not walk the live index.
    const auto snapshot = m_assetsByLine.ValuesForRange(startLine, endLine);
    bool freed = false;
    for (const std::shared_ptr<Asset>& asset : *snapshot) {
        if (asset->disposed()) continue;
        if (const auto first = asset->FirstUseLine()) Unfile(*first, asset);
        if (const auto next = asset->RemoveUseLinesUntil(endLine)) {
            File(*next, asset);
        } else {
            // The entry goes only if it still refers to this very asset, so another one registered
            // under the same name stays.
            if (const auto it = m_assetsByName.find(asset->Name); it != m_assetsByName.end() && it->second == asset)
                m_assetsByName.erase(it);
            DisposeRecursive(asset);
            freed = true;
        }
    }
    return freed;
}

// Returns false when the time budget ran out and true otherwise, which includes stopping because a
// kind has no room for more. In both early stops startLine is set to the line to resume from, so
// true does not mean that everything was started.
bool AssetCache::TryLoadAssets(std::int32_t& startLine) {
    const double start = Now();
    // The lines are walked on a copy: starting a load never changes the index, but a kind's
    // budget test may (it takes a turn), and the walk must not depend on that.
    std::vector<std::pair<std::int32_t, std::vector<std::shared_ptr<Asset>>>> lines;
    for (const auto& [line, assets] : m_assetsByLine) {
        if (line >= startLine) lines.emplace_back(line, assets);
    }
    for (auto& [line, assets] : lines) {
        std::vector<std::shared_ptr<Asset>> flat;
        for (const auto& asset : assets) {
            // A parent with children stands for them here: the children are loaded in its place,
            // and only one level down.
            if (asset->m_children.empty()) {
                flat.push_back(asset);
            } else {
                flat.insert(flat.end(), asset->m_children.begin(), asset->m_children.end());
            }
        }
        if (flat.empty()) continue;
        // Tested between lines, not between assets, so a line once begun has all its loads
        // started.
        if (Now() - start > kLoadTimeBudget) {
            startLine = line;
            return false;
        }
        // The line's first asset answers for the whole line. A single track that gets 1 passes,
        // since 1 < 1 is false; if another track holds the slot it gets 0, and the walk stops
        // here.
        if (flat.front()->NumLoadable() < static_cast<std::int32_t>(flat.size())) {
            startLine = line;
            return true;
        }
        for (const auto& asset : flat) {
            // An asset still loading gets through this test, so StartLoad itself must tolerate a
            // repeated call.
            if (!asset->Loaded() && !asset->disposed()) asset->StartLoad();
        }
    }
    // One past the last filed line: if that is 80, the next walk starts at 81.
    if (!m_assetsByLine.empty()) startLine = std::prev(m_assetsByLine.end())->first + 1;
    return true;
}

// The assets stay registered by name and keep their data; only their lines go. Freeing both slots
// lets the next walk pick a new track and animation.
void AssetCache::ClearUsedLines() {
    for (const auto& asset : m_assetsByLine.Values()) asset->ClearUseLines();
    m_assetsByLine.Clear();
    Track::Next = nullptr;
    CharacterAnimation::Next = nullptr;
}

void AssetCache::FreeUnusedAssets() {
    // The copy allows erasing from the map during the loop and keeps each asset alive until it has
    // been handled.
    std::vector<std::shared_ptr<Asset>> snapshot;
    for (const auto& [name, asset] : m_assetsByName) snapshot.push_back(asset);
    for (const auto& asset : snapshot) {
        if (asset->disposed() || asset->IsUsed()) continue;
        if (const auto it = m_assetsByName.find(asset->Name); it != m_assetsByName.end() && it->second == asset)
            m_assetsByName.erase(it);
        // Children are not followed, as they are in the snapshot if registered. An unused parent
        // gives a child no use, so the order of the two does not matter.
        asset->m_children.clear();
        asset->Dispose();
    }
}

void AssetCache::Clear() {
    ClearUsedLines();
    std::vector<std::shared_ptr<Asset>> snapshot;
    for (const auto& [name, asset] : m_assetsByName) snapshot.push_back(asset);
    // Emptied before any disposal, so a lookup by name made meanwhile finds nothing.
    m_assetsByName.clear();
    for (const auto& asset : snapshot) {
        asset->m_children.clear();
        asset->m_parents.clear();
        if (!asset->disposed()) asset->Dispose();
    }
}

void AssetCache::FreeOrphanedAsset(const std::shared_ptr<Asset>& asset) {
    if (const auto it = m_assetsByName.find(asset->Name); it != m_assetsByName.end() && it->second == asset)
        m_assetsByName.erase(it);
    DisposeRecursive(asset);
}

// Disposes the asset after releasing its children. A child shared by two parents survives the
// first one's removal and is freed with the second, unless it has use lines of its own.
// FreeOrphanedAsset calls back into this method, so whole trees are taken down.
void AssetCache::DisposeRecursive(const std::shared_ptr<Asset>& asset) {
    // The links are taken out before the recursion, so the asset no longer lists its children
    // while they are being freed.
    const auto children = std::move(asset->m_children);
    asset->m_children.clear();
    for (const auto& child : children) {
        auto& parents = child->m_parents;
        std::erase_if(parents, [&](const std::weak_ptr<Asset>& p) {
            const auto locked = p.lock();
            return !locked || locked == asset;
        });
        // A part also registered with lines of its own stays while it has them.
        if (parents.empty() && child->futureUseLines().empty()) FreeOrphanedAsset(child);
    }
    if (!asset->disposed()) asset->Dispose();
}

std::vector<std::string> AssetCache::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, asset] : m_assetsByName) out.push_back(name);
    return out;
}

std::vector<std::pair<std::int32_t, std::string>> AssetCache::FiledLines() const {
    std::vector<std::pair<std::int32_t, std::string>> out;
    for (const auto& [line, assets] : m_assetsByLine) {
        for (const auto& asset : assets) out.emplace_back(line, asset->Name);
    }
    return out;
}

// --- Track ---

AssetCache::Track::Track(std::string name) : Asset(std::move(name)) {}

// The thread writes to members through this, so it must have ended before they are destroyed. The
// stop flag ends the read loop between two reads; a read already under way is waited for.
AssetCache::Track::~Track() {
    m_stop.store(true);
    Join();
    if (Next == this) Next = nullptr;
}

// Returns a reference, so the way tracks are opened can be replaced. A load copies the opener at
// its start and is not affected by a later change.
AssetCache::Track::Opener& AssetCache::Track::opener() {
    static Opener open = [](std::string_view name) { return AssetIO::FileRead(name, AssetIO::SubDir::snd); };
    return open;
}

// Asking also claims the slot: the first track to ask becomes Next and keeps getting 1, while
// others get 0 until the slot is cleared, for instance by Dispose.
std::int32_t AssetCache::Track::NumLoadable() {
    if (Next != nullptr && Next != this) return 0;
    Next = this;
    return 1;
}

void AssetCache::Track::StartLoad() {
    if (m_thread.joinable() || m_disposed) return;
    m_thread = std::thread([this, open = opener(), name = Name] {
        try {
            std::unique_ptr<Stream> stream = open ? open(name) : nullptr;
            if (!stream) {
                m_failed.store(true);
                return;
            }
            const std::int64_t length = stream->Length();
            if (length < 0) {
                m_failed.store(true);
                return;
            }
            auto buffer = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(length));
            std::size_t got = 0;
            // Read may return less than asked for: 100 bytes may come as 60 and then 40, each
            // placed after the last.
            while (got < buffer->size() && !m_stop.load()) {
                const std::size_t n = stream->Read(std::span<std::uint8_t>(buffer->data() + got, buffer->size() - got));
                if (n == 0) break;
                got += n;
            }
            // Short when the load was stopped or the stream ended early; the partial data is
            // dropped and the track counts as failed.
            if (got != buffer->size()) {
                m_failed.store(true);
                return;
            }
            m_buffer = std::move(buffer);
            // Stored after the buffer, with release order; the acquire load in GetBuffer then sees
            // a complete buffer whenever it sees true.
            m_loaded.store(true, std::memory_order_release);
        } catch (const std::exception& e) {
            log::Warning("The track \"" + name + "\" could not be preloaded: " + e.what());
            m_failed.store(true);
        }
    });
}

void AssetCache::Track::Join() {
    if (m_thread.joinable()) m_thread.join();
}

void AssetCache::Track::Dispose() {
    if (Next == this) Next = nullptr;
    m_stop.store(true);
    // The thread may still assign m_buffer, so the wait must come before the reset. Streams
    // already handed out share ownership of the bytes and stay readable.
    Join();
    m_buffer.reset();
    m_loaded.store(false);
    m_disposed = true;
}

// Waits for a running load, so it can block the caller. It gives null when no load was started or
// the load failed.
std::shared_ptr<const std::vector<std::uint8_t>> AssetCache::Track::GetBuffer() {
    Join();
    if (m_failed.load() || !m_loaded.load(std::memory_order_acquire)) return nullptr;
    return m_buffer;
}

std::unique_ptr<Stream> AssetCache::Track::GetStream() {
    if (auto buffer = GetBuffer()) return std::make_unique<SharedBufferStream>(std::move(buffer));
    // Without preloaded bytes the track is opened directly, so a failed preload does not by itself
    // stop playback. The result is null if no opener is set.
    const Opener& open = opener();
    return open ? open(Name) : nullptr;
}

// --- CharacterAnimation ---

std::vector<AssetCache::CharacterAnimation*>& AssetCache::CharacterAnimation::loadingAnims() {
    // Holds plain pointers without ownership, so an asset must be taken off the list before it is
    // destroyed.
    static std::vector<CharacterAnimation*> list;
    return list;
}

// The name becomes part of a file path, so only a plain one passes: "sd01" is accepted, while
// "a/b", "c:x" and names containing ".." are refused.
bool AssetCache::CharacterAnimation::ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find("..") != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    if (name.find('/') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
    return true;
}

AssetCache::CharacterAnimation::CharacterAnimation(AssetCache& cache, std::string name)
    : Asset(std::move(name)), cache_(cache) {}

AssetCache::CharacterAnimation::~CharacterAnimation() {
    if (Next == this) Next = nullptr;
    std::erase(loadingAnims(), this);
    DestroyRecord(m_animation);
}

bool AssetCache::CharacterAnimation::Loaded() const {
    if (!m_requestStarted) return false;
    // A started asset without a record has lent it out, and one without a request has nothing left
    // to wait for. Both count as loaded, so the walk does not start them again.
    if (!m_animation || !m_animation->Request) return true;
    return m_animation->Request->isDone();
}

std::int32_t AssetCache::CharacterAnimation::NumLoadable() {
    if (Next != nullptr && Next != this) return 0;
    Next = this;
    // The borrowed count is shared by all animations: while one is out, even the holder of the
    // slot gets 0.
    return m_animBorrowed > 0 ? 0 : 1;
}

void AssetCache::CharacterAnimation::StartLoad() {
    if (m_disposed || m_animation) return;
    platform::GameObject* root = cache_.animationRoot();
    auto record = std::make_unique<Animation>();
    record->Name = Name;
    // Only records with this flag are completed by LoadFinishedAnimations; the others keep their
    // request until they are taken.
    record->AllowEarlyLoad = Name.starts_with("sd");
    // A refused name still gets a record, and a player if there is a root, but no request, so it
    // counts as loaded with no rig.
    if (ValidName(Name)) {
        record->Request = platform::AnimKit::LoadAsync(RigPath(Name));
    } else {
        log::Warning("The character animation name \"" + Name + "\" is not a plain name; it is not loaded");
    }
    if (root != nullptr) {
        platform::GameObject& object = cache_.scene()->CreateObject(Name, root);
        object.SetLayer(9);
        auto& player = object.AddComponent<platform::AnimPlayer>();
        player.fixedScale = true;
        record->Player = &player;
    }
    m_animation = std::move(record);
    m_requestStarted = true;
    loadingAnims().push_back(this);
}

void AssetCache::CharacterAnimation::DestroyRecord(std::unique_ptr<Animation>& record) {
    if (!record) return;
    // The player can be absent, as when the record was made without a scene; then only the record
    // is freed.
    if (platform::AnimPlayer* player = record->Player.get()) {
        player->gameObject().scene().Destroy(&player->gameObject());
    }
    record.reset();
}

// A record that is lent out is not reached from here; ReturnAnimation destroys it when it comes
// back and finds the asset disposed.
void AssetCache::CharacterAnimation::Dispose() {
    if (Next == this) Next = nullptr;
    DestroyRecord(m_animation);
    std::erase(loadingAnims(), this);
    m_disposed = true;
}

void AssetCache::CharacterAnimation::LoadFinishedAnimations() {
    // Each turn searches from the start, because the erase invalidates the iterator and the list
    // may change while a rig is loaded.
    for (;;) {
        auto& loading = loadingAnims();
        const auto it = std::find_if(loading.begin(), loading.end(), [](CharacterAnimation* a) {
            return a->m_animation && a->m_animation->AllowEarlyLoad && a->m_animation->Request &&
                   a->m_animation->Request->isDone();
        });
        if (it == loading.end()) return;
        CharacterAnimation* asset = *it;
        loading.erase(it);
        CpuBoost::Domain boost(true);
        Animation& record = *asset->m_animation;
        if (auto rig = record.Request->asset()) {
            if (platform::AnimPlayer* player = record.Player.get()) player->LoadData(std::move(rig));
        } else {
            log::Warning(record.Request->error());
        }
        // Dropping the request marks the record as finished, after a failure too; the player then
        // simply has no rig.
        record.Request.reset();
    }
}

// Hands the record to the caller, possibly with its request still running, and takes it off the
// list so LoadFinishedAnimations leaves it alone. A disposed asset gives null but still raises the
// count, so every call needs a matching ReturnAnimation, even with null.
std::unique_ptr<AssetCache::CharacterAnimation::Animation> AssetCache::CharacterAnimation::TakeAnimation() {
    if (!m_animation) StartLoad();
    std::erase(loadingAnims(), this);
    ++m_animBorrowed;
    return std::move(m_animation);
}

void AssetCache::CharacterAnimation::ReturnAnimation(AssetCache& cache, std::unique_ptr<Animation> animation) {
    if (m_animBorrowed > 0) --m_animBorrowed;
    if (!animation) return;
    std::shared_ptr<CharacterAnimation> asset;
    platform::GameObject* root = cache.animationRoot();
    // The record goes back only if its asset is still registered, not disposed and has no record.
    // If an animation is taken twice, the second take starts a new load; the first record returned
    // fills the place and the other is destroyed.
    if (cache.TryGetAsset(animation->Name, asset) && !asset->disposed() && !asset->m_animation && root != nullptr) {
        if (platform::AnimPlayer* player = animation->Player.get()) {
            player->gameObject().SetLayer(9);
            // Under the inactive root again, the player is neither updated nor drawn while it
            // waits.
            player->gameObject().SetParent(root, false);
        }
        asset->m_animation = std::move(animation);
        // A request that was never collected goes back on the list, so that it can still be
        // completed here.
        if (asset->m_animation->Request) loadingAnims().push_back(asset.get());
        return;
    }
    asset.reset();
    DestroyRecord(animation);
}

}  // namespace bramble
