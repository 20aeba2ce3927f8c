/*
 * Runs a screen where character sprites are posed, moved and captioned over a background. The
 * first showing reads the definition and the data lists, regroups the controls and builds the
 * option rows; later showings only reset and refresh. Clicks, pad input and drags go to the model,
 * or to the host, which does the layer, file and dialog work. The pad state decides what input
 * does and is mirrored by a marker object on the flow's screen stack; ChangePadState changes both.
 * Update acts on input, then LateUpdate brings the state back in line with the stack.
 */
#include "menus/sprite_gallery.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

#include "core/error.h"
#include "core/log.h"
#include "media/assets/util_text.h"
#include "media/image/animator.h"
#include "menus/ui_title.h"
#include "platform/platform_api.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "platform/input_state.h"
#include "platform/ui/pointer_events.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Vector2;

// What follows the prefix in a button's name is the key of its character: "chselect_ab" stands for
// "ab".
constexpr std::string_view kCharPrefix = "chselect_";
constexpr platform::Color kCurrentRow{0.8f, 0.4f, 0.2f, 1.0f};
constexpr platform::Color kOtherRow{0.0f, 0.0f, 0.0f, 1.0f};

// An empty interface object stretched over its parent.
GameObject& EmptyChild(GameObject& parent, std::string_view name) {
    GameObject& o = UIDefine::InitObj(name, 0, 0, 0, *parent.rectTransform());
    platform::RectTransform& rt = *o.rectTransform();
    // With the anchors on opposite corners the size delta is measured against the parent, so zero
    // below means exactly the parent's size, also after it is resized.
    rt.SetAnchorMin(Vector2(0, 0));
    rt.SetAnchorMax(Vector2(1, 1));
    rt.SetPivot(Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(Vector2(0, 0));
    rt.SetSizeDelta(Vector2(0, 0));
    return o;
}

// A text object of a fixed size, centred at `at` in its parent.
platform::Text& TextChild(GameObject& parent, std::string_view name, Vector2 size, Vector2 at, int fontSize) {
    GameObject& o = UIDefine::InitObj(name, 0, 0, 0, *parent.rectTransform());
    platform::RectTransform& rt = *o.rectTransform();
    // Both anchors on one point make the size delta the real size, independent of the parent's.
    rt.SetAnchorMin(Vector2(0.5f, 0.5f));
    rt.SetAnchorMax(Vector2(0.5f, 0.5f));
    rt.SetPivot(Vector2(0.5f, 0.5f));
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(at);
    platform::Text& t = o.AddComponent<platform::Text>();
    t.SetFontSize(fontSize);
    t.SetColor(platform::Color::white());
    return t;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    // The length test must come first: with a longer tail the unsigned subtraction would wrap and
    // substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

platform::Button* ButtonOf(GameObject* o) { return o ? o->GetComponent<platform::Button>() : nullptr; }

// The button's own sprite for a state shown as its picture (its resting picture, which the
// state transitions show whenever no other state's picture is up).
void ShowStateSprite(platform::Button* b, const std::shared_ptr<platform::Sprite>& sprite) {
    // A state without a sprite keeps the picture that is up instead of blanking the button.
    if (!b || !sprite) return;
    if (platform::Image* im = b->targetGraphic()) im->sprite = sprite;
}

// The drag area's pointer events, handed to the gallery.
class DragAreaEvents final : public platform::Component,
                             public platform::IBeginDragHandler,
                             public platform::IDragHandler,
                             public platform::IPointerClickHandler {
public:
    UIGallerySprite* gallery = nullptr;
    // A drag needs no preparation, since OnDrag works from the movement of each single event.
    void OnBeginDrag(platform::PointerEventData& e) override { e.Use(); }
    void OnDrag(platform::PointerEventData& e) override {
        if (gallery) gallery->DragArea(e.delta);
        e.Use();
    }
    void OnPointerClick(platform::PointerEventData& e) override {
        // The click that ends a drag is left out, so moving a character does not also switch the
        // pad state.
        if (gallery && !e.dragging) gallery->DragClick();
        e.Use();
    }
};

}  // namespace

std::optional<UIGallerySprite::LineList> UIGallerySprite::Host::ReadList(std::string_view file) {
    return UtilText::TxtToList(file, AssetIO::SubDir::ext);
}

bool UIGallerySprite::Host::BrowseOpen(std::string_view title, std::string& path, std::string_view filter) {
    return platform::PlatformApi::BrowseOpen(title, path, filter);
}

bool UIGallerySprite::Host::BrowseSave(std::string_view title, std::string& path, std::string_view filter) {
    return platform::PlatformApi::BrowseSave(title, path, filter);
}

void UIGallerySprite::SetHost(std::unique_ptr<Host> host) {
    host_ = std::move(host);
    // The model gets a plain pointer while the gallery keeps ownership, so it has to be handed
    // over anew whenever the host is replaced.
    model_.SetStage(host_.get());
    model_.SetListener(this);
}

void UIGallerySprite::Awake() {
    model_.SetListener(this);
    // No flow may exist yet; ShowSpriteGallery asks again as long as flow_ is null.
    if (!flow_) flow_ = UIFlow::current();
}

void UIGallerySprite::ReadDefinition() {
    // uid_ is set before reading starts, so a definition that failed is not tried again on the
    // next showing.
    if (uid_) return;
    uid_ = std::make_unique<UIDefine>(*gameObject().rectTransform(), [] {});
    try {
        uid_->ReadDef(kDefinition);
    } catch (const InvalidOperation&) {
        log::Warning("The game has no exchview.csv; the sprite gallery shows without its buttons");
    } catch (const std::exception& e) {
        log::Error(std::string("The sprite gallery's definition exchview.csv cannot be used (") + e.what() +
                   "); it shows without some of its buttons");
    }
    // Runs after a failed read too, so that whatever elements the definition does hold still work.
    BindElements();
}

void UIGallerySprite::BindElements() {
    // Maps element names to what their buttons do. The blush boxes show the present state, so
    // clicking one asks for the opposite: "hoho_on" is visible while the blush is on and turns it
    // off. Actions that open another screen go through Leave, which first takes a marker off the
    // stack.
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"title", [this] { ReturnToMainState(); if (flow_) flow_->ReturnScreen(true); }},
        {"tab_cg", [this] { Leave([this] { if (flow_) flow_->OpenGalleryCG(true, false); }); }},
        {"tab_scean", [this] { Leave([this] { if (flow_) flow_->OpenGalleryReplay(true); }); }},
        {"close", [this] {
             if (usertextobj_) usertextobj_->SetActive(false);
             if (nametagobj_) nametagobj_->SetActive(false);
         }},
        {"btdell", [this] { HideUI(false); }},
        {"chmove", [this] { EnableDrag(); }},
        {"reset", [this] { model_.reinit(false); }},
        {"text", [this] { EditText(); }},
        {"chname", [this] { EditNametag(); }},
        {"hoho_on", [this] { model_.SetBlush(false); }},
        {"hoho_off", [this] { model_.SetBlush(true); }},
    };
    for (const auto& element : uid_->subobj) {
        // Elements of other kinds take no action, even when their name is in the table.
        if (element->type != UIDefine::UIElement::elemtype::button) continue;
        const std::string& name = element->Name();
        if (name.rfind(kCharPrefix, 0) == 0) {
            // The key is copied into the handler, since `name` only refers to the element's
            // string.
            element->AssignBtnAction([this, key = name.substr(kCharPrefix.size())] { model_.ToggleChar(key); });
            element->AssignSfx(std::string("ok1"));
            continue;
        }
        for (const auto& [key, action] : actions) {
            if (name == key) element->AssignBtnAction(action);
        }
    }
}

