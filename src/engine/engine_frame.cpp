/*
 * Drives the engine from frame to frame: it reads input, runs the skip and auto modes, advances
 * timers and animations, and moves the script on. ClickADV is the common way forward, used by the
 * player's click, the skip timer, the auto wait and the idle check alike; it ends pending waits,
 * clears the old line and calls ScriptContinue. ScriptCheck then deals with a script that has
 * ended. The modes share `skipMode_`, `skipping`, `autoMode` and the wait timers, so a change to
 * one of these has to keep the others in step.
 */
#include "engine/engine_main.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/perf_toggle.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"
#include "prefs/preferences.h"
#include "core/utf8.h"
#include "engine/engine_bridge.h"
#include "media/assets/asset_cache.h"
#include "media/assets/asset_io.h"
#include "media/assets/downloader.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "media/image/image_composite.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "menus/ui_config.h"
#include "menus/ui_title.h"
#include "platform/ui/event_system.h"
#include "platform/app_services.h"
#include "platform/asset_pack.h"
#include "platform/packaged_assets.h"
#include "platform/platform_api.h"
#include "platform/render.h"
#include "platform/sys_pause.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
#include "script/flowchart_state.h"
#include "ops/script_ops.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_flags.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

// Runs one step of the frame; an error is logged with its message and the frame goes on.
template <class F>
void Guarded(std::string_view what, F&& step) {
    // Catches what derives from std::exception; anything else thrown still leaves the frame.
    try {
        step();
    } catch (const std::exception& e) {
        log::Error(std::string(what) + ": " + e.what());
    }
}

