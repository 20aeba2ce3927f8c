/*
 * Scrolls content in two separate ways and hides list items that are out of view. ScrollArea moves
 * its first child itself, following a slider, a drag or the glide after a drag. ScrollbarBind ties
 * a slider and buttons to a ScrollRect and animates its jumps. ScrollViewOptimizer turns the
 * view's position into a strip of content coordinates, and the ScrollViewAutoHide items registered
 * in Items compare themselves with it. SmoothScroll links the last two: it starts and ends the
 * optimizer's smooth-scroll phase, during which ordinary scroll events are ignored.
 */
#include "ui/scroll_helpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "media/image/animator.h"
#include "platform/clock.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "ui/ui_define.h"

namespace bramble {

using platform::RectTransform;
using platform::Vector2;

// ---- ScrollArea ----

ScrollArea::ScrollArea(const ScrollArea& other)
    : platform::Component(other), viewportHeight(other.viewportHeight), scrollbar_(other.scrollbar_) {}

RectTransform* ScrollArea::Content() const {
    if (gameObject().childCount() == 0) return nullptr;
    return gameObject().child(0)->rectTransform();
}

// Zero or negative when the content fits the viewport, so callers test for > 0 before they scroll
// or divide.
float ScrollArea::Range() const {
    const RectTransform* c = Content();
    return c ? c->rect().height - viewportHeight : 0.0f;
}

float ScrollArea::Offset() const {
    const RectTransform* c = Content();
    return c ? c->anchoredPosition().y : 0.0f;
}

float ScrollArea::RelativePos() const {
    const platform::Slider* s = scrollbar_.get();
    return s ? s->value() : 0.0f;
}

// Sets only the slider; the content follows through the handler connected in Start. Without a
// slider nothing moves.
void ScrollArea::ScrollTo(float relative) {
    if (platform::Slider* s = scrollbar_.get()) s->SetValue(relative);
}

// Content 1500 high in a viewport of 500 has a range of 1000, so relative 0.25 puts it at y 250.
// Content that fits goes back to 0.
void ScrollArea::Apply(float relative) {
    RectTransform* c = Content();
    if (!c) return;
    const float range = Range();
    c->SetAnchoredPosition(range > 0 ? Vector2(0.0f, range * relative) : Vector2(0.0f, 0.0f));
}

void ScrollArea::ScrollToAbsolute(float offset) {
    const float range = Range();
    const float r = range > 0 ? std::clamp(offset / range, 0.0f, 1.0f) : 0.0f;
    if (platform::Slider* s = scrollbar_.get()) {
        s->SetValue(r);
    } else {
        Apply(r);
    }
}

// Keeps the relative position after a change of the content's height: at 0.25, a range growing
// from 1000 to 2000 moves the offset from 250 to 500. Without a slider the position counts as 0.
void ScrollArea::UpdateAreaSize() { Apply(std::clamp(RelativePos(), 0.0f, 1.0f)); }

void ScrollArea::Start() {
    if (platform::Slider* s = scrollbar_.get()) {
        sliderConnection_ = s->onValueChanged.Connect([this](float v) { Apply(v); });
    }
    if (const RectTransform* rt = gameObject().rectTransform()) viewportHeight = rt->rect().height;
    if (RelativePos() != 0.0f) Apply(RelativePos());
}

void ScrollArea::OnDrag(platform::PointerEventData& e) {
    const platform::EventSystem* es = platform::EventSystem::current();
    const float screenHeight = es ? es->screenSize().y : 1080.0f;
    // Pixels become units of a 1080 high screen: 10 pixels at a height of 2160 are 5 units. With a
    // frame of 0.02 s the glide speed below is then 250 units per second.
    const float amount = screenHeight > 0 ? e.delta.y * 1080.0f / screenHeight : 0.0f;
    ScrollToAbsolute(Offset() + amount);
    const float dt = scene().clock().deltaTime();
    inertialScrollSpeed = dt > 0 ? amount / dt : 0.0f;
}

void ScrollArea::OnEndDrag(platform::PointerEventData&) {
    // Keeps to one glide task; a running one reads the speed the drag has just set.
    if (inertialScrollOngoing) return;
    inertialScrollOngoing = true;
    StartTask(Inertia());
}

platform::Task ScrollArea::Inertia() {
    // This sum is not clamped, only the position ScrollToAbsolute sets is, so a glide that reaches
    // an end runs on until its speed is used up.
    float offset = Offset();
    while (inertialScrollOngoing) {
        co_await platform::NextFrame{};
        if (!inertialScrollOngoing) break;
        if (inertialScrollSpeed == 0.0f) break;
        const float dt = scene().clock().deltaTime();
        // Slows by 10000 units per second each second: from 1000, a frame of 0.02 s leaves 800 and
        // moves 16 units. The max stops the glide from reversing, and copysign restores its
        // direction.
        const float slowed = std::max(0.0f, std::abs(inertialScrollSpeed) - 10000.0f * dt);
        inertialScrollSpeed = std::copysign(slowed, inertialScrollSpeed);
        if (slowed == 0.0f) inertialScrollSpeed = 0.0f;
        offset += inertialScrollSpeed * dt;
        ScrollToAbsolute(offset);
    }
    inertialScrollOngoing = false;
}

// ---- ScrollbarBind ----

namespace {

bool Approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), FLT_MIN * 8.0f);
}