GameObject* UIGallerySprite::Element(std::string_view name) const {
    // Looks in the definition first, then below the gallery, then in uigrp_, where FirstShowing
    // moves most controls. Callers must expect null, as a definition may lack any of them.
    if (uid_)
        if (UIDefine::UIElement* e = uid_->Find(name)) return e->obj.get();
    if (GameObject* o = gameObject().Find(name)) return o;
    return uigrp_ ? uigrp_->Find(name) : nullptr;
}

void UIGallerySprite::LoadModel() {
    std::string error;
    const auto read = [this](const char* file) {
        // A missing host and a missing list are treated alike: a warning, then an empty list, so
        // the gallery still opens with fewer choices.
        std::optional<LineList> lines = host_ ? host_->ReadList(file) : std::nullopt;
        if (!lines) log::Warning(std::string("The sprite gallery has no ") + file);
        return lines.value_or(LineList{});
    };
    std::vector<SpriteGalleryModel::CharDef> chars = SpriteGalleryModel::ParseCharDef(read("faceinfo.csv"), error);
    if (!error.empty()) log::Error(error + "; the characters after it are left out");
    std::vector<SpriteGalleryModel::SpriteDef> sprites =
        SpriteGalleryModel::ParseSpriteDef(read("spriteoffsets.csv"), error);
    if (!error.empty()) log::Error(error + "; the pictures after it are left out");
    // The lists are moved into the model in one call, after both definitions have been parsed.
    model_.Load(std::move(chars), std::move(sprites), SpriteGalleryModel::ParseBgList(read("bglist.csv")));
}

