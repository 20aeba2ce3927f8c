#pragma once

// The events the UI event system sends to the components of interface objects: a component
// takes an event by deriving from its handler interface. Pointer positions are screen pixels
// with the origin at the bottom left.

#include <cstdint>

#include "platform/math.h"

namespace bramble::platform {

class GameObject;

struct PointerEventData {
    enum class InputButton : std::int32_t { Left = 0, Right = 1, Middle = 2 };

    std::int32_t pointerId = -1;  // -1 the mouse, 0.. touches
    InputButton button = InputButton::Left;
    Vector2 position;       // now
    Vector2 delta;          // movement since the previous frame
    Vector2 pressPosition;  // where the press began
    float scrollDeltaY = 0.0f;
    GameObject* pointerEnter = nullptr;  // the object under the pointer that took the enter
    GameObject* pointerPress = nullptr;  // the object that took the press (and will take the click)
    GameObject* pointerDrag = nullptr;   // the object being dragged
    bool dragging = false;
    std::int32_t clickCount = 0;

    // An event a handler used: the event system passes it no further.
    bool used() const noexcept { return used_; }
    void Use() noexcept { used_ = true; }
    void Reset() noexcept { used_ = false; }

private:
    bool used_ = false;
};

enum class MoveDirection : std::int32_t { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

struct AxisEventData {
    MoveDirection moveDir = MoveDirection::None;
    bool used = false;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit() = 0;
};
class IMoveHandler {
public:
    virtual ~IMoveHandler() = default;
    virtual void OnMove(AxisEventData& e) = 0;
};

}  // namespace bramble::platform