float ViewHeight(const platform::ScrollRect& view) {
    const RectTransform* v = view.viewport();
    return v ? v->rect().height : 0.0f;
}

float ContentHeight(const platform::ScrollRect& view) {
    const RectTransform* c = view.content();
    return c ? c->rect().height : 0.0f;
}

}  // namespace

// Finds the controls by object name. The buttons are wired even when no slider is found and null
// is returned. Position 1 is the top of the content and 0 the bottom, hence the targets of "home"
// and "end".
platform::Slider* ScrollbarBind::Bind(UIDefine& definition, platform::ScrollRect& view) {
    platform::Slider* slider = nullptr;
    platform::Handle<platform::ScrollRect> handle(view);
    for (const auto& e : definition.subobj) {
        platform::GameObject* o = e->obj.get();
        if (!o) continue;
        const std::string& name = o->name();
        if (name == "slider") {
            slider = o->GetComponent<platform::Slider>();
        } else if (name == "home") {
            UIDefine::AssignBtnAction(*o, [handle] { if (auto* v = handle.get()) SmoothScroll(*v, 1.0f); });
        } else if (name == "end") {
            UIDefine::AssignBtnAction(*o, [handle] { if (auto* v = handle.get()) SmoothScroll(*v, 0.0f); });
        } else if (name == "pageup") {
            UIDefine::AssignBtnAction(*o, [handle] { if (auto* v = handle.get()) ChangePage(*v, 1.0f); });
        } else if (name == "pagedown") {
            UIDefine::AssignBtnAction(*o, [handle] { if (auto* v = handle.get()) ChangePage(*v, -1.0f); });
        }
    }
    if (!slider) return nullptr;
    platform::Handle<platform::Slider> sh(slider);
    slider->onValueChanged
        .Connect([handle](float value) {
            platform::ScrollRect* v = handle.get();
            // Slider and view set each other; this test ends the exchange once they agree.
            if (v && !Approximately(v->verticalNormalizedPosition(), value)) v->SetVerticalNormalizedPosition(value);
        })
        .Release();
    view.onValueChanged
        .Connect([sh](Vector2 pos) {
            if (platform::Slider* s = sh.get()) s->SetValue(pos.y);
        })
        .Release();
    return slider;
}