// Builds the screen once; ShowSpriteGallery calls it while initdone_ is false. The order matters:
// elements are read before they are looked up, the text inputs exist before the controls are
// regrouped, and the rows are built before the model's first reset, so that there are fields to
// show its values.
void UIGallerySprite::FirstShowing() {
    ReadDefinition();
    LoadModel();
    GameObject& self = gameObject();
    // The character buttons by their English names.
    chargrp_ = Element("charlist");
    if (chargrp_) {
        for (GameObject* c : chargrp_->children()) {
            // A shorter name would make substr throw, and one of equal length would give an empty
            // key.
            if (c->name().size() <= kCharPrefix.size()) continue;
            if (auto* b = c->GetComponent<platform::Button>()) charbtn_[c->name().substr(kCharPrefix.size())] = b;
        }
    } else {
        chargrp_ = &EmptyChild(self, "charlist");
    }
    defselchar_ = Element(kDefaultCharButton);
    // Without the usual button the first entry of charbtn_ serves, so that the character state has
    // something to select.
    if (!defselchar_ && !charbtn_.empty()) defselchar_ = &charbtn_.begin()->second->gameObject();
    // The drag area lies behind every control.
    GameObject* drag = self.Find("dragarea");
    if (!drag) drag = &EmptyChild(self, "dragarea");
    // The min keeps the index valid when there is only one child: min(1, 0) gives 0.
    drag->SetSiblingIndex(std::min<std::size_t>(1, self.childCount() - 1));
    dragimg_ = drag->GetComponent<platform::Image>();
    // The image is there to catch the pointer, so a newly made one is fully transparent.
    if (!dragimg_) {
        dragimg_ = &drag->AddComponent<platform::Image>();
        dragimg_->color = platform::Color::clear();
    }
    // Off until EnableDrag switches it on; otherwise the area would take the pointer while moving
    // is not allowed.
    dragimg_->raycastTarget = false;
    if (!drag->GetComponent<DragAreaEvents>()) drag->AddComponent<DragAreaEvents>().gallery = this;
    movebtn_ = Element("chmove");
    // The text inputs: the line over the text window's picture, and the name tag.
    usertextobj_ = self.Find("usertxt");
    if (!usertextobj_) {
        usertextobj_ = &EmptyChild(self, "usertxt");
        usertext_ = &TextChild(*usertextobj_, "tx", Vector2(1500, 200), Vector2(0, -400), 44);
    }
    nametagobj_ = self.Find("nametxt");
    if (!nametagobj_) {
        nametagobj_ = &EmptyChild(self, "nametxt");
        nametext_ = &TextChild(*nametagobj_, "tx", Vector2(400, 60), Vector2(-550, -245), 40);
    }
    // Objects that already existed bring their own text. The `true` includes inactive children in
    // the search.
    if (!usertext_) usertext_ = usertextobj_->GetComponentInChildren<platform::Text>(true);
    if (!nametext_) nametext_ = nametagobj_->GetComponentInChildren<platform::Text>(true);
    if (GameObject* window = Element("window")) {
        // As a child of the text input the window's picture appears and vanishes with it. It goes
        // first so that the text comes after it.
        window->SetParent(usertextobj_, true);
        window->SetSiblingIndex(0);
    }
    usertextobj_->SetActive(false);
    nametagobj_->SetActive(false);
    // Every control but the text inputs and "close" goes into one group that hides and fades.
    uigrp_ = &EmptyChild(self, "uigrp");
    uigrp_->SetSiblingIndex(0);
    uigroup_ = &uigrp_->AddComponent<platform::CanvasGroup>();
    // The children are collected before any is moved, because SetParent changes the very list
    // being walked. "usertxt" and "nametxt" stay outside through the "txt" ending and so remain
    // visible when the group is hidden.
    std::vector<GameObject*> moved;
    for (GameObject* c : self.children())
        if (c != uigrp_ && !EndsWith(c->name(), "txt") && c->name() != "close") moved.push_back(c);
    for (GameObject* c : moved) c->SetParent(uigrp_, true);
    hidefooterbtn_ = Element("close");
    BuildRows();
    optgrp_ = &EmptyChild(*uigrp_, "optgrp");
    // An empty object that only marks the text state on the screen stack, as optgrp_ does for the
    // option state.
    usertxdummy_ = &EmptyChild(*uigrp_, "usertxdummy");
    usertxdummy_->SetSiblingIndex(uigrp_->childCount() - 1);
    hideui_ = false;
    uigroup_->alpha = 1.0f;
    model_.reinit(true);
    // Set last: until then Update and LateUpdate do nothing, so they never meet a half-built
    // screen.
    initdone_ = true;
}

