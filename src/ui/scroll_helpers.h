#pragma once

// Scrolling helpers of the list screens: a vertical scroll area driven by a 0..1 slider and by
// dragging with inertia; the binding of a definition's scroll widgets ("slider", "home", "end",
// "pageup", "pagedown") to a scroll view with smooth scrolling; and the optimizer that keeps only
// the items near the visible area of a long scroll view active. Positions are reference units.

#include <vector>

#include "core/float_range.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_rect.h"
#include "platform/widgets.h"

namespace bramble {

class Animator;
class UIDefine;

class ScrollArea : public platform::Component, public platform::IDragHandler, public platform::IEndDragHandler {
public:
    ScrollArea() = default;
    ScrollArea(const ScrollArea& other);

    platform::Slider* Scrollbar() const { return scrollbar_.get(); }
    void SetScrollbar(platform::Slider* slider) { scrollbar_ = slider; }

    float viewportHeight = 0.0f;
    float inertialScrollSpeed = 0.0f;
    bool inertialScrollOngoing = false;

    float RelativePos() const;
    void ScrollTo(float relative);
    void ScrollToAbsolute(float offset);
    // Re-applies the offset after the content changed size (clamped into the new range).
    void UpdateAreaSize();
    // The content's offset now (its anchored y) and the scroll range.
    float Offset() const;
    float Range() const;

    void Start() override;
    void OnDisable() override { inertialScrollOngoing = false; }
    void OnDrag(platform::PointerEventData& e) override;
    void OnEndDrag(platform::PointerEventData& e) override;

private:
    platform::RectTransform* Content() const;
    void Apply(float relative);
    platform::Task Inertia();

    platform::Handle<platform::Slider> scrollbar_;
    platform::Connection sliderConnection_;
};

class ScrollbarBind {
public:
    // Links the definition's "slider" to the scroll view and its "home", "end", "pageup" and
    // "pagedown" buttons to smooth scrolls; returns the slider (nullptr when the definition has
    // none).
    static platform::Slider* Bind(UIDefine& definition, platform::ScrollRect& view);
    // Scrolls smoothly (0.25 s) to a normalized position; returns the animator, or nullptr when
    // there is no live animator list (the view is then moved at once).
    static Animator* SmoothScroll(platform::ScrollRect& view, float target);
    static void ChangePage(platform::ScrollRect& view, float direction);
};

class ScrollViewAutoHide;

class ScrollViewOptimizer : public platform::Component {
public:
    ScrollViewOptimizer() = default;
    ScrollViewOptimizer(const ScrollViewOptimizer& other) : platform::Component(other) {}

    std::vector<ScrollViewAutoHide*> Items;
    bool smoothScrollInProgress = false;

    // The visible area (content coordinates, y from the content's top, negative downward) over a
    // range of normalized positions.
    FloatRange VisibleArea(FloatRange positions) const;
    void StartSmoothScroll(FloatRange range);
    void EndSmoothScroll(float position);
    bool hidePending() const { return hideTask_.running(); }

    void Start() override;
    void OnDestroy() override;

private:
    void OnScrolled(float position);
    platform::Task HideLater(FloatRange area);
    platform::ScrollRect* View() const;

    platform::TaskHandle hideTask_;
    platform::Connection scrollConnection_;
};

class ScrollViewAutoHide : public platform::Component {
public:
    ScrollViewAutoHide() = default;
    ScrollViewAutoHide(const ScrollViewAutoHide& other) : platform::Component(other) {}

    ScrollViewOptimizer* optimizer() const { return optimizer_.get(); }
    bool changingVisibility = false;
    bool lockedEnabled = false;

    void LockToEnabled();
    void Unlock() { lockedEnabled = false; }
    bool IsVisible(FloatRange area) const;
    void DecideVisibility(FloatRange area);
    void ShowIfVisible(FloatRange area);
    void HideIfInvisible(FloatRange area);
    void Show();
    void Hide();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    platform::Handle<ScrollViewOptimizer> optimizer_;
};

}  // namespace bramble
