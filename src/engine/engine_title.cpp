/*
 * Answers the title screen's questions from the engine's state and turns its buttons into engine
 * calls. Where a part such as ops, prefs or imaging is absent, the methods that use it return a
 * neutral value or do nothing. Pictures follow a pair of calls: GrabImage takes a reference, and
 * ReleaseImage must give it back. AfterStory and LoadNewest also report how the attempt ended.
 */
#include "engine/engine_title.h"

#include <optional>

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "state/save_data_file.h"

namespace bramble {

std::int32_t EngineTitleHost::GlobalFlag(std::int32_t n) const {
    return e_.ops ? e_.ops->flags().GetVal(n, true) : 0;
}

bool EngineTitleHost::UnlockGallery() const { return e_.runopts.UnlockGallery; }

std::string EngineTitleHost::Version() const {
    std::string v = e_.verstr;
    // A store build names its edition by the age rating.
    if (e_.useSteam && !e_.allAges) {
        // Changes only the copy that is returned, and only the first match; 5 is the length of
        // "Steam". A text without that word stays as it is.
        if (const auto at = v.find("Steam"); at != std::string::npos) v.replace(at, 5, "R18");
    }
    return v;
}

std::int32_t EngineTitleHost::StoredBackground() const {
    return e_.prefs ? e_.prefs->titleBackground.value : 0;
}

void EngineTitleHost::StoreBackground(std::int32_t index) {
    if (e_.prefs) e_.prefs->titleBackground.Set(index);
}

std::shared_ptr<ImageData> EngineTitleHost::GrabImage(std::string_view name) {
    if (!e_.imaging) return nullptr;
    std::shared_ptr<ImageData> image = e_.imaging->ImgCacheGrabFile(name);
    // Counts a reference for the caller, to be given back through ReleaseImage. A null result is
    // logged and needs no release.
    if (image) image->RefUp();
    else log::Warning("The title's background \"" + std::string(name) + "\" cannot be shown");
    return image;
}

void EngineTitleHost::ReleaseImage(std::shared_ptr<ImageData>& image) {
    if (image) ImageData::Release(image);
    image.reset();
}

void EngineTitleHost::ClearScene() {
    if (e_.ops) e_.ops->Op_scene(std::nullopt, std::nullopt, 0, true);
}

void EngineTitleHost::PlaySysVoice(std::string_view name) {
    if (e_.ops) e_.ops->Op_voice_sys(std::string(name), 0);
}

bool EngineTitleHost::MusicPlaying(std::string_view file) const {
    const AudioChannel* bgm = e_.achannels.bgm;
    // The file name alone is not enough: targetActive must hold too, so a channel that merely
    // still carries the name does not count as playing.
    return bgm && bgm->fn && *bgm->fn == file && bgm->targetActive;
}

void EngineTitleHost::PlayMusic(std::string_view file) {
    if (e_.ops) e_.ops->Op_bgm(std::string(file), 0, -1.0f, 1.0f, 0);
}

void EngineTitleHost::FadeOutMusic(std::int32_t fadeTimeMs) {
    if (e_.ops) e_.ops->Op_bgm(std::nullopt, fadeTimeMs, -1.0f, 0.0f, 0);
}

void EngineTitleHost::WaitOnAnimator(Animator& animator) { e_.SetScriptWaitOnAnimator(animator); }

void EngineTitleHost::DeactivateCharacterLayer(float delay, float seconds) {
    if (!e_.chars[1]) return;
    auto a = std::make_unique<Animator>(*e_.chars[1], "fo_bg");
    a->InitDeact(Animator::GetTime(seconds));
    // The queue takes over the animator. The delay is given to the queue, while the length of the
    // fade was set in the animator above.
    QueueAnimator(std::move(a), delay, true, false);
}

void EngineTitleHost::Prestory() { e_.Prestory(); }
void EngineTitleHost::NewGame() { e_.NewGame(); }

bool EngineTitleHost::AfterStory() {
    e_.AfterStory();
    // The engine's AfterStory returns nothing, so the mode is read afterwards to see whether a
    // game is running.
    return e_.uiflow && e_.uiflow->mode == UIFlow::RunState::game;
}

// A false from LoadNewestFile has two meanings, told apart by lastError() at the end. A standard
// exception is logged and counts as a failure, so it does not reach the title screen.
bool EngineTitleHost::LoadNewest() {
    if (!e_.savedata) return false;
    try {
        if (e_.savedata->LoadNewestFile()) return true;
    } catch (const std::exception& ex) {
        log::Error(std::string("Continue cannot load the newest save: ") + ex.what());
        return false;
    }
    // No save: a new game started; else the newest save could not be loaded.
    return e_.savedata->lastError().empty();
}

}  // namespace bramble