Animator* ScrollbarBind::SmoothScroll(platform::ScrollRect& view, float target) {
    AnimatorList* list = AnimatorList::Current();
    auto* optimizer = view.gameObject().GetComponent<ScrollViewOptimizer>();
    if (!list) {
        view.SetVerticalNormalizedPosition(target);
        return nullptr;
    }
    // Two running scrolls would both set the position, so the earlier one is cancelled first.
    list->CancelName("smoothscroll");
    const float start = view.verticalNormalizedPosition();
    platform::Handle<platform::ScrollRect> handle(view);
    platform::Handle<ScrollViewOptimizer> opt(optimizer);
    auto anim = std::make_unique<Animator>(
        [handle, opt, start, target](float r) {
            platform::ScrollRect* v = handle.get();
            if (!v) return;
            constexpr float kPi = 3.14159265358979f;
            // Eases along half a sine wave: r of 0, 0.25, 0.5 and 1 gives about 0, 0.15, 0.5 and
            // 1.
            const float e = std::clamp((std::sin((r - 0.5f) * kPi) + 1.0f) / 2.0f, 0.0f, 1.0f);
            v->SetVerticalNormalizedPosition(start + (target - start) * e);
            if (r >= 1.0f) {
                if (ScrollViewOptimizer* o = opt.get()) o->EndSmoothScroll(target);
            }
        },
        "smoothscroll");
    anim->InitGeneric(0.25f);
    anim->uianim = true;
    // Decides the items for the whole path before the animation is queued, so none is missing on
    // the way. Scrolling down has a target below start, hence the range built from either order.
    if (optimizer) optimizer->StartSmoothScroll(FloatRange::FromEitherOrder(start, target));
    return &list->Queue(std::move(anim), 0.0f, false, false);
}

void ScrollbarBind::ChangePage(platform::ScrollRect& view, float direction) {
    const float b = ViewHeight(view);
    const float a = ContentHeight(view);
    if (a - b <= 0.0f) return;  // everything is shown: no page to turn
    // One page is the viewport's share of the scrollable height: content 1000 and view 200 give
    // 200 / 800 = 0.25.
    SmoothScroll(view, view.verticalNormalizedPosition() + b * direction / (a - b));
}

// ---- ScrollViewOptimizer ----

platform::ScrollRect* ScrollViewOptimizer::View() const { return gameObject().GetComponent<platform::ScrollRect>(); }

// The strip is in content coordinates, 0 at the top and negative below. Content 1000 and view 200
// give -200 to 0 at position 1 and -1000 to -800 at position 0; the range 0.5 to 1 gives -600 to
// 0. The clamping matters because a page turn near an end can aim beyond 0 or 1.
FloatRange ScrollViewOptimizer::VisibleArea(FloatRange positions) const {
    const platform::ScrollRect* view = View();
    if (!view) return {};
    const float b = ViewHeight(*view);
    const float a = ContentHeight(*view);
    const float s = std::clamp(positions.Start, 0.0f, 1.0f);
    const float e = std::clamp(positions.End, 0.0f, 1.0f);
    return FloatRange(s * (a - b) - a, (b - a) * (1.0f - e));
}

void ScrollViewOptimizer::Start() {
    if (platform::ScrollRect* view = View()) {
        scrollConnection_ = view->onValueChanged.Connect([this](Vector2 p) { OnScrolled(p.y); });
    }
}

void ScrollViewOptimizer::OnDestroy() {
    scrollConnection_.Disconnect();
    hideTask_.Cancel();
}

// Items coming into view appear at once, while hiding waits for a quarter of a second without a
// further event, since each event restarts the task. The loop walks a copy because switching
// objects on can run callbacks that change Items.
void ScrollViewOptimizer::OnScrolled(float position) {
    if (smoothScrollInProgress) return;
    const FloatRange area = VisibleArea(FloatRange::Degenerate(position));
    for (ScrollViewAutoHide* item : std::vector<ScrollViewAutoHide*>(Items)) item->ShowIfVisible(area);
    hideTask_.Cancel();
    hideTask_ = StartTask(HideLater(area));
}