// Makes one row of step buttons per option by copying a single template row. Rows whose holder is
// missing stay empty in rows_, which is why their users test the pointers first.
void UIGallerySprite::BuildRows() {
    GameObject* row = Element("optbtns");
    GameObject* first = Element(kRowHolders[0]);
    if (!row || !first) {
        log::Warning("exchview.csv has no option row (\"optbtns\" and \"bt_style_bg\"); the options show no steps");
        return;
    }
    // The row's number field sits on its "num_bg".
    GameObject* numbg = row->Find("num_bg");
    if (!numbg) numbg = row;
    // Added to the template before the loop, so that each copy brings its own number field.
    platform::Text& number = TextChild(*numbg, "num", Vector2(100, 60), Vector2(0, 0), 40);
    number.SetAlignment(platform::TextAlignment::MiddleCenter);
    number.SetColor(kOtherRow);
    const Vector2 base = first->rectTransform()->anchoredPosition();
    for (std::size_t i = 0; i < kRowHolders.size(); ++i) {
        GameObject* holder = Element(kRowHolders[i]);
        if (!holder) continue;
        GameObject* r = row;
        if (i > 0) {
            // A copy of the clothes row, placed on its holder as the first is on its own.
            r = &gameObject().scene().Clone(*row, row->parent());
            const Vector2 d = holder->rectTransform()->anchoredPosition() - base;
            // The copy keeps the template's distance to its holder. With the first holder at (100,
            // 200) and this one at (100, 140), d is (0, -60) and the row lands 60 lower than the
            // template.
            r->rectTransform()->SetAnchoredPosition(row->rectTransform()->anchoredPosition() + d);
        }
        OptionButtons& ob = rows_[i];
        ob.parent = r;
        ob.moreprev = ButtonOf(r->Find("bt_moreprev"));
        ob.prev = ButtonOf(r->Find("bt_prev"));
        ob.next = ButtonOf(r->Find("bt_next"));
        ob.morenext = ButtonOf(r->Find("bt_morenext"));
        ob.numbertext = r->GetComponentInChildren<platform::Text>(true);
        ob.number = ob.numbertext ? &ob.numbertext->gameObject() : nullptr;
        const std::array<std::int32_t, 4> steps = SpriteGalleryModel::Steps(kRowOptions[i]);
        // Must stay in the order of `steps`, because button k gets step k.
        const std::array<platform::Button*, 4> buttons = {ob.moreprev, ob.prev, ob.next, ob.morenext};
        for (std::size_t k = 0; k < buttons.size(); ++k) {
            if (!buttons[k]) continue;
            // Option and step are captured by value, as both change with the loops.
            UIDefine::AssignBtnAction(buttons[k]->gameObject(),
                                      [this, option = kRowOptions[i], step = steps[k]] { model_.OptVal(option, step); });
        }
    }
}

void UIGallerySprite::ShowSpriteGallery() {
    if (!flow_) flow_ = UIFlow::current();
    if (!initdone_) {
        FirstShowing();
    } else {
        // The controls already exist here, so only what was unloaded is read again.
        if (uid_) uid_->ReloadIfUnloaded();
        const auto shown = host_ ? host_->BackgroundShown() : std::nullopt;
        // The argument is true when no background is known or the plain "black" one is up; any
        // other background gives false.
        model_.reinit(!shown || *shown == "black");
    }
    RefreshUI();
    RefreshNamebtn();
    SetCurOpt(Option::none);
    // HideUI toggles, so calling it while hidden brings the interface back, at once and without a
    // fade.
    if (hideui_) HideUI(true);
    ChangePadState(PadState::main);
}

GameObject* UIGallerySprite::Top() const { return flow_ ? flow_->top() : nullptr; }

// Markers stand on the stack for a pad state, not for a screen of their own. Only they may be
// popped when a state ends.
bool UIGallerySprite::IsMarker(const GameObject* o) const {
    return o && (o == chargrp_ || o == optgrp_ || o == usertxdummy_);
}

void UIGallerySprite::ExitUI(const std::function<void()>& then) {
    // Only a marker is popped, so a real screen on top stays. `then` runs in either case.
    if (flow_ && Top() && Top() != &gameObject() && IsMarker(Top())) flow_->ReturnScreen(true);
    if (then) then();
}

void UIGallerySprite::Leave(const std::function<void()>& open) {
    ExitUI(open);
}

void UIGallerySprite::ReturnToMainState() {
    if (flow_ && IsMarker(Top())) flow_->ReturnScreen(true);
}

void UIGallerySprite::ChangePadState(PadState state) {
    // The old marker goes first, so changing from one state to another replaces it instead of
    // stacking a second one.
    ReturnToMainState();
    const auto push = [this](GameObject* marker) {
        if (flow_ && marker) flow_->CallScreen(*marker, false, UIFlow::TransitionType::none);
    };
    switch (state) {
        case PadState::txedit:
            push(usertxdummy_);
            padstate_ = state;
            break;
        case PadState::optsel:
            push(optgrp_);
            padstate_ = state;
            // The option is cleared first, so the step that follows starts from none and lands on
            // the first option each time.
            SetCurOpt(Option::none);
            OptNav(1);
            break;
        case PadState::charsel:
            push(chargrp_);
            padstate_ = state;
            break;
        default: padstate_ = PadState::main; break;
    }
}