// Changes ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass through intact.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// UTF-16 code units of a UTF-8 text.
std::size_t Utf16Length(std::string_view text) {
    std::size_t n = 0;
    // A code point above 0xFFFF takes a surrogate pair in UTF-16, so "a" plus an emoji such as
    // U+1F600 gives 1 + 2 = 3.
    for (char32_t cp : utf8::ToUtf32(text)) n += cp > 0xFFFF ? 2 : 1;
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame loop

void EngineMain::Update() {
    // The pad is updated before the pause test, so its state goes on being refreshed while the
    // rest of the frame is held.
    PadMap::Update();
    if (!syspause->isRunning())
        return;
    Guarded("Screen check", [this] { CheckScreen(); });
    switch (uiflow->mode) {
        case UIFlow::RunState::unknown:
            try {
                FrameStart();
            } catch (const std::exception& e) {
                // The message is kept in `startupError` besides being logged, so the failure can
                // still be read after this frame.
                startupError = std::string("the start-up script cannot run: ") + e.what();
                log::Error(startupError);
            }
            break;
        case UIFlow::RunState::title:
            Guarded("Input", [this] { InputHandlingTitle(); });
            Guarded("Animators", [this] { AnimatorProcessing(DeltaTime()); });
            Guarded("Idle throttle", [this] { perfmon->FrameCheck(perfToggling); });
            break;
        case UIFlow::RunState::game:
            // Input comes first because it sets `skipping`, which FrameActions uses in the same
            // frame. ScriptCheck comes last to catch a script that ended on the way. Each step has
            // its own guard, so an error in one does not stop the next.
            Guarded("Input", [this] { InputHandling(); });
            Guarded("Frame", [this] { FrameActions(); });
            Guarded("Script", [this] { ScriptCheck(); });
            break;
    }
}

void EngineMain::LateUpdate() {
    anim->LateProcess();
}

void EngineMain::CheckScreen() {
    const auto orientation = static_cast<std::int32_t>(app().orientation());
    if (orientation != curOrientation) {
        CheckForCutoutPositions.InvokeGuarded();
        curOrientation = orientation;
    }
    const bool full = app().fullScreen();
    if (app().screenWidth() != curScreenW || app().screenHeight() != curScreenH ||
        full != curFullscreen) {
        // Applies when full screen has just been left: the window then takes the preferred size,
        // with 0 for 2560x1440, 1 for 1920x1080 and anything else for 1280x720. Resizing an
        // ordinary window does not force a size.
        if (!full && full != curFullscreen) {
            const std::int32_t res = prefs->screenRes.value;
            if (res == 0) {
                app().SetResolution(2560, 1440, false);
            } else if (res == 1) {
                app().SetResolution(1920, 1080, false);
            } else {
                app().SetResolution(1280, 720, false);
            }
        }
        prefs->fullscreen.Set(app().fullScreen());
        ResizeGameWindow();
    }
}

void EngineMain::InputHandling() {
    const bool controlHeld = env_.controlHeld && env_.controlHeld();
    // Held skip is set anew in each frame the key is down, and it ends auto mode. The return keeps
    // the other buttons from acting in the same frame.
    if (controlHeld || PadMap::GetButtonByAction(PadMap::Action::Skip, false)) {
        skipping = true;
        advmode->SetActive(false);
        timerAutoWait.reset();
        autoMode = false;
        return;
    }
    if (advmode->visible && PadMap::GetButtonByAction(PadMap::Action::Enter, false)) {
        // The UI's selection when it has one, else the engine's own field.
        const platform::EventSystem* es = platform::EventSystem::current();
        const platform::GameObject* selected =
            es && es->currentSelectedGameObject() ? es->currentSelectedGameObject() : selectedObject;
        // With the mode panel open, holding Enter on "skip" works like the skip key, but only on a
        // line already read unless `holdSkipAll` is set. Enter is used up here either way, so it
        // does not also advance the text.
        if (selected && selected->name() == "skip" &&
            (actscr->lineHasRead || prefs->holdSkipAll.value)) {
            timerAutoWait.reset();
            skipping = true;
            autoMode = false;
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) {
        if (!advmode->visible)
            UserInputClick();
        return;
    }
    // Remembers the state before the branches below change it; the SkipTog branch compares it with
    // `skipMode_` to see that the toggle has just ended skip mode.
    const bool skipOn = skipMode_ > 0;
    if (PadMap::GetButtonByAction(PadMap::Action::Cancel, !skipOn)) {
        // Cancel undoes one thing per press, from the innermost outwards: skip mode, auto mode,
        // the system menu, the mode panel, and after those the screen itself.
        if (skipOn) {
            StopSkipping();
            PadMap::CapturePressedButtons();
        } else if (autoMode) {
            autoMode = false;
        } else if (sysmenu->visible && uiflow->advOnTop()) {
            sysmenu->SetActive(false);
        } else if (advmode->visible) {
            advmode->SetActive(false);
        } else {
            uiflow->ReturnScreen(true);
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::SkipTog, !skipOn)) {
        if (uiflow->advOnTop()) {
            ToggleSkipMode();
            if (skipOn && skipMode_ <= 0)
                PadMap::CapturePressedButtons();
        }
        return;
    }
    if (PadMap::GetButtonByAction(PadMap::Action::Auto, true)) {
        if (uiflow->advOnTop())
            SetAutoMode(!autoMode);
    }
}

void EngineMain::InputHandlingTitle() {
    if (PadMap::GetButtonByAction(PadMap::Action::Cancel, true))
        uiflow->ReturnScreen(true);
}

void EngineMain::FrameActions() {
    const float dt = DeltaTime();
    advmode->FrameProcesses();

    // Mode 2 ends as soon as the current line is unread, before another click is made. Mode 1 is
    // not stopped here but by the check at the end of ClickADV.
    if (skipMode_ == 2 && !actscr->lineHasRead) {
        StopSkipping();
    } else if (skipMode_ == 1 || skipMode_ == 2 || skipping) {
        dt_skiptime += dt;
        // The pause between skip clicks in seconds: a speed of 0 gives 0.1, 50 gives 0.05 and 100
        // gives 0, which clicks in each frame.
        const float threshold = (1.0f - static_cast<float>(prefs->skipSpeed.value) / 100.0f) * 0.1f;
        if (dt_skiptime >= threshold) {
            dt_skiptime = 0.0f;
            skipping = true;
            ClickADV(true);
        }
    }

    Timers(dt);

    advmain->FrameProcesses();
    perfmon->FrameCheck(perfToggling);

    if (IdleContinueAllowed())
        ClickADV(true);

    if (skipping) {
        imaging->DestroyablesCleanup();
        // Held skip lasts one frame; input handling renews it while the key is held.
        if (skipMode_ <= 0)
            StopSkipping();
    }
}

// Lets the script run on by itself when there is no text to read and nothing to wait for. It looks
// at the wait members directly because timerScrWait is not const: it may write `endedWait_`.
bool EngineMain::IdleContinueAllowed() const {
    return advmain->advtext().empty() && ownScrWait_ == nullptr && scrWaitAnimator_ == nullptr &&
           timerTxWait == nullptr && !skipping && !uiflow->blocksScriptContinue() &&
           !CharacterAnimation::WaitForLoad() && !anim->AnyActiveNonUI();
}

void EngineMain::Timers(float dt) {
    // The script wait.
    if (ObjTiming* wait = timerScrWait()) {
        // The finished wait is dropped before the script continues; the other way round, a wait
        // set by the next command would be thrown away. While skipping, the wait is just dropped
        // and the skip clicks move the script.
        if (!wait->active) {
            DropScriptWait();
            if (!skipping) {
                ScriptContinue();
                ScriptCheck();
            }
        } else if (wait->id == "scrw") {
            // Timers with the id "scrw" are advanced here. One with another id, such as a timer
            // belonging to an animator, is left to whatever runs it.
            wait->Advance(dt);
        }
    }

    // The end of the text wait starts the auto wait.
    if (timerTxWait.pending() && !timerTxWait.running()) {
        timerTxWait.reset();
        if (autoMode) {
            float span;
            // With a voice playing, the wait is the rest of it: 5 seconds long and now at 3 gives
            // 2. Otherwise the length of the text decides.
            if (prefs->textWaitVoice.value && achannels.voice0->targetActive) {
                span = achannels.voice0->length() - achannels.voice0->pos();
            } else {
                span = GetAutoWaitTime(advmain->advtext());
                advmain->AutoWaitStarted();
            }
            timerAutoWait = std::make_unique<ObjTiming>(span, false, "auto");
        }
    }

    // The auto wait runs only while the text window is on top and shown.
    if (timerAutoWait && uiflow->advOnTop() && advmain->advcanvas() &&
        advmain->advcanvas()->activeInHierarchy()) {
        if (timerAutoWait->active && autoMode) {
            timerAutoWait->Advance(dt);
        } else {
            // The timer is removed before the click, so it cannot fire again in the next frame. If
            // auto mode was switched off meanwhile, the timer goes without a click.
            timerAutoWait.reset();
            if (autoMode)
                ClickADV(true);
        }
    }

    AnimatorProcessing(dt);

    if (anim->AllLoopOrDelayed()) {
        actscr->prefetcher().Gather(200, 2);
    } else if (skipping) {
        actscr->prefetcher().Gather(10, 2);
    } else {
        actscr->prefetcher().Gather(50, 50);
    }
}

void EngineMain::AnimatorProcessing(float dt) {
    // When the throttle refuses the frame, its `dt` is not kept here for a later call.
    if (!perfmon->PreAnimProc())
        return;
    anim->Process(dt);
}

// ---------------------------------------------------------------------------------------------
// The script wait

ObjTiming* EngineMain::timerScrWait() {
    // Returns the current wait, or null if there is none. A wait of the script's own comes before
    // one tied to an animator, though the setters leave at most one of them in place.
    if (ownScrWait_)
        return ownScrWait_.get();
    if (scrWaitAnimator_ == nullptr)
        return nullptr;
    // The animation's own timer while its animator is live; once it has left the list the wait is
    // over.
    for (Animator* a : anim->Live()) {
        // The stored animator may already be destroyed, so its address is compared with the live
        // ones and never followed. The timer is compared too, because a live animator may have
        // been given another one.
        if (a == scrWaitAnimator_ && a->timer.get() == scrWaitAnimatorTimer_)
            return scrWaitAnimatorTimer_;
    }
    // The result must not be null here: Timers and ClickADV still have to see a wait in order to
    // drop it. It sits in a member because the pointer outlives this call.
    endedWait_ = ObjTiming();
    return &endedWait_;
}

void EngineMain::SetScriptWait(std::unique_ptr<ObjTiming> timer) {
    DropScriptWait();
    ownScrWait_ = std::move(timer);
}

void EngineMain::SetScriptWaitOnAnimator(Animator& animator) {
    // Both setters clear the old wait first, so the two kinds never exist side by side. The
    // pointers kept here do not own the animator or its timer.
    DropScriptWait();
    scrWaitAnimator_ = &animator;
    scrWaitAnimatorTimer_ = animator.timer.get();
}

void EngineMain::DropScriptWait() {
    ownScrWait_.reset();
    scrWaitAnimator_ = nullptr;
    scrWaitAnimatorTimer_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Continue, check, click

void EngineMain::ScriptContinue() {
    if (uiflow->mode != UIFlow::RunState::game || !actscr->isReady)
        return;
    advmain->NameGrp_Hide(2);
    actscr->NextCmd();
    // A fast-forward runs line after line until its target; it stops when the script ends or a
    // line makes no progress (a command that must run again later). A script called on the way
    // returns to its caller, which holds the target.
    while (actscr->needContinue()) {
        // An ended script stops the fast-forward unless its jump target waits in the caller and
        // the run stack can really return there.
        if (actscr->isEnded && !(actscr->jumpTargetAwaitsReturn() && runstack->Return()))
            break;
        const std::string name = actscr->scrName;
        const std::int32_t line = actscr->scrCurLine;
        actscr->NextCmd();
        if (actscr->scrName == name && actscr->scrCurLine == line && !actscr->isEnded)
            break;
    }
}

void EngineMain::ScriptCheck() {
    if (uiflow->mode != UIFlow::RunState::game)
        return;
    if (!actscr->isReady || !actscr->isEnded)
        return;
    // A script run singly, as a gallery replay is, goes back to the title and reopens the replay
    // gallery when it ends. Any other goes on through LoadScriptNext.
    if (!scriptRunSingle) {
        LoadScriptNext();
        return;
    }
    AnimatorFinishAll(true);
    uiflow->OpenTitleMenu(false);
    if (uiflow->shade)
        uiflow->shade->SetActive(false);
    UITitle::ReturnToTitleMenu(true);
    uiflow->OpenGalleryReplay(false, UIFlow::TransitionType::none);
}

void EngineMain::LoadScriptNext() {
    // A called script first returns to its caller. With no caller left, the end of "main", in any
    // ASCII case, fades and jumps to "logo", while other scripts lead to the title menu.
    if (runstack->Return())
        return;
    if (Lower(actscr->scrName) != "main") {
        uiflow->OpenTitleMenu();
        return;
    }
    FadeAll(1000);
    runstack->JumpScript("logo");
}

// Works in two stages: a click during a wait ends the wait, and with `interruptTextClick` set it
// stops there, so a second click is needed to advance. Otherwise the same click goes on to the
// next command. The result is true only when the click did no more than bring the hidden text
// window back.
bool EngineMain::ClickADV(bool checkAdvVis) {
    if (timerScrWait() != nullptr || timerTxWait != nullptr) {
        clickedInWait = true;
        if (video && video->active()) {
            // While skipping, a running movie is left alone and its wait stays; an ordinary click
            // hides the movie and goes on to end the wait.
            if (skipping)
                return false;
            video->Hide();
        }
        AnimatorFinishAll(false);
        // Asked for again because finishing the animators can change which timer, if any, stands
        // for the wait.
        if (ObjTiming* wait = timerScrWait())
            wait->Done();
        DropScriptWait();
        timerTxWait.Done();
        if (timerAutoWait)
            timerAutoWait->Done();
        if (prefs->interruptTextClick.value)
            return false;
    }
    if (uiflow->mode != UIFlow::RunState::game)
        return false;
    const bool moviePlaying = video && video->active();
    if (!uiflow->advOnTop() && !moviePlaying)
        return false;
    // An open choice needs an answer, so clicks, skip and auto cannot run past it.
    if (advmain->hasChoice() && advmain->choice().active())
        return false;
    // Text hidden by the player is shown again before the script may advance. Callers that pass
    // false, like the flowchart jump, leave this step out.
    if (!advmain->shown() && checkAdvVis && !advmain->advtext().empty() &&
        advmain->AdvGrp_Show(true, true)) {
        return true;
    }

    advmain->ClearText();
    AudioChannel& voice = *achannels.voice0;
    // The voice is cut by preference, or whenever its file name begins with "system": "system_01"
    // is stopped, "my_system" is not.
    if (voice.active() &&
        (prefs->cutVoiceOnClick.value || (voice.fn && voice.fn->rfind("system", 0) == 0))) {
        voice.Stop();
    }
    AnimatorFinishAll(false);
    ImagingGC();
    ops->InvalidateSprites();
    ops->InvalidateSounds();
    ops->SpeakerThumbSuppressed = false;
    ScriptContinue();
    clickedInWait = false;
    // Tested after ScriptContinue, so it is the line just reached that decides whether skip mode
    // may go on.
    if (skipMode_ > 0 && !actscr->lineHasRead && !prefs->skipAll.value_)
        StopSkipping();
    ScriptCheck();
    return false;
}

void EngineMain::ClickADV(const PointerClick& click) {
    if (click.button != 0 || !click.eligibleForClick || click.dragging)
        return;
    // Clicks through this overload count only while the text canvas is hidden.
    if (advmain->advcanvas() && advmain->advcanvas()->activeInHierarchy())
        return;
    UserInputClick();
}

void EngineMain::UserInputClick() {
    // Read before StopSkipping resets it: a click that ends skip mode must not also advance the
    // text.
    const bool wasSkipping = skipMode_ > 0;
    if (wasSkipping)
        StopSkipping();
    if (autoMode && prefs->interruptTextAuto.value) {
        SetAutoMode(false);
        return;
    }
    if (!wasSkipping)
        ClickADV(true);
}

void EngineMain::StopSkipping() {
    skipMode_ = 0;
    skipping = false;
    if (advmain)
        advmain->ShowClickAnim();
}

void EngineMain::StopAuto() {
    timerAutoWait.reset();
    autoMode = false;
}

// Starts in mode 1. Switching off leaves `skipping` set if it was; FrameActions clears it at the
// end of its run, once it finds no skip mode.
void EngineMain::ToggleSkipMode() {
    if (skipMode_ <= 0) {
        skipMode_ = 1;
        SetAutoMode(false);
    } else {
        skipMode_ = 0;
    }
    ClearSelection();
}

void EngineMain::SetAutoMode(bool on) {
    autoMode = on;
    if (on) {
        // The first automatic step comes after one second, whatever the length of the text shown.
        // Skip ends here because the two modes exclude each other; ToggleSkipMode does the reverse
        // by passing false.
        timerAutoWait = std::make_unique<ObjTiming>(1.0f, false, "auto");
        StopSkipping();
    }
    ClearSelection();
}

void EngineMain::ToggleAutoMode() {
    SetAutoMode(!autoMode);
}

void EngineMain::QuickSave() {
    savedata->SaveQsave();
    ClearSelection();
}

void EngineMain::QuickLoad() {
    ClearSelection();
    uiflow->PromptQuickload();
}

void EngineMain::QuickVBookmark() {
    ClearSelection();
}

void EngineMain::AnimatorFinishAll(bool force) {
    anim->FinishAll(force);
}

void EngineMain::AnimatorCancelName(std::string_view id) {
    anim->CancelName(id);
}

void EngineMain::AnimatorCancelSuffix(std::string_view suffix) {
    anim->CancelSuffix(suffix);
}

void EngineMain::AnimatorCancelLoops() {
    anim->CancelLoops();
}

bool EngineMain::AnimatorExists(std::string_view id) const {
    return anim->Exists(id);
}

// Gives seconds. With both settings at 50, ten English characters take 2 * 0.5 + 0.04 * 0.5 * 10 +
// 0.05 = 1.25, and ten in another language take 1.55. At 100 for both, 0.05 remains.
float EngineMain::GetAutoWaitTime(std::string_view text) const {
    const float line = static_cast<float>(prefs->autoWaitLine.value);
    const float chr = static_cast<float>(prefs->autoWaitChar.value);
    const float c = lang == Language::en ? 0.04f : 0.1f;
    const auto n = static_cast<float>(Utf16Length(text));
    return 2.0f * (1.0f - line / 100.0f) + c * (1.0f - chr / 100.0f) * n + 0.05f;
}

}  // namespace bramble
