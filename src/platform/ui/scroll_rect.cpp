/*
 * Moves a content rectangle inside a viewport and keeps a scrollbar in step with it. Drags, wheel
 * steps and the inertia in LateUpdate go through MoveContent, while the scrollbar and code set a
 * normalized position; both routes clamp the content's anchored position and call Notify only if
 * it changed. Notify writes the new position back to the bar before it tells the listeners. The
 * bar itself turns pointer positions into a value and its value into handle anchors.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/ui/event_system.h"

namespace bramble::platform {

namespace {

// The fallback equals the event system's own default screen size.
Vector2 CurrentScreenSize() {
    const EventSystem* es = EventSystem::current();
    return es ? es->screenSize() : Vector2(1920.0f, 1080.0f);
}

// NaN is caught first because std::clamp would hand it back unchanged.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- Scrollbar ----

void Scrollbar::Set(float v, bool notify) {
    const float next = Clamp01(v);
    // Compared after clamping, so pushing past an end that is already reached raises no event.
    if (next == value_) return;
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Scrollbar::SetSize(float s) {
    size_ = Clamp01(s);
    UpdateVisuals();
}

void Scrollbar::SetHandleRect(RectTransform* rect) {
    handleRect_ = rect;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect_.get();
    if (!h) return;
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // The handle's start travels over the part of the track it doesn't cover: value 0.25 and size
    // 0.2 give 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    float start = value_ * (1.0f - size_);
    if (reversed) start = 1.0f - start - size_;
    // The other axis keeps anchors 0 to 1, so the handle spans the track's full thickness.
    Vector2 mn(0, 0), mx(1, 1);
    (vertical ? mn.y : mn.x) = start;
    (vertical ? mx.y : mx.x) = start + size_;
    h->SetAnchorMin(mn);
    h->SetAnchorMax(mx);
}

void Scrollbar::SetFromPointer(const PointerEventData& e) {
    RectTransform* h = handleRect_.get();
    const Transform* area = h ? h->parent() : nullptr;
    // The track is the handle's parent; the cast below is valid only for a rect transform.
    if (!area || !area->isRect()) return;
    const auto& rt = static_cast<const RectTransform&>(*area);
    const Vector2 local = ScreenToLocal(rt, e.position, CurrentScreenSize());
    const Rect r = rt.rect();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float len = (vertical ? r.height : r.width) * (1.0f - size_);
    // A handle of size 1 leaves no travel, and the division below would be by zero.
    if (len <= 0) return;
    // The handle's centre follows the pointer.
    const float handleLen = (vertical ? r.height : r.width) * size_;
    // On a 200 long track with size 0.2, a pointer 100 from the start gives (100 - 20) / 160 =
    // 0.5. Results outside 0 to 1 are clamped in Set.
    float t = ((vertical ? local.y - r.y : local.x - r.x) - handleLen / 2) / len;
    if (reversed) t = 1.0f - t;
    SetValue(t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e);
}

void Scrollbar::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    handleRect_ = map.Map(handleRect_);
}

// ---- ScrollRect ----

ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other),
      horizontal(other.horizontal),
      vertical(other.vertical),
      inertia(other.inertia),
      decelerationRate(other.decelerationRate),
      scrollSensitivity(other.scrollSensitivity),
      content_(other.content_),
      viewport_(other.viewport_),
      verticalScrollbar_(other.verticalScrollbar_) {}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.get()) return v;
    // Falls back to the rect of the object this component sits on.
    return gameObject().rectTransform();
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* bar) {
    verticalScrollbar_ = bar;
    barConnection_ = {};
    if (!bar) return;
    barConnection_ = bar->onValueChanged.Connect([this](float v) {
        // Ignores changes that come while Notify is writing to the bar.
        if (!updatingBar_) SetVerticalNormalizedPosition(v);
    });
    // Places the new bar's handle at once; this also raises onValueChanged although nothing moved.
    Notify();
}

// How far the content can travel on each axis: 1000 high in a 400 high viewport gives 600. It is
// zero when the content fits or is unset.
Vector2 ScrollRect::Range() const {
    const RectTransform* c = content_.get();
    const RectTransform* v = viewport();
    if (!c || !v) return {};
    const Rect cr = c->rect();
    const Rect vr = v->rect();
    return {std::max(0.0f, cr.width - vr.width), std::max(0.0f, cr.height - vr.height)};
}

// The content's top edge sits at the viewport's top when its anchored y is 0 and moves up as
// the anchored y grows (a content anchored and pivoted at the top).
float ScrollRect::verticalNormalizedPosition() const {
    const RectTransform* c = content_.get();
    const float range = Range().y;
    // Content that fits counts as being at the top, which also avoids dividing by zero.
    if (!c || range <= 0) return 1.0f;
    return Clamp01(1.0f - c->anchoredPosition().y / range);
}

void ScrollRect::SetVerticalNormalizedPosition(float p) {
    RectTransform* c = content_.get();
    if (!c) return;
    const float range = Range().y;
    // Inverse of the getter: with a range of 600, 0.75 gives y = 150. The vertical flag isn't
    // consulted, so code can move the content even when dragging on this axis is off.
    const float y = range <= 0 ? 0.0f : (1.0f - Clamp01(p)) * range;
    if (c->anchoredPosition().y == y) return;
    c->SetAnchoredPosition(Vector2(c->anchoredPosition().x, y));
    Notify();
}

float ScrollRect::horizontalNormalizedPosition() const {
    const RectTransform* c = content_.get();
    const float range = Range().x;
    if (!c || range <= 0) return 0.0f;
    return Clamp01(-c->anchoredPosition().x / range);
}

void ScrollRect::SetHorizontalNormalizedPosition(float p) {
    RectTransform* c = content_.get();
    if (!c) return;
    const float range = Range().x;
    // Horizontal travel runs from 0 down to -range, so the sign is opposite to the vertical case:
    // 0.5 of 300 gives x = -150.
    const float x = range <= 0 ? 0.0f : -Clamp01(p) * range;
    if (c->anchoredPosition().x == x) return;
    c->SetAnchoredPosition(Vector2(x, c->anchoredPosition().y));
    Notify();
}

void ScrollRect::Notify() {
    if (Scrollbar* bar = verticalScrollbar_.get()) {
        updatingBar_ = true;
        bar->SetValueWithoutNotify(verticalNormalizedPosition());
        const RectTransform* c = content_.get();
        const RectTransform* v = viewport();
        // The handle shows the visible share of the content: 400 of 1000 gives 0.4, and at most 1.
        if (c && v && c->rect().height > 0) bar->SetSize(std::min(1.0f, v->rect().height / c->rect().height));
        updatingBar_ = false;
    }
    onValueChanged.InvokeGuarded(normalizedPosition());
}

void ScrollRect::MoveContent(Vector2 delta) {
    RectTransform* c = content_.get();
    if (!c) return;
    const Vector2 range = Range();
    Vector2 p = c->anchoredPosition();
    // Range is never negative, so the lower bound stays at or below the upper one, as std::clamp
    // requires. An axis without travel is pinned to 0.
    if (horizontal) p.x = std::clamp(p.x + delta.x, -range.x, 0.0f);
    if (vertical) p.y = std::clamp(p.y + delta.y, 0.0f, range.y);
    if (p == c->anchoredPosition()) return;
    c->SetAnchoredPosition(p);
    Notify();
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled()) return;
    const RectTransform* v = viewport();
    if (!v) return;
    dragging_ = true;
    // Stops any glide still running from an earlier drag.
    velocity_ = {};
    // From where the press began, so the movement before the drag was recognised is not lost.
    lastDragLocal_ = ScreenToLocal(*v, e.pressPosition, CurrentScreenSize());
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_) return;
    const RectTransform* v = viewport();
    if (!v) return;
    const Vector2 local = ScreenToLocal(*v, e.position, CurrentScreenSize());
    const Vector2 delta = local - lastDragLocal_;
    // Advances even when the content is held at a limit, so it follows again as soon as the
    // pointer turns back.
    lastDragLocal_ = local;
    MoveContent(delta);
    const float dt = scene().clock().unscaledDeltaTime();
    // Speed of the pointer in units per second, taken before clamping: 12 units in 0.02 s give
    // 600. A frame with no elapsed time keeps the last speed.
    if (dt > 0) velocity_ = delta / dt;
}

// The velocity is kept, and LateUpdate carries the movement on from it.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    // A positive wheel delta lowers the anchored y, towards the top of the content; one step moves
    // 40 units by default.
    MoveContent(Vector2(0.0f, -e.scrollDeltaY * scrollSensitivity));
}

void ScrollRect::LateUpdate() {
    if (dragging_ || !inertia) return;
    if (velocity_.x == 0 && velocity_.y == 0) return;
    const float dt = scene().clock().unscaledDeltaTime();
    if (dt <= 0) return;
    MoveContent(velocity_ * dt);
    // The power of dt makes the slowdown independent of frame rate: at 0.135, a speed of 600 falls
    // to 81 after one second, however many frames that took.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    // Exponential decay only creeps towards zero, so speeds under one unit per second are cut off
    // to end the glide.
    if (velocity_.magnitude() < 1.0f) velocity_ = {};
}

// The copy constructor takes over the source's handles; here they are passed through the clone
// map.
void ScrollRect::OnCloned(const CloneMap& map) {
    content_ = map.Map(content_);
    viewport_ = map.Map(viewport_);
    verticalScrollbar_ = map.Map(verticalScrollbar_);
}

}  // namespace bramble::platform