void UIGallerySprite::OptNav(std::int32_t dir) {
    // -2 is no step but a request to drop the current option, and it makes no sound.
    if (dir == -2) {
        if (curopt_ != Option::none) SetCurOpt(Option::none);
        return;
    }
    if (flow_) flow_->Sfx("sel1");
    // The list does not wrap: from 9 a step down gives 10, which is clamped back to 9, and nothing
    // changes although the sound has played.
    const auto next = static_cast<Option>(std::clamp(static_cast<std::int32_t>(curopt_) + dir, 0, 9));
    if (next != curopt_) SetCurOpt(next);
}

void UIGallerySprite::SetCurOpt(Option option) {
    // Without this test LateUpdate, which may ask for none every frame, would clear and select
    // again each time.
    if (option == curopt_) return;
    curopt_ = option;
    CurOptChanged();
}

void UIGallerySprite::CurOptChanged() {
    const auto n = static_cast<std::int32_t>(curopt_);
    // Comes before the selections below, so that those are the ones that last.
    if (n >= 1 && n <= 7) Select(nullptr);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].numbertext) rows_[i].numbertext->SetColor(kRowOptions[i] == curopt_ ? kCurrentRow : kOtherRow);
    // The blush has no number to step through, so the box showing its present state is selected
    // instead.
    if (curopt_ == Option::blush && model_.current()) SelectBlushBox(model_.current()->blush);
    if (curopt_ == Option::nametag || curopt_ == Option::text) {
        defselopt_ = Element(curopt_ == Option::nametag ? "chname" : "text");
        Select(defselopt_);
    }
}

void UIGallerySprite::Select(GameObject* o) {
    // Remembered here as well as in the event system, since Type picks its text by it and there
    // may be no current event system.
    selected_ = o;
    if (platform::EventSystem* es = platform::EventSystem::current()) es->SetSelectedGameObject(o);
}

void UIGallerySprite::ClearSelection() { Select(nullptr); }

void UIGallerySprite::EnterOptionState() {
    // The test matters: entering the state again would swap the marker and jump back to the first
    // option.
    if (padstate_ != PadState::optsel) ChangePadState(PadState::optsel);
}

void UIGallerySprite::EnterCharState() {
    // Already being in the state is left alone, as a second change would pop and push the marker
    // for nothing.
    if (padstate_ != PadState::charsel) ChangePadState(PadState::charsel);
}

void UIGallerySprite::ValuesChanged() {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].numbertext) rows_[i].numbertext->SetText(model_.FieldText(kRowOptions[i]));
    const SpriteGalleryModel::CharDef* c = model_.current();
    // Without a current character the blush counts as off, so exactly one of the two boxes is
    // asked to show.
    const bool blush = c && c->blush;
    if (GameObject* on = Element("hoho_on")) on->SetActive(blush);
    if (GameObject* off = Element("hoho_off")) off->SetActive(!blush);
}

void UIGallerySprite::SelectBlushBox(bool on) { Select(Element(on ? "hoho_on" : "hoho_off")); }

void UIGallerySprite::RefreshUI() {
    if (host_) {
        if (usertext_) host_->StyleText(*usertext_);
        if (nametext_) host_->StyleText(*nametext_);
    }
    ValuesChanged();
    Select(nullptr);
}

void UIGallerySprite::RefreshNamebtn() {
    const SpriteGalleryModel::CharDef* cur = model_.current();
    for (const auto& [key, button] : charbtn_) {
        // A button whose character has no line is left as it is.
        const SpriteGalleryModel::CharDef* c = model_.CharByEnName(key);
        if (!c) continue;
        // A button shows one of two pictures, and the alpha tells more: 1.0 for the current
        // character and for active ones, 0.6 for the rest.
        const bool current = cur && cur->nameen == key;
        ShowStateSprite(button, current ? button->spriteState.selectedSprite : button->spriteState.disabledSprite);
        if (platform::Image* im = button->targetGraphic()) im->color.a = current || c->active ? 1.0f : 0.6f;
    }
}

void UIGallerySprite::EnableDrag() {
    // Works as a switch: the image's raycast flag and the button's picture both follow allowdrag_.
    allowdrag_ = !allowdrag_;
    if (dragimg_) dragimg_->raycastTarget = allowdrag_;
    if (platform::Button* b = ButtonOf(movebtn_))
        ShowStateSprite(b, allowdrag_ ? b->spriteState.pressedSprite : b->spriteState.disabledSprite);
    Select(nullptr);
}

