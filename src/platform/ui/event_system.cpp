/*
 * Turns the pointer's state into enter, exit, press, click, drag and scroll events for interface
 * objects. Input calls only store what happened; once per frame the processing step raycasts the
 * canvases, updates the hover chain, and then works through press, drag or release and lastly the
 * scroll. A press remembers its press, click and drag targets, and later frames send to those even
 * when the pointer has moved elsewhere. Selection is kept apart from hovering and receives the
 * navigation and submit events.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <typeinfo>
#include <unordered_map>

#include "platform/frame.h"
#include "platform/render.h"
#include "platform/transform.h"

namespace bramble::platform {

namespace {

// The living event systems in order of creation. The newest one is current; when it is destroyed,
// the one made before it takes over again.
std::vector<EventSystem*>& Instances() {
    static std::vector<EventSystem*> list;
    return list;
}

// World x and y are zero at the middle of the screen: on a 1920 x 1080 screen, the screen point
// (0, 0) is (-960, -540).
Vector2 ScreenToWorld(Vector2 screen, Vector2 screenSize) { return screen - screenSize / 2.0f; }

}  // namespace

Vector2 ScreenToLocal(const RectTransform& rt, Vector2 screen, Vector2 screenSize) {
    const Vector2 w = ScreenToWorld(screen, screenSize);
    const Vector3 local = rt.InverseTransformPoint(Vector3(w.x, w.y, 0.0f));
    return Vector2(local.x, local.y);
}

Vector2 LocalToScreen(const RectTransform& rt, Vector2 local, Vector2 screenSize) {
    const Vector3 w = rt.TransformPoint(Vector3(local.x, local.y, 0.0f));
    return Vector2(w.x, w.y) + screenSize / 2.0f;
}

bool RectMask2D::ContainsScreenPoint(Vector2 screen, Vector2 screenSize) const {
    const RectTransform* rt = gameObject().rectTransform();
    // A mask without a rectangle cuts nothing away, so every point counts as inside.
    if (!rt) return true;
    return rt->rect().Contains(ScreenToLocal(*rt, screen, screenSize));
}

EventSystem::EventSystem() { Instances().push_back(this); }

EventSystem::~EventSystem() { std::erase(Instances(), this); }

EventSystem* EventSystem::current() { return Instances().empty() ? nullptr : Instances().back(); }

void EventSystem::SetPointer(Vector2 screenPosition, bool leftDown) {
    position_ = screenPosition;
    // The first position also becomes the last one, so the first frame reports no movement instead
    // of a jump from the default position.
    if (!hasPosition_) lastPosition_ = screenPosition;
    hasPosition_ = true;
    // Only records the wish; the next Process compares it with down_ to find the press or release.
    wantDown_ = leftDown;
}

Connection EventSystem::Attach(FrameDriver& frame) {
    // The callback holds a bare pointer to this object, so the connection must have ended before
    // the object is destroyed.
    return frame.uiEvents.Connect([this] {
        if (isActiveAndEnabled()) Process();
    });
}

namespace {

// A world point in the local space of a 2D affine transform (the x, y part of a world matrix);
// nothing when the transform is singular.
std::optional<Vector2> WorldToLocal2D(const Matrix4x4& m, Vector2 w) {
    // The matrix is stored by columns: x = a * lx + c * ly + m[12] and y = b * lx + d * ly +
    // m[13]. The function solves these two equations. At scale 2 and offset 10, a world x of 30
    // gives 2 * 20 / 4 = 10.
    const float a = m.m[0], b = m.m[1], c = m.m[4], d = m.m[5];
    const float det = a * d - b * c;
    if (det == 0.0f) return std::nullopt;
    const float x = w.x - m.m[12], y = w.y - m.m[13];
    return Vector2((d * x - c * y) / det, (a * y - b * x) / det);
}

// What a component is to the raycast, found once per component type (a cast through a control's
// many handler bases is slow, and the raycast asks every component of every object each frame).
enum class Kind : std::uint8_t { Other, Image, RawImage, Group, Mask, Canvas };

Kind KindOf(const Component& c) {
    static std::unordered_map<const std::type_info*, Kind> known;  // main thread only
    const std::type_info* type = &typeid(c);
    // The key is the object's dynamic type, so the chain of casts below runs only for the first
    // component of a type.
    if (auto it = known.find(type); it != known.end()) return it->second;
    Kind k = Kind::Other;
    if (dynamic_cast<const Image*>(&c)) {
        k = Kind::Image;
    } else if (dynamic_cast<const RawImage*>(&c)) {
        k = Kind::RawImage;
    } else if (dynamic_cast<const CanvasGroup*>(&c)) {
        k = Kind::Group;
    } else if (dynamic_cast<const RectMask2D*>(&c)) {
        k = Kind::Mask;
    } else if (dynamic_cast<const Canvas*>(&c)) {
        k = Kind::Canvas;
    }
    known.emplace(type, k);
    return k;
}

// The root canvases at or under an object: a canvas's own subtree (nested canvases included) is
// raycast with it, so the walk goes no deeper.
void FindRootCanvases(const GameObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    for (std::size_t i = 1; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        if (KindOf(c) == Kind::Canvas) {
            // A disabled canvas does not end the walk, so canvases below it can be found as roots
            // of their own.
            if (c.isActiveAndEnabled()) {
                out.push_back(static_cast<Canvas*>(&c));
                return;
            }
        }
    }
    for (const GameObject* child : o.children()) FindRootCanvases(*child, out);
}

std::optional<Vector2> Normalized(const Rect& r, Vector2 local) {
    // An empty rectangle gives nothing, which also keeps the division below away from zero. In a
    // rectangle from -50 with a width of 100, a local x of 25 becomes 0.75.
    if (r.width <= 0 || r.height <= 0 || !r.Contains(local)) return std::nullopt;
    return Vector2((local.x - r.x) / r.width, (local.y - r.y) / r.height);
}

}  // namespace

// Walks the subtree parent first and children in order, so an object that comes later in `out`
// lies above the earlier ones. The world matrix is handed down and extended by one local matrix
// per level, which saves each object the walk up to its root.
void EventSystem::CollectHits(GameObject& o, Vector2 world, const Matrix4x4& parentWorld,
                              std::vector<GameObject*>& out) const {
    if (!o.activeInHierarchy()) return;
    const Image* image = nullptr;
    const RawImage* raw = nullptr;
    const CanvasGroup* group = nullptr;
    const RectMask2D* mask = nullptr;
    for (std::size_t i = 1; i < o.componentCount(); ++i) {  // 0 is the transform
        const Component& c = o.component(i);
        switch (KindOf(c)) {
            case Kind::Image: if (!image) image = static_cast<const Image*>(&c); break;
            case Kind::RawImage: if (!raw) raw = static_cast<const RawImage*>(&c); break;
            case Kind::Group: if (!group) group = static_cast<const CanvasGroup*>(&c); break;
            case Kind::Mask: if (!mask) mask = static_cast<const RectMask2D*>(&c); break;
            case Kind::Other:
            case Kind::Canvas: break;
        }
    }
    // Leaves before the children are visited, so such a group takes its whole subtree out of the
    // raycast.
    if (group && group->isActiveAndEnabled() && !group->blocksRaycasts) return;
    const Matrix4x4 m = parentWorld * o.transform().localMatrix();
    if (const RectTransform* rt = o.rectTransform()) {
        const auto local = WorldToLocal2D(m, world);
        const Rect r = rt->rect();
        if (mask && mask->isActiveAndEnabled()) {
            // A singular transform counts as a miss, since the point has no local position to
            // test.
            if (!local || !r.Contains(*local)) return;  // everything under it is clipped away here
        }
        bool hit = false;
        const bool imageTarget = image && image->isActiveAndEnabled() && image->raycastTarget;
        const bool rawTarget = raw && raw->isActiveAndEnabled() && raw->raycastTarget;
        if ((imageTarget || rawTarget) && local) {
            // The image may refuse the point by its own test, but a raw image on the same object
            // that is a target accepts the whole rectangle and overrides the refusal.
            if (auto n = Normalized(r, *local)) hit = imageTarget ? image->IsRaycastLocationValid(*n) || rawTarget : true;
        }
        if (hit) out.push_back(&o);
    }
    // Children are visited even when this object was missed, because without a mask they may reach
    // beyond its rectangle.
    for (GameObject* c : o.children()) CollectHits(*c, world, m, out);
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<Canvas*> canvases;
    for (const GameObject* root : scene().roots()) FindRootCanvases(*root, canvases);
    // Stable, so that canvases of equal order keep their scene order and the later one ends up on
    // top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<GameObject*> hits;
    const Vector2 world = ScreenToWorld(screen, screenSize_);
    for (Canvas* c : canvases) {
        const Transform* parent = c->transform().parent();
        // A root canvas may still sit under ordinary objects, whose combined matrix has to start
        // the walk.
        CollectHits(c->gameObject(), world, parent ? parent->localToWorldMatrix() : Matrix4x4::identity(), hits);
    }
    // Collected from back to front; callers expect the topmost hit first.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::RaycastTopmost(Vector2 screen) const {
    const std::vector<GameObject*> hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

// Compares the ancestor chains of the old and new hit. Going from A/B/C to A/D sends exit to C and
// B and enter to D, while the shared A hears nothing. A null hit has an empty chain, so everything
// that was entered is exited.
void EventSystem::SendEnterExit(GameObject* hit) {
    GameObject* previous = enter_.get();
    if (previous == hit) return;
    // Exit the objects of the old chain that are not in the new one, enter the new ones.
    auto chain = [](GameObject* o) {
        std::vector<GameObject*> out;
        for (; o; o = o->parent()) out.push_back(o);
        return out;
    };
    const std::vector<GameObject*> oldChain = chain(previous);
    const std::vector<GameObject*> newChain = chain(hit);
    for (GameObject* o : oldChain) {
        // Two chains that meet share all further parents, so the first common object ends the
        // loop.
        if (std::find(newChain.begin(), newChain.end(), o) != newChain.end()) break;
        ExecuteOn<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(data_); });
    }
    for (GameObject* o : newChain) {
        if (std::find(oldChain.begin(), oldChain.end(), o) != oldChain.end()) break;
        ExecuteOn<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
    }
    // Stored after the handlers have run, so during the exit and enter calls pointerEnter still
    // names the previous object.
    enter_ = hit;
    data_.pointerEnter = hit;
}

// Runs one frame of pointer handling. It does nothing until a position has been set. The order
// matters: hover events go out before the press, and the hit found at the start serves every later
// step of the frame.
void EventSystem::Process() {
    if (!hasPosition_) return;
    data_.delta = position_ - lastPosition_;
    data_.position = position_;
    GameObject* hit = RaycastTopmost(position_);
    SendEnterExit(hit);

    // A press and its release that both came since the last frame (a quick tap or click) are
    // handled as a press followed by its release, so the click is not lost.
    const bool tap = tapPending_ && !wantDown_ && !down_;
    // Cleared even when the button is held again, in which case the ordinary branches below handle
    // the state.
    tapPending_ = false;
    auto press = [&] {
        down_ = true;
        ++pressNumber_;
        // Resets the shared event data before the fields of the new press are filled in, so
        // nothing of the last press reaches the handlers.
        data_.Reset();
        data_.pressPosition = position_;
        data_.dragging = false;
        data_.clickCount = 0;
        // A press elsewhere than on the selected control takes the selection away.
        GameObject* selectTarget = FindHandler<ISelectHandler>(hit);
        // Only takes a selection away. The new target is not selected here.
        if (selectTarget != selected_.get()) SetSelectedGameObject(nullptr);
        GameObject* pressed = ExecuteHierarchy<IPointerDownHandler>(
            hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
        GameObject* click = FindHandler<IPointerClickHandler>(hit);
        // An object that handles clicks but not pointer-down still becomes the pressed object, so
        // it is sent the pointer-up as well.
        if (!pressed) pressed = click;
        press_ = pressed;
        click_ = click;
        drag_ = FindHandler<IDragHandler>(hit);
        data_.pointerPress = pressed;
        data_.pointerDrag = drag_.get();
        // Kept in a flag of its own because a drag may clear press_ before the release, which
        // still has to know whether anything took the press.
        pressReachedHandler_ = pressed != nullptr || drag_.get() != nullptr;
        if (pressReachedHandler_) MarkPressUsed();
    };
    auto release = [&] {
        down_ = false;
        // The pointer-up goes to the object that was pressed, wherever the pointer is by now.
        if (GameObject* pressed = press_.get()) {
            ExecuteOn<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
        }
        GameObject* click = click_.get();
        // A click needs the release to lead to the same click handler as the press, so sliding off
        // a button before letting go cancels it.
        if (click && FindHandler<IPointerClickHandler>(hit) == click) {
            data_.clickCount = 1;
            ExecuteOn<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
        }
        if (data_.dragging) {
            if (GameObject* drag = drag_.get()) {
                ExecuteOn<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
            }
        }
        // Reports a click that the interface did not take, at the place of the release. A press
        // that found a handler or was marked as used is left out.
        if (!pressReachedHandler_ && !pressUsed()) onUnusedClick.InvokeGuarded(position_);
        data_.dragging = false;
        // The targets are dropped last, as the events above still read them.
        press_.reset();
        click_.reset();
        drag_.reset();
        data_.pointerPress = nullptr;
        data_.pointerDrag = nullptr;
    };

    // Both steps run in one frame with the same hit, so a click handler found by the press also
    // matches in the release.
    if (tap) {
        press();
        release();
    } else if (wantDown_ && !down_) {
        press();
    } else if (wantDown_ && down_) {
        GameObject* drag = drag_.get();
        // The distance is measured from the press point, not from the last frame, so slow movement
        // adds up. With a threshold of 10, an offset of (6, 8) has length 10 and starts the drag.
        if (drag && !data_.dragging &&
            (position_ - data_.pressPosition).magnitude() >= pixelDragThreshold) {
            data_.dragging = true;
            ExecuteOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
            // A drag that another object takes ends the press of the one under it: no click.
            if (GameObject* pressed = press_.get(); pressed && pressed != drag) {
                ExecuteOn<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
                press_.reset();
                click_.reset();
                data_.pointerPress = nullptr;
            }
        }
        // Also runs in the frame that began the drag, so that frame's movement is not lost. A
        // pointer at rest sends no drag events.
        if (data_.dragging && drag && (data_.delta.x != 0 || data_.delta.y != 0)) {
            ExecuteOn<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data_); });
        }
    } else if (!wantDown_ && down_) {
        release();
    }

    if (pendingScroll_ != 0.0f) {
        data_.scrollDeltaY = pendingScroll_;
        ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(data_); });
        data_.scrollDeltaY = 0.0f;
        // Cleared whether or not a handler was found, so unused scrolling does not carry over to a
        // later frame.
        pendingScroll_ = 0.0f;
    }
    // Last, so that the next frame's delta covers everything since this one.
    lastPosition_ = position_;
}

// Changes the selection first and then tells the old object before the new one, so both handlers
// already find the new selection in selected_. Selecting the same object again sends nothing, and
// null only deselects.
void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* old = selected_.get();
    if (old == object) return;
    selected_ = object;
    if (old) ExecuteOn<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (object) ExecuteOn<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Navigate(MoveDirection direction) {
    GameObject* sel = selected_.get();
    // Without a selection there is nothing to move from, so the direction is dropped, not kept for
    // later.
    if (!sel || direction == MoveDirection::None) return;
    AxisEventData e;
    e.moveDir = direction;
    ExecuteOn<IMoveHandler>(sel, [&](IMoveHandler& h) { h.OnMove(e); });
}

void EventSystem::Submit() {
    // Addressed to the selected object whatever the pointer is over; without a selection nothing
    // happens.
    if (GameObject* sel = selected_.get()) ExecuteOn<ISubmitHandler>(sel, [](ISubmitHandler& h) { h.OnSubmit(); });
}

}  // namespace bramble::platform
