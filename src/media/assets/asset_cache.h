#pragma once

// The cache of prefetched pictures, music tracks and character animations. Every asset is kept by
// name; those registered with a script line are also filed under their first use line, so the
// prefetcher can start loads in line order and free the assets of lines already passed.
//
// Pictures (AssetCache::Image, media/image/asset_cache_image.h) decode on the worker pool and
// become textures on the main thread; one music track at a time is read whole on a thread of its
// own; one character animation at a time is requested from the animation kit. The maps are used
// on the main thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/multi_value_dictionary.h"
#include "core/stream_utils.h"
#include "platform/anim_kit.h"
#include "platform/handle.h"
#include "platform/scene.h"

namespace bramble {

// A read-only stream over bytes it shares with others: the bytes stay alive while the stream
// does, whoever else lets them go.
class SharedBufferStream final : public Stream {
public:
    explicit SharedBufferStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_->size()); }
    bool CanSeek() const override { return true; }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::int64_t position_ = 0;
};

class AssetCache {
public:
    class Asset : public std::enable_shared_from_this<Asset> {
    public:
        explicit Asset(std::string name) : Name(std::move(name)) {}
        virtual ~Asset() = default;
        Asset(const Asset&) = delete;
        Asset& operator=(const Asset&) = delete;

        virtual bool Loaded() const = 0;
        // How many more assets of this kind may start loading now.
        virtual std::int32_t NumLoadable() = 0;
        virtual void StartLoad() = 0;
        virtual void Dispose() = 0;

        // Without parents the first use line; with parents the smallest first use line of the
        // parents in use. None when neither gives one.
        std::optional<std::int32_t> FirstUseLine() const;
        bool IsUsed() const;
        // Use lines are kept sorted, so the first is the earliest whatever the order of
        // registration.
        void AddUseLine(std::int32_t line);
        void ClearUseLines() { m_futureUseLines.clear(); }
        // Drops the use lines before `line`; the new first one, or none when none is left.
        std::optional<std::int32_t> RemoveUseLinesUntil(std::int32_t line);
        const std::vector<std::int32_t>& futureUseLines() const { return m_futureUseLines; }

        bool disposed() const { return m_disposed; }

        const std::string Name;
        std::vector<std::weak_ptr<Asset>> m_parents;
        std::vector<std::shared_ptr<Asset>> m_children;

    protected:
        std::vector<std::int32_t> m_futureUseLines;
        bool m_disposed = false;
    };

    class Image;  // media/image/asset_cache_image.h
    class Track;
    class CharacterAnimation;

    // Makes the asset of a name new to the cache.
    using Create = std::function<std::shared_ptr<Asset>(AssetCache& cache, const std::string& name)>;

    // `scene` holds the "AnimationCache" object of the character animations (none: the cache
    // takes no animations). The newest cache is the current one.
    explicit AssetCache(platform::Scene* scene = nullptr);
    // Clear().
    ~AssetCache();
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    // The cache made last and not yet destroyed, or null.
    static AssetCache* Current();

    // A use of the asset `name` at `line`, made with `create` when new.
    std::shared_ptr<Asset> AddAssetUseLine(std::string_view name, std::int32_t line, const Create& create);
    // The part asset of that name (not filed by line), made with `create` when new.
    std::shared_ptr<Asset> AddChildAsset(std::string_view name, const Create& create);

    template <class T>
    bool TryGetAsset(std::string_view name, std::shared_ptr<T>& out) const {
        const auto it = m_assetsByName.find(name);
        if (it == m_assetsByName.end()) return false;
        out = std::dynamic_pointer_cast<T>(it->second);
        return out != nullptr;
    }
    bool Contains(std::string_view name) const { return m_assetsByName.find(name) != m_assetsByName.end(); }
    std::size_t size() const { return m_assetsByName.size(); }

    // Frees the assets filed under lines in [startLine, endLine) whose every use line is before
    // endLine; the others are filed again under their next use line. True when any was freed.
    bool RemoveUnneededAssets(std::int32_t startLine, std::int32_t endLine);
    // Starts the loads of the filed lines from startLine on, in line order, within the time and
    // memory budgets. False when it stopped for time; startLine tells where to go on.
    bool TryLoadAssets(std::int32_t& startLine);
    // Forgets every use line and frees the track and animation turns.
    void ClearUsedLines();
    // Frees every asset no longer in use.
    void FreeUnusedAssets();
    // Frees everything.
    void Clear();
    void FreeOrphanedAsset(const std::shared_ptr<Asset>& asset);

