#pragma once

// The UI event system: once a frame (the UI pointer phase) it raycasts the pointer to the
// topmost interface object under it and sends enter, exit, down, up, click, drag and scroll
// events to the nearest handler on that object or its parents; it keeps the one current
// selection (pad and keyboard focus) with its select and deselect events, and moves it with
// navigation moves. A press that reached a handler is marked as used, so whatever else looks at
// the same press (the game view's click) leaves it alone and one press never acts twice.
//
// Raycast order: canvases by sorting order, then objects in drawing order (a parent before its
// children, siblings in order); the last hit drawn is the topmost. Targets are enabled images and
// raw images with raycastTarget on, inside every rect mask above them, not under a canvas group
// that blocks no raycasts; an image with an alpha threshold takes hits only where its picture is
// at least that opaque.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/log.h"

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui/pointer_events.h"

namespace bramble::platform {

class FrameDriver;
class RectTransform;

// Clips its children: points outside its rectangle reach none of them.
class RectMask2D final : public Component {
public:
    bool ContainsScreenPoint(Vector2 screen, Vector2 screenSize) const;
};

class EventSystem final : public Component {
public:
    EventSystem();
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;  // one per scene

    // The event system of the running scene (the last one created that still exists).
    static EventSystem* current();

    // The screen the pointer positions are given in (pixels); it maps screen points to the
    // canvases' world space (the screen's centre is the world origin).
    Vector2 screenSize() const noexcept { return screenSize_; }
    void SetScreenSize(Vector2 pixels) noexcept { screenSize_ = pixels; }

    // The pointer as the input device sees it now; Process compares it with the last frame.
    void SetPointer(Vector2 screenPosition, bool leftDown);
    // A press and its release both since the last frame: Process handles them as a press
    // followed by its release at the pointer's position.
    void AddTap() noexcept { tapPending_ = true; }
    void AddScroll(float deltaY) { pendingScroll_ += deltaY; }
    // Pixels a pressed pointer moves before a drag starts.
    float pixelDragThreshold = 10.0f;

    // One frame of pointer events (connect it to the frame's UI pointer phase with Attach).
    void Process();
    Connection Attach(FrameDriver& frame);

    // The topmost raycast target under a screen point, or nullptr.
    GameObject* RaycastTopmost(Vector2 screen) const;
    // Every target under the point, topmost first.
    std::vector<GameObject*> RaycastAll(Vector2 screen) const;

    // Selection (the pad and keyboard focus).
    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);
    // Moves the selection from the selected control in that direction (a move event).
    void Navigate(MoveDirection direction);
    // A submit on the selected object (the pad's or keyboard's confirm).
    void Submit();

    // Press bookkeeping: each pointer press gets a new number; a used press stays used until the
    // next one begins.
    std::uint64_t pressNumber() const noexcept { return pressNumber_; }
    bool pressUsed() const noexcept { return usedPress_ == pressNumber_ && pressNumber_ != 0; }
    void MarkPressUsed() noexcept { usedPress_ = pressNumber_; }
    // Raised at a release whose press reached no handler and was not used.
    Event<Vector2> onUnusedClick;

    bool isPointerDown() const noexcept { return down_; }
    const PointerEventData& pointer() const noexcept { return data_; }

private:
    void SendEnterExit(GameObject* hit);
    void CollectHits(GameObject& o, Vector2 world, const Matrix4x4& parentWorld, std::vector<GameObject*>& out) const;

    Vector2 screenSize_{1920.0f, 1080.0f};
    Vector2 position_;
    bool wantDown_ = false;
    bool tapPending_ = false;
    bool down_ = false;
    bool hasPosition_ = false;
    float pendingScroll_ = 0.0f;
    Vector2 lastPosition_;
    PointerEventData data_;
    Handle<GameObject> enter_;
    Handle<GameObject> press_;
    Handle<GameObject> click_;
    Handle<GameObject> drag_;
    Handle<GameObject> selected_;
    std::uint64_t pressNumber_ = 0;
    std::uint64_t usedPress_ = 0;
    bool pressReachedHandler_ = false;
};

namespace detail {
// Runs one handler; an exception from it is logged and the event goes on.
template <class H, class F>
void CallHandler(H& h, F& call) {
    try {
        call(h);
    } catch (const std::exception& e) {
        log::Error(std::string("UI event handler failed: ") + e.what());
    }
}
}  // namespace detail

// Sends an event to the first component of type H on the object or its nearest ancestor that
// has one; returns the object that took it, or nullptr. Handlers on disabled components or
// inactive objects are passed over.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& call) {
    for (GameObject* o = start; o; o = o->parent()) {
        if (!o->activeInHierarchy()) continue;
        bool took = false;
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            Component& c = o->component(i);
            if (!c.isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<H*>(&c)) {
                detail::CallHandler(*h, call);
                took = true;
            }
        }
        if (took) return o;
    }
    return nullptr;
}

// The object that would take an event of type H from `start` (itself or an ancestor), or nullptr.
template <class H>
GameObject* FindHandler(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent()) {
        if (!o->activeInHierarchy()) continue;
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            Component& c = o->component(i);
            if (c.isActiveAndEnabled() && dynamic_cast<H*>(&c)) return o;
        }
    }
    return nullptr;
}

// Sends an event to the handlers of type H on exactly this object.
template <class H, class F>
bool ExecuteOn(GameObject* o, F&& call) {
    if (!o || !o->activeInHierarchy()) return false;
    bool took = false;
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
        Component& c = o->component(i);
        if (!c.isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(&c)) {
            detail::CallHandler(*h, call);
            took = true;
        }
    }
    return took;
}

// A screen point in an object's local rectangle space (its pivot at the origin).
Vector2 ScreenToLocal(const RectTransform& rt, Vector2 screen, Vector2 screenSize);
// Local point to screen pixels.
Vector2 LocalToScreen(const RectTransform& rt, Vector2 local, Vector2 screenSize);

}  // namespace bramble::platform
