#pragma once

// The screen stack: the open screens (the top one in front), the run mode (not started, title
// and menus, in game), the back action, the screens that hold the script, the openers of the
// individual screens, and how the 1920 x 1080 UI area follows the screen.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/transform.h"
#include "prefs/prompt.h"

namespace bramble {

namespace platform {
class Camera;
class RawImage;
class RectTransform;
}  // namespace platform

class DownloadableAsset;

// A screen component whose BlockReturn keeps it open on the back action.
class IReturnScreenBlock {
public:
    virtual ~IReturnScreenBlock() = default;
    virtual bool BlockReturn() const = 0;
};

class UIFlow : public platform::Component {
public:
    enum class RunState : std::int32_t { unknown = 0, title = 1, game = 2 };
    // none: no transition; txf: snapshot cross-fade of the whole UI (150 ms); cvf: fade of the
    // screen's own canvas group (100 ms).
    enum class TransitionType : std::int32_t { none = 0, txf = 1, cvf = 2 };

    // What the screen stack asks of the engine and of the screens above this module. Every
    // member has a default that does nothing, so a host overrides only what it provides.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void SetAllowQuit(bool /*allow*/) {}
        virtual void QuitGame() {}
        virtual void ClearScriptRunSingle() {}
        virtual void ReInit() {}
        virtual void FadeAll(std::int32_t /*fadeTimeMs*/) {}
        virtual void NotifyUIAreaSizeChange(platform::Vector2 /*size*/) {}
        virtual void StopSkipping() {}
        virtual void StopAuto() {}
        virtual void UserInputClick() {}
        // The text window: toggle its visibility (the back action in game), hide it.
        virtual void ToggleTextWindow() {}
        virtual void HideTextWindow(bool /*forced*/, bool /*fade*/) {}
        virtual void ShowTitleMenu() {}
        virtual void ShowReplayGallery() {}
        virtual void OpenModePanel(bool /*show*/) {}
        virtual void OpenSysMenu(bool /*show*/) {}
        virtual void QuickLoad() {}
        // Plays a UI sound ("sys/" + name on the system channel).
        virtual void PlaySfx(std::string_view /*name*/) {}
        // What the screens are told once they are open.
        virtual void ShowBacklog() {}
        virtual void ShowCgGallery(bool /*reset*/) {}
        virtual void ShowSpriteGallery() {}
        virtual void ShowMusicGallery() {}
        // The shared slot screen's save (true) or load behaviour is enabled, the other disabled.
        virtual void EnableSlotScreen(bool /*save*/) {}
        virtual void EnableEpisodeSelect() {}
        // The text window's backlog request: whether it still stands; taking it clears it.
        virtual bool TakeBacklogRequest() { return true; }
        // Every running animator ends at once (not forced).
        virtual void FinishAllAnimators() {}
        virtual void HideNamePlate() {}
        // Restores backlog entry `eidx` (negative: from the end).
        virtual void ExecEntry(std::int32_t /*eidx*/) {}
        virtual bool Autosave() { return false; }
        // The engine runs one script alone (a replay): nothing may be saved or loaded.
        virtual bool ScriptRunSingle() const { return false; }
        // A system voice on voice channel 0 ("titleback", "save", "load").
        virtual void PlaySysVoice(std::string_view /*name*/) {}
        // The stored "ask" switch of a prompt, and turning it off (stored with the preferences).
        virtual bool PromptEnabled(Prompt /*p*/) const { return true; }
        virtual void DisablePrompt(Prompt /*p*/) {}
        // Downloads: the title screen has been entered; a movie is playing; fetch an asset now;
        // tell the download screen and the download prompt what they show once pushed.
        virtual bool titleEntered() const { return true; }
        virtual bool moviePlaying() const { return false; }
        virtual void ForceDownload(DownloadableAsset& /*asset*/) {}
        virtual void ShowDownload(DownloadableAsset& /*neededAsset*/) {}
        virtual void ShowDownloadPrompt(const std::vector<DownloadableAsset*>& /*assets*/) {}
    };

