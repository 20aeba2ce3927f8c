/*
 * Turns input and setter calls into the state and look of the interface controls. Pointer,
 * selection and move handlers store flags in Selectable, and RefreshState reduces those flags to
 * one selection state, shown by a tint or a sprite swap. A static list of enabled controls feeds
 * the directional search that moves the selection. Toggles join their group on enable and leave it
 * on disable, and the group turns the others off when one goes on. Sliders convert between value,
 * pointer position and layout anchors, while labels cache their laid-out text until something it
 * depends on changes.
 */
#include "platform/widgets.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/number.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"

namespace bramble::platform {

// ---- Selectable ----

Selectable::Selectable(const Selectable& other)
    : Component(other),
      colors(other.colors),
      spriteState(other.spriteState),
      navigation(other.navigation),
      interactable_(other.interactable_),
      transition_(other.transition_),
      targetGraphic_(other.targetGraphic_) {}

// The static list holds raw pointers, so a control must not outlive its entry; erasing one that is
// not listed does nothing.
Selectable::~Selectable() { std::erase(all_, this); }

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    if (!v) {
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject()) {
            es->SetSelectedGameObject(nullptr);
        }
    }
    RefreshState();
}

bool Selectable::IsInteractable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    // The walk starts at the control's own object and goes up to the root, so one enabled,
    // non-interactable group at any level blocks it. Disabled groups are passed over.
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        if (const auto* g = o->GetComponent<CanvasGroup>(); g && g->isActiveAndEnabled() && !g->interactable) return false;
    }
    return true;
}

void Selectable::SetTransition(Transition t) {
    transition_ = t;
    RefreshState();
}

void Selectable::SetTargetGraphic(Image* image) {
    targetGraphic_ = image;
    RefreshState();
}

// The order of the tests is the priority: Disabled hides everything else, and a selected control
// under the pointer looks Selected, not Highlighted. Pressed needs both flags, so dragging off a
// held control drops the pressed look and coming back restores it, because pointerDown_ lasts
// until the release.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::DoStateTransition(SelectionState state) {
    Image* g = targetGraphic_.get();
    if (!g) return;
    switch (transition_) {
        case Transition::None:
            return;
        case Transition::ColorTint: {
            Color c = colors.normalColor;
            switch (state) {
                case SelectionState::Normal: c = colors.normalColor; break;
                case SelectionState::Highlighted: c = colors.highlightedColor; break;
                case SelectionState::Pressed: c = colors.pressedColor; break;
                case SelectionState::Selected: c = colors.selectedColor; break;
                case SelectionState::Disabled: c = colors.disabledColor; break;
            }
            // Alpha is scaled along with the colour, and each channel is capped at 1. With a
            // multiplier of 1.5 the default disabled alpha 0.502 becomes 0.753, while the pressed
            // grey 0.7843 would be 1.176 and is cut to 1.
            const float m = colors.colorMultiplier;
            g->tint = Color(std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m));
            // Each style resets what the other one writes, so changing from sprite swap to tint
            // leaves no swapped sprite behind, and the reverse leaves no tint.
            g->overrideSprite = nullptr;
            return;
        }
        case Transition::SpriteSwap: {
            std::shared_ptr<Sprite> s;
            switch (state) {
                // There is no sprite for Normal: the pointer stays null and the assignment below
                // removes any override.
                case SelectionState::Normal: break;
                case SelectionState::Highlighted: s = spriteState.highlightedSprite; break;
                case SelectionState::Pressed: s = spriteState.pressedSprite; break;
                case SelectionState::Selected: s = spriteState.selectedSprite; break;
                case SelectionState::Disabled: s = spriteState.disabledSprite; break;
            }
            g->overrideSprite = std::move(s);
            g->tint = Color::white();
            return;
        }
    }
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    RefreshState();
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Navigation mode None also keeps a press from selecting the control, though the press itself
    // is still recorded below.
    if (IsInteractable() && navigation.mode != Navigation::Mode::None) {
        if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
    }
    pointerDown_ = true;
    RefreshState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointerDown_ = false;
    RefreshState();
}

void Selectable::OnSelect() {
    hasSelection_ = true;
    RefreshState();
}

void Selectable::OnDeselect() {
    hasSelection_ = false;
    RefreshState();
}

void Selectable::Navigate(Selectable* target) {
    if (!target) return;
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&target->gameObject());
}

