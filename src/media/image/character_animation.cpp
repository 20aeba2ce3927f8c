/*
 * Ties one character player, borrowed from the asset cache, to an image layer for as long as the
 * binding lives. The constructor first gives back the layer's previous character, then GetPlayer
 * borrows, places and poses the new one. Data that is already loaded goes to the player at once;
 * otherwise an ImageLoader component polls the request and finishes the job in a later update.
 * Binding and loader share one diff cell, so a change made during the load still counts. The wait
 * flag and the hooks are static and shared by all bindings. Destroy returns the player together
 * with a load that is still open.
 */
#include "media/image/character_animation.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/cpu_boost.h"
#include "core/error.h"
#include "core/log.h"
#include "media/assets/util_text.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "platform/transform.h"

namespace bramble {

namespace {

constexpr char kSeparator = '\x0E';

std::shared_ptr<AssetCache::Asset> MakeAnimation(AssetCache& cache, const std::string& name) {
    return std::make_shared<AssetCache::CharacterAnimation>(cache, name);
}

// Both variables are set with a transition time of 0, unlike SetDiff, which passes on its caller's
// time.
void SetVariables(platform::AnimPlayer& player, std::int32_t langNum, std::int32_t diff) {
    player.SetVariable("language", static_cast<float>(langNum), 0.0f, 0);
    player.SetVariable("diff", static_cast<float>(diff), 0.0f, 0);
}

}  // namespace

CharacterAnimation::Hooks& CharacterAnimation::hooks() {
    static Hooks h;
    return h;
}

// Turns the engine's language into a position in languageOrder by way of the folder name, because
// the two orders differ: the folder "en" gives 1, although the engine numbers English 0. A
// language without a folder, or with one that is not listed, gives 0, the place of "jp".
std::int32_t CharacterAnimation::LanguageNumber() {
    const std::int32_t lang = hooks().language ? hooks().language() : UtilText::CurrentLanguage();
    const char* folder = Imaging::LanguageFolder(lang);
    if (folder == nullptr) return 0;
    const auto it = std::find(languageOrder.begin(), languageOrder.end(), std::string_view(folder));
    return it == languageOrder.end() ? 0 : static_cast<std::int32_t>(it - languageOrder.begin());
}

// --- ImageLoader ---

void CharacterAnimation::ImageLoader::CoLoad(std::shared_ptr<platform::AnimDataRequest> request,
                                             std::shared_ptr<std::int32_t> diff, std::int32_t langNum, bool wait) {
    // Only stores the load; Update does the polling. The diff arrives as a shared cell and not as
    // a number, so Finish reads the value that holds when the data is there.
    request_ = std::move(request);
    diff_ = std::move(diff);
    langNum_ = langNum;
    wait_ = wait;
}

void CharacterAnimation::ImageLoader::Update() {
    // Finish empties request_, so it runs once even if Update is called again before the component
    // is gone.
    if (request_ && request_->isDone()) Finish();
}

void CharacterAnimation::ImageLoader::Finish() {
    CpuBoost::Domain boost(true);
    // Taken out of the member first, so pending() is already false if the hook below ends the
    // binding, and Destroy then has no load to hand back.
    const std::shared_ptr<platform::AnimDataRequest> request = std::move(request_);
    request_.reset();
    platform::AnimPlayer* player = gameObject().GetComponent<platform::AnimPlayer>();
    if (auto rig = request->asset()) {
        if (player != nullptr) {
            player->LoadData(std::move(rig));
            // Set after LoadData, from the shared cell: a SetDiff(3) made during the load of a
            // character bound with diff 1 ends up as 3 here.
            SetVariables(*player, langNum_, diff_ ? *diff_ : 0);
        }
    } else {
        // A failed load only logs. It still passes through the block below, so the story cannot
        // hang on it.
        log::Warning(request->error());
    }
    // Both flags are cleared before the hook runs, because the continued story may bind another
    // character that sets the static flag anew. If wait_ were still true, OnDestroy would later
    // clear that newer wait.
    if (wait_) {
        wait_ = false;
        CharacterAnimation::SetWaitForLoad(false);
        if (hooks().clickADV) hooks().clickADV();
    }
    gameObject().scene().Destroy(this);
}

// Unlike Finish, this does not call clickADV: the wait ends, but the story is not advanced. The
// move leaves request_ empty, so pending() is false afterwards.
std::shared_ptr<platform::AnimDataRequest> CharacterAnimation::ImageLoader::Abandon() {
    if (wait_) {
        wait_ = false;
        CharacterAnimation::SetWaitForLoad(false);
    }
    return std::move(request_);
}

void CharacterAnimation::ImageLoader::OnDestroy() {
    // Destroyed with the load still open (its object went): the story does not wait for it.
    if (wait_) {
        wait_ = false;
        CharacterAnimation::SetWaitForLoad(false);
    }
    request_.reset();
}

// --- the binding ---

CharacterAnimation::CharacterAnimation(ImageObj& objs, std::string animName, std::int32_t diff, bool clip, bool wait)
    : animName_(std::move(animName)), diff_(std::make_shared<std::int32_t>(diff)) {
    // The old character goes back before the new one is borrowed, so rebinding the same name finds
    // its player in the cache again.
    if (objs.anim) objs.anim->Destroy();
    cacheEntry_ = GetPlayer(objs, animName_, diff, clip, wait, diff_);
}

CharacterAnimation::~CharacterAnimation() { Destroy(); }

// Returns the borrowed record, which the caller owns until Destroy hands it back. The result is
// null without a cache, and a record may also come without a player; player() then gives null and
// the other methods cope with that.
std::unique_ptr<CharacterAnimation::Animation> CharacterAnimation::GetPlayer(ImageObj& objs, const std::string& animName,
                                                                             std::int32_t diff, bool clip, bool wait,
                                                                             const std::shared_ptr<std::int32_t>& diffCell) {
    AssetCache* cache = AssetCache::Current();
    if (cache == nullptr) {
        log::Warning("No asset cache: the character animation \"" + animName + "\" is not shown");
        return nullptr;
    }
    std::shared_ptr<AssetCache::CharacterAnimation> entry;
    // Only a miss registers the animation and starts its load. An entry that was prefetched keeps
    // the request it already has, finished or not.
    if (!cache->TryGetAsset(animName, entry)) {
        const std::int32_t line = hooks().currentLine ? hooks().currentLine() : 0;
        entry = std::static_pointer_cast<AssetCache::CharacterAnimation>(cache->AddAssetUseLine(animName, line, &MakeAnimation));
        entry->StartLoad();
    }
    std::unique_ptr<Animation> record = entry->TakeAnimation();
    platform::AnimPlayer* player = record ? record->Player.get() : nullptr;
    if (player == nullptr) return record;

    platform::GameObject& object = player->gameObject();
    object.SetLayer(8);
    object.SetParent(&objs.group, false);
    object.transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, -0.1f));
    object.transform().SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
    // Players are reused, so placement and colour are set anew on each borrow. This also undoes an
    // alpha left by SetAlpha, which Destroy does not reset.
    player->SetVertexColor(platform::Color(0.5f, 0.5f, 0.5f, 1.0f));

    const std::int32_t langNum = LanguageNumber();
    if (record->Request && record->Request->isDone()) {
        // Loaded already (prefetched): the character shows at once and nothing waits.
        if (auto rig = record->Request->asset()) {
            player->LoadData(std::move(rig));
        } else {
            log::Warning(record->Request->error());
        }
        record->Request.reset();
    }
    // The block above has emptied a finished request, so only a load still under way gets a
    // loader. A finished one, even a failed one, takes the other branch and never sets the wait
    // flag.
    if (record->Request) {
        if (wait) SetWaitForLoad(true);
        auto& loader = object.AddComponent<ImageLoader>();
        loader.CoLoad(std::move(record->Request), diffCell, langNum, wait);
        record->Request.reset();
    } else {
        SetVariables(*player, langNum, diff);
    }
    if (clip) {
        player->renderToTexture = true;
        player->textureWidth = 2048;
        player->textureHeight = 1024;
        player->clip = true;
        // The rectangle is centred on the player's origin: x runs from -750 to 750 and y from -450
        // to 450.
        player->clipRect = platform::Rect(-750.0f, -450.0f, 1500.0f, 900.0f);
    }
    player->Pose();
    // Called as soon as the player is placed, even while its data is still loading.
    if (hooks().unlock) hooks().unlock(animName);
    return record;
}

