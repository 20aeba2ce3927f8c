// The openers of the individual screens, the deferred ones (backlog, return from the backlog,
// the repeaters that stop skip and auto mode), and the confirm prompt with its helpers.

#include <memory>
#include <set>
#include <string>

#include "core/log.h"
#include "platform/render.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/ui_confirm.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

bool IsActive(const platform::GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

// The action is taken by value so that the coroutine frame owns it during the wait; a reference to
// the caller's temporary would dangle by the time it runs.
platform::Task After(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

// The wait comes before each call, so the action first runs about 0.1 s after the start and for
// the fifth and last time at about 0.5 s.
platform::Task Repeating(std::function<void()> action) {
    for (int i = 0; i < 5; ++i) {
        co_await platform::WaitSeconds(0.1f);
        action();
    }
}

// Looked up while the dialog is closed too: OpenConfirm gets here only when sysConfirm is
// inactive, and the answer is read after closing.
UIConfirm* ConfirmOf(const platform::GameObject* sysConfirm) {
    // On "confirmgrp", somewhere under the screen object.
    return sysConfirm ? sysConfirm->GetComponentInChildren<UIConfirm>(true) : nullptr;
}

}  // namespace

// One child is enough to count as built. Without children, some component other than a transform
// or canvas group is needed, so an object carrying just those two is a placeholder and gives
// false, as does null.
bool UIFlow::ScreenBuilt(const platform::GameObject* screen) {
    if (!screen) return false;
    if (screen->childCount() > 0) return true;
    for (std::size_t i = 0; i < screen->componentCount(); ++i) {
        const platform::Component& c = screen->component(i);
        if (dynamic_cast<const platform::Transform*>(&c) || dynamic_cast<const platform::CanvasGroup*>(&c)) continue;
        return true;
    }
    return false;
}

bool UIFlow::OpenScreen(platform::GameObject* screen, bool jump, TransitionType tstyle, std::string_view what,
                        const std::function<void()>& before) {
    if (!ScreenBuilt(screen)) {
        log::InfoOnce("The " + std::string(what) + " screen does not exist yet; it does not open.");
        return false;
    }
    // Runs after the built check and ahead of the push, so a refused screen leaves the host
    // untouched and an opened one finds its setup already done.
    if (before) before();
    if (jump) {
        JumpScreen(*screen, tstyle);
    } else {
        CallScreen(*screen, true, tstyle);
    }
    return true;
}

void UIFlow::PopToBottom(bool playSound) {
    while (uiQ_.size() > 1) {
        const std::size_t before = uiQ_.size();
        ReturnScreen(playSound);
        // An unchanged depth is how a refusal shows. Removing the entry here means each pass
        // shortens the stack, without which the loop would not end.
        if (uiQ_.size() == before) {
            // A screen that refuses the back action is closed anyway: the back action would
            // refuse it for ever.
            platform::GameObject* blocked = uiQ_.back();
            // Read before the pops. uiQ_ and exQ_ run in parallel, one transition per screen, so
            // both must lose their last entry together.
            const TransitionType transition = exQ_.back();
            log::Info("Closing " + blocked->name() + ", which keeps itself open, to leave the screen");
            uiQ_.pop_back();
            exQ_.pop_back();
            HideScreen(*blocked, transition);
        }
    }
}

void UIFlow::OpenOptions(bool jump) {
    if (host_) host_->HideTextWindow(false, true);
    OpenScreen(sysConfig, jump, TransitionType::txf, "configuration");
}

void UIFlow::OpenLoadMenu(bool jump) {
    // Load and save share the slot screen's host switch, so it is set to load before the screen
    // opens.
    OpenScreen(loadui, jump, TransitionType::txf, "load", [this] {
        if (host_) host_->EnableSlotScreen(false);
    });
}

void UIFlow::OpenSaveMenu(bool jump) {
    if (mode != RunState::game) return;
    OpenScreen(saveui, jump, TransitionType::txf, "save", [this] {
        if (host_) host_->EnableSlotScreen(true);
    });
}

void UIFlow::OpenQLoadMenu(bool jump) {
    // No screen of quick saves is made on this system.
    (void)jump;
    log::InfoOnce("There is no quick-load screen; it does not open.");
}

void UIFlow::OpenVoiceBookmarks(bool jump) {
    // No voice-bookmark screen is made on this system.
    (void)jump;
    log::InfoOnce("There is no voice-bookmark screen; it does not open.");
}

void UIFlow::OpenGalleryCG(bool jump, bool reset) {
    // The gallery is told to show only if it really opened.
    if (OpenScreen(galleryCg, jump, TransitionType::none, "picture gallery") && host_) host_->ShowCgGallery(reset);
}

void UIFlow::OpenSpriteGallery(bool jump) {
    if (OpenScreen(galleryChar, jump, TransitionType::txf, "character gallery") && host_) host_->ShowSpriteGallery();
}

void UIFlow::OpenGalleryMusic() {
    if (OpenScreen(galleryMusic, true, TransitionType::none, "music gallery") && host_) host_->ShowMusicGallery();
}

void UIFlow::OpenFlowchart(bool jump) { OpenScreen(flowchart, jump, TransitionType::txf, "flowchart"); }

void UIFlow::OpenEpisodeSelect() {
    OpenScreen(episodelist, false, TransitionType::txf, "episode", [this] {
        if (host_) host_->EnableEpisodeSelect();
    });
}

void UIFlow::OpenBacklog() {
    // Only the delayed task clears the flag, so it is not raised when the component is inactive.
    if (backlogPending_ || !isActiveAndEnabled()) return;
    backlogPending_ = true;
    StartTask(After(0.2f, [this] {
        // Cleared before the early return, so a withdrawn request does not block later ones.
        backlogPending_ = false;
        if (host_ && !host_->TakeBacklogRequest()) return;  // withdrawn while it waited
        // The animators are finished before the push because the screen's own fade runs on the
        // same animator list; finishing them afterwards would cut that fade short.
        const bool opened = OpenScreen(backlog, false, TransitionType::cvf, "backlog", [this] {
            if (host_) host_->FinishAllAnimators();
        });
        if (opened && host_) host_->ShowBacklog();
    }));
}

void UIFlow::JumpFromBacklog(std::int32_t eidx) {
    if (host_) {
        host_->HideTextWindow(true, true);
        host_->HideNamePlate();
        host_->StopSkipping();
        host_->StopAuto();
        host_->FadeAll(500);
    }
    // The layers fade for 500 ms, so the entry is restored about half a second after they are
    // gone.
    StartTask(After(1.0f, [this, eidx] {
        if (host_) host_->ExecEntry(eidx);
    }));
}

void UIFlow::Repeat(std::function<void()> action) {
    if (isActiveAndEnabled()) StartTask(Repeating(std::move(action)));
}

void UIFlow::CrStopSkip() {
    Repeat([this] {
        if (host_) host_->StopSkipping();
    });
}

void UIFlow::CrStopAuto() {
    Repeat([this] {
        if (host_) host_->StopAuto();
    });
}

// ---------------------------------------------------------------------------------------------
// Confirm prompts

bool UIFlow::OpenConfirm(Prompt message, std::function<platform::Task()> waiting, bool skipPrompt) {
    // An open prompt keeps its answer and its waiter: the second request returns before touching
    // either.
    if (!sysConfirm || IsActive(sysConfirm)) return false;
    UIConfirm* dialog = ConfirmOf(sysConfirm);
    if (!dialog) {
        log::Error("The confirm dialog is missing; prompts answer no");
        return false;
    }
    // A skipped prompt still goes through the push and the waiter, just without a transition, so
    // callers have one path for both cases. Without a host the prompt is asked.
    const bool skipped = skipPrompt || (host_ && !host_->PromptEnabled(message));
    // The dialog is readied before it is pushed: a prompt that cannot show its caption answers
    // no and leaves nothing on the stack.
    if (!dialog->Prepare(message)) {
        // Overwrites the answer of an earlier prompt, which could still be 1.
        dialog->retval = 0;
        return false;
    }
    // The order matters: WaitForConfirm treats an inactive dialog as closed, so a waiter started
    // before the push could finish at once and read the previous answer. ShowPrompt comes last,
    // when the waiter is already running.
    CallScreen(*sysConfirm, false, skipped ? TransitionType::none : TransitionType::cvf);
    if (waiting && isActiveAndEnabled()) StartTask(waiting());
    dialog->ShowPrompt(message, skipped);
    return true;
}

std::int32_t UIFlow::GetConfirmRetVal() const {
    const UIConfirm* dialog = ConfirmOf(sysConfirm);
    return dialog ? dialog->retval : -1;
}

platform::WaitUntil UIFlow::WaitForConfirm() const {
    // A missing dialog counts as closed, so the wait ends instead of hanging.
    return platform::WaitUntil([this] { return !IsActive(sysConfirm); });
}

// The result says whether the prompt opened, not how it was answered; the answer reaches the
// caller only through onYes.
bool UIFlow::Confirm(Prompt message, std::function<void()> onYes, bool skipPrompt) {
    return OpenConfirm(
        message,
        [this, onYes = std::move(onYes)]() -> platform::Task {
            // The inner lambda captures nothing and takes its data as parameters, which are copied
            // into the coroutine frame. Captures would live in the temporary closure and be gone
            // after the first suspension.
            return [](UIFlow* flow, std::function<void()> act) -> platform::Task {
                co_await flow->WaitForConfirm();
                if (flow->GetConfirmRetVal() == 1 && act) act();
            }(this, onYes);
        },
        skipPrompt);
}

void UIFlow::PromptTitle() {
    if (mode != RunState::game) {
        OpenTitleMenu(false);
        return;
    }
    Confirm(Prompt::dialog_title, [this] {
        // Saved before the title opens, while the game is still the current mode.
        if (host_) host_->Autosave();
        OpenTitleMenu(true);
    });
}

void UIFlow::PromptQuickload() {
    if (host_ && host_->ScriptRunSingle()) return;
    Confirm(Prompt::dialog_qload, [this] {
        if (host_) host_->QuickLoad();
    });
}

}  // namespace bramble