void UIGallerySprite::DragArea(Vector2 delta) {
    const SpriteGalleryModel::CharDef* c = model_.current();
    // A character with a negative slot has no layer to move.
    if (!allowdrag_ || !c || c->slot < 0 || !host_) return;
    const float height = host_->ScreenHeight();
    // Turns screen pixels into units of a 1080 high picture. On a 720 high screen k is 1.5, so a
    // drag of (10, 4) moves the layer by (15, -6); y is negated because the layer's y grows
    // downward.
    const float k = height > 0.0f ? 1080.0f / height : 1.0f;
    host_->MoveCharacter(c->slot, host_->LayerPos(c->slot) + Vector2(delta.x * k, -delta.y * k));
}

void UIGallerySprite::DragClick() {
    if (padstate_ != PadState::charsel) ChangePadState(PadState::charsel);
}

// Moves the current character's layer by one step per call; Update calls it once a frame while the
// stick is out of rest or RS is pressed.
void UIGallerySprite::StickMove(Vector2 axes, bool rsPressed, bool lbHeld) {
    const SpriteGalleryModel::CharDef* c = model_.current();
    if (!c || c->slot < 0 || !host_) return;
    Vector2 pos = host_->LayerPos(c->slot);
    if (rsPressed) {
        // A press of RS ignores the stick and puts the character back at this fixed place.
        pos = Vector2(0.0f, 50.0f);
    } else {
        // Full tilt moves 8 units a call, or 24 with LB held; half tilt moves 4 or 12.
        const float speed = 8.0f * (lbHeld ? 3.0f : 1.0f);
        pos = pos + Vector2(axes.x * speed, axes.y * speed);
    }
    const float scale = host_->LayerScale(c->slot);
    const Vector2 size = host_->LayerPictureSize(c->slot);
    // The limits grow with the picture. At scale 1 a picture of 1000 by 1200 gives bx = 500 + 960
    // = 1460 and by = 600 + 540 = 1140, so x stays within -1460 to 1460 and y within -1140 to
    // 1140.
    const float bx = scale * size.x / 2.0f + 960.0f, by = scale * size.y / 2.0f + 540.0f;
    pos = Vector2(std::clamp(pos.x, -bx, bx), std::clamp(pos.y, -by, by));
    host_->MoveCharacter(c->slot, pos);
}

// Toggles the interface rather than setting it: each call flips hideui_, also when it only means
// to show it again.
void UIGallerySprite::HideUI(bool instant) {
    if (flow_) flow_->Sfx("sel2");
    hideui_ = !hideui_;
    // Keeps Update from taking the input that hid the interface as the one that shows it again;
    // LateUpdate clears it.
    justHidden_ = hideui_;
    const bool show = !hideui_;
    if (!uigroup_) return;
    if (instant) {
        // A fade still running would go on changing the alpha after it is set here.
        CancelAnimator("fx_spriteui");
        CancelAnimator("fx_hidefooterbtn");
        uigrp_->SetActive(show);
        uigroup_->alpha = show ? 1.0f : 0.0f;
        if (hidefooterbtn_) hidefooterbtn_->SetActive(show);
    } else {
        // Must be active for either fade to be seen, and may be inactive after an instant hide.
        uigrp_->SetActive(true);
        const auto fade = [show](GameObject& o, const char* id) {
            auto* g = o.GetComponent<platform::CanvasGroup>();
            if (!g) g = &o.AddComponent<platform::CanvasGroup>();
            // Starts from the present alpha, so turning round in the middle of a fade does not
            // jump.
            const float from = g->alpha;
            auto a = std::make_unique<Animator>(o, id);
            if (show) a->InitFade(0.2f, true, 1.0f, 1.0f, from);
            else a->InitFade(0.2f, false, from, 1.0f, from);
            a->uianim = true;
            CancelAnimator(id);
            // When the animation is not taken, the end value is set directly so that the interface
            // does not stay half shown.
            if (!QueueAnimator(std::move(a), 0.0f, true, false)) g->alpha = show ? 1.0f : 0.0f;
        };
        fade(*uigrp_, "fx_spriteui");
        if (hidefooterbtn_) {
            hidefooterbtn_->SetActive(true);
            fade(*hidefooterbtn_, "fx_hidefooterbtn");
        }
    }
    // After a faded hide the group is still active, so these two flags are what keep its controls
    // from being used.
    uigroup_->blocksRaycasts = show;
    uigroup_->interactable = show;
    if (hideui_) ChangePadState(PadState::main);
    Select(nullptr);
}

void UIGallerySprite::EditText() {
    ChangePadState(PadState::txedit);
    if (usertextobj_) usertextobj_->SetActive(true);
    Select(usertextobj_);
}

void UIGallerySprite::EditNametag() {
    ChangePadState(PadState::txedit);
    // The text window's picture hangs under the text input, so that is shown for the name as well.
    if (usertextobj_) usertextobj_->SetActive(true);
    if (nametagobj_) nametagobj_->SetActive(true);
    Select(nametagobj_);
}