// The cell is written even without a player, so diff() and Export give the new value and a loader
// still at work picks it up.
void CharacterAnimation::SetDiff(std::int32_t diff, float time) {
    *diff_ = diff;
    if (platform::AnimPlayer* p = player()) p->SetVariable("diff", static_cast<float>(diff), time, 0);
}

void CharacterAnimation::SetGrayscale(float value) {
    if (platform::AnimPlayer* p = player()) p->SetGrayscale(value);
}

float CharacterAnimation::Alpha() const {
    const platform::AnimPlayer* p = player();
    return p ? p->vertexColor().a : 0.0f;
}

void CharacterAnimation::SetAlpha(float alpha) {
    if (platform::AnimPlayer* p = player()) {
        platform::Color c = p->vertexColor();
        c.a = alpha;
        p->SetVertexColor(c);
        p->Pose();
    }
}

// An empty cacheEntry_ marks a binding that has nothing to give back, which makes repeated calls
// harmless, such as an explicit one followed by the destructor's.
void CharacterAnimation::Destroy() {
    if (!cacheEntry_) return;
    if (platform::AnimPlayer* p = player()) {
        // A load still open goes back with the record, so the next borrower finishes it.
        if (auto* loader = p->gameObject().GetComponent<ImageLoader>()) {
            // Must come before the loader is destroyed, since its OnDestroy drops the request it
            // still holds.
            if (loader->pending()) cacheEntry_->Request = loader->Abandon();
            p->gameObject().scene().Destroy(loader);
        }
        p->renderToTexture = false;
        p->clip = false;
        p->SetGrayscale(0.0f);
        p->Pose();  // the texture goes now, not when the player is next borrowed
    }
    if (AssetCache* cache = AssetCache::Current()) {
        AssetCache::CharacterAnimation::ReturnAnimation(*cache, std::move(cacheEntry_));
    } else if (platform::AnimPlayer* p = player()) {
        // With no cache to take the player back, its object is destroyed here. The record has not
        // been moved on this path, so player() still works.
        p->gameObject().scene().Destroy(&p->gameObject());
    }
    cacheEntry_.reset();
}

