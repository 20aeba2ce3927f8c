/*
 * Runs two sliding button overlays over the game: a horizontal bar and a side menu pushed on the
 * screen stack. Each builds its widgets from a definition file the first time it shows, binds
 * buttons by element name, and sends clicks either to the shared overlay host or to the UIFlow it
 * was given. Showing and hiding go through SetActive, which queues a slide and, when hiding, a
 * later deactivation under a fixed id that the next show must drop. Update handles closing and pad
 * navigation, LateUpdate checks focus, and the bar's FrameProcesses refreshes button states from
 * the host.
 */
#include "screens/ui_adv_mode.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "core/error.h"
#include "core/log.h"
#include "media/image/animator.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"
#include "ui/ui_kit.h"

namespace bramble {

namespace {

// Jump targets are bits: choice or scene passes 1 | 2 = 3, choice alone passes 1.
constexpr std::int32_t kChoice = 1;
constexpr std::int32_t kScene = 2;
constexpr std::int32_t kRightButton = 1;

OverlayHost defaultHost;
// Not null at any time: it starts on defaultHost and SetHost swaps null for defaultHost, so the
// calls below use it unchecked.
OverlayHost* overlayHost = &defaultHost;

// The action is taken by value so that it lives in the coroutine's own frame across the wait; a
// reference to the caller's temporary lambda would be dead by the time it runs.
platform::Task After(float seconds, std::function<void()> action) {
    co_await platform::WaitSeconds(seconds);
    action();
}

platform::EventSystem* Events() { return platform::EventSystem::current(); }

void ClearSelection() {
    if (platform::EventSystem* es = Events()) es->SetSelectedGameObject(nullptr);
}

// After `seconds`: the selected object's button is told it is selected, so its look shows.
void ShowSelectedLook() {
    platform::EventSystem* es = Events();
    platform::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return;
    if (auto* b = selected->GetComponent<platform::Button>()) b->OnSelect();
}

// A pending deactivation called off without applying it (cancelling would deactivate at once).
void DropPending(std::string_view id) {
    AnimatorList* list = AnimatorList::Current();
    if (!list) return;
    for (Animator* a : list->Live())
        if (a->id == id && a->timer) a->timer->active = false;
}

// Moves `o` (its local position) from `from` to `to` over `seconds` under `id`; at once without a
// live animator list.
void Slide(platform::GameObject& o, const char* id, platform::Vector2 from, platform::Vector2 to, float seconds) {
    auto a = std::make_unique<Animator>(o, id);
    a->InitMove(seconds, from, 1.0f, to, 1.0f, 1.0f, 0);
    a->uianim = true;
    // The animator has been moved from by now, so the fallback works from `o` and `to` alone and
    // puts the object straight at its end position.
    if (!QueueAnimator(std::move(a), 0.0f, true, false))
        o.transform().SetLocalPosition(platform::Vector3(to.x, to.y, 1.0f));
}

// Deactivates `o` after `seconds` under `id`; at once without a live animator list.
void DeactivateLater(platform::GameObject& o, const char* id, float seconds) {
    auto a = std::make_unique<Animator>(o, id);
    a->InitDeact(seconds);
    a->uianim = true;
    if (!QueueAnimator(std::move(a), 0.0f, true, false)) o.SetActive(false);
}

// Reads a definition onto `top`; a missing or damaged file is said once and leaves what was built.
std::unique_ptr<UIDefine> ReadDefinition(platform::RectTransform& top, const char* file, const char* what) {
    // The definition is returned even when reading fails, so callers can dereference it; elements
    // that were not built are simply not found later.
    auto uid = std::make_unique<UIDefine>(top, [] {});
    try {
        uid->ReadDef(file);
    } catch (const InvalidOperation&) {
        log::Warning(std::string("The game has no ") + file + "; the " + what + " shows without its buttons");
    } catch (const std::exception& e) {
        log::Error(std::string("The ") + what + "'s definition " + file + " cannot be used (" + e.what() +
                   "); it shows without some of its buttons");
    }
    return uid;
}

// Binds the buttons of `table` found in `uid` to `action(name)` with their click sounds.
void BindButtons(UIDefine& uid, const std::vector<std::pair<const char*, const char*>>& table,
                 const std::function<std::function<void()>(std::string_view)>& action) {
    // Names missing from the definition, or present as something other than a button, are passed
    // over. An empty action leaves the click unbound but the sound is still assigned: "skip" gets
    // "chg1" and no click action.
    for (const auto& [name, sound] : table) {
        UIDefine::UIElement* e = uid.Find(name);
        if (!e || e->type != UIDefine::UIElement::elemtype::button) continue;
        if (std::function<void()> act = action(name)) e->AssignBtnAction(std::move(act));
        if (sound) e->AssignSfx(std::string(sound));
    }
}

// Accepts a null definition, which is the state before the first show, so Element and Press can be
// called at any time and give null or false.
platform::GameObject* ElementOf(const UIDefine* uid, std::string_view name) {
    UIDefine::UIElement* e = uid ? uid->Find(name) : nullptr;
    return e ? e->obj.get() : nullptr;
}

platform::Button* ButtonOf(const UIDefine* uid, std::string_view name) {
    platform::GameObject* o = ElementOf(uid, name);
    return o ? o->GetComponent<platform::Button>() : nullptr;
}

bool PressElement(const UIDefine* uid, std::string_view name) {
    platform::GameObject* o = ElementOf(uid, name);
    if (!o || !o->activeInHierarchy()) return false;
    auto* b = o->GetComponent<platform::Button>();
    if (!b || !b->IsInteractable()) return false;
    b->Click();
    return true;
}

// Writes only on a change, because the mode panel calls this on every FrameProcesses pass; a null
// button, as from a failed lookup, is ignored.
void SetInteractable(platform::Button* b, bool on) {
    if (b && b->interactable() != on) b->SetInteractable(on);
}

// The pad moves the selection along the overlay's buttons (left and right on the bar, up and down
// in the menu) and Enter presses the selected one.
void PadNavigate(bool horizontal) {
    platform::EventSystem* es = Events();
    if (!es) return;
    using Pad = PadMap::PadButton;
    using Move = platform::MoveDirection;
    const std::pair<Pad, Move> moves[2] = {horizontal ? std::pair{Pad::Left, Move::Left} : std::pair{Pad::Up, Move::Up},
                                           horizontal ? std::pair{Pad::Right, Move::Right} : std::pair{Pad::Down, Move::Down}};
    for (const auto& [button, move] : moves)
        if (PadMap::GetButton(button, true)) es->Navigate(move);
    // Enter is handled after the moves, so Right and Enter reported together move the selection
    // first and then submit the newly selected button.
    if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) es->Submit();
}

bool BacklogOnTop(const UIFlow* flow) { return flow && flow->backlog && flow->top() == flow->backlog; }

bool RightButtonReleased() {
    const platform::InputState* in = InputManager::input();
    if (!in) return false;
    return std::any_of(in->events().begin(), in->events().end(), [](const platform::InputEvent& e) {
        return e.kind == platform::InputEvent::Kind::ButtonReleased && e.button == kRightButton;
    });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mode panel

UIAdvMode::UIAdvMode() = default;
// Defined here and not in the header, where UIDefine is only forward declared: destroying the
// unique_ptr needs the complete type.
UIAdvMode::~UIAdvMode() = default;

void UIAdvMode::SetHost(OverlayHost* host) { overlayHost = host ? host : &defaultHost; }
OverlayHost* UIAdvMode::host() { return overlayHost; }

// Element name and click sound. A null sound, as for "voice", assigns none. Bind maps these same
// names to actions, so a new row needs a case there too.
const std::vector<std::pair<const char*, const char*>>& UIAdvMode::Buttons() {
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"save", "chg2"},       {"load", "chg2"},       {"qsave", "ok2"},      {"qload", "ok2"},
        {"system", "chg2"},     {"prevselect", "ok1"},  {"prevscene", "ok1"},  {"prevtxt", "ok1"},
        {"backlog", "ok1"},     {"auto", "chg1"},       {"skip", "chg1"},      {"nextscene", "ok1"},
        {"nextselect", "ok1"},  {"voice", nullptr},     {"bookmark", "chg2"},  {"flowchart", "chg2"},
        {"close", "sel2"},
    };
    return table;
}

