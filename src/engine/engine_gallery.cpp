/*
 * Serves the gallery screens from the engine: it reads lists, fetches pictures, opens image
 * archives, plays replays and shows animations on the first character layer. Failures to load a
 * picture or an archive are logged and reported through the return value instead of being thrown
 * at the gallery. A replay runs in the ordinary script engine, marked as a single run so that its
 * end leads back to the gallery.
 */
#include "engine/engine_gallery.h"

#include <exception>

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/assets/asset_cache.h"
#include "media/assets/util_text.h"
#include "media/image/character_animation.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "ops/animation_commands.h"
#include "ops/script_ops.h"
#include "platform/task.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "script/script_text.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

// Both parameters are taken by value, so the coroutine keeps its own copy of the action while it
// waits; a reference could dangle once the caller has returned.
platform::Task After(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

}  // namespace

bool EngineGalleryHost::AllAges() const { return e_.allAges; }

// Without an image tracker, every picture counts as not seen.
bool EngineGalleryHost::Seen(std::string_view name) const { return e_.imgtrack && e_.imgtrack->ImgStat(name); }

std::optional<std::vector<std::string>> EngineGalleryHost::ReadList(std::string_view file) {
    auto lines = UtilText::TxtToList(file, AssetIO::SubDir::ext);
    // No value means that the list could not be read, which the caller can tell from a list that
    // is merely empty.
    if (!lines) return std::nullopt;
    return std::vector<std::string>(std::move(*lines));
}

std::shared_ptr<ImageData> EngineGalleryHost::GrabImage(std::string_view name) {
    if (!e_.imaging) return nullptr;
    std::shared_ptr<ImageData> image;
    try {
        image = e_.imaging->ImgCacheGrabFile(name);
    } catch (const std::exception& ex) {
        log::Error("The gallery's picture \"" + std::string(name) + "\" cannot be shown: " + ex.what());
        return nullptr;
    }
    // The picture is marked as used at the current imaging time before it is handed out. A null
    // picture takes the warning and is returned as null.
    if (image) image->RefUp(e_.imaging->now());
    else log::Warning("The gallery's picture \"" + std::string(name) + "\" cannot be shown");
    return image;
}

// True means that this call opened the archive, so the caller knows that closing it again is its
// own task.
bool EngineGalleryHost::OpenArchive(std::string_view name, bool loading) {
    if (!e_.imaging) return false;
    // An archive someone else opened stays theirs: it is neither opened again nor closed here.
    for (const std::string& open : script_text::Split(e_.imaging->GetOpenArchives(), '+')) {
        if (open == name) return false;
    }
    try {
        e_.imaging->LoadArchive(name, loading);
        return true;
    } catch (const std::exception& ex) {
        log::Warning("The gallery's image archive \"" + std::string(name) + "\" cannot be opened: " + ex.what());
        return false;
    }
}

void EngineGalleryHost::CloseArchive(std::string_view name) {
    if (e_.imaging) e_.imaging->CloseArchive(name);
}

void EngineGalleryHost::PlaySysVoice(std::string_view name) {
    if (e_.ops) e_.ops->Op_voice_sys(std::string(name), 0);
}

std::optional<std::int32_t> EngineGalleryHost::ReplayLine(std::string_view label) {
    const auto lines = ScriptBramble::FindScriptLines("replay");
    if (!lines) return std::nullopt;
    // Labels stand in the script with a colon: "scene1" matches the line "scene1:" and nothing
    // longer. The result is the zero-based index of the first match.
    const std::string wanted = std::string(label) + ":";
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if ((*lines)[i] == wanted) return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

bool EngineGalleryHost::StartReplay(std::string_view label) {
    if (!e_.runstack || !e_.actscr || !e_.uiflow) return false;
    // The label is looked up before the run stack is touched: a missing one changes nothing.
    const auto line = ReplayLine(label);
    if (!line) {
        log::Warning("The replay \"" + std::string(label) + "\" has no line \"" + std::string(label) +
                     ":\" in the script replay; it does not start");
        return false;
    }
    e_.runstack->Clear();
    e_.runstack->CallScript("replay");
    // Set after CallScript, because the line belongs to the script just called; ReplayLine
    // searched that same script.
    e_.actscr->scrCurLine = *line;
    e_.ReInit();
    e_.FadeAll(1000);
    e_.uiflow->FadeShade(true);
    EngineMain* engine = &e_;
    // The game opens two seconds later, behind the shade. `scriptRunSingle` is set before the
    // script continues, so that even a replay ending at once returns to the gallery. The lambda
    // holds the engine and not this host, so it does not depend on the host's lifetime.
    e_.StartTask(After(2.0f, [engine] {
        engine->uiflow->OpenGame();
        engine->scriptRunSingle = true;
        engine->ScriptContinue();
    }));
    return true;
}

void EngineGalleryHost::ShowAnimation(std::string_view name, std::int32_t variant) {
    ImageObj* layer = e_.chars[0].get();
    if (!layer) return;
    anim_commands::ShowAnimation(*layer, std::string(name), variant, 0.0f, 0.0f, 0.75f, true, false);
}

void EngineGalleryHost::SetAnimationVariant(std::int32_t variant) {
    if (ImageObj* layer = e_.chars[0].get()) anim_commands::SetAnimationDiff(*layer, variant, 150, 0.0f);
}

void EngineGalleryHost::HideAnimation() {
    ImageObj* layer = e_.chars[0].get();
    // A layer without an animation is left as it is, so a still picture on it is not hidden.
    if (!layer || !layer->anim) return;
    layer->anim.reset();
    layer->SetActive(false);
}

void EngineGalleryHost::ClearAssetCache() {
    if (e_.assetCache) e_.assetCache->Clear();
}

void EngineGalleryHost::CrossFade(std::int32_t fadeTimeMs) {
    if (e_.uiflow) e_.uiflow->UITxfade(fadeTimeMs);
}

}  // namespace bramble