void Selectable::OnMove(AxisEventData& e) {
    switch (e.moveDir) {
        case MoveDirection::Left: Navigate(FindSelectableOnLeft()); break;
        case MoveDirection::Right: Navigate(FindSelectableOnRight()); break;
        case MoveDirection::Up: Navigate(FindSelectableOnUp()); break;
        case MoveDirection::Down: Navigate(FindSelectableOnDown()); break;
        case MoveDirection::None: return;
    }
    // The move counts as used even when no control was found in that direction; only
    // MoveDirection::None leaves the event unused.
    e.used = true;
}

namespace {

// Takes the middle of the rectangle, because a transform's position is its pivot, which may lie on
// an edge. For a 100 wide rectangle with its pivot at the left edge, the centre is 50 further
// right in local space. Depth is dropped.
Vector2 WorldCentre(const GameObject& o) {
    if (const RectTransform* rt = o.rectTransform()) {
        const Rect r = rt->rect();
        const Vector3 c = rt->TransformPoint(Vector3(r.center().x, r.center().y, 0.0f));
        return Vector2(c.x, c.y);
    }
    const Vector3 p = o.transform().position();
    return Vector2(p.x, p.y);
}

// Gives nullptr when the handle is empty or the object has no Selectable. Unlike the directional
// search, it does not ask whether the target is interactable.
Selectable* ExplicitTarget(const Handle<GameObject>& o) {
    GameObject* g = o.get();
    return g ? g->GetComponent<Selectable>() : nullptr;
}

}  // namespace