void UIAdvMode::Start() {
    platform::GameObject* parent = gameObject().parent();
    // The parent is the canvas that gets switched on and off, while this object is the bar that
    // slides; without a parent one object does both.
    uicanvas_ = parent ? parent : &gameObject();
    cg_ = uicanvas_->GetComponent<platform::CanvasGroup>();
    // SetActive may call Start itself before InitUI. If Start runs again after that, initialised_
    // keeps it from throwing the bar back to the hidden position in the middle of its slide, and
    // `visible` keeps the canvas on.
    if (platform::RectTransform* rt = gameObject().rectTransform(); rt && !initialised_)
        rt->SetLayoutLocalPosition(platform::Vector3(kHiddenPos.x, kHiddenPos.y, 1.0f));
    if (!visible) {
        if (cg_) cg_->blocksRaycasts = false;
        uicanvas_->SetActive(false);
    }
}

void UIAdvMode::InitUI() {
    if (initialised_) return;
    // Set before the read, so a missing or damaged file is tried once and not again on each show.
    initialised_ = true;
    platform::RectTransform* top = gameObject().rectTransform();
    if (!top) return;
    uid_ = ReadDefinition(*top, "ui_advmode.csv", "mode panel");
    Bind();
}

void UIAdvMode::Bind() {
    // These three helpers build the click handlers. The returned closures copy `this` and their
    // arguments and hold no reference to the helpers, since they outlive this call.
    const auto slideOut = [this](void (UIAdvMode::*action)(), bool guarded) {
        return [this, action, guarded] { SlideOutThen(action, guarded); };
    };
    const auto flow = [this](void (*open)(UIFlow&)) {
        return [this, open] {
            SetActive(false);
            if (uiflow_) open(*uiflow_);
        };
    };
    const auto jump = [this](bool forward, std::int32_t target) {
        return [this, forward, target] {
            SetActive(false);
            if (forward) {
                overlayHost->JumpToNext(target);
            } else {
                overlayHost->JumpToPrev(target);
            }
        };
    };
    // Guarded actions run only if the game screen is on top once the slide-out has started;
    // "close" and "flowchart" run regardless. "prevtxt" goes straight to the host and leaves the
    // panel shown, so it can be pressed repeatedly.
    BindButtons(*uid_, Buttons(), [&](std::string_view name) -> std::function<void()> {
        if (name == "qsave") return slideOut(&UIAdvMode::QSave, true);
        if (name == "qload") return slideOut(&UIAdvMode::QLoad, true);
        if (name == "prevselect") return jump(false, kChoice);
        if (name == "prevscene") return jump(false, kChoice | kScene);
        if (name == "nextselect") return jump(true, kChoice);
        if (name == "nextscene") return jump(true, kChoice | kScene);
        if (name == "prevtxt") return [] { overlayHost->PreviousLine(); };
        if (name == "backlog") return slideOut(&UIAdvMode::OpenBacklog, true);
        if (name == "auto") return slideOut(&UIAdvMode::AutoMode, true);
        if (name == "voice") return slideOut(&UIAdvMode::ReplayVoice, true);
        if (name == "close") return slideOut(&UIAdvMode::ToggleAdvVisibility, false);
        if (name == "flowchart") return slideOut(&UIAdvMode::OpenFlowchart, false);
        if (name == "system") return flow([](UIFlow& f) { f.OpenOptions(); });
        if (name == "bookmark") return flow([](UIFlow& f) { f.OpenVoiceBookmarks(); });
        // Nothing is saved or loaded in a replay, as from the text window and the side menu.
        if (name == "save") return flow([](UIFlow& f) {
            if (!overlayHost->ScriptRunSingle()) f.OpenSaveMenu();
        });
        if (name == "load") return flow([](UIFlow& f) {
            if (!overlayHost->ScriptRunSingle()) f.OpenLoadMenu();
        });
        return nullptr;  // "skip" acts while held
    });
    // Captions ("tx_" + a button's name) lie over their buttons and leave the pointer to them.
    for (const auto& e : uid_->subobj) {
        platform::GameObject* o = e->obj.get();
        // rfind with start 0 is a prefix test: "tx_save" gives 0 and is handled, "save" gives npos
        // and is skipped.
        if (!o || e->Name().rfind("tx_", 0) != 0) continue;
        if (auto* im = o->GetComponent<platform::Image>()) im->raycastTarget = false;
    }
    FindButtons();
}