    // Every asset's name, parts included (tests, diagnostics).
    std::vector<std::string> Names() const;
    // The line index as (line, name) pairs, lines ascending (tests, diagnostics).
    std::vector<std::pair<std::int32_t, std::string>> FiledLines() const;

    platform::Scene* scene() const { return scene_; }
    // The "AnimationCache" object (made on first use), or null without a scene.
    platform::GameObject* animationRoot();

    // Real seconds for the time budget (tests set a manual clock).
    std::function<double()> realClock;
    static constexpr double kLoadTimeBudget = 0.25;

    // Counts of the image lookups the cache could not serve from a preload, by name (the
    // engine logs them; tests read them).
    std::map<std::string, std::int32_t, std::less<>> misses;
    void CountMiss(std::string_view name);

    // Back to no current cache and free turns (tests).
    static void ResetStatics();

private:
    void File(std::int32_t line, const std::shared_ptr<Asset>& asset);
    void Unfile(std::int32_t line, const std::shared_ptr<Asset>& asset);
    void DisposeRecursive(const std::shared_ptr<Asset>& asset);
    double Now() const;

    platform::Scene* scene_ = nullptr;
    platform::Handle<platform::GameObject> animationRoot_;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> m_assetsByName;
    MultiValueDictionary<std::int32_t, std::shared_ptr<Asset>> m_assetsByLine;
    AssetCache* previous_ = nullptr;
};

// A sound file read whole on a thread of its own. The bytes are shared: a stream handed out keeps
// them alive after the asset is freed.
class AssetCache::Track final : public Asset {
public:
    using Opener = std::function<std::unique_ptr<Stream>(std::string_view name)>;

    explicit Track(std::string name);
    // Stops and joins the reading thread.
    ~Track() override;

    bool Loaded() const override { return m_loaded.load(std::memory_order_acquire); }
    // 0 while another track holds the turn; otherwise this track takes it and 1.
    std::int32_t NumLoadable() override;
    void StartLoad() override;
    void Dispose() override;

    // The file's bytes: the preloaded ones (waiting for the read to end), else null when the
    // read never started or failed.
    std::shared_ptr<const std::vector<std::uint8_t>> GetBuffer();
    // A stream of the file: over the preloaded bytes, else a fresh one from the sound lookup.
    std::unique_ptr<Stream> GetStream();

    // The track allowed to load (none when free).
    static inline Track* Next = nullptr;
    // How the file is opened (the sound lookup list by default; tests replace it).
    static Opener& opener();

private:
    void Join();

    std::thread m_thread;
    std::shared_ptr<std::vector<std::uint8_t>> m_buffer;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_stop{false};
};

// A character animation: a player of the animation kit on an object of its own under
// "AnimationCache", and the request loading its rig.
class AssetCache::CharacterAnimation final : public Asset {
public:
    struct Animation {
        std::string Name;
        platform::Handle<platform::AnimPlayer> Player;
        std::shared_ptr<platform::AnimDataRequest> Request;
        bool AllowEarlyLoad = false;
    };

    CharacterAnimation(AssetCache& cache, std::string name);
    ~CharacterAnimation() override;

    bool Loaded() const override;
    // 0 while another animation holds the turn or one is lent out; otherwise takes the turn.
    std::int32_t NumLoadable() override;
    void StartLoad() override;
    void Dispose() override;

    bool hasRecord() const { return m_animation != nullptr; }
    bool requestStarted() const { return m_requestStarted; }

    // Hands the record out (starting the load when there is none).
    std::unique_ptr<Animation> TakeAnimation();
    // Gives a lent record back to its asset, or destroys its player when the asset is gone.
    static void ReturnAnimation(AssetCache& cache, std::unique_ptr<Animation> animation);
    // Gives the rigs of finished early-loading requests to their players.
    static void LoadFinishedAnimations();

    static inline CharacterAnimation* Next = nullptr;
    // Records lent out and not yet returned.
    static inline std::int32_t m_animBorrowed = 0;
    static std::vector<CharacterAnimation*>& loadingAnims();
    // The path of a name's rig in the game data.
    static std::string RigPath(std::string_view name) { return "anim/" + std::string(name) + ".bytes"; }
    // Whether a name may become a rig path: no folder steps, no leading "/" or "\".
    static bool ValidName(std::string_view name);

private:
    static void DestroyRecord(std::unique_ptr<Animation>& record);

    AssetCache& cache_;
    std::unique_ptr<Animation> m_animation;
    bool m_requestStarted = false;
};

}  // namespace bramble