    UIFlow();
    ~UIFlow() override;
    UIFlow(const UIFlow&) = delete;  // one screen stack: not clonable

    // The screen stack of the running scene (the last one created that still exists).
    static UIFlow* current();

    void SetHost(Host* host) { host_ = host; }
    Host* host() const { return host_; }

    // Creates the stack with the title screen at the bottom and subscribes to the input manager.
    void Start() override;

    // Stack operations.
    void CallScreen(platform::GameObject& uio, bool hideprev, TransitionType tstyle);
    void JumpScreen(platform::GameObject& uio, TransitionType tstyle);
    void ReturnScreen(bool playSound);
    void ShowScreen(platform::GameObject& uio, TransitionType tstyle);
    void HideScreen(platform::GameObject& uio, TransitionType tstyle);
    // Snapshot cross-fade of the whole UI and fade of a screen's canvas group, in game time on
    // the live animator list (without one, screens change at once). Showing a screen cancels its
    // pending delayed deactivation, so a screen reopened while it fades out stays shown.
    void UITxfade(std::int32_t fadeTimeMs);
    void UICvfade(platform::GameObject& uio, bool fadein, std::int32_t fadeTimeMs);

    platform::GameObject* top() const { return uiQ_.empty() ? nullptr : uiQ_.back(); }
    std::size_t depth() const { return uiQ_.size(); }
    const std::vector<platform::GameObject*>& stack() const { return uiQ_; }
    // The text window screen is on top.
    bool advOnTop() const { return adv != nullptr && top() == adv; }

    // True unless in game with only one screen open.
    bool menuOpen() const;
    // True while the choice menu, the episode list, the download screen or the shade is active.
    bool blocksScriptContinue() const;

    // 0: fixed 1920 x 1080 UI area; 1: the UI area fills the screen. Setting applies it and tells
    // the host the UI area's new size.
    std::int32_t ScaleMode() const { return screenScaleMode_; }
    void SetScaleMode(std::int32_t mode);

    void WakeInitObjects(bool mode);
    // Lets the quit through and quits (no confirmation).
    void PromptQuit();
    // Asks dialog_qload; on yes the newest quick save is loaded.
    void PromptQuickload();
    // Outside the game: the title at once. In game: asks dialog_title; on yes autosaves and opens
    // the title with its delay.
    void PromptTitle();

    // The confirm prompt: opens the dialog on `sysConfirm` for `message` (skipped, answering yes
    // at once, with `skipPrompt` or when the prompt's switch is off) and starts `waiting`, which
    // should wait until the dialog is closed (WaitForConfirm) and read GetConfirmRetVal. Nothing
    // happens while a prompt is open. Returns whether the prompt was opened.
    bool OpenConfirm(Prompt message, std::function<platform::Task()> waiting, bool skipPrompt = false);
    // The last answer: 1 yes, 0 no, -1 none (or no dialog to ask).
    std::int32_t GetConfirmRetVal() const;
    // Awaitable: the confirm dialog is closed.
    platform::WaitUntil WaitForConfirm() const;
    // Opens a prompt and runs `onYes` once it closed with yes.
    bool Confirm(Prompt message, std::function<void()> onYes, bool skipPrompt = false);

