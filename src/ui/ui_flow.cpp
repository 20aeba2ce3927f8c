/*
 * Keeps a stack of open screens and moves between them by pushing, replacing or popping the top
 * one. Two lists run in parallel: uiQ_ holds the screens and exQ_ the transition each was opened
 * with, which ReturnScreen plays again on closing, so both must be pushed and popped together. The
 * run mode decides what going back does once a single screen is left. Fades and delayed
 * deactivations are queued as animators under fixed ids, and showing a screen first calls off a
 * deactivation still waiting for it. Work outside the screens goes to host_, which may be absent.
 */
#include "ui/ui_flow.h"

#include <memory>

#include "core/log.h"
#include "media/assets/downloader.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/ui/event_system.h"
#include "ui/input_manager.h"
#include "ui/ui_define.h"

namespace bramble {

namespace {

bool IsActive(const platform::GameObject* o) { return o != nullptr && o->activeInHierarchy(); }

// Whether a component of the screen keeps it open on the back action.
bool ReturnBlocked(const platform::GameObject& o) {
    // Looks at the components on the screen object itself; a blocker on a child object has no
    // effect here.
    for (std::size_t i = 0; i < o.componentCount(); ++i) {
        const auto* block = dynamic_cast<const IReturnScreenBlock*>(&o.component(i));
        if (block && block->BlockReturn()) return true;
    }
    return false;
}

// A coroutine: both parameters are taken by value so that they live in its frame across the wait.
// A reference to the caller's lambda would dangle by the time action runs.
platform::Task WaitThen(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

// Function-local, so the list exists from its first use whatever the order of static
// initialisation.
std::vector<UIFlow*>& Instances() {
    static std::vector<UIFlow*> list;
    return list;
}

// Drops the live animators of this id without running them to their end (a pending delayed
// deactivation must not deactivate anything when it is called off).
void DropPending(std::string_view id) {
    AnimatorList* list = AnimatorList::Current();
    if (!list) return;
    for (Animator* a : list->Live()) {
        if (a->id == id && a->timer) a->timer->active = false;
    }
}

}  // namespace

UIFlow::UIFlow() { Instances().push_back(this); }
UIFlow::~UIFlow() { std::erase(Instances(), this); }

// The newest live instance wins; when it is destroyed, the one created before it becomes current
// again.
UIFlow* UIFlow::current() { return Instances().empty() ? nullptr : Instances().back(); }

void UIFlow::Start() {
    uiQ_.clear();
    exQ_.clear();
    uiQ_.reserve(3);
    exQ_.reserve(3);
    inputConnections_.clear();
    // Without an input manager at this moment no handler is connected, and it takes another Start
    // to connect them.
    if (InputManager* input = InputManager::I) {
        inputConnections_.push_back(input->Cancel.Connect([this] {
            if (mode == RunState::game && host_) {
                host_->StopAuto();
                host_->StopSkipping();
            }
            ReturnScreen(true);
        }));
        inputConnections_.push_back(input->AdvanceText.Connect([this] {
            if (mode == RunState::game && host_) host_->UserInputClick();
        }));
        inputConnections_.push_back(input->HideTextWindow.Connect([this] {
            if (mode != RunState::game || !host_) return;
            host_->StopAuto();
            host_->StopSkipping();
            if (advOnTop()) host_->ToggleTextWindow();
        }));
        inputConnections_.push_back(input->OpenModePanel.Connect([this] {
            if (advOnTop()) OpenModePanel();
        }));
        inputConnections_.push_back(input->HideModePanel.Connect([this] {
            if (advOnTop()) HideModePanel();
        }));
    }
    mode = RunState::unknown;
    // The title goes on the stack without ShowScreen, so its active state is left as it was. It
    // forms the bottom entry that later screens are pushed onto.
    if (titleMenu) {
        uiQ_.push_back(titleMenu);
        exQ_.push_back(TransitionType::none);
    }
}

void UIFlow::CallScreen(platform::GameObject& uio, bool hideprev, TransitionType tstyle) {
    // Read before the push, since afterwards top() would be uio itself.
    platform::GameObject* previous = top();
    uiQ_.push_back(&uio);
    exQ_.push_back(tstyle);
    // The new screen is shown before the old one is hidden, so a txf snapshot taken inside
    // ShowScreen still catches the old picture. The test below keeps a screen that is called on
    // top of itself from being switched off.
    ShowScreen(uio, tstyle);
    if (hideprev && previous && previous != &uio) previous->SetActive(false);
}

// Replaces the top and keeps the depth: [title, a] becomes [title, uio], and going back then leads
// to title. On an empty stack it is a plain push. The replaced screen's stored transition is
// discarded, not played.
void UIFlow::JumpScreen(platform::GameObject& uio, TransitionType tstyle) {
    platform::GameObject* popped = nullptr;
    if (!uiQ_.empty()) {
        popped = uiQ_.back();
        uiQ_.pop_back();
        exQ_.pop_back();
    }
    uiQ_.push_back(&uio);
    exQ_.push_back(tstyle);
    ShowScreen(uio, tstyle);
    if (popped && popped != &uio) popped->SetActive(false);
}

void UIFlow::ReturnScreen(bool playSound) {
    platform::EventSystem* es = platform::EventSystem::current();
    // Must be read before the focus is cleared. In game mode with one screen left, a back press
    // while something is selected just drops the selection; the next one, with nothing selected,
    // toggles the text window.
    const bool hadFocus = es && es->currentSelectedGameObject() != nullptr;
    if (es) es->SetSelectedGameObject(nullptr);
    if (uiQ_.size() > 1) {
        platform::GameObject* popped = uiQ_.back();
        const TransitionType transition = exQ_.back();
        // The focus is already cleared by now, so a blocked return still loses the selection.
        if (ReturnBlocked(*popped)) return;  // stays on the stack, no sound
        uiQ_.pop_back();
        exQ_.pop_back();
        if (playSound) Sfx("cancel");
        HideScreen(*popped, transition);
        ShowScreen(*uiQ_.back(), TransitionType::none);
        return;
    }
    if (mode == RunState::title) {
        PromptQuit();
    } else if (mode == RunState::game && !hadFocus) {
        if (host_) host_->ToggleTextWindow();
        Sfx("sel2");
    }
}

void UIFlow::ShowScreen(platform::GameObject& uio, TransitionType tstyle) {
    // A deactivation left over from a recent hide would otherwise fire after this call and switch
    // the reopened screen off.
    DropPending("uide_" + uio.name());
    if (tstyle == TransitionType::cvf) UICvfade(uio, true, 100);
    if (tstyle == TransitionType::txf) UITxfade(150);
    // Set before the activation, so that a selection made while the screen comes up already finds
    // the flag.
    UIDefine::SelectSoundPlayer::IgnoreNextSelect = true;
    uio.SetActive(true);
}

void UIFlow::HideScreen(platform::GameObject& uio, TransitionType tstyle) {
    if (tstyle == TransitionType::cvf) UICvfade(uio, false, 100);
    if (tstyle == TransitionType::txf) UITxfade(150);
    uio.SetActive(false);
}

// Cross-fade: the current picture is frozen into an overlay that fades out above the change. It
// must therefore run before the caller switches screens on or off.
void UIFlow::UITxfade(std::int32_t fadeTimeMs) {
    if (!uixf) return;
    const float t = static_cast<float>(fadeTimeMs) / 1000.0f;
    // The snapshot: the UI camera rendered once into the overlay's texture.
    auto target = std::dynamic_pointer_cast<platform::RenderTexture>(uixf->texture);
    // A render texture already on the overlay is reused at the size it was made with. A new one
    // takes the UI area's size, at least 1 x 1, so an area of zero still gives a valid texture.
    if (!target) {
        const platform::Vector2 size = UIEnvironment::uiAreaSize;
        target = std::make_shared<platform::RenderTexture>(std::max(1, static_cast<std::int32_t>(size.x)),
                                                           std::max(1, static_cast<std::int32_t>(size.y)));
        uixf->texture = target;
    }
    if (!target->created()) target->Create();  // lost (or never made): made again at its size
    if (topcam) {
        // The camera's own target is put back after the single render; otherwise it would go on
        // drawing into the overlay's texture.
        auto own = topcam->targetTexture;
        topcam->targetTexture = target;
        topcam->Render();
        topcam->targetTexture = std::move(own);
    }
    platform::GameObject& overlay = uixf->gameObject();
    AnimatorList* list = AnimatorList::Current();
    // Left before the overlay is activated: with nothing to fade it out, it would stay over the
    // screen.
    if (!list) return;
    overlay.SetActive(true);
    // A deactivation from an earlier cross-fade would cut this one short.
    DropPending("deUifx");
    auto fade = std::make_unique<Animator>(overlay, "foUifx");
    fade->InitFade(t, false, 1.0f, 1.0f, -1.0f);
    fade->uianim = true;
    list->Queue(std::move(fade), 0.0f, false, false);
    auto deact = std::make_unique<Animator>(overlay, "deUifx");
    deact->InitDeact(0.0f);
    deact->uianim = true;
    // The extra 0.05 s lets the fade finish first: for 150 ms the overlay goes off after 0.2 s.
    list->Queue(std::move(deact), t + 0.05f, false, false);
}

void UIFlow::UICvfade(platform::GameObject& uio, bool fadein, std::int32_t fadeTimeMs) {
    // The fade needs a canvas group; a screen without one changes with no fade.
    if (!uio.GetComponent<platform::CanvasGroup>()) return;
    AnimatorList* list = AnimatorList::Current();
    if (!list) return;
    const float t = static_cast<float>(fadeTimeMs) / 1000.0f;
    auto fade = std::make_unique<Animator>(uio, "uifx_" + uio.name());
    if (fadein) {
        fade->InitFade(t, true, 1.0f, 1.0f, 0.0f);
    } else {
        fade->InitFade(t, false, 1.0f, 1.0f, -1.0f);
    }
    fade->uianim = true;
    list->Queue(std::move(fade), 0.0f, false, false);
    if (!fadein) {
        // The fade and the deactivation have separate ids, so dropping the pending deactivation
        // leaves a running fade alone. The new one is due after 0.15 s for a 100 ms fade.
        DropPending("uide_" + uio.name());
        auto deact = std::make_unique<Animator>(uio, "uide_" + uio.name());
        deact->InitDeact(0.0f);
        deact->uianim = true;
        list->Queue(std::move(deact), t + 0.05f, false, false);
    }
}

// False just for game mode with exactly one screen on the stack; an empty stack or another mode
// counts as an open menu.
bool UIFlow::menuOpen() const { return !(mode == RunState::game && uiQ_.size() == 1); }

bool UIFlow::blocksScriptContinue() const {
    return IsActive(choice) || IsActive(episodelist) || IsActive(download) || IsActive(shade);
}

// Mode 0 centres a fixed 1920 x 1080 area; any other value pins the area to its parent's corners,
// so that in a 2400 x 1080 parent it becomes 2400 x 1080. Without an area object, 1920 x 1080 is
// reported.
void UIFlow::SetScaleMode(std::int32_t modeValue) {
    screenScaleMode_ = modeValue;
    platform::Vector2 size(1920.0f, 1080.0f);
    if (uiarea) {
        if (platform::RectTransform* rt = uiarea->rectTransform()) {
            if (modeValue == 0) {
                rt->SetAnchorMin(platform::Vector2(0.5f, 0.5f));
                rt->SetAnchorMax(platform::Vector2(0.5f, 0.5f));
                rt->SetSizeDelta(platform::Vector2(1920.0f, 1080.0f));
            } else {
                rt->SetAnchorMin(platform::Vector2(0.0f, 0.0f));
                rt->SetAnchorMax(platform::Vector2(1.0f, 1.0f));
                rt->SetSizeDelta(platform::Vector2(0.0f, 0.0f));
            }
            rt->SetAnchoredPosition(platform::Vector2(0.0f, 0.0f));
            // Read after the anchors and size are set, because in the filling mode the size
            // follows from the parent.
            size = rt->rect().size();
        }
    }
    // Stored before the notification, so listeners that read the mode see the new value with the
    // new size.
    UIEnvironment::scaleMode = modeValue;
    if (host_) {
        host_->NotifyUIAreaSizeChange(size);
    } else {
        UIEnvironment::NotifyUIAreaSizeChange(size);
    }
}

// Switches the objects directly: the stack, transitions and pending deactivations are not touched.
void UIFlow::WakeInitObjects(bool modeValue) {
    for (platform::GameObject* o : {adv, backlog, titleMenu, sysConfirm, flowchart}) {
        if (o) o->SetActive(modeValue);
    }
}

void UIFlow::PromptQuit() {
    if (!host_) return;
    host_->SetAllowQuit(true);
    host_->QuitGame();
}

void UIFlow::OpenGame() {
    mode = RunState::game;
    if (host_) host_->ClearScriptRunSingle();
    PopToBottom(false);
    if (adv) {
        JumpScreen(*adv, TransitionType::none);
        if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(nullptr);
        // adv stays on the stack as its top entry although it is inactive, so menuOpen() already
        // reports the game as free of menus.
        adv->SetActive(false);
    }
}

void UIFlow::OpenTitleMenu(bool allowdelay) {
    // In title mode this is a step back instead: from a screen above the title it returns one
    // level, and with one screen left it asks to quit.
    if (mode == RunState::title) {
        ReturnScreen(true);
        return;
    }
    float wait = 0.0f;
    if (mode == RunState::game) {
        if (host_) {
            host_->HideTextWindow(true, true);
            host_->ReInit();
            host_->FadeAll(500);
        }
        // Twice the 500 ms fade started above, so the game picture is gone before the title
        // appears.
        wait = 1.0f;
    }
    // Changed before the wait, so the input handlers that test for game mode stop driving the host
    // at once.
    mode = RunState::title;
    if (allowdelay && isActiveAndEnabled()) {
        // One wait for the title at a time: a second request while it waits changes nothing.
        if (titlePending_) return;
        titlePending_ = true;
        StartTask(WaitThen(wait, [this] {
            titlePending_ = false;
            ShowTitleNow();
        }));
    } else {
        ShowTitleNow();
    }
}

void UIFlow::ShowTitleNow() {
    // The title is the only screen of the title mode: whatever the game left above the bottom goes.
    PopToBottom(false);
    // Replaces whatever is at the bottom: after a game [adv] becomes [titleMenu] and adv is
    // switched off. If the title is already there, it stays active.
    if (titleMenu) JumpScreen(*titleMenu, TransitionType::none);
    if (host_) host_->ShowTitleMenu();
}

void UIFlow::OpenGalleryReplay(bool jump, TransitionType tx) {
    mode = RunState::title;
    if (galleryReplay) {
        // A jump drops the current screen, so going back skips it; a call hides it underneath and
        // returns to it.
        if (jump) {
            JumpScreen(*galleryReplay, tx);
        } else {
            CallScreen(*galleryReplay, true, tx);
        }
    }
    if (host_) host_->ShowReplayGallery();
}

void UIFlow::OpenModePanel() {
    if (host_) host_->OpenModePanel(true);
}

void UIFlow::HideModePanel() {
    if (host_) host_->OpenModePanel(false);
}

void UIFlow::OpenSysMenu() {
    if (host_) host_->OpenSysMenu(true);
}

void UIFlow::HideSysMenu() {
    if (host_) host_->OpenSysMenu(false);
}

void UIFlow::FadeShade(bool leaving) {
    if (!shade) return;
    AnimatorList* list = AnimatorList::Current();
    if (!list) {
        // No live list to animate on: the end state at once.
        shade->SetActive(leaving);
        return;
    }
    shade->SetActive(true);
    auto fade = std::make_unique<Animator>(*shade, "fx_shade");
    fade->InitFade(1.0f, leaving, 1.0f, 1.0f, leaving ? 0.0f : -1.0f);
    list->Queue(std::move(fade), 0.0f, true, false);
    auto deact = std::make_unique<Animator>(*shade, "de_shade");
    deact->InitDeact(1.0f);
    list->Queue(std::move(deact), 1.0f, true, false);
}

// Without a host the sound is dropped and navigation carries on.
void UIFlow::Sfx(std::string_view name) {
    if (host_) host_->PlaySfx(name);
}

}  // namespace bramble