void UIAdvMode::FindButtons() {
    skipbtn_ = ElementOf(uid_.get(), "skip");
    autobtn_ = ElementOf(uid_.get(), "auto");
    backlogbtn_ = ElementOf(uid_.get(), "backlog");
    voicebtn_ = ButtonOf(uid_.get(), "voice");
    // Cleared first so that calling this again does not list a button twice. The cached pointers
    // belong to the definition's elements and must be looked up again if those are rebuilt.
    fullRunOnly_.clear();
    for (const char* name : {"prevscene", "nextscene", "qsave", "qload"})
        if (platform::Button* b = ButtonOf(uid_.get(), name)) fullRunOnly_.push_back(b);
    // The trigger is added once; a second call finds it and does not register the handlers twice.
    // Skip needs press and release separately, which a click action cannot give.
    if (skipbtn_ && !skipbtn_->GetComponent<platform::EventTrigger>()) {
        auto& trigger = skipbtn_->AddComponent<platform::EventTrigger>();
        trigger.Add(platform::EventTrigger::Type::PointerDown, [this](platform::PointerEventData*) { HoldSkipOn(); });
        trigger.Add(platform::EventTrigger::Type::PointerUp, [this](platform::PointerEventData*) { HoldSkipOff(); });
    }
}

// The slide-out comes first, so the panel closes even when the guard then refuses the action.
// Without a UIFlow the guard fails and guarded actions do not run.
void UIAdvMode::SlideOutThen(void (UIAdvMode::*action)(), bool guarded) {
    SetActive(false);
    if (guarded && !InputCanProceed()) return;
    (this->*action)();
}