platform::Task ScrollViewOptimizer::HideLater(FloatRange area) {
    co_await platform::WaitRealSeconds{0.25f};
    for (ScrollViewAutoHide* item : std::vector<ScrollViewAutoHide*>(Items)) item->HideIfInvisible(area);
}

void ScrollViewOptimizer::StartSmoothScroll(FloatRange range) {
    smoothScrollInProgress = true;
    const FloatRange area = VisibleArea(range);
    for (ScrollViewAutoHide* item : std::vector<ScrollViewAutoHide*>(Items)) item->DecideVisibility(area);
}

void ScrollViewOptimizer::EndSmoothScroll(float position) {
    const FloatRange area = VisibleArea(FloatRange::Degenerate(position));
    for (ScrollViewAutoHide* item : std::vector<ScrollViewAutoHide*>(Items)) item->HideIfInvisible(area);
    smoothScrollInProgress = false;
}

// ---- ScrollViewAutoHide ----

void ScrollViewAutoHide::Awake() {
    if (platform::GameObject* p = gameObject().parent()) optimizer_ = p->GetComponentInParent<ScrollViewOptimizer>();
}

void ScrollViewAutoHide::OnEnable() {
    if (changingVisibility) return;
    if (ScrollViewOptimizer* o = optimizer_.get()) {
        if (std::find(o->Items.begin(), o->Items.end(), this) == o->Items.end()) o->Items.push_back(this);
    }
}

// Hide gets here through SetActive. Without the guard it would take the item out of Items, and no
// later scroll could show it again.
void ScrollViewAutoHide::OnDisable() {
    if (changingVisibility) return;
    if (ScrollViewOptimizer* o = optimizer_.get()) std::erase(o->Items, this);
}

// Has no such guard, because a hidden item is still in Items and would leave a dangling pointer
// there.
void ScrollViewAutoHide::OnDestroy() {
    if (ScrollViewOptimizer* o = optimizer_.get()) std::erase(o->Items, this);
}

// An item anchored at the top (t = 1), 100 high at y -250, covers -350 to -250 and is out of view
// for the strip -600 to -400. Merely touching an edge does not count as visible.
bool ScrollViewAutoHide::IsVisible(FloatRange area) const {
    const RectTransform* rt = gameObject().rectTransform();
    if (!rt) return true;
    const float h = rt->rect().height;
    const float y = rt->anchoredPosition().y;
    const float t = std::clamp(rt->anchorMin().y, 0.0f, 1.0f);
    const float bottom = y - h * t;
    const float top = y + h * (1.0f - t);
    return area.Start < top && bottom < area.End;
}

void ScrollViewAutoHide::Show() {
    changingVisibility = true;
    gameObject().SetActive(true);
    changingVisibility = false;
}

void ScrollViewAutoHide::Hide() {
    if (lockedEnabled) return;
    changingVisibility = true;
    gameObject().SetActive(false);
    changingVisibility = false;
}

void ScrollViewAutoHide::LockToEnabled() {
    lockedEnabled = true;
    ScrollViewOptimizer* o = optimizer_.get();
    // An inactive item still in Items was switched off by Hide. One disabled from elsewhere has
    // left the list and stays off.
    if (o && !gameObject().activeSelf() && std::find(o->Items.begin(), o->Items.end(), this) != o->Items.end()) Show();
}

void ScrollViewAutoHide::ShowIfVisible(FloatRange area) {
    if (!gameObject().activeSelf() && IsVisible(area)) Show();
}

void ScrollViewAutoHide::HideIfInvisible(FloatRange area) {
    if (gameObject().activeSelf() && !lockedEnabled && !IsVisible(area)) Hide();
}

void ScrollViewAutoHide::DecideVisibility(FloatRange area) {
    ShowIfVisible(area);
    HideIfInvisible(area);
}

}  // namespace bramble