// Scores each candidate by its distance along dir divided by its squared distance, which is the
// cosine of the angle over the distance. Going right, a control at (100, 0) scores 0.01 and one at
// (60, 60) scores 60 / 7200, about 0.0083, so the straight one wins although it is farther. On a
// tie the control enabled earlier is kept.
Selectable* Selectable::FindSelectable(Vector2 dir) const {
    const Vector2 from = WorldCentre(gameObject());
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* s : all_) {
        // Mode None works both ways: such a control starts no move and cannot be reached by a
        // search either.
        if (s == this || !s->IsInteractable() || s->navigation.mode == Navigation::Mode::None) continue;
        const Vector2 d = WorldCentre(s->gameObject()) - from;
        const float along = d.x * dir.x + d.y * dir.y;
        // Drops what lies behind or exactly sideways. It also drops a control with the same
        // centre, for which the score would divide zero by zero.
        if (along <= 0.0f) continue;
        // Nearer and straighter ahead scores higher.
        const float score = along / (d.x * d.x + d.y * d.y);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

// The four direction methods share one pattern: Explicit uses only the named object, with no
// fallback to a search, and a mode for the other axis gives nullptr, as Vertical does here.
Selectable* Selectable::FindSelectableOnLeft() const {
    using Mode = Navigation::Mode;
    if (navigation.mode == Mode::Explicit) return ExplicitTarget(navigation.selectOnLeft);
    if (navigation.mode == Mode::Horizontal || navigation.mode == Mode::Automatic) return FindSelectable({-1, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight() const {
    using Mode = Navigation::Mode;
    if (navigation.mode == Mode::Explicit) return ExplicitTarget(navigation.selectOnRight);
    if (navigation.mode == Mode::Horizontal || navigation.mode == Mode::Automatic) return FindSelectable({1, 0});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp() const {
    using Mode = Navigation::Mode;
    if (navigation.mode == Mode::Explicit) return ExplicitTarget(navigation.selectOnUp);
    if (navigation.mode == Mode::Vertical || navigation.mode == Mode::Automatic) return FindSelectable({0, 1});
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown() const {
    using Mode = Navigation::Mode;
    if (navigation.mode == Mode::Explicit) return ExplicitTarget(navigation.selectOnDown);
    if (navigation.mode == Mode::Vertical || navigation.mode == Mode::Automatic) return FindSelectable({0, -1});
    return nullptr;
}

void Selectable::OnEnable() {
    // listed_ keeps a repeated call from adding a second entry, which would also upset the order
    // of the list.
    if (!listed_) {
        all_.push_back(this);
        listed_ = true;
    }
    RefreshState();
}

void Selectable::OnDisable() {
    std::erase(all_, this);
    listed_ = false;
    // Clearing the flags here means a control disabled while held or hovered does not come back
    // looking pressed or highlighted.
    pointerInside_ = false;
    pointerDown_ = false;
    hasSelection_ = false;
    RefreshState();
}

// The copy constructor takes over the original's handles unchanged, so each reference to an object
// or component goes through the map here. An override must call this one too, as Toggle and Slider
// do.
void Selectable::OnCloned(const CloneMap& map) {
    targetGraphic_ = map.Map(targetGraphic_);
    navigation.selectOnUp = map.Map(navigation.selectOnUp);
    navigation.selectOnDown = map.Map(navigation.selectOnDown);
    navigation.selectOnLeft = map.Map(navigation.selectOnLeft);
    navigation.selectOnRight = map.Map(navigation.selectOnRight);
}

// ---- Button ----

void Button::Click() {
    if (IsInteractable()) onClick.InvokeGuarded();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Click();
}

// Submit and a left click both end in Click, so the interactable check is made in one place.
void Button::OnSubmit() { Click(); }

// ---- ToggleGroup ----

ToggleGroup::ToggleGroup(const ToggleGroup& other) : Component(other), allowSwitchOff_(other.allowSwitchOff_) {}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn_; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles_) {
        if (t->isOn_) out.push_back(t);
    }
    return out;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (Toggle* t : toggles_) {
        if (t->isOn_) return t;
    }
    return nullptr;
}

// Writes isOn_ directly, because Toggle::Set would refuse to turn off the last one on when
// switching off is not allowed.
void ToggleGroup::SetAllTogglesOff(bool notify) {
    // Works on a copy, since a listener that enables, disables or regroups a toggle changes
    // toggles_ during the loop.
    const std::vector<Toggle*> list = toggles_;
    for (Toggle* t : list) {
        // Tested at each step, as a listener called earlier in the loop may already have turned
        // this one off.
        if (!t->isOn_) continue;
        t->isOn_ = false;
        t->ShowGraphic();
        if (notify) t->onValueChanged.InvokeGuarded(false);
    }
}

// The first toggle on in joining order wins. With A off and B and C on, B stays on, and C is
// turned off and its listeners are told.
void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) toggles_.front()->SetIsOn(true);
    if (Toggle* first = FirstActiveToggle()) TurnOthersOff(*first, true);
}

void ToggleGroup::Join(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::Leave(Toggle& t) { std::erase(toggles_, &t); }

// Sets the fields directly instead of calling Toggle::Set, so the last-one-on rule does not get in
// the way. The mark is updated before the listener runs, so the listener sees a finished change.
void ToggleGroup::TurnOthersOff(Toggle& on, bool notify) {
    const std::vector<Toggle*> list = toggles_;  // listeners may join or leave
    for (Toggle* t : list) {
        if (t == &on || !t->isOn_) continue;
        t->isOn_ = false;
        t->ShowGraphic();
        if (notify) t->onValueChanged.InvokeGuarded(false);
    }
}

// ---- Toggle ----

Toggle::Toggle(const Toggle& other)
    : Selectable(other), graphic_(other.graphic_), group_(other.group_), isOn_(other.isOn_) {}

void Toggle::SetGraphic(Image* image) {
    graphic_ = image;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Image* g = graphic_.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Click();
}

void Toggle::OnSubmit() { Click(); }

// The group keeps raw pointers, so a toggle that is still joined has to take itself out before it
// goes.
Toggle::~Toggle() {
    if (joined_) {
        if (ToggleGroup* g = group_.get()) g->Leave(*this);
    }
}

// The rule binds only while the toggle has joined, the group still exists and the group is active
// and enabled. Otherwise the toggle switches freely.
bool Toggle::InGroupRule() const {
    const ToggleGroup* g = group_.get();
    return joined_ && g && g->isActiveAndEnabled();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
    ToggleGroup* g = group_.get();
    if (!g) return;
    g->Join(*this);
    // Must be set before anything relies on InGroupRule, and it tells OnDisable and the destructor
    // that there is an entry to remove.
    joined_ = true;
    // The newcomer wins: a toggle enabled while on turns off the one that was on before.
    if (isOn_ && g->isActiveAndEnabled()) g->TurnOthersOff(*this, true);
}

// Leaves the group but keeps isOn_, so the toggle comes back in the state it had.
void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (!joined_) return;
    if (ToggleGroup* g = group_.get()) g->Leave(*this);
    joined_ = false;
}

void Toggle::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    group_ = map.Map(group_);
    graphic_ = map.Map(graphic_);
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (group == group_.get()) return;
    // Leaving has to come before group_ is overwritten, because OnDisable finds the old group
    // through that handle. Joining the new one is left to OnEnable, and happens at once only if
    // the toggle is active and enabled.
    OnDisable();
    group_ = group;
    if (isActiveAndEnabled()) OnEnable();
}

// Suppose A is on and B off in a group that forbids switching off. Turning A off returns early,
// since no other is on. Turning B on stores B's state, turns A off and tells A's listeners, and
// only then tells B's.
void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    if (!on && InGroupRule()) {
        const ToggleGroup& g = *group_.get();
        const bool othersOn = std::any_of(g.toggles_.begin(), g.toggles_.end(),
                                          [&](const Toggle* t) { return t != this && t->isOn_; });
        if (!g.allowSwitchOff_ && !othersOn) return;  // the group's last toggle on stays on
    }
    isOn_ = on;
    ShowGraphic();
    if (on && InGroupRule()) group_.get()->TurnOthersOff(*this, notify);
    // Passes the stored state, not the argument, since listeners of the other toggles ran just
    // before and may have changed it.
    if (notify) onValueChanged.InvokeGuarded(isOn_);
}

