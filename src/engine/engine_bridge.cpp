/*
 * Answers the interpreter, the screen stack, the text window, the operations layer and the idle
 * throttle out of the engine's live state. The bridge keeps no copy of what it reads, so an answer
 * holds for the moment of the call. Some members test for a missing engine part and give a neutral
 * answer; others use the part directly and may be called only once the engine has made it. The two
 * choice callbacks share InMenuRecord, which borrows the script's read tracker for a menu and then
 * hands it back.
 */
#include "engine/engine_bridge.h"

#include "media/assets/downloader.h"
#include "media/video/video.h"
#include "menus/ui_download.h"

#include "core/log.h"
#include "prefs/engine_prefs.h"
#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/light_entry.h"
#include "media/image/screen_effects.h"
#include "menus/ui_episode_select.h"
#include "menus/ui_music_gallery.h"
#include "menus/ui_title.h"
#include "platform/app_services.h"
#include "platform/render.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_chapter.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_flags.h"
#include "state/backlog.h"
#include "state/save_data_file.h"

namespace bramble {

void EngineBridge::NotYet(std::string_view what) {
    if (reported_.insert(std::string(what)).second)
        log::Info(std::string(what) + " is not built yet.");
}

// --- ScriptEnginePort ---

bool EngineBridge::allAges() const {
    return e_.allAges;
}
bool EngineBridge::CharPortraits() const {
    return e_.prefs->charPortraits.value;
}
const std::vector<std::string>& EngineBridge::skipscripts() const {
    return e_.skipscripts;
}
void EngineBridge::FadeAll(std::int32_t fadeTimeMs) {
    e_.FadeAll(fadeTimeMs);
}
void EngineBridge::StopSkipping() {
    e_.StopSkipping();
}
void EngineBridge::StartSkipping() {
    e_.skipping = true;
}
bool EngineBridge::ignoreWait() const {
    return e_.ignoreWait();
}
// Only the presence of a timer is reported, not whether it has run out.
bool EngineBridge::ScriptWaitTimerSet() const {
    return e_.timerScrWait() != nullptr;
}

// Counts the Live() list because Animator() and WaitOnAnimator() index into that same list.
std::size_t EngineBridge::AnimatorCount() const {
    return e_.anim->Live().size();
}

// The index is a position in the list as it is now, so it must be below AnimatorCount() and should
// not be kept while animators come or go.
AnimatorInfo EngineBridge::Animator(std::size_t index) const {
    const auto live = e_.anim->Live();
    // The namespace is spelled out because inside this class the plain name Animator means the
    // member function.
    const bramble::Animator& a = *live.at(index);
    AnimatorInfo info;
    info.loop = a.loop;
    info.allowCancel = a.allowCancel;
    info.uianim = a.uianim;
    info.IsActive = a.IsActive();
    // An animator without a timer reports a span of 0.
    info.timerSpan = a.timer ? a.timer->te : 0.0f;
    return info;
}

// Looks the list up afresh, so the index must come from a count or loop during which the list did
// not change.
void EngineBridge::WaitOnAnimator(std::size_t index) {
    e_.SetScriptWaitOnAnimator(*e_.anim->Live().at(index));
}

bool EngineBridge::PerfToggleActive() const {
    return e_.perfmon->active;
}
void EngineBridge::SetPerfToggleWarmupExt(std::int32_t frames) {
    e_.perfmon->warmup_ext = frames;
}
void EngineBridge::SaveGlobalData() {
    e_.savedata->SaveGlobalData();
}
void EngineBridge::DebouncedSaveGlobalData() {
    e_.DebouncedSaveGlobalData();
}
void EngineBridge::ClearBacklog() {
    e_.backlog->Clear();
}

// Puts back both the position and the view size, so neither a pan nor a zoom is left over. Without
// a scene camera there is nothing to reset.
void EngineBridge::ResetSceneCamera() {
    if (!e_.scenecam)
        return;
    platform::Transform& t = e_.scenecam->gameObject().transform();
    t.SetLocalPosition(platform::Vector3(0.0f, 0.0f, 0.0f));
    e_.scenecam->orthographicSize = 540.0f;
}

// The fields are zeroed after the two calls, so they end at 0 whatever those calls leave in them.
void EngineBridge::ResetScreenExposure() {
    if (!e_.screenExpose)
        return;
    e_.screenExpose->SetExpose(0.0f);
    e_.screenExpose->Reset(0.0f);
    e_.screenExpose->exposure = 0.0f;
    e_.screenExpose->desat = 0.0f;
    e_.screenExpose->invert = 0.0f;
}

// Covers the indexes 0 to 15, the same range that Channel() accepts, and relies on all sixteen
// channels having been made.
void EngineBridge::StopAllAudioChannels() {
    for (std::int32_t i = 0; i < 16; ++i) e_.achannels[i]->Stop();
}

// --- ScriptCommandsPort ---

std::optional<std::int32_t> EngineBridge::DoCmd2(const ScriptCommand& cmd) {
    // Until SetCommands has been given a vocabulary, the answer is empty for every command, as it
    // is in DoCmd.
    return commands_ ? commands_->DoCmd2(cmd) : std::nullopt;
}

std::optional<bool> EngineBridge::DoCmd(const std::string& func,
                                        const std::vector<std::string>& args) {
    return commands_ ? commands_->DoCmd(func, args) : std::nullopt;
}

// --- SpeakerThumbPort ---

void EngineBridge::SetGroupActive(bool active) {
    if (e_.speakerThumb)
        e_.speakerThumb->group.SetActive(active);
}

std::optional<float> EngineBridge::SetImage(const std::string& filename, bool crossFade,
                                            float fadeTime) {
    (void)crossFade;
    (void)fadeTime;
    // When the file yields no image, the function leaves before touching the thumbnail, which
    // keeps its present picture.
    auto image = e_.imaging->ImgCacheGrabFile(filename);
    if (!image)
        return std::nullopt;
    e_.speakerThumb->SetImageData(image, true, true);
    // This is the height of the image itself; the thumbnail's scale is not worked in and has to be
    // asked for through scale().
    return static_cast<float>(image->height());
}

// The fallback of 1 changes nothing when a caller multiplies by it.
float EngineBridge::scale() const {
    return e_.speakerThumb ? e_.speakerThumb->m_scale : 1.0f;
}

// Reads the whole position and writes it back with a new y, so that x and z stay as they were.
void EngineBridge::SetGroupY(float y) {
    if (!e_.speakerThumb)
        return;
    platform::Transform& t = e_.speakerThumb->group.transform();
    platform::Vector3 p = t.localPosition();
    p.y = y;
    t.SetLocalPosition(p);
}

// --- ScriptImagingPort ---

void EngineBridge::CloseAllArchives() {
    e_.imaging->CloseAllArchives();
}

// The engine is told in every case: with no arguments, or with a brightness of 0, it receives a
// null light, which is how an earlier light gets replaced by none.
void EngineBridge::ChangeLight(const std::optional<std::vector<std::string>>& setLightArgs) {
    // A light of brightness 0 is no light.
    std::shared_ptr<const LightEntry> light;
    if (setLightArgs) {
        auto entry = std::make_shared<LightEntry>(LightEntry::FromCmd(*setLightArgs));
        if (entry->brightness != 0)
            light = std::move(entry);
    }
    e_.imaging->ChangeLight(std::move(light));
}

// --- ScriptUIPort ---

void EngineBridge::SetSpeakerThumbNormallyShown(bool shown) {
    e_.advmain->speakerThumbNormallyShown = shown;
}
void EngineBridge::ShowChapter(const std::string& chaptername) {
    UIChapter::ShowChapter(chaptername);
}
void EngineBridge::ResetAdvType() {
    e_.advmain->SetBgType(UIAdv::Type::Default);
}

// --- UIFlow::Host ---

bool EngineBridge::titleEntered() const {
    // A title screen that is missing, or lacks its component, counts as not entered.
    const UITitle* title = e_.uiflow && e_.uiflow->titleMenu ? e_.uiflow->titleMenu->GetComponent<UITitle>() : nullptr;
    return title != nullptr && title->Entered();
}
bool EngineBridge::moviePlaying() const {
    return e_.video != nullptr && e_.video->active();
}
void EngineBridge::ForceDownload(DownloadableAsset& asset) {
    if (e_.downloader)
        e_.downloader->ForceDownload(asset);
}
// The screen stack itself must exist here; only its download screen may be missing, and then
// nothing is shown.
void EngineBridge::ShowDownload(DownloadableAsset& neededAsset) {
    if (auto* screen = e_.uiflow->download ? e_.uiflow->download->GetComponent<UIDownload>() : nullptr)
        screen->Show(neededAsset);
}
void EngineBridge::ShowDownloadPrompt(const std::vector<DownloadableAsset*>& assets) {
    if (auto* prompt = e_.uiflow->downloadprompt ? e_.uiflow->downloadprompt->GetComponent<UIDownloadPrompt>() : nullptr)
        prompt->Show(assets);
}

void EngineBridge::SetAllowQuit(bool allow) {
    e_.allowQuit = allow;
}
void EngineBridge::QuitGame() {
    e_.QuitGame();
}
void EngineBridge::ClearScriptRunSingle() {
    e_.scriptRunSingle = false;
}
void EngineBridge::ReInit() {
    e_.ReInit();
}
void EngineBridge::NotifyUIAreaSizeChange(platform::Vector2 size) {
    e_.NotifyUIAreaSizeChange(size);
}
void EngineBridge::StopAuto() {
    e_.StopAuto();
}
void EngineBridge::UserInputClick() {
    e_.UserInputClick();
}
void EngineBridge::ToggleTextWindow() {
    e_.advmain->AdvGrp_ToggleVis();
}
void EngineBridge::HideTextWindow(bool forced, bool fade) {
    e_.advmain->AdvGrp_Hide(forced, fade);
}

// The stack, its screen object and the component on it are tested in turn, and a gap at any step
// makes the call do nothing. The two gallery openers and EnableEpisodeSelect follow the same
// pattern.
void EngineBridge::ShowTitleMenu() {
    if (e_.uiflow && e_.uiflow->titleMenu) {
        if (auto* title = e_.uiflow->titleMenu->GetComponent<UITitle>())
            title->ShowTitleMenu();
    }
}

void EngineBridge::ShowReplayGallery() {
    if (e_.uiflow && e_.uiflow->galleryReplay) {
        if (auto* gallery = e_.uiflow->galleryReplay->GetComponent<UIGallery>())
            gallery->ShowReplayGallery();
    }
}

void EngineBridge::ShowMusicGallery() {
    if (e_.uiflow && e_.uiflow->galleryMusic) {
        if (auto* gallery = e_.uiflow->galleryMusic->GetComponent<UIMusic>())
            gallery->ShowMusicGallery();
    }
}

void EngineBridge::EnableEpisodeSelect() {
    if (e_.uiflow && e_.uiflow->episodelist) {
        if (auto* list = e_.uiflow->episodelist->GetComponent<UIEpisodeSelect>())
            list->SetEnabled(true);
    }
}

void EngineBridge::OpenModePanel(bool show) {
    e_.advmode->SetActive(show);
}

// Opening goes through ShowSysMenu, which is told whether a single script is being run; closing
// only deactivates the menu.
void EngineBridge::OpenSysMenu(bool show) {
    if (show) {
        e_.sysmenu->ShowSysMenu(e_.scriptRunSingle);
    } else {
        e_.sysmenu->SetActive(false);
    }
}

void EngineBridge::QuickLoad() {
    e_.savedata->LoadQsave();
}

// The name comes without a folder: "click" is played as "sys/click". Missing preferences silence
// the sound just as the switched-off setting does.
void EngineBridge::PlaySfx(std::string_view name) {
    // UI sounds play on the system channel through the sound-effect operation, which adds the
    // file ending and stays silent while skipping.
    if (!e_.prefs || !e_.prefs->sysSfx.value || !e_.ops)
        return;
    e_.ops->Op_sfx("sys/" + std::string(name), -2, 1.0f, 0.0f, 0, false, 0, 0, 1.0f);
}

// --- UIAdv::Host ---

void EngineBridge::ClickADV(bool checkAdvVis) {
    e_.ClickADV(checkAdvVis);
}

// Choosing option 2 writes 2 to local 10 and then marks entry 2 in the menu's record. Without a
// menu id only the register is written, so the script still learns the answer.
void EngineBridge::ChoiceMade(std::int32_t idx, const std::optional<std::string>& menuid) {
    // The chosen option's index goes to the result register lwrk[0] (local 10).
    e_.ops->flags().SetVal(10, false, idx);
    // The answer is marked taken in the menu's own read record; the script's record stays current.
    InMenuRecord(menuid, [idx](ReadTracker& rt) { rt.MarkRead(idx); });
}

// The action is empty because switching to the record and saving it already does the work.
void EngineBridge::ChoiceShown(const std::optional<std::string>& menuid) {
    // The menu's read record exists from the moment it shows.
    InMenuRecord(menuid, [](ReadTracker&) {});
}

// With script record "a" and menu "m" the order is: save "a", switch to "m", act, save "m", switch
// back to "a". If no record was current before, there is none to return to and the tracker stays
// on "m". Exceptions are logged here and do not reach the choice callbacks.
void EngineBridge::InMenuRecord(const std::optional<std::string>& menuid, const std::function<void(ReadTracker&)>& act) {
    if (!menuid || !e_.actscr)
        return;
    try {
        ReadTracker& rt = e_.actscr->readTracker();
        const bool hadCurrent = rt.HasCurrent();
        // Held as a separate string, since the tracker's current name becomes the menu's before
        // this one is needed again.
        const std::string previous = rt.curname();
        if (hadCurrent)
            rt.SaveCurrent();
        // The 3 is the entry count for a new record; the switch back below gives no count because
        // that record was already current.
        rt.SetCurrentScr(*menuid, 3);
        act(rt);
        rt.SaveCurrent();
        if (hadCurrent)
            rt.SetCurrentScr(previous);
    } catch (const std::exception& ex) {
        log::Error("The read record of the choice \"" + *menuid + "\" could not be kept: " + ex.what());
    }
}

// Without preferences the speed is 60, so text can be shown before they are loaded.
std::int32_t EngineBridge::TextSpeed() const {
    return e_.prefs ? e_.prefs->textSpeed.value : 60;
}

// Without preferences the answer is -1 for read and unread text alike, and WindowColour answers
// the same way.
std::int32_t EngineBridge::TextColour(bool read) const {
    if (!e_.prefs)
        return -1;
    return read ? e_.prefs->colorReadText.value : e_.prefs->colorUnreadText.value;
}

std::int32_t EngineBridge::WindowColour(bool alternative) const {
    if (!e_.prefs)
        return -1;
    return alternative ? e_.prefs->colorAlternativeWnd.value : e_.prefs->colorNormalWnd.value;
}

// Missing preferences count as "stop", so auto mode does not run on past a choice by default;
// StopSkipPostChoice does the same for skipping.
bool EngineBridge::StopAutoPostChoice() const {
    return !e_.prefs || e_.prefs->stopAutoPostChoice.value;
}

bool EngineBridge::StopSkipPostChoice() const {
    return !e_.prefs || e_.prefs->stopSkipPostChoice.value;
}

bool EngineBridge::LineHasRead() const {
    return e_.actscr && e_.actscr->lineHasRead;
}

// A plain timer pointer and a weak pointer are passed on, and neither holds a share in the timer's
// owner. SetScriptWait differs: there the timer itself is handed over.
void EngineBridge::SetTextWait(ObjTiming* timer, std::weak_ptr<void> life) {
    e_.timerTxWait.Set(timer, std::move(life));
}

// --- ScriptOps::Host ---

UIAdv* EngineBridge::TextWindow() {
    return e_.advmain;
}

void EngineBridge::AddBacklogSnapshot() {
    e_.backlog->AddEntrySnapshot();
}

void EngineBridge::SetScriptWait(std::unique_ptr<ObjTiming> timer) {
    e_.SetScriptWait(std::move(timer));
}

void EngineBridge::VoiceStarted() {
    if (e_.advmain) e_.advmain->VoiceStarted();
}

// Takes a channel index, not a voice slot: voice slot 0 is index 2 here. An index outside 0 to 15
// gives null.
AudioChannel* EngineBridge::Channel(std::int32_t index) {
    if (index < 0 || index > 15)
        return nullptr;
    return e_.achannels[index];
}

bool EngineBridge::Skipping() const {
    return e_.skipping;
}

const EnginePrefs* EngineBridge::Prefs() const {
    return e_.prefs.get();
}

// False as long as there is no screen stack.
bool EngineBridge::InGame() const {
    return e_.uiflow && e_.uiflow->mode == UIFlow::RunState::game;
}

void EngineBridge::UnlockItem(const std::string& name) {
    if (e_.imgtrack)
        e_.imgtrack->ItemUnlock(name);
}

// --- PerfToggleHost ---

std::size_t EngineBridge::LiveAnimatorCount() const {
    // Asks the animator list for its own size and does not go through Live(), unlike
    // AnimatorCount.
    return e_.anim->size();
}
std::int32_t EngineBridge::VSyncCount() const {
    return e_.app().vSyncCount();
}
void EngineBridge::SetVSyncCount(std::int32_t count) {
    e_.app().SetVSyncCount(count);
}
std::int32_t EngineBridge::TargetFrameRate() const {
    return e_.app().targetFrameRate();
}
void EngineBridge::SetTargetFrameRate(std::int32_t fps) {
    e_.app().SetTargetFrameRate(fps);
}

}  // namespace bramble