std::string CharacterAnimation::Export() const { return "ani," + animName_ + kSeparator + std::to_string(*diff_); }

// Every check runs before the layer is touched, so a bad text leaves the present character in
// place.
void CharacterAnimation::Import(ImageObj& objs, std::string_view data) {
    if (!data.starts_with("ani,")) throw std::invalid_argument("Not a character animation state: \"" + std::string(data) + "\"");
    const std::string_view rest = data.substr(4);
    const std::size_t sep = rest.find(kSeparator);
    // Without a separator the whole rest is the name and diffText stays empty, which the check
    // below rejects.
    const std::string name(rest.substr(0, sep));
    const std::string_view diffText = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    std::int32_t diff = 0;
    const auto [end, ec] = std::from_chars(diffText.data(), diffText.data() + diffText.size(), diff);
    // The number must fill the whole field: "12" passes, while "12x" stops early at the x and is
    // refused, as is a value too large for 32 bits.
    if (diffText.empty() || ec != std::errc() || end != diffText.data() + diffText.size())
        throw FormatError("The expression of a character animation state is no integer: \"" + std::string(diffText) + "\"");
    // A name from a save resolves only as a plain name of the game's animations.
    if (!AssetCache::CharacterAnimation::ValidName(name))
        throw std::invalid_argument("Not a character animation name: \"" + name + "\"");
    // The constructor has already emptied the old binding when the assignment deletes it, so that
    // binding's own Destroy does nothing.
    objs.anim = std::make_unique<CharacterAnimation>(objs, name, diff, true, false);
}

}  // namespace bramble
