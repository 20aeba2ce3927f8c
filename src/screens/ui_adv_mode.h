#pragma once

// The in-game overlays over the text window.
//
// The mode panel (UIAdvMode on "AdvModeGrp", whose parent "AdvMode" is the panel's canvas): a bar
// of buttons from "ui_advmode.csv" that slides down from the top of the screen with quick save and
// load, jumps to the previous or next choice or scene, the previous line, the backlog, auto and
// skip (held), voice replay and bookmarks, the flowchart, the configuration and the save and load
// screens. It is not on the screen stack.
//
// The side menu (UISysMenu on "SysMenuGrp", its canvas and sliding bar in one): seven buttons from
// "ui_sysmenu.csv" (save, load, configuration, voice bookmarks, replay voice, title, cancel) that
// slide in from the right. While shown it is a screen on the stack, pushed over the text window.
//
// Both read their definition when they first show (it lives in the late packages), slide with a
// 0.4 s move and are deactivated 0.45 s after a slide-out starts.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

class UIDefine;
class UIFlow;

namespace platform {
class Button;
class CanvasGroup;
}  // namespace platform

// What the overlays ask of the engine. Every member has a harmless default.
class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    virtual void QuickSave() {}
    // The quick load (it asks first).
    virtual void QuickLoad() {}
    // target: the script's jump conditions (choice 1, scene 2, or both).
    virtual void JumpToPrev(std::int32_t /*target*/) {}
    virtual void JumpToNext(std::int32_t /*target*/) {}
    // Restores the backlog entry second from the end (nothing with fewer than two).
    virtual void PreviousLine() {}
    // The text window's backlog request (the window hides, the backlog opens).
    virtual void OpenBacklog() {}
    virtual void ToggleAutoMode() {}
    // Plays the current line's voices again.
    virtual void ReplayVoice() {}
    // Hides or shows the text window.
    virtual void ToggleTextWindow() {}
    // Skipping (skip mode or held skip) and auto mode are on.
    virtual bool Skipping() const { return false; }
    virtual bool AutoMode() const { return false; }
    // Skips for this frame (the held skip button).
    virtual void HoldSkip() {}
    // The first voice channel is meant to play.
    virtual bool VoiceMeantToPlay() const { return false; }
    // A single script runs alone (a replay).
    virtual bool ScriptRunSingle() const { return false; }
    // The choice menu shows.
    virtual bool ChoiceShown() const { return false; }
};

class UIAdvMode : public platform::Component {
public:
    UIAdvMode();
    ~UIAdvMode() override;
    UIAdvMode(const UIAdvMode&) = delete;  // its definition's widgets are its own: not clonable
    // The engine sets the host once it has built its parts (null on teardown).
    static void SetHost(OverlayHost* host);
    static OverlayHost* host();

    // The panel's move: shown at kShownPos, hidden at kHiddenPos (the bar's local position).
    static constexpr platform::Vector2 kShownPos{-640.0f, 540.0f};
    static constexpr platform::Vector2 kHiddenPos{-640.0f, 610.0f};
    static constexpr float kSlideTime = 0.4f;
    static constexpr float kDeactivateDelay = 0.45f;
    // The buttons, by element name, and their click sounds.
    static const std::vector<std::pair<const char*, const char*>>& Buttons();

    // Reads "ui_advmode.csv" once and binds its buttons (a missing or damaged file leaves the bar
    // without them, said once); FindButtons finds the skip, auto and other buttons it changes.
    void InitUI();
    void FindButtons();
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Slides the panel in or out; nothing when it already is so.
    void SetActive(bool show);
    // Per frame of play while visible: the skip and auto looks, which buttons can be used, the
    // held skip.
    void FrameProcesses();
    // The game screen is on top of the screen stack.
    bool InputCanProceed() const;
    void SetUIFlow(UIFlow* flow) { uiflow_ = flow; }

    // The button actions.
    void QSave();
    void QLoad();
    void OpenBacklog();
    void AutoMode();
    void ReplayVoice();
    void OpenFlowchart();
    void ToggleAdvVisibility();
    // The skip button held down (only with the game screen on top) and let go.
    void HoldSkipOn();
    void HoldSkipOff();
    void HoldRewOn() { HoldSkipOff(); }
    void HoldRewOff() { HoldSkipOff(); }
    // Volume adjust is not offered: said in the log, nothing else happens.
    void AdjustVolume();

    // Presses the button of that element through its own action, as a click would; false when
    // the element is missing, hidden or cannot be used.
    bool Press(std::string_view element);
    platform::GameObject* Element(std::string_view name) const;
    UIDefine* definition() const { return uid_.get(); }

    bool visible = false;
    bool skipping = false;

private:
    void Bind();
    // Slides out, then runs `action` (guarded: only with the game screen on top).
    void SlideOutThen(void (UIAdvMode::*action)(), bool guarded);

    bool initialised_ = false;
    std::unique_ptr<UIDefine> uid_;
    UIFlow* uiflow_ = nullptr;
    platform::GameObject* uicanvas_ = nullptr;
    platform::CanvasGroup* cg_ = nullptr;
    platform::Button* voicebtn_ = nullptr;
    std::vector<platform::Button*> fullRunOnly_;  // prevscene, nextscene, qsave, qload
    platform::GameObject* skipbtn_ = nullptr;
    platform::GameObject* autobtn_ = nullptr;
    platform::GameObject* backlogbtn_ = nullptr;
};

class UISysMenu : public platform::Component {
public:
    UISysMenu();
    ~UISysMenu() override;
    UISysMenu(const UISysMenu&) = delete;
    static constexpr platform::Vector2 kShownPos{-960.0f, 540.0f};
    static constexpr platform::Vector2 kHiddenPos{-376.0f, 540.0f};
    static constexpr float kSlideTime = 0.4f;
    static constexpr float kDeactivateDelay = 0.45f;
    static const std::vector<std::pair<const char*, const char*>>& Buttons();

    // Reads "ui_sysmenu.csv" once and binds its buttons.
    void InitUI();
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }

    // Opens the menu: "save" and "load" only outside a replay, the voice buttons while a voice is
    // meant to play, the selection on "save" ("title" in a replay).
    void ShowSysMenu(bool singleScriptRun = false);
    // Slides the menu in (pushed on the screen stack over the text window) or out (popped when it
    // is on top); nothing when it already is so.
    void SetActive(bool show);
    // Asks before going back to the title; yes autosaves and opens the title.
    void PromptTitle();
    // Keys the menu keeps from the screens below while shown (every released key but the left
    // and right arrows and Escape).
    static bool KeepsKey(std::string_view key);
    void SetUIFlow(UIFlow* flow) { uiflow_ = flow; }

    bool Press(std::string_view element);
    platform::GameObject* Element(std::string_view name) const;
    UIDefine* definition() const { return uid_.get(); }

    bool visible = false;
    // The name of the button selected when the menu opens.
    const char* defselobj = "save";

private:
    void Bind();

    bool initialised_ = false;
    std::unique_ptr<UIDefine> uid_;
    UIFlow* uiflow_ = nullptr;
    // Frames left before the pad and the right button may close the menu: the press that opened
    // it is still reported to updates that run before the pad's in the next frame.
    int closeGuard_ = 0;
};

}  // namespace bramble
