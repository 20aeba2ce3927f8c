/*
 * Gives script commands and the movie player their access to the engine, through two separate
 * hosts. EngineCommandHost hands out plain pointers to engine parts, which may be null and stay
 * the engine's own, and decides whether a movie or an episode can be used now or must be
 * downloaded first. EngineVideoHost lets a movie take over the screen: it pushes and returns the
 * movie's screen object, switches the text window and scene camera, and drops the script's wait
 * for the movie.
 */
#include "engine/engine_command_host.h"

#include <algorithm>

#include "menus/ui_title.h"
#include "prefs/engine_prefs.h"

#include "core/obj_timing.h"
#include "engine/engine_main.h"
#include "media/assets/downloader.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/screen_effects.h"
#include "platform/app_services.h"
#include "platform/render.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"
#include "media/image/imaging.h"
#include "ops/pending_ops.h"
#include "ops/sound_labels.h"
#include "script/read_tracker.h"
#include "state/save_data_file.h"

namespace bramble {

ScriptBramble* EngineCommandHost::Script() { return e_.actscr.get(); }
bool EngineCommandHost::Skipping() const { return e_.skipping; }
void EngineCommandHost::StopSkipping() { e_.StopSkipping(); }
bool EngineCommandHost::ScriptRunSingle() const { return e_.scriptRunSingle; }
AnimatorList* EngineCommandHost::Animators() { return e_.anim.get(); }
void EngineCommandHost::SetScriptWait(std::unique_ptr<ObjTiming> timer) { e_.SetScriptWait(std::move(timer)); }

AudioChannel* EngineCommandHost::Channel(std::int32_t index) {
    if (index < 0 || index > 15) return nullptr;
    return e_.achannels[index];
}

void EngineCommandHost::SaveGlobalData() {
    if (e_.savedata) e_.savedata->SaveGlobalData();
}

void EngineCommandHost::LoadLate() { e_.LoadLate(); }
// The reset is handed over as a task, and its end is not awaited here.
void EngineCommandHost::ResetAudioEffects() { e_.StartTask(e_.CoResetAudioEffects()); }
void EngineCommandHost::VibratePad() { pending::NotBuilt("Game pad vibration"); }

// An empty name is dropped here, before it can reach the tracker.
void EngineCommandHost::UnlockItem(const std::string& name) {
    if (e_.imgtrack && !name.empty()) e_.imgtrack->ItemUnlock(name);
}

UIFlow* EngineCommandHost::Flow() { return e_.uiflow; }
UIAdv* EngineCommandHost::Adv() { return e_.advmain; }
Video* EngineCommandHost::Movie() { return e_.video; }
ScreenExpose* EngineCommandHost::Expose() { return e_.screenExpose; }

// The sign is tested before the cast, because a negative slot would turn into a huge unsigned
// number.
ImageObj* EngineCommandHost::Layer(std::int32_t slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= e_.chars.size()) return nullptr;
    return e_.chars[static_cast<std::size_t>(slot)].get();
}

ImageObj* EngineCommandHost::SpeakerThumb() { return e_.speakerThumb.get(); }
Imaging* EngineCommandHost::Images() { return e_.imaging.get(); }

// True means that no download stands in the way, not that the file was found: a name unknown to
// the download table also gives true. False means that the movie has to be fetched first, and the
// caller should not start it.
bool EngineCommandHost::RequireVideo(const std::string& fileName) {
    // A copy in the cache folder is the downloaded one (whichever case its name is in).
    if (Video::FindFile(e_.app().temporaryCachePath(), fileName))
        return true;
    // The downloadable movies are named in upper case ("OP.mp4"); the table's names are not.
    std::string stored = fileName;
    // Without a dot this is the largest possible position, so the loop below then covers the whole
    // name.
    const auto dot = stored.rfind('.');
    // Only the letters before the last dot change: "op.mp4" becomes "OP.mp4". The extension keeps
    // its case, as the lookup compares against names of that form.
    for (std::size_t i = 0; i < stored.size() && i < dot; ++i)
        if (stored[i] >= 'a' && stored[i] <= 'z')
            stored[i] = static_cast<char>(stored[i] - 'a' + 'A');
    DownloadableAsset* asset = DownloadableAsset::GetVideo(stored);
    if (!asset || asset->Downloaded())
        return true;
    // Only opens the download screen; the false below is returned even when there is no screen
    // stack to open it.
    if (e_.uiflow) e_.uiflow->OpenDownload(*asset, true);
    return false;
}

