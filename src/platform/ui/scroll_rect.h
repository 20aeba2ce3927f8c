#pragma once

// A scroll view: a viewport that shows part of its content, moved by dragging (with inertia),
// by the scroll wheel, by a scrollbar, or by code through the normalized position (vertical:
// 1 the top of the content, 0 its bottom). The content keeps inside its limits (clamped
// movement). And the scrollbar: a control 0..1 whose handle covers `size` of its track.

#include <cstdint>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/transform.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"

namespace bramble::platform {

class Scrollbar final : public Selectable, public IDragHandler {
public:
    enum class Direction : std::int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Scrollbar() = default;
    Scrollbar(const Scrollbar& other) = default;

    Event<float> onValueChanged;
    float value() const noexcept { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const noexcept { return size_; }
    void SetSize(float s);
    Direction direction = Direction::BottomToTop;
    RectTransform* handleRect() const { return handleRect_.get(); }
    void SetHandleRect(RectTransform* rect);
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnCloned(const CloneMap& map) override;

private:
    void Set(float v, bool notify);
    void SetFromPointer(const PointerEventData& e);

    Handle<RectTransform> handleRect_;
    float value_ = 0.0f;
    float size_ = 0.2f;
};

class ScrollRect final : public Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
public:
    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);

    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    // The share of the speed kept after one second.
    float decelerationRate = 0.135f;
    // Reference units a wheel step moves.
    float scrollSensitivity = 40.0f;

    RectTransform* content() const { return content_.get(); }
    void SetContent(RectTransform* rect) { content_ = rect; }
    // The viewport; its own object when unset.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* rect) { viewport_ = rect; }
    Scrollbar* verticalScrollbar() const { return verticalScrollbar_.get(); }
    void SetVerticalScrollbar(Scrollbar* bar);

    // Raised with the normalized position whenever the content moves.
    Event<Vector2> onValueChanged;

    // 1 shows the top of the content, 0 its bottom (1 when the content fits).
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float p);
    // 0 shows the left edge, 1 the right.
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float p);
    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    Vector2 velocity() const noexcept { return velocity_; }
    void StopMovement() { velocity_ = {}; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnCloned(const CloneMap& map) override;

private:
    Vector2 Range() const;
    // Moves the content by (dx, dy) reference units, kept in its limits.
    void MoveContent(Vector2 delta);
    void Notify();

    Handle<RectTransform> content_;
    Handle<RectTransform> viewport_;
    Handle<Scrollbar> verticalScrollbar_;
    Connection barConnection_;
    Vector2 velocity_;
    Vector2 lastDragLocal_;
    bool dragging_ = false;
    bool updatingBar_ = false;
};

}  // namespace bramble::platform