bool UIAdvMode::InputCanProceed() const { return uiflow_ != nullptr && uiflow_->advOnTop(); }

// Expects `visible` to hold the old state until the end: Start, when called from here for a first
// show, reads it as false and sets up the hidden state before the canvas is activated.
void UIAdvMode::SetActive(bool show) {
    if (show == visible) return;
    if (!uicanvas_) Start();
    if (show) InitUI();
    // Switched at once, not after the slide: on hiding, the canvas stays active for another 0.45 s
    // and should not block raycasts meanwhile.
    if (cg_) cg_->blocksRaycasts = show;
    platform::GameObject& grp = gameObject();
    if (show) {
        // Hidden at 0 s and shown again at 0.2 s, the old deactivation would still fall due at
        // 0.45 s and switch off the panel just opened.
        DropPending("de_modepanel");
        uicanvas_->SetActive(true);
        // An inactive ancestor can leave the bar inactive even with its canvas switched on; the
        // delayed task is not started then.
        if (grp.activeInHierarchy()) StartTask(After(0.1f, ShowSelectedLook));
        Slide(grp, "mv_modepanel", kHiddenPos, kShownPos, kSlideTime);
    } else {
        Slide(grp, "mv_modepanel", kShownPos, kHiddenPos, kSlideTime);
        // The delay of 0.45 s outlasts the 0.4 s slide by 0.05 s, so the bar reaches its hidden
        // position before the canvas goes off.
        DeactivateLater(*uicanvas_, "de_modepanel", kDeactivateDelay);
        ClearSelection();
    }
    visible = show;
    // Reset in both directions, so a skip held while the panel closes does not carry on if the
    // release is not delivered to the button.
    skipping = false;
}

void UIAdvMode::Update() {
    if (!visible) return;
    if ((uiflow_ && uiflow_->mode != UIFlow::RunState::game) || BacklogOnTop(uiflow_)) {
        SetActive(false);
    } else if (PadMap::GetButton(PadMap::PadButton::Down, true)) {
        SetActive(false);
    } else {
        PadNavigate(true);
    }
}

void UIAdvMode::LateUpdate() {
    // Focus is left alone while the choice menu shows, so the panel does not compete with it for
    // the selection.
    if (!uid_ || !visible || !uiflow_ || !uiflow_->adv || overlayHost->ChoiceShown()) return;
    ContainFocus::CheckFocus(*uid_, *uiflow_->adv, backlogbtn_);
}

void UIAdvMode::FrameProcesses() {
    if (!visible || !uid_) return;
    // The skip and auto buttons take the backlog button's pressed frame while their mode is on.
    if (UIDefine::UIElement* backlog = uid_->Find("backlog")) {
        const std::string& label = backlog->param1;
        const auto normal = uid_->LabelSprite(label);
        // The pressed frame is the label plus "_prs"; a definition without it falls back to the
        // normal frame, and the two buttons then look the same in either mode.
        const auto pressed = uid_->HasLabel(label + "_prs") ? uid_->LabelSprite(label + "_prs") : normal;
        const auto look = [&](platform::GameObject* button, bool on) {
            auto* im = button ? button->GetComponent<platform::Image>() : nullptr;
            const auto& sprite = on ? pressed : normal;
            // Compared first so the image is touched only when the mode has changed.
            if (im && im->sprite != sprite) im->sprite = sprite;
        };
        look(skipbtn_, overlayHost->Skipping());
        look(autobtn_, overlayHost->AutoMode());
    }
    SetInteractable(voicebtn_, overlayHost->VoiceMeantToPlay());
    const bool fullRun = !overlayHost->ScriptRunSingle();
    for (platform::Button* b : fullRunOnly_) SetInteractable(b, fullRun);
    // The host's held skip lasts for one frame, so it is asked again on each pass until
    // HoldSkipOff or SetActive clears the flag.
    if (skipping) overlayHost->HoldSkip();
}

