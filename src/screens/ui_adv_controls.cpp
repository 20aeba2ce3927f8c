// The text window's controls: its definition "window.csv" with the buttons and the fold-out
// menu, the skip and auto indicators, the pad, keys and wheel while the game screen is on top,
// the swipe that opens the backlog, the voice meter and the replay of the line's voices.

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "core/error.h"
#include "core/log.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"
#include "ui/ui_kit.h"

namespace bramble {

namespace {

// The two values are separate bits, so they combine: the scene buttons pass kChoice | kScene = 3,
// the select buttons pass kChoice = 1 alone.
constexpr std::int32_t kChoice = 1;
constexpr std::int32_t kScene = 2;

// Null in, null out, so a caller such as MoveMenuGrp needs one test for both a missing object and
// an object without a rectangle.
platform::RectTransform* Rect(platform::GameObject* o) { return o ? o->rectTransform() : nullptr; }

// New anchors and pivot for `rt`, keeping its rectangle where it is in the parent.
void KeepPlace(platform::RectTransform& rt, platform::Vector2 anchorMin, platform::Vector2 anchorMax, platform::Vector2 pivot) {
    // Everything is measured before the first setter runs, because new anchors or a new pivot
    // change what these calls return.
    const platform::Rect parent = rt.parentRect();
    const platform::Rect own = rt.rect();
    const platform::Vector3 at = rt.layoutLocalPosition();
    // The lower-left corner in the parent's space: the pivot's place plus the rectangle's offset
    // from its pivot. A part 200 wide with its pivot in the middle at x = 100 has own.x = -100, so
    // x0 = 0.
    const float x0 = at.x + own.x, y0 = at.y + own.y;
    // The size of the box between the new anchors. It is zero on an axis where both anchors
    // coincide, and the size delta is then the full size on that axis.
    const platform::Vector2 span((anchorMax.x - anchorMin.x) * parent.width, (anchorMax.y - anchorMin.y) * parent.height);
    // The point in the anchor box from which the anchored position counts: the pivot's fraction of
    // the way from the lower to the upper anchor.
    const platform::Vector2 ref(parent.x + (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) * parent.width,
                                parent.y + (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) * parent.height);
    rt.SetAnchorMin(anchorMin);
    rt.SetAnchorMax(anchorMax);
    rt.SetPivot(pivot);
    // A size delta is what the part has beyond its anchor box. A part 300 wide whose anchors span
    // a parent of 1920 gets 300 - 1920 = -1620.
    rt.SetSizeDelta(platform::Vector2(own.width - span.x, own.height - span.y));
    // The pivot's place minus the reference point. With anchors and pivot at x = 1 in a parent
    // running from -960 to 960, ref.x is 960; a part 60 wide with x0 = 880 gets 880 + 60 - 960 =
    // -20, which is 20 units in from the right edge.
    rt.SetAnchoredPosition(platform::Vector2(x0 + pivot.x * own.width - ref.x, y0 + pivot.y * own.height - ref.y));
}

// Fades the whole meter group in or out over a base time of 0.2 s. The animator is fully set up
// first, since the queue takes ownership of it and `a` is empty after the move.
void QueueMeterFade(platform::GameObject& o, const char* id, bool in) {
    auto a = std::make_unique<Animator>(o, id);
    a->InitFade(Animator::GetTime(0.2f), in, 1.0f, 1.0f, in ? 0.0f : 1.0f);
    a->uianim = true;
    QueueAnimator(std::move(a), 0.0f, true, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The definition

void UIAdv::ReadWindowDefinition() {
    // uid_ is set before the definition is read and stays set when reading fails, so a second call
    // ends here and a failed read is not repeated.
    if (uid_ || !advcanvas_) return;
    platform::RectTransform* top = advcanvas_->rectTransform();
    if (!top) return;
    // The callback brings a reload of the definition back into ReinitUI, which shows the line
    // again in the new language.
    uid_ = std::make_unique<UIDefine>(*top, [this] { ReinitUI(); });
    try {
        // The two kinds of failure go different ways. InvalidOperation ends the method with no
        // element bound, so menugrp_, the buttons and the indicators stay null and every user of
        // them has to test for that. After another exception the method goes on and binds whatever
        // elements were made before it.
        uid_->ReadDef("window.csv");
    } catch (const InvalidOperation&) {
        // A game without the definition: a plain window, the story still shows.
        log::Warning("The game has no window.csv; the text window shows without its buttons");
        if (!advcanvas_->Find("window")) BuildPlainWindow();
        return;
    } catch (const std::exception& e) {
        log::Error(std::string("The text window's definition window.csv cannot be used (") + e.what() +
                   "); the window shows without some of its buttons");
    }
    if (!advcanvas_->Find("window")) BuildPlainWindow();
    try {
        // A missing indicator throws only at the very end of the binding, so the buttons bound
        // before it keep their actions when the error is logged here.
        BindWindowElements();
    } catch (const std::exception& e) {
        log::Error(std::string("window.csv: ") + e.what());
    }
}

// Needs uid_, so it can run only after ReadWindowDefinition has created it. The child must be
// called "window", the name that the other methods look up.
void UIAdv::BuildPlainWindow() {
    // A band across the bottom of the screen in place of the window's picture.
    platform::GameObject& window = UIDefine::InitObj("window", 0, 0, 0, *advcanvas_->rectTransform());
    // Stretched anchors with a zero size delta and a zero position make the object exactly as
    // large as the canvas.
    uid_->SetAnchor(*window.rectTransform(), UIDefine::Anchor::Stretch);
    window.rectTransform()->SetSizeDelta(platform::Vector2(0, 0));
    window.rectTransform()->SetAnchoredPosition(platform::Vector2(0, 0));
    // The band starts at 780 and is 300 high, so it ends at 1080, the foot of a 1920 x 1080 frame.
    platform::GameObject& bg = UIDefine::InitObj("bg", 0, 780, 0, *window.rectTransform());
    bg.rectTransform()->SetSizeDelta(platform::Vector2(1920, 300));
    bg.AddComponent<platform::Image>().color = platform::Color(0.05f, 0.08f, 0.1f, 0.75f);
    // The first sibling is drawn first, so the band lies behind the text.
    window.SetSiblingIndex(0);
}

// The order matters: the menu group must exist before the loop moves buttons into it, and
// GetSkipAutoSprites comes last because it can throw and would cut off whatever followed. Elements
// other than the two indicators may be absent; they are skipped.
void UIAdv::BindWindowElements() {
    platform::GameObject* window = advcanvas_->Find("window");
    if (window) window->SetSiblingIndex(0);  // under the text
    // The name plate's picture lies behind the name.
    if (UIDefine::UIElement* plate = uid_->Find("namebg"); plate && namegrp_) {
        if (platform::GameObject* o = plate->obj.get()) {
            // As a child of namegrp_ the plate appears and disappears together with the name; as
            // its first child it is drawn before the name.
            o->SetParent(namegrp_, true);
            o->SetSiblingIndex(0);
            // The picture takes no pointer hits, so it cannot catch a click meant for something
            // else.
            if (auto* im = o->GetComponent<platform::Image>()) im->raycastTarget = false;
        }
    }
    // The fold-out menu holds the menu buttons where the definition put them.
    menugrp_ = advcanvas_->Find("menugrp");
    // Without a group in the definition an empty one is made. It covers the canvas exactly, so it
    // has the same frame as the parent the buttons are taken from.
    if (!menugrp_) {
        menugrp_ = &UIDefine::InitObj("menugrp", 0, 0, 0, *advcanvas_->rectTransform());
        uid_->SetAnchor(*menugrp_->rectTransform(), UIDefine::Anchor::Stretch);
        menugrp_->rectTransform()->SetSizeDelta(platform::Vector2(0, 0));
        menugrp_->rectTransform()->SetAnchoredPosition(platform::Vector2(0, 0));
    }
    // run and flow wrap an action so that the host or the flow is looked up when the button is
    // pressed, not when it is bound. A host set or replaced after the binding is therefore used,
    // and with none the press does nothing.
    const auto run = [this](auto&& f) {
        return [this, f] {
            if (host_) f(*host_);
        };
    };
    const auto flow = [this](auto&& f) {
        return [this, f] {
            if (uiflow_) f(*uiflow_);
        };
    };
    // Gives the flag in the table a readable form: menuButton marks an entry that moves into the
    // fold-out menu and closes it when pressed, !menuButton one that stays where it is.
    const bool menuButton = true;
    struct Binding {
        const char* name;
        bool menu;
        std::function<void()> action;
    };
    const std::vector<Binding> bindings = {
        {"menu", !menuButton, [this] { ToggleMenu(); }},
        {"btn_auto", menuButton, run([](Host& h) { h.ToggleAutoMode(); })},
        {"btn_skip", menuButton, run([](Host& h) { h.ToggleSkipMode(); })},
        {"backlog", menuButton, [this] { AdvOpenBacklog(); }},
        {"options", menuButton, flow([](UIFlow& f) { f.OpenOptions(); })},
        {"save", menuButton, [this] {
             // Only a host that reports a single script blocks the menu. With no host the test is
             // false and the save menu still opens; loading below works the same way.
             if (uiflow_ && !(host_ && host_->ScriptRunSingle())) uiflow_->OpenSaveMenu();
         }},
        {"load", menuButton, [this] {
             if (uiflow_ && !(host_ && host_->ScriptRunSingle())) uiflow_->OpenLoadMenu();
         }},
        {"title", menuButton, flow([](UIFlow& f) { f.PromptTitle(); })},
        {"btn_vbmnew", !menuButton, run([](Host& h) { h.QuickVBookmark(); })},
        {"bookmark", !menuButton, flow([](UIFlow& f) { f.OpenVoiceBookmarks(); })},
        {"prevtxt", !menuButton, [this] {
             // The line before the current one (second from the end; none with fewer than two).
             if (host_ && host_->ScriptRunSingle()) return;
             if (uiflow_ && uiflow_->host()) uiflow_->host()->ExecEntry(-2);
         }},
        {"voice", !menuButton, [this] { ReplayVoice(); }},
        {"btn_hide", !menuButton, [this] { AdvGrp_ToggleVis(); }},
        {"qsave", !menuButton, run([](Host& h) {
             if (!h.ScriptRunSingle()) h.QuickSave();
         })},
        {"qload", !menuButton, flow([](UIFlow& f) { f.PromptQuickload(); })},
        {"btn_quit", !menuButton, flow([](UIFlow& f) { f.PromptQuit(); })},
        {"prevselect", !menuButton, run([](Host& h) {
             if (!h.ScriptRunSingle()) h.JumpToPrev(kChoice);
         })},
        {"prevscene", !menuButton, run([](Host& h) {
             if (!h.ScriptRunSingle()) h.JumpToPrev(kChoice | kScene);
         })},
        {"nextselect", !menuButton, run([](Host& h) {
             if (!h.ScriptRunSingle()) h.JumpToNext(kChoice);
         })},
        {"nextscene", !menuButton, run([](Host& h) {
             if (!h.ScriptRunSingle()) h.JumpToNext(kChoice | kScene);
         })},
        {"flowchart", !menuButton, [this] { AdvOpenFlowchart(); }},
    };
    for (const Binding& b : bindings) {
        UIDefine::UIElement* e = uid_->Find(b.name);
        // A name the definition lacks, or one that is not a button, is passed over, so a
        // definition can leave out any button in the table.
        if (!e || e->type != UIDefine::UIElement::elemtype::button) continue;
        if (b.menu) {
            // The action is copied into the lambda because `b` refers to the local table, which is
            // gone when this method returns. The button can be pressed only while the menu is
            // open, so ToggleMenu closes it before the action opens a screen or changes a mode.
            e->AssignBtnAction([this, action = b.action] {
                ToggleMenu();
                action();
            });
            e->AssignSfx(std::string("ok1"));
            // Under menugrp_ the button shows only while the menu is open, without any switching
            // of its own.
            if (platform::GameObject* o = e->obj.get()) o->SetParent(menugrp_, true);
        } else {
            e->AssignBtnAction(b.action);
        }
    }
    // These two pictures are optional. OpenMenu swaps them, one for the closed and one for the
    // open menu, and tests each for null.
    if (UIDefine::UIElement* e = uid_->Find("menu_img")) {
        if (platform::GameObject* o = e->obj.get()) menubtn_ = o->GetComponent<platform::Image>();
    }
    if (UIDefine::UIElement* e = uid_->Find("close")) {
        if (platform::GameObject* o = e->obj.get()) closebtn_ = o->GetComponent<platform::Image>();
    }
    GetSkipAutoSprites();
}

void UIAdv::GetSkipAutoSprites() {
    // Both elements are checked before either pointer is stored, so skipicon_ and autoicon_ are
    // set together or not at all.
    UIDefine::UIElement* skip = uid_->Find("skip");
    UIDefine::UIElement* autoe = uid_->Find("auto");
    if (!skip || !autoe || !skip->obj.get() || !autoe->obj.get())
        throw std::out_of_range("the definition has no \"skip\" or no \"auto\" element");
    skipicon_ = skip->obj.get();
    autoicon_ = autoe->obj.get();
    for (platform::GameObject* icon : {skipicon_, autoicon_}) {
        // Anchored at the bottom-right corner, at its place in the reference frame.
        KeepPlace(*icon->rectTransform(), platform::Vector2(1, 0), platform::Vector2(1, 0), platform::Vector2(1, 0));
        // Hidden until AdvBtn_Update, which runs every frame, finds the mode on.
        icon->SetActive(false);
        if (auto* im = icon->GetComponent<platform::Image>()) im->raycastTarget = false;
    }
}

void UIAdv::AdjustForAspectRatio() {
    if (!bggrp_) return;
    platform::GameObject& window = bggrp_->gameObject();
    platform::RectTransform* rt = window.rectTransform();
    if (!rt) return;
    // The window is stretched over its parent before the loop, because KeepPlace measures each
    // child against the window's rectangle as it is then.
    rt->SetAnchorMin(platform::Vector2(0, 0));
    rt->SetAnchorMax(platform::Vector2(1, 1));
    rt->SetPivot(platform::Vector2(0.5f, 0.5f));
    rt->SetAnchoredPosition(platform::Vector2(0, 0));
    rt->SetSizeDelta(platform::Vector2(0, 0));
    // Each part keeps its height above the bottom edge and spans the width.
    for (std::size_t i = 0; i < window.childCount(); ++i) {
        platform::RectTransform* c = window.child(i)->rectTransform();
        if (!c) continue;
        KeepPlace(*c, platform::Vector2(0, 0), platform::Vector2(1, 0), platform::Vector2(0.5f, 0));
        // KeepPlace has kept the old width as a difference from the window's; setting it to 0
        // makes the part exactly as wide as the window. Both vertical anchors are 0, so the y
        // value is the part's own height and stays.
        c->SetSizeDelta(platform::Vector2(0, c->sizeDelta().y));
        // With the pivot at half the width, x = 0 centres the part, while y keeps its distance
        // from the bottom edge.
        c->SetAnchoredPosition(platform::Vector2(0, c->anchoredPosition().y));
    }
}

void UIAdv::MaskSpeakerThumbnail() {
    const platform::Vector2 screen = UIEnvironment::screenSize;
    // The height of the picture on the screen: the full height in scale mode 1, otherwise that of
    // a 16:9 frame as wide as the screen.
    const float h = UIEnvironment::scaleMode == 1 ? screen.y : screen.x / (16.0f / 9.0f);
    // The lower end of a picture centred on the screen. At 1920 x 1200 and not in mode 1, h = 1080
    // and the cut-off is (1080 - 1200) / 2 + 1200 = 1140, leaving out the 60 pixels below the
    // frame. In mode 1 it equals the screen height.
    speakerThumbCutoff_ = (h - screen.y) / 2.0f + screen.y;
    if (speakerThumb_) {
        if (auto* renderer = speakerThumb_->body.GetComponent<platform::SpriteRenderer>()) {
            if (auto material = renderer->material()) material->SetFloat("_YCutoff", speakerThumbCutoff_);
        }
    }
}

void UIAdv::ReinitUI() {
    // The line is shown again only in game. The font is set below in every mode, so a language
    // changed outside the game also reaches the window.
    if (uiflow_ && uiflow_->mode == UIFlow::RunState::game) ReapplyText();
    if (host_) host_->WindowReloaded();
    ReinitLangFont();
}

// ---------------------------------------------------------------------------------------------
// Set-up and the menu

void UIAdv::SetupControls() {
    // Runs its body once, from the first FrameProcesses. The definition must have been bound by
    // then: parts that are still null are skipped here and not set up later.
    if (controlsReady_) return;
    controlsReady_ = true;
    // The menu pictures let the pointer through, so they do not take the press from a button
    // beneath them.
    if (menubtn_) menubtn_->raycastTarget = false;
    if (closebtn_) {
        closebtn_->raycastTarget = false;
        closebtn_->gameObject().SetActive(false);
    }
    if (menugrp_) {
        // The button is found here because BindWindowElements moved it under menugrp_.
        if (platform::GameObject* b = menugrp_->Find("btn_skip")) {
            skipbtn_ = b->GetComponent<platform::Button>();
            if (skipbtn_) {
                // All usable states are plain white, which leaves the picture unchanged; only the
                // disabled state differs, at half opacity. That is how the button looks when
                // OpenMenu finds that the line cannot be skipped.
                skipbtn_->SetTransition(platform::Selectable::Transition::ColorTint);
                const platform::Color white(1, 1, 1, 1);
                skipbtn_->colors.normalColor = white;
                skipbtn_->colors.highlightedColor = white;
                skipbtn_->colors.pressedColor = white;
                skipbtn_->colors.selectedColor = white;
                skipbtn_->colors.disabledColor = platform::Color(1, 1, 1, 0.5f);
                skipbtn_->colors.colorMultiplier = 1.0f;
            }
        }
        // The menu starts closed, in step with the hidden close picture above.
        menugrp_->SetActive(false);
    }
    if (platform::GameObject* menu = advcanvas_ ? advcanvas_->Find("menu_btn/menu") : nullptr) {
        if (auto* avoid = menu->GetComponent<AvoidCutouts>()) {
            // Keeps the menu's right end beside the menu button when the button is moved clear of
            // a screen cutout.
            avoid->ElementMoved.Connect([this](float x) { MoveMenuGrp(x); }).Release();
        }
    }
    reqBacklog = false;
    // The new object replaces the whole recogniser, so the click handler has to be connected after
    // this line; one connected before would be lost with the old object.
    gestures_ = MouseGestures({MouseGesture(-std::numbers::pi_v<float> / 2.0f, 270.0f, platform::Rect(0, 0, 1, 1),
                                            [this] { AdvOpenBacklog(); })});
    gestures_.OnClick.Connect([this] {
        if (host_) host_->UserInputClick();
    }).Release();
    // This slot is shared by the whole program and holds one callback, so the window set up last
    // is the one that is told.
    UIEnvironment::gestureDispatched = [this] { gestures_.GestureDispatched(); };
    // The meter: a label picture and a fill, unseen while showProgressMeter is off.
    if (advcanvas_ && !voiceProgressGroup_) {
        voiceProgressGroup_ = &UIDefine::InitObj("VoiceProgress", 1720, 200, 0, *advcanvas_->rectTransform());
        voiceProgressGroup_->rectTransform()->SetSizeDelta(platform::Vector2(160, 160));
        voiceProgressGroup_->AddComponent<platform::CanvasGroup>();
        platform::GameObject& label = UIDefine::InitObj("label", 0, 0, 0, *voiceProgressGroup_->rectTransform());
        voiceProgressLabel_ = &label.AddComponent<platform::Image>();
        voiceProgressLabel_->raycastTarget = false;
        platform::GameObject& fill = UIDefine::InitObj("fill", 0, 0, 0, *voiceProgressGroup_->rectTransform());
        fill.rectTransform()->SetSizeDelta(platform::Vector2(160, 160));
        voiceProgressFill_ = &fill.AddComponent<platform::Image>();
        // The fill is a full circle, and fillAmount is the part of it drawn, from 0 to 1.
        voiceProgressFill_->fillMethod = platform::Image::FillMethod::Radial360;
        voiceProgressFill_->fillAmount = 0.0f;
        voiceProgressFill_->raycastTarget = false;
    }
    // Only the group's opacity goes to 0. The objects stay, so UpdateVoiceProgress still sets the
    // fill and voiceProgressFill() still reports it.
    if (!showProgressMeter) DisableVoiceProgress();
}

void UIAdv::MoveMenuGrp(float menubtnx) {
    platform::RectTransform* rt = Rect(menugrp_);
    if (!rt) return;
    // The upper-right offset becomes (x + 19, 0); the lower-left one stays.
    const platform::Vector2 size = rt->sizeDelta(), pivot = rt->pivot(), at = rt->anchoredPosition();
    // Turns position, size and pivot into the offset of the lower-left corner, which must stay
    // fixed.
    const platform::Vector2 offsetMin(at.x - size.x * pivot.x, at.y - size.y * pivot.y);
    const platform::Vector2 offsetMax(menubtnx + 19.0f, 0.0f);
    const platform::Vector2 newSize(offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y);
    rt->SetSizeDelta(newSize);
    // Turns the two offsets back into a position at the pivot. For a group with size and position
    // 0, pivot 0.5 and menubtnx = -100, the right offset is -81, so the width delta is -81 and x
    // is -81 * 0.5 = -40.5; the left edge has not moved.
    rt->SetAnchoredPosition(platform::Vector2(offsetMin.x + newSize.x * pivot.x, offsetMin.y + newSize.y * pivot.y));
}

bool UIAdv::menuOpen() const { return menugrp_ && menugrp_->activeSelf(); }

void UIAdv::OpenMenu(bool open) {
    // A call that changes nothing returns early, so the sound below plays only when the menu
    // really opens or closes.
    if (!menugrp_ || menugrp_->activeSelf() == open) return;
    menugrp_->SetActive(open);
    // The two pictures are switched in opposite directions, so only one of them shows at a time.
    if (menubtn_) menubtn_->gameObject().SetActive(!open);
    if (closebtn_) closebtn_->gameObject().SetActive(open);
    // Whether the line can be skipped is looked up at each opening and closing, not every frame.
    if (skipbtn_) skipbtn_->SetInteractable(CanSkip());
    if (uiflow_) uiflow_->Sfx(open ? "ok1" : "cancel");
}

void UIAdv::ToggleMenu() { OpenMenu(!menuOpen()); }

// False without a host.
bool UIAdv::CanSkip() const { return host_ && (host_->LineHasRead() || host_->SkipAll()); }

void UIAdv::AdvBtn_Update() {
    // The indicator is lit by skip mode or by skipping in progress, whichever the host reports.
    // Without a host both indicators are off.
    if (skipicon_) skipicon_->SetActive(host_ && (host_->SkipMode() > 0 || host_->Skipping()));
    if (autoicon_) autoicon_->SetActive(host_ && host_->AutoMode());
}

// ---------------------------------------------------------------------------------------------
// Actions

void UIAdv::AdvOpenBacklog() {
    // The window is hidden without force, so advHideForced is not what keeps it away while the
    // backlog is up.
    AdvGrp_Hide(false, true);
    // Set before the flow is called, so that the request is already there if opening the backlog
    // leads to TakeBacklogRequest.
    reqBacklog = true;
    if (uiflow_) uiflow_->OpenBacklog();
}

void UIAdv::AdvOpenFlowchart() {
    if (uiflow_) uiflow_->OpenFlowchart(false);
}

void UIAdv::AdvOpenModePanel() {
    if (shown() && uiflow_) uiflow_->OpenModePanel();
}

void UIAdv::AdvHideModePanel() {
    if (shown() && uiflow_) uiflow_->HideModePanel();
}

void UIAdv::AdvOpenSysMenu() {
    // Unlike the mode panel, the side menu also stays closed while the window is hidden by force.
    if (!advHideForced && shown() && uiflow_) uiflow_->OpenSysMenu();
}

void UIAdv::AdvHideSysMenu() {
    if (!advHideForced && shown() && uiflow_) uiflow_->HideSysMenu();
}

void UIAdv::ReplayVoice() {
    if (host_) {
        for (std::int32_t slot = 0; slot < 8; ++slot) {
            const Host::VoiceState v = host_->Voice(slot);
            // `playing` is not asked, so a voice that has already finished is played again as long
            // as its slot is active and names a file. All slots that qualify start together, which
            // repeats a line with several voices.
            if (v.targetActive && !v.file.empty()) host_->PlayVoice(v.file, slot);
        }
    }
    // The pressed button would otherwise stay selected in the event system and could answer a
    // later key press.
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Every frame

void UIAdv::FrameProcesses() {
    // Comes first because the input handled below relies on the menu and the gestures being set
    // up.
    SetupControls();
    // Outside the game the window is hidden on every frame, at once and without force.
    if (uiflow_ && uiflow_->mode != UIFlow::RunState::game) AdvGrp_Hide(false, false);
    PadInput();
    RawInput();
    // The menu's state is asked again here, since RawInput may already have submitted the choice
    // in this frame.
    if (choice_ && choice_->active()) {
        choice_->FrameActions();
        if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) choice_->Submit();
    }
    UpdateVoiceProgress();
    // Comes after the input, so a mode switched by a pad button or key in this frame is what the
    // indicators read.
    AdvBtn_Update();
    // The swipe watches the pointer only while the window shows: a tap on a hidden window is the
    // game view's click, which shows it.
    if (shown()) {
        MouseGestures::Pointer pointer;
        pointer.screen = UIEnvironment::screenSize;
        if (const platform::InputState* in = InputManager::input()) {
            pointer.position = in->mousePosition();
            // A press and its release both between two frames: the press first, then the release.
            if (in->GetMouseButtonDown(0) && !in->GetMouseButton(0)) {
                // Without this extra step a quick tap would reach the gestures only as "not held"
                // and be lost: here Update sees held = true, then held = false.
                pointer.held = true;
                gestures_.Update(pointer);
            }
            pointer.held = in->GetMouseButton(0);
        }
        gestures_.Update(pointer);
    } else {
        // Drops a press that began while the window was shown, so it cannot end as a swipe or
        // click after the window comes back.
        gestures_.Cancel();
    }
}

void UIAdv::PadInput() {
    // While another screen lies on top, the pad belongs to that screen.
    if (!uiflow_ || !uiflow_->advOnTop()) return;
    const bool choosing = choice_ && choice_->active();
    const auto released = [](PadMap::PadButton b) { return PadMap::GetButton(b, true); };
    // One chain, so at most one pad action runs in a frame and the earlier test wins: Log, for
    // example, goes before Option.
    if (PadMap::GetButtonByAction(PadMap::Action::Log, true)) {
        AdvOpenBacklog();
    } else if (PadMap::GetButtonByAction(PadMap::Action::Option, true) && !(host_ && host_->SysMenuVisible())) {
        AdvOpenSysMenu();
    } else if (choosing && (released(PadMap::PadButton::Up) || released(PadMap::PadButton::Down))) {
        // When Up and Down are released in the same frame, Up wins and the highlight moves by -1.
        choice_->Navigate(released(PadMap::PadButton::Up) ? -1 : 1);
    } else if (released(PadMap::PadButton::Up)) {
        // Reached only without an active choice menu, because the test above has already taken Up
        // in that case.
        AdvOpenModePanel();
    } else if (shown() && !choosing && !(host_ && host_->ModePanelVisible())) {
        if (released(PadMap::PadButton::Left)) {
            if (uiflow_) uiflow_->OpenVoiceBookmarks();
        } else if (released(PadMap::PadButton::Right)) {
            ReplayVoice();
        }
    }
}

void UIAdv::RawInput() {
    const platform::InputState* in = InputManager::input();
    if (!in || !uiflow_ || !uiflow_->advOnTop()) return;
    const bool choosing = choice_ && choice_->active();
    // Every event of the frame is handled in turn, unlike the pad, where one action is taken per
    // frame.
    for (const platform::InputEvent& e : in->events()) {
        switch (e.kind) {
            case platform::InputEvent::Kind::Scroll:
                // Turned up (away from the reader): the backlog; down: a click.
                if (e.delta > 0.0f) {
                    AdvOpenBacklog();
                } else if (e.delta < 0.0f && host_) {
                    host_->UserInputClick();
                }
                break;
            case platform::InputEvent::Kind::KeyReleased:
                // PageUp opens the backlog even during a choice, whereas Up then moves the
                // highlight and opens the backlog only when there is no choice.
                if (e.key == "PageUp") {
                    AdvOpenBacklog();
                } else if (e.key == "Up") {
                    if (choosing) {
                        choice_->Navigate(-1);
                    } else {
                        AdvOpenBacklog();
                    }
                } else if (e.key == "Down" && choosing) {
                    choice_->Navigate(1);
                } else if ((e.key == "Return" || e.key == "Keypad Enter" || e.key == "Space") && choosing) {
                    choice_->Submit();
                }
                break;
            case platform::InputEvent::Kind::ButtonReleased:
                // The right button stops skip mode; otherwise it opens the side menu.
                if (e.button == 1 && host_ && host_->SkipMode() > 0) {
                    host_->StopSkipping();
                } else if (e.button == 1 && !choosing) {
                    AdvOpenSysMenu();
                }
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The voice meter

void UIAdv::SetLabel(platform::Image* sprite) {
    // With no picture to take, the label keeps the one it had.
    if (voiceProgressLabel_ && sprite) voiceProgressLabel_->sprite = sprite->sprite;
}

void UIAdv::VoiceStarted() {
    // A voice that starts while the window's canvas is hidden is not followed and tells the
    // mixer nothing.
    if (!advcanvas_ || !advcanvas_->activeInHierarchy()) return;
    SetLabel(host_ && host_->AutoMode() ? spriteAutoVoiceProgress_ : spriteVoiceProgress_);
    // Marks the voice as followed. UpdateVoiceProgress reports an end only while this is set, so a
    // voice ignored above sends the mixer neither a start nor an end.
    voicePlaying = true;
    ShowVoiceProgress();
    MixerGroups::VoiceStarted();
}

void UIAdv::VoiceEnded() {
    // Cleared here so that UpdateVoiceProgress, which runs every frame, reports the end of a voice
    // once.
    voicePlaying = false;
    MixerGroups::VoiceEnded();
}

void UIAdv::AutoWaitStarted() {
    autoWaitIndicator_ = true;
    SetLabel(spriteAutoWait_);
    ShowVoiceProgress();
}

void UIAdv::ShowVoiceProgress() {
    // With the meter switched off voiceProgressShown stays false, so UpdateVoiceProgress has
    // nothing to hide either.
    if (!showProgressMeter || !voiceProgressGroup_) return;
    QueueMeterFade(*voiceProgressGroup_, "fi_voice", true);
    voiceProgressShown = true;
}

void UIAdv::HideVoiceProgress() {
    if (voiceProgressGroup_ && showProgressMeter) QueueMeterFade(*voiceProgressGroup_, "fo_voice", false);
    // Cleared even when no fade is queued, so the hiding is not asked for again on the next frame.
    voiceProgressShown = false;
}

void UIAdv::DisableVoiceProgress() {
    if (!voiceProgressGroup_) return;
    if (auto* g = voiceProgressGroup_->GetComponent<platform::CanvasGroup>()) g->alpha = 0.0f;
}

void UIAdv::UpdateVoiceProgress() {
    // Only slot 0 drives the meter. A playing voice comes first, then the auto-mode wait, and with
    // neither the meter is hidden.
    const Host::VoiceState v = host_ ? host_->Voice(0) : Host::VoiceState{};
    if (v.targetActive && v.playing) {
        // A voice of no length has nothing to fill.
        if (voiceProgressFill_) voiceProgressFill_->fillAmount = v.length > 0.0f ? std::clamp(v.pos / v.length, 0.0f, 1.0f) : 0.0f;
        return;
    }
    // Reached when slot 0 no longer plays, so a voice still marked as playing has ended.
    if (voicePlaying) VoiceEnded();
    // The wait takes over the same fill, and the meter stays up between the voice and the wait if
    // the host already reports one.
    if (const std::optional<float> wait = host_ ? host_->AutoWaitProgress() : std::nullopt) {
        if (voiceProgressFill_) voiceProgressFill_->fillAmount = std::clamp(*wait, 0.0f, 1.0f);
    } else if (voiceProgressShown) {
        HideVoiceProgress();
    }
}

float UIAdv::voiceProgressFill() const { return voiceProgressFill_ ? voiceProgressFill_->fillAmount : 0.0f; }

}  // namespace bramble