void Toggle::Click() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

// ---- Slider ----

float Slider::Clamp(float v) const {
    // The limits may be given in either order, but std::clamp needs the lower one first.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    // NaN would pass through std::clamp and never compare equal to the stored value, so it becomes
    // the lower limit.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (wholeNumbers_) v = number::RoundHalfEvenF(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    handleRect_ = rect;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    fillRect_ = rect;
    UpdateVisuals();
}

// Anchors are fractions of the parent. With RightToLeft and a normalized value of 0.25, t is 0.75:
// the handle gets both anchors at 0.75 along the axis, and the fill spans 0.75 to 1, growing from
// the right. Across the axis both keep 0 to 1.
void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float t = Reversed() ? 1.0f - normalizedValue() : normalizedValue();
    if (RectTransform* h = handleRect_.get()) {
        Vector2 mn(0, 0), mx(1, 1);
        (axis == 0 ? mn.x : mn.y) = t;
        (axis == 0 ? mx.x : mx.y) = t;
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
    if (RectTransform* f = fillRect_.get()) {
        Vector2 mn(0, 0), mx(1, 1);
        if (Reversed()) {
            (axis == 0 ? mn.x : mn.y) = t;
        } else {
            (axis == 0 ? mx.x : mx.y) = t;
        }
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
}

void Slider::SetFromPointer(const PointerEventData& e) {
    RectTransform* h = handleRect_.get();
    const Transform* area = h ? h->parent() : nullptr;
    // The check must come before the cast below, which is valid only if the parent is a
    // RectTransform.
    if (!area || !area->isRect()) return;
    const auto& rt = static_cast<const RectTransform&>(*area);
    const Vector2 screen = EventSystem::current() ? EventSystem::current()->screenSize() : Vector2(1920, 1080);
    const Vector2 local = ScreenToLocal(rt, e.position, screen);
    const Rect r = rt.rect();
    const int axis = Axis();
    const float len = axis == 0 ? r.width : r.height;
    if (len <= 0) return;
    // Measured from the rectangle's low edge, as its origin is the pivot. With x = -100, a width
    // of 200 and a local x of 50, t is 0.75, or 0.25 when reversed. Positions past the ends are
    // clamped by SetNormalizedValue.
    float t = ((axis == 0 ? local.x - r.x : local.y - r.y)) / len;
    if (Reversed()) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base handler comes first and sees to selection and the pressed look; the value then
    // jumps to the pointer.
    Selectable::OnPointerDown(e);
    if (IsInteractable() && e.button == PointerEventData::InputButton::Left) SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable() && e.button == PointerEventData::InputButton::Left) SetFromPointer(e);
}