void UIAdvMode::QSave() { overlayHost->QuickSave(); }
void UIAdvMode::QLoad() { overlayHost->QuickLoad(); }
void UIAdvMode::OpenBacklog() { overlayHost->OpenBacklog(); }
void UIAdvMode::AutoMode() { overlayHost->ToggleAutoMode(); }
void UIAdvMode::ReplayVoice() { overlayHost->ReplayVoice(); }
void UIAdvMode::ToggleAdvVisibility() { overlayHost->ToggleTextWindow(); }

void UIAdvMode::OpenFlowchart() {
    if (uiflow_) uiflow_->OpenFlowchart(false);
}

// The screen on top is checked at the press only; HoldSkipOff has no condition, so a release ends
// the skip whatever is on top by then.
void UIAdvMode::HoldSkipOn() {
    if (InputCanProceed()) skipping = true;
}

void UIAdvMode::HoldSkipOff() { skipping = false; }

void UIAdvMode::AdjustVolume() { log::InfoOnce("The mode panel has no volume adjust; nothing changes."); }

platform::GameObject* UIAdvMode::Element(std::string_view name) const { return ElementOf(uid_.get(), name); }

bool UIAdvMode::Press(std::string_view element) { return PressElement(uid_.get(), element); }

// ---------------------------------------------------------------------------------------------
// The side menu

UISysMenu::UISysMenu() = default;
UISysMenu::~UISysMenu() = default;

const std::vector<std::pair<const char*, const char*>>& UISysMenu::Buttons() {
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"save", "chg2"},      {"load", "chg2"},  {"config", "chg2"},  {"savevoice", "chg2"},
        {"playvoice", nullptr}, {"title", "ok1"}, {"cancel", "cancel"},
    };
    return table;
}

// Exact, case-sensitive names: "Left", "Right" and "Escape" give false and pass on, while "Up" or
// "Enter" give true and stay with the menu.
bool UISysMenu::KeepsKey(std::string_view key) { return key != "Left" && key != "Right" && key != "Escape"; }

// Unlike the mode panel, the menu has no separate canvas: the object that slides is also the one
// deactivated.
void UISysMenu::Start() {
    if (platform::RectTransform* rt = gameObject().rectTransform(); rt && !initialised_)
        rt->SetLayoutLocalPosition(platform::Vector3(kHiddenPos.x, kHiddenPos.y, 1.0f));
    if (!visible) gameObject().SetActive(false);
}

void UISysMenu::InitUI() {
    if (initialised_) return;
    initialised_ = true;
    platform::RectTransform* top = gameObject().rectTransform();
    if (!top) return;
    uid_ = ReadDefinition(*top, "ui_sysmenu.csv", "side menu");
    Bind();
}

void UISysMenu::Bind() {
    // Only "cancel" closes the menu here; the other actions open their screen or prompt without
    // calling SetActive(false) first. The UIFlow is checked at click time, so it may be set after
    // binding.
    BindButtons(*uid_, Buttons(), [this](std::string_view name) -> std::function<void()> {
        const auto open = [this](void (*opener)(UIFlow&)) {
            return [this, opener] {
                if (uiflow_) opener(*uiflow_);
            };
        };
        if (name == "save") return open([](UIFlow& f) { f.OpenSaveMenu(true); });
        if (name == "load") return open([](UIFlow& f) { f.OpenLoadMenu(true); });
        if (name == "config") return open([](UIFlow& f) { f.OpenOptions(true); });
        if (name == "savevoice") return open([](UIFlow& f) { f.OpenVoiceBookmarks(true); });
        if (name == "playvoice") return [] { overlayHost->ReplayVoice(); };
        if (name == "title") return [this] { PromptTitle(); };
        if (name == "cancel") return [this] { SetActive(false); };
        return nullptr;
    });
}