// Without a screen stack nothing can be fetched, so only episode 0 counts as present.
bool EngineCommandHost::RequireEpisode(std::int32_t episodeNumber) {
    return e_.uiflow ? e_.uiflow->RequireDownload(episodeNumber) : episodeNumber == 0;
}

// An empty optional means that no script is loaded, which differs from a script that yields an
// empty list.
std::optional<std::vector<std::int64_t>> EngineCommandHost::VoicePositionsAhead() {
    if (!e_.actscr)
        return std::nullopt;
    return sound_labels::ParseSoundSli(*e_.actscr);
}

std::map<std::string, std::int64_t> EngineCommandHost::SoundLabels(const std::string& track,
                                                                   const std::string& extension) {
    return sound_labels::ParseSoundSli(track, extension);
}

// A title screen that exists gets the index as given. Otherwise the choice goes into the
// preferences, clamped to the list of backgrounds: -1 is stored as 0, and a number past the end as
// the last index.
void EngineCommandHost::SetTitleBackground(std::int32_t index) {
    UITitle* title = e_.uiflow && e_.uiflow->titleMenu ? e_.uiflow->titleMenu->GetComponent<UITitle>() : nullptr;
    if (title) {
        title->SetBackgroundImage(index);
    } else if (e_.prefs) {
        e_.prefs->titleBackground.Set(std::clamp(index, 0, static_cast<std::int32_t>(UITitle::kBackgrounds.size()) - 1));
    }
}

// A static member, so the value can be set before any title screen exists.
void EngineCommandHost::SetTitleCallCharacter(std::int32_t value) { UITitle::charvoice = value; }

// --- EngineVideoHost ---

platform::AppServices* EngineVideoHost::App() { return &e_.app(); }
AudioChannel* EngineVideoHost::MovieChannel() { return e_.achannels.movie; }

void EngineVideoHost::PushScreen(platform::GameObject& vobj) {
    if (e_.uiflow)
        e_.uiflow->CallScreen(vobj, true, UIFlow::TransitionType::none);
}

// Compares addresses, so it is true only for this very object. ReturnScreen takes no object and
// closes through the stack, so this is the way to tell first whose screen is on top.
bool EngineVideoHost::ScreenOnTop(platform::GameObject& vobj) {
    return e_.uiflow && e_.uiflow->top() == &vobj;
}

void EngineVideoHost::ReturnScreen() {
    if (e_.uiflow)
        e_.uiflow->ReturnScreen(false);
}

// Without a stack or a window object the answer is false, and SetTextWindowActive then does
// nothing.
bool EngineVideoHost::TextWindowActive() {
    return e_.uiflow && e_.uiflow->adv && e_.uiflow->adv->activeSelf();
}

void EngineVideoHost::SetTextWindowActive(bool active) {
    if (e_.uiflow && e_.uiflow->adv)
        e_.uiflow->adv->SetActive(active);
}

void EngineVideoHost::ClearText() {
    if (e_.advmain)
        e_.advmain->ClearText();
}

void EngineVideoHost::HideModePanel() {
    if (e_.uiflow)
        e_.uiflow->HideModePanel();
}

void EngineVideoHost::SetSceneCameraActive(bool active) {
    if (e_.scenecam)
        e_.scenecam->gameObject().SetActive(active);
}

// Drops the script's wait only if its id is "movie"; a wait set for another reason goes on, so the
// end of a movie cannot cut it short.
void EngineVideoHost::DropMovieWait() {
    if (ObjTiming* wait = e_.timerScrWait(); wait && wait->id == "movie")
        e_.DropScriptWait();
}

}  // namespace bramble