void UIGallerySprite::EditTextDone() {
    // An input without text is hidden. The text window stays as long as either field has
    // something: a name without a line keeps both visible, and two empty fields hide both.
    const bool noName = !nametext_ || nametext_->text().empty();
    const bool noText = !usertext_ || usertext_->text().empty();
    if (noName && nametagobj_) nametagobj_->SetActive(false);
    if (noName && noText && usertextobj_) usertextobj_->SetActive(false);
}

void UIGallerySprite::Type() {
    const platform::InputState* input = InputManager::input();
    if (!input) return;
    // The selected object decides which field is typed into; with anything else selected the keys
    // are ignored.
    platform::Text* target = selected_ == nametagobj_ ? nametext_ : selected_ == usertextobj_ ? usertext_ : nullptr;
    if (!target) return;
    std::string text = target->text();
    if (input->GetKeyDown("Backspace") && !text.empty()) {
        // The last character, with every continuation byte of it.
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // Removes one whole UTF-8 character: for the bytes 61 C3 A9 the loop steps back over A9 to
        // C3, and erasing from there leaves 61.
        text.erase(end);
    }
    // What was typed in a frame is taken whole or not at all, so the limit never cuts a character
    // in two.
    if (!input->typed().empty() && text.size() + input->typed().size() <= kMaxTypedBytes) text += input->typed();
    // Comparing first avoids setting the same text again on frames without input.
    if (text != target->text()) target->SetText(text);
    if (input->GetKeyDown("Return") || input->GetKeyDown("Keypad Enter")) {
        // Done before the state changes, so that empty inputs are gone when the main state
        // returns.
        EditTextDone();
        ChangePadState(PadState::main);
        Select(nullptr);
    }
}