void Slider::OnMove(AxisEventData& e) {
    const bool horizontal = Axis() == 0;
    const bool along = horizontal ? (e.moveDir == MoveDirection::Left || e.moveDir == MoveDirection::Right)
                                  : (e.moveDir == MoveDirection::Up || e.moveDir == MoveDirection::Down);
    // Moves across the slider's axis, or on a slider that is not interactable, go on to ordinary
    // navigation.
    if (!along || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // Reversing flips the sense: Right raises a LeftToRight slider and lowers a RightToLeft one,
    // and Down raises a TopToBottom one.
    const bool increase = (e.moveDir == MoveDirection::Right || e.moveDir == MoveDirection::Up) != Reversed();
    // A tenth of the range, so 5 for a range of 0 to 50, or exactly 1 for whole numbers.
    const float step = wholeNumbers_ ? 1.0f : (max_ - min_) * 0.1f;
    SetValue(value_ + (increase ? step : -step));
    e.used = true;
}

void Slider::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    handleRect_ = map.Map(handleRect_);
    fillRect_ = map.Map(fillRect_);
}

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
    // Needed even if the value stayed the same, because its place in the range moves: 5 in 0 to 10
    // sits at 0.5, but in 4 to 10 at about 0.17.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A range given backwards still works: 2 between 10 and 0
    // gives -8 / -10 = 0.8.
    if (min_ == max_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(min_ + (max_ - min_) * t);
}

// ---- Text ----

void Text::SetText(std::string t) { Change(text_, std::move(t)); }

template <class T>
void Text::Change(T& field, T value) noexcept {
    // Drops only this label's reference, so a copy sharing the layout keeps it. Fonts are compared
    // by pointer.
    if (!(field == value)) layout_.reset();
    field = std::move(value);
}

void Text::SetFontSize(int size) noexcept { Change(fontSize_, size); }
void Text::SetFont(std::shared_ptr<Font> font) noexcept { Change(font_, std::move(font)); }
void Text::SetLineSpacing(float v) noexcept { Change(lineSpacing_, v); }
void Text::SetCharacterSpacing(float v) noexcept { Change(characterSpacing_, v); }
void Text::SetAlignment(TextAlignment a) noexcept { Change(alignment_, a); }
void Text::SetWordWrap(bool v) noexcept { Change(wordWrap_, v); }

std::shared_ptr<Font> Text::EffectiveFont() const {
    if (font_) return font_;
    try {
        return Font::ForLanguage(FontLanguage::English);
    } catch (const FontError& e) {
        // Static, so the error is logged once for all labels together, not once for each.
        static bool told = false;  // once, not every frame
        if (!told) log::Error(std::string("text cannot be shown: ") + e.what());
        told = true;
        return nullptr;
    }
}

TextSettings Text::Settings() const {
    TextSettings s;
    s.font = EffectiveFont();
    s.fontSize = static_cast<float>(fontSize_);
    s.lineSpacing = lineSpacing_;
    s.characterSpacing = characterSpacing_;
    s.color = Color::white();
    s.alignment = alignment_;
    s.wrap = wordWrap_;
    return s;
}

Rect Text::LocalRect() const {
    const RectTransform* rt = gameObject().rectTransform();
    return rt ? rt->rect() : Rect();
}

// Measures afresh on each call and leaves the cached layout alone, so it can be asked about any
// width.
float Text::GetPreferredHeight(float width) const {
    const TextSettings s = Settings();
    return s.font ? PreferredHeight(text_, s, width) : 0.0f;
}

float Text::preferredHeight() const { return GetPreferredHeight(LocalRect().width); }

// The rectangle can change without a setter of this class being called, so its size is compared
// here on each call. The returned reference lasts only until the layout is dropped or rebuilt.
const TextLayout& Text::layout() const {
    const Vector2 size = LocalRect().size();
    if (!layout_ || size != layoutSize_) {
        const TextSettings s = Settings();
        // Makes a new object instead of altering the old one, which copies of this label may still
        // share. Without a font an empty layout is stored, so there is still something to return.
        layout_ = std::make_shared<TextLayout>(s.font ? LayoutText(text_, s, size) : TextLayout{});
        layoutSize_ = size;
    }
    return *layout_;
}

std::vector<GlyphQuad> Text::BuildQuads() const {
    const TextLayout& l = layout();
    const std::shared_ptr<Font> font = EffectiveFont();
    if (!font) return {};
    // The layout counts y down from the top while local space has y up, so its origin is placed at
    // the rectangle's top left corner.
    const Rect r = LocalRect();
    // The layout holds the tags' colours; the text colour tints them here, so a colour change
    // needs no new layout.
    return BuildGlyphQuads(l, *font, Vector2(r.xMin(), r.yMax()), color_);
}

}  // namespace bramble::platform