void UISysMenu::ShowSysMenu(bool singleScriptRun) {
    const bool single = singleScriptRun || overlayHost->ScriptRunSingle();
    // Must come before the button changes: on the first show it reads the definition, and until
    // then ButtonOf finds nothing to switch. If the menu is already visible it does nothing, but
    // the states and selection below are still refreshed.
    SetActive(true);
    SetInteractable(ButtonOf(uid_.get(), "save"), !single);
    SetInteractable(ButtonOf(uid_.get(), "load"), !single);
    defselobj = single ? "title" : "save";
    const bool voice = overlayHost->VoiceMeantToPlay();
    SetInteractable(ButtonOf(uid_.get(), "playvoice"), voice);
    SetInteractable(ButtonOf(uid_.get(), "savevoice"), voice);
    ClearSelection();
    if (gameObject().activeInHierarchy()) {
        // The selection is set after 0.02 s, ahead of the 0.1 s task started in SetActive, which
        // then finds this button selected and shows its look. A missing element selects nothing.
        StartTask(After(0.02f, [this] {
            if (platform::EventSystem* es = Events()) es->SetSelectedGameObject(Element(defselobj));
        }));
    }
}

void UISysMenu::SetActive(bool show) {
    if (show == visible) return;
    platform::GameObject& self = gameObject();
    if (show) {
        InitUI();
        DropPending("de_sidebar");
        if (uiflow_) {
            // With a UIFlow the stack is asked to show the menu; without one the object is simply
            // activated, so the menu still works on its own.
            uiflow_->CallScreen(self, false, UIFlow::TransitionType::none);
        } else {
            self.SetActive(true);
        }
        // Opened during an update, the guard drops to 1 in that frame's LateUpdate, blocks the
        // next Update, drops to 0, and the Update after that accepts input. Pad navigation waits
        // as well.
        closeGuard_ = 2;
        if (self.activeInHierarchy()) StartTask(After(0.1f, ShowSelectedLook));
        Slide(self, "mv_sidebar", kHiddenPos, kShownPos, kSlideTime);
        // Keys other than the arrows left and right and Escape stay with the menu.
        InputManager::keyFilter = [](std::string_view key) { return KeepsKey(key); };
    } else {
        InputManager::keyFilter = nullptr;
        Slide(self, "mv_sidebar", kShownPos, kHiddenPos, kSlideTime);
        // Popped only when the menu itself is on top, so closing it beneath another screen does
        // not remove that screen.
        if (uiflow_ && uiflow_->top() == &self) uiflow_->ReturnScreen(true);
        // Kept active for the slide.
        self.SetActive(true);
        DeactivateLater(self, "de_sidebar", kDeactivateDelay);
        ClearSelection();
    }
    // Written last because OnDisable also clears this flag, should the object be disabled along
    // the way.
    visible = show;
}

// Covers a menu switched off by something other than SetActive, and its destruction: without this
// the key filter would go on withholding keys with no menu shown.
void UISysMenu::OnDisable() {
    visible = false;
    InputManager::keyFilter = nullptr;
}

void UISysMenu::Update() {
    if (!visible) return;
    // Leaving play or opening the backlog closes the menu even while the guard is counting, since
    // this test comes before it.
    if ((uiflow_ && uiflow_->mode != UIFlow::RunState::game) || BacklogOnTop(uiflow_)) {
        SetActive(false);
        return;
    }
    // The press that opened the menu does not close it.
    if (closeGuard_ > 0) return;
    if (PadMap::GetButtonByAction(PadMap::Action::Option, true) || RightButtonReleased()) {
        SetActive(false);
    } else {
        PadNavigate(false);
    }
}

void UISysMenu::LateUpdate() {
    // Counted before the early return, so the guard runs down even if the menu has no definition
    // or has been hidden again.
    if (closeGuard_ > 0) --closeGuard_;
    if (!uid_ || !visible) return;
    ContainFocus::CheckFocus(*uid_, gameObject(), Element(defselobj));
}

void UISysMenu::PromptTitle() {
    // Through the screen stack's prompt, which autosaves on yes: no play is lost.
    if (uiflow_) uiflow_->PromptTitle();
}

platform::GameObject* UISysMenu::Element(std::string_view name) const { return ElementOf(uid_.get(), name); }

// Runs the button's own click, so the states set by ShowSysMenu apply: "save" in a replay is not
// interactable and gives false.
bool UISysMenu::Press(std::string_view element) { return PressElement(uid_.get(), element); }

}  // namespace bramble