void UIGallerySprite::ImportBg() {
    Select(nullptr);
    if (!host_) return;
    using namespace std::string_literals;
    std::string path;
    // The "s" suffix keeps the zero characters inside the filter; as a plain C string it would end
    // at the first one. A cancelled dialog ends the import quietly.
    if (!host_->BrowseOpen("Browse for image", path, "Image (.png, .jpg, .jpeg)\0*.png;*.jpg;*.jpeg\0\0"s)) return;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is made, which bounds the memory used. The lower limit also
    // guarantees that the first bytes tested below exist.
    if (ec || size <= 11 || size > kMaxImportBytes) {
        log::Warning("The chosen picture cannot be imported: " + (ec ? ec.message() : "its size is out of bounds"));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also true when fewer bytes arrive than the size promised, for instance because the file
    // shrank meanwhile.
    if (!in) {
        log::Warning("The chosen picture cannot be read");
        return;
    }
    // The type is told by the leading signature bytes, so the file's extension does not matter.
    const bool png = bytes[0] == 137 && bytes[1] == 80 && bytes[2] == 78 && bytes[3] == 71;
    const bool jpeg = bytes[0] == 255 && bytes[1] == 216;
    if (!png && !jpeg) {
        log::Warning("The chosen file is no PNG or JPEG picture");
        return;
    }
    // The whole picture must decode before it replaces the background.
    if (!host_->LoadCustomBackground(bytes)) {
        log::Warning("The chosen picture does not decode");
        return;
    }
    model_.ShowCustomBackground();
}

void UIGallerySprite::SaveImage() {
    Select(nullptr);
    if (!host_) return;
    using namespace std::string_literals;
    std::string path;
    // Nothing is written with the answer.
    (void)host_->BrowseSave("Save image", path, "PNG image\0*.png\0\0"s);
}

bool UIGallerySprite::Press(std::string_view element) {
    GameObject* o = nullptr;
    // Copied rows hold buttons of the same names, so "bt_style_bg/bt_next" names the row by its
    // holder first and then the button within it. An unknown holder finds nothing and gives false.
    if (const auto slash = element.find('/'); slash != std::string_view::npos) {
        const std::string_view holder = element.substr(0, slash);
        for (std::size_t i = 0; i < kRowHolders.size(); ++i)
            if (holder == kRowHolders[i] && rows_[i].parent) o = rows_[i].parent->Find(element.substr(slash + 1));
    } else {
        o = Element(element);
    }
    platform::Button* b = ButtonOf(o);
    // A non-null button implies a non-null object, so the second test may use `o`.
    if (!b || !o->activeInHierarchy()) return false;
    b->Click();
    return true;
}

void UIGallerySprite::Update() {
    if (!initdone_) return;
    using B = PadMap::PadButton;
    // Asks for the press itself; the stick code below passes false for LB instead, as it wants to
    // know whether it is held.
    const auto pressed = [](B b) { return PadMap::GetButton(b, true); };
    if (hideui_ && !justHidden_) {
        // A pad button, a mouse button let go or a key let go shows the interface, and does
        // nothing more (a press finds nothing to take it while the interface is hidden).
        bool show = false;
        for (B b : {B::A, B::B, B::X, B::Y, B::LB, B::Start}) show = show || pressed(b);
        if (const platform::InputState* input = InputManager::input()) {
            // Scrolling is the one kind of event that does not bring the interface back.
            for (const platform::InputEvent& e : input->events())
                show = show || e.kind != platform::InputEvent::Kind::Scroll;
        }
        if (show) HideUI(false);
        // Ends here whether or not the interface came back, so the same press cannot also trigger
        // an action below.
        return;
    }
    // Reached while hidden only in the frame that hid it.
    if (hideui_) return;
    switch (padstate_) {
        case PadState::main:
            // The branches exclude each other, so at most one action runs per frame, the first in
            // this order.
            if (pressed(B::LB)) HideUI(false);
            else if (pressed(B::Y)) ChangePadState(PadState::charsel);
            else if (pressed(B::X)) ChangePadState(PadState::optsel);
            else if (pressed(B::LT)) Leave([this] { if (flow_) flow_->OpenGalleryReplay(true); });
            else if (pressed(B::Start)) {
                model_.reinit(false);
                if (flow_) flow_->Sfx("ok1");
            }
            break;
        case PadState::charsel:
            if (pressed(B::X)) ChangePadState(PadState::optsel);
            else if (pressed(B::LT)) Leave([this] { if (flow_) flow_->OpenGalleryReplay(true); });
            break;
        case PadState::optsel:
            if (pressed(B::Y)) ChangePadState(PadState::charsel);
            else if (pressed(B::LT)) Leave([this] { if (flow_) flow_->OpenGalleryReplay(true); });
            else if (pressed(B::Up)) OptNav(-1);
            else if (pressed(B::Down)) OptNav(1);
            else if (pressed(B::Left)) model_.OptVal(curopt_, -1);
            else if (pressed(B::Right)) model_.OptVal(curopt_, 1);
            break;
        case PadState::txedit:
            if (PadMap::GetButtonByAction(PadMap::Action::Enter, true)) {
                if (selected_ == usertextobj_) EditText();
                else EditNametag();
            }
            // Runs each frame in this state, after the pad's Enter was looked at, and leaves the
            // state itself on Return.
            Type();
            break;
    }
    // The right stick moves the current character in the character and option states.
    if (padstate_ == PadState::charsel || padstate_ == PadState::optsel) {
        // The layer's y grows downward; the stick's "RVert" is up positive.
        const Vector2 axes(PadMap::GetAxis("RHorz"), -PadMap::GetAxis("RVert"));
        const bool rs = pressed(B::RS);
        // Without the stick or RS nothing is called, so a resting stick does not rewrite the
        // position.
        if (rs || axes.x != 0.0f || axes.y != 0.0f) StickMove(axes, rs, PadMap::GetButton(B::LB, false));
    }
}

void UIGallerySprite::LateUpdate() {
    // Cleared even before the screen is built, and after Update, so it holds for one frame at
    // most.
    justHidden_ = false;
    if (!initdone_) return;
    // The gallery on top means the marker was popped from elsewhere, such as by going back, so the
    // pad state must follow.
    if (Top() == &gameObject()) {
        if (padstate_ != PadState::main) {
            padstate_ = PadState::main;
            Select(nullptr);
        }
        SetCurOpt(Option::none);
    } else if (padstate_ != PadState::optsel) {
        // Only the option state keeps a current option; the others drop it here.
        SetCurOpt(Option::none);
        if (padstate_ == PadState::charsel) {
            GameObject* sel = platform::EventSystem::current() ? platform::EventSystem::current()->currentSelectedGameObject()
                                                               : nullptr;
            // Keeps a character button selected during the character state. The last one is
            // remembered and selected again when the selection goes elsewhere, and the default
            // serves until there is one or while the last one is hidden.
            if (sel && sel->name().rfind(kCharPrefix, 0) == 0) {
                lastchar_ = sel;
            } else if (lastchar_ && lastchar_->activeInHierarchy()) {
                Select(lastchar_);
            } else if (defselchar_) {
                Select(defselchar_);
            }
        }
    }
    if (chargrp_ && !chargrp_->activeSelf()) chargrp_->SetActive(true);
}

void UIGallerySprite::OnDisable() {
    // Back to the title: its menu comes back with its music.
    // (The stack that still exists: at teardown the gallery may outlive its own.)
    UIFlow* flow = UIFlow::current();
    // The pointers are compared before flow_ is ever used, since it may refer to a flow that is
    // gone. The title comes back only if its menu is now on top, not when another screen replaced
    // the gallery.
    if (flow && flow == flow_ && flow->titleMenu && flow->top() == flow->titleMenu) UITitle::ReturnToTitleMenu(true);
}

}  // namespace bramble