    // Openers.
    void OpenGame();
    void OpenTitleMenu(bool allowdelay = true);
    void OpenGalleryReplay(bool jump = false, TransitionType tx = TransitionType::txf);
    void OpenOptions(bool jump = false);
    void OpenLoadMenu(bool jump = false);
    // Game mode only.
    void OpenSaveMenu(bool jump = false);
    void OpenQLoadMenu(bool jump = false);
    void OpenVoiceBookmarks(bool jump = false);
    void OpenGalleryCG(bool jump = false, bool reset = true);
    void OpenSpriteGallery(bool jump = false);
    void OpenGalleryMusic();
    void OpenFlowchart(bool jump = false);
    void OpenEpisodeSelect();
    // After 0.2 s, while the text window's request still stands: all animators end, the backlog
    // is pushed with the canvas-group fade and told to show. One such wait runs at a time.
    void OpenBacklog();
    // Hides the text window and its name plate, stops skip and auto, fades every layer out and
    // restores backlog entry `eidx` 1 s later.
    void JumpFromBacklog(std::int32_t eidx);
    // Stop skip mode / auto mode five times, every 0.1 s.
    void CrStopSkip();
    void CrStopAuto();
    // Whether a screen object holds a screen (a placeholder object with nothing on it does not).
    static bool ScreenBuilt(const platform::GameObject* screen);
    void OpenModePanel();
    void HideModePanel();
    void OpenSysMenu();
    void HideSysMenu();
    // Episode 0 is always present; another episode's asset is checked, and when it is not
    // downloaded the download screen is asked for. Returns whether it is present now.
    bool RequireDownload(std::int32_t episodeNumber);
    // Deferred: once the title screen has been entered and no movie plays, pushes the download
    // screen for `neededAsset` (fetching it first when `triggerDownload`) unless it has arrived or
    // the screen is shown already.
    void OpenDownload(DownloadableAsset& neededAsset, bool triggerDownload);
    // Deferred the same way: the download prompt over the current screen, unless it is shown.
    void OpenDownloadPrompt(std::vector<DownloadableAsset*> availableAssets);
    // The shade fades in (leaving) or out over 1 s and is deactivated after it faded out.
    void FadeShade(bool leaving);
    // A UI sound when "SysSfx" is on and skip mode is off (the host decides and plays it).
    void Sfx(std::string_view name);

    RunState mode = RunState::unknown;

    // Screen objects, set by the scene (not owned).
    platform::GameObject* adv = nullptr;
    platform::GameObject* choice = nullptr;
    platform::GameObject* infotip = nullptr;
    platform::GameObject* sysMenu = nullptr;
    platform::GameObject* saveui = nullptr;
    platform::GameObject* loadui = nullptr;
    platform::GameObject* qloadui = nullptr;
    platform::GameObject* vbookmark = nullptr;
    platform::GameObject* backlog = nullptr;
    platform::GameObject* sysConfig = nullptr;
    platform::GameObject* sysConfirm = nullptr;
    platform::GameObject* titleMenu = nullptr;
    platform::GameObject* galleryCg = nullptr;
    platform::GameObject* galleryReplay = nullptr;
    platform::GameObject* galleryMusic = nullptr;
    platform::GameObject* galleryChar = nullptr;
    platform::GameObject* advmode = nullptr;
    platform::GameObject* flowchart = nullptr;
    platform::GameObject* episodelist = nullptr;
    platform::GameObject* download = nullptr;
    platform::GameObject* downloadprompt = nullptr;
    platform::GameObject* shade = nullptr;
    platform::RawImage* uixf = nullptr;
    // The UI camera the cross-fade snapshots.
    platform::Camera* topcam = nullptr;
    platform::GameObject* uiarea = nullptr;

private:
    void ShowTitleNow();
    // Pushes (jump false, hiding the previous top) or replaces the top by `screen`; a screen that
    // is not built logs once under `what` and nothing opens; `before` runs just before it opens.
    // Returns whether it opened.
    bool OpenScreen(platform::GameObject* screen, bool jump, TransitionType tstyle, std::string_view what,
                    const std::function<void()>& before = nullptr);
    // Pops every screen above the bottom one (a screen that blocks the back action too).
    void PopToBottom(bool playSound);
    void Repeat(std::function<void()> action);

    bool backlogPending_ = false;
    bool titlePending_ = false;

    Host* host_ = nullptr;
    std::vector<platform::GameObject*> uiQ_;
    std::vector<TransitionType> exQ_;
    std::int32_t screenScaleMode_ = 1;
    std::vector<platform::Connection> inputConnections_;
};

}  // namespace bramble
