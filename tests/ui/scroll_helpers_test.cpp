/*
 * Drives the scrolling parts through real UI objects and simulated time, then compares offsets,
 * normalized positions and the set of active items with values worked out by hand. ScrollTest
 * supplies the viewport, the clock steps and the animator hook; BoundScrollTest adds a slider with
 * paging buttons, and OptimizerTest adds ten rows that hide when out of view. Nothing timed moves
 * until Step runs frames, so a check placed before a Step sees only immediate effects. Normalized
 * positions run from 1 at the top to 0 at the bottom.
 */
#include "ui/scroll_helpers.h"

#include <gtest/gtest.h>

#include "media/image/animator.h"
#include "platform/frame.h"
#include "ui_fixture.h"

namespace bramble {
namespace {

using fixtures::DefinitionBuilder;
using platform::GameObject;
using platform::RectTransform;
using platform::Vector2;

class ScrollTest : public test::UITest {
protected:
    ScrollTest() : frame(scene) {
        AnimatorList::SetCurrent(&anims);
        // Smooth scrolls advance only when RunFrame fires this signal, by the clock's delta. The
        // members are destroyed in reverse order, so the connection goes before the list its
        // callback uses.
        hook = frame.animators.Connect([this] { anims.Process(clock.deltaTime()); });
    }

    // A viewport of that height at the canvas's top-left, with one content child anchored at its top.
    RectTransform& Viewport(float height, float contentHeight) {
        GameObject& v = scene.CreateUIObject("viewport", canvas);
        RectTransform& vr = *v.rectTransform();
        vr.SetAnchorMin({0, 1});
        vr.SetAnchorMax({0, 1});
        vr.SetPivot({0, 1});
        vr.SetSizeDelta({500, height});
        GameObject& c = scene.CreateUIObject("content", &v);
        RectTransform& cr = *c.rectTransform();
        cr.SetAnchorMin({0, 1});
        cr.SetAnchorMax({1, 1});
        cr.SetPivot({0.5f, 1});
        // Horizontal anchors 0 and 1 with a zero delta give the content the viewport's 500 width,
        // while the height is absolute. With the pivot at the top, a positive y position is the
        // distance scrolled down.
        cr.SetSizeDelta({0, contentHeight});
        return vr;
    }

    void Step(double seconds) {
        // Rounding keeps a quotient just below a whole number from losing a frame: Step(0.3) runs
        // 30 frames. Less than half a frame runs none.
        const int frames = static_cast<int>(std::lround(seconds / 0.01));
        for (int i = 0; i < frames; ++i) {
            clock.Advance(0.01);
            frame.RunFrame();
        }
    }

    AnimatorList anims;
    platform::FrameDriver frame;
    platform::Connection hook;
};

TEST_F(ScrollTest, TheScrollAreaFollowsItsSliderWithinItsRange) {
    struct Case {
        float content;
        float value;
        float offset;
    };
    // The range is content minus 400, never below 0: 1000 at 0.5 gives 600 * 0.5 = 300, while 300
    // and 400 fit and stay at 0 whatever the value.
    for (const Case c : {Case{1000, 0.5f, 300}, Case{1000, 1, 600}, Case{1000, 0, 0}, Case{300, 0.7f, 0},
                         Case{400, 1, 0}}) {
        SCOPED_TRACE(c.content);
        RectTransform& v = Viewport(400, c.content);
        GameObject& sliderObject = scene.CreateUIObject("bar", canvas);
        auto& slider = sliderObject.AddComponent<platform::Slider>();
        auto& area = v.gameObject().AddComponent<ScrollArea>();
        area.SetScrollbar(&slider);
        Step(0.01);
        EXPECT_FLOAT_EQ(area.viewportHeight, 400);
        area.ScrollTo(c.value);
        EXPECT_FLOAT_EQ(area.Offset(), c.offset);
        // 5000 lies past the end of each case's content, so the offset must clamp: to 600 for
        // content of 1000, to 0 for content that fits.
        area.ScrollToAbsolute(5000);
        EXPECT_FLOAT_EQ(area.Offset(), std::max(0.0f, c.content - 400));
        v.gameObject().child(0)->rectTransform()->SetSizeDelta({0, c.content + 200});
        // The resized content changes the range, from 600 to 800 in the first case. The check ties
        // the offset to the relative position over the new range.
        area.UpdateAreaSize();
        EXPECT_FLOAT_EQ(area.Offset(), std::max(0.0f, c.content + 200 - 400) * area.RelativePos());
        scene.Destroy(v.gameObject());
        scene.Destroy(sliderObject);
        // The fixture lives through the whole loop, so the pending destruction is carried out
        // here, before the next case builds a viewport and a bar of its own.
        scene.DestroyPending();
    }
}

TEST_F(ScrollTest, AFlingAt3000UnitsASecondStopsAfterAbout300Ms) {
    RectTransform& v = Viewport(400, 3000);
    GameObject& sliderObject = scene.CreateUIObject("bar", canvas);
    auto& slider = sliderObject.AddComponent<platform::Slider>();
    auto& area = v.gameObject().AddComponent<ScrollArea>();
    area.SetScrollbar(&slider);
    Step(0.01);
    platform::PointerEventData e;
    e.delta = {0, 30};  // 30 units in a 10 ms frame on a 1080-high screen
    area.OnDrag(e);
    EXPECT_FLOAT_EQ(area.Offset(), 30);
    // The speed is the drag's distance over the frame time the last Step left on the clock: 30 /
    // 0.01 = 3000.
    EXPECT_NEAR(area.inertialScrollSpeed, 3000, 1);
    area.OnEndDrag(e);
    EXPECT_TRUE(area.inertialScrollOngoing);
    area.OnEndDrag(e);  // a second end starts no second task
    int frames = 0;
    // The cap of 100 frames, one second, turns an inertia that never ends into a failed time check
    // instead of a hang.
    while (area.inertialScrollOngoing && frames < 100) {
        Step(0.01);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.01, 0.3, 0.025);
    // Slowing evenly from 3000 to 0 over 0.3 s averages 1500, hence 450 units beyond the 30
    // dragged. The range is 2600, so its end does not cut the fling short.
    EXPECT_NEAR(area.Offset() - 30, 450, 25);

    // Disabling the area ends its inertia.
    area.OnDrag(e);
    area.OnEndDrag(e);
    // Two frames let the second fling get under way. The offset is then near 500, far from the end
    // at 2600, so standing still afterwards can only come from disabling the area.
    Step(0.02);
    area.SetEnabled(false);
    const float stopped = area.Offset();
    Step(0.1);
    EXPECT_FLOAT_EQ(area.Offset(), stopped);
    EXPECT_FALSE(area.inertialScrollOngoing);
}

// A 1200-high content in a 400-high viewport leaves 800 units to scroll, so one page is half the
// normalized range. Bind connects the slider and the four buttons of the definition to the view.
class BoundScrollTest : public ScrollTest {
protected:
    BoundScrollTest() {
        pictures["h.png"] = {20, 20};
        pictures["b.png"] = {40, 40};
        RectTransform& v = Viewport(400, 1200);
        view = &v.gameObject().AddComponent<platform::ScrollRect>();
        view->SetContent(v.gameObject().child(0)->rectTransform());
        auto& screen = Screen();
        def = Read(DefinitionBuilder()
                       .File("h", "h.png")
                       .File("b", "b.png")
                       .Slider("slider", "h", 1800, 100, 800, 0, 1, "Vertical")
                       .Button("home", "b", 1700, 100)
                       .Button("end", "b", 1700, 200)
                       .Button("pageup", "b", 1700, 300)
                       .Button("pagedown", "b", 1700, 400),
                   screen);
        slider = ScrollbarBind::Bind(*def, *view);
    }
    // Clicks the button component directly, without the pointer or a raycast. The name has to be
    // one of the buttons the constructor defines.
    void Press(const char* name) { def->Find(name)->obj->GetComponent<platform::Button>()->Click(); }

    platform::ScrollRect* view = nullptr;
    std::unique_ptr<UIDefine> def;
    platform::Slider* slider = nullptr;
};

TEST_F(BoundScrollTest, TheSliderAndTheViewFollowEachOtherAndPagesScrollSmoothly) {
    ASSERT_NE(slider, nullptr);
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.25f);
    view->SetVerticalNormalizedPosition(0.75f);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);

    Press("home");
    Step(0.12);
    // After 0.12 s the scroll must be between its ends, which tells an animated move from a jump.
    const float mid = view->verticalNormalizedPosition();
    EXPECT_GT(mid, 0.75f);
    EXPECT_LT(mid, 1.0f);
    Step(0.2);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.0f);

    // From the top, page up asks for more than the top: the view stays there.
    Press("pageup");
    // A page up from 1 would aim at 1 + 400 / 800 = 1.5, which has to be cut to 1.
    Step(0.3);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.0f);
    // A page is the viewport's height: 400 of 800 scrollable units.
    Press("pagedown");
    Step(0.3);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.5f, 1e-5f);
    Press("end");
    // Another smooth scroll replaces the running one.
    Step(0.05);
    // The first scroll has run for only 0.05 s here, so it is still going when the second one
    // starts.
    Press("end");
    Step(0.3);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.0f);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    // An empty list shows that the replaced scroll was removed too, not just the one that
    // finished.
    EXPECT_EQ(anims.size(), 0u);
}

TEST_F(BoundScrollTest, APageChangeOnContentThatFitsDoesNothing) {
    // Now 300 - 400 is negative, so a page has no meaningful fraction of the scrollable height and
    // the position must stay at 1.
    view->content()->SetSizeDelta({0, 300});
    ScrollbarBind::ChangePage(*view, -1);
    Step(0.3);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.0f);
}

class OptimizerTest : public ScrollTest {
protected:
    OptimizerTest() {
        RectTransform& v = Viewport(300, 1000);
        view = &v.gameObject().AddComponent<platform::ScrollRect>();
        view->SetContent(v.gameObject().child(0)->rectTransform());
        optimizer = &v.gameObject().AddComponent<ScrollViewOptimizer>();
        GameObject& content = *v.gameObject().child(0);
        for (int i = 0; i < 10; ++i) {
            GameObject& item = scene.CreateUIObject("item" + std::to_string(i), &content);
            RectTransform& rt = *item.rectTransform();
            rt.SetAnchorMin({0, 1});
            rt.SetAnchorMax({1, 1});
            rt.SetPivot({0.5f, 1});
            rt.SetSizeDelta({0, 100});
            // Row i covers -100 * i down to -100 * (i + 1) in content coordinates, so row 2 is
            // -300 to -200. With a 300-high viewport, 700 units can be scrolled.
            rt.SetAnchoredPosition({0, -100.0f * i});
            items.push_back(&item.AddComponent<ScrollViewAutoHide>());
        }
        Step(0.01);
    }
    std::vector<int> Active() const {
        std::vector<int> out;
        for (int i = 0; i < 10; ++i) {
            if (items[i]->gameObject().activeSelf()) out.push_back(i);
        }
        return out;
    }

    platform::ScrollRect* view = nullptr;
    ScrollViewOptimizer* optimizer = nullptr;
    std::vector<ScrollViewAutoHide*> items;
};

TEST_F(OptimizerTest, TheVisibleAreaAndItsItems) {
    struct Case {
        float start, end;
        FloatRange area;
    };
    // A position p puts the view's top at -700 * (1 - p) and its bottom 300 lower: 0.5 gives -350
    // and -650. Two positions give the span covering both, and -1 and 2 are clamped to 0 and 1.
    for (const Case c : {Case{1, 1, {-300, 0}}, Case{0, 0, {-1000, -700}}, Case{0, 1, {-1000, 0}},
                         Case{0.5f, 0.5f, {-650, -350}}, Case{-1, 2, {-1000, 0}}}) {
        SCOPED_TRACE(c.start);
        const FloatRange a = optimizer->VisibleArea({c.start, c.end});
        EXPECT_NEAR(a.Start, c.area.Start, 1e-3f);
        EXPECT_NEAR(a.End, c.area.End, 1e-3f);
    }
    EXPECT_FALSE(items[3]->IsVisible({-300, 0}));  // touching the edge is not visible
    EXPECT_TRUE(items[2]->IsVisible({-300, 0}));
}

TEST_F(OptimizerTest, ScrollingShowsAtOnceAndHidesOnlyAQuarterSecondAfterTheLastScroll) {
    ASSERT_EQ(optimizer->Items.size(), 10u);
    items[8]->LockToEnabled();
    // Moving away and back makes the view report a scroll while it ends at the top, where it
    // started.
    view->SetVerticalNormalizedPosition(0.999f);
    view->SetVerticalNormalizedPosition(1.0f);
    EXPECT_EQ(Active().size(), 10u);
    EXPECT_TRUE(optimizer->hidePending());
    Step(0.2);
    EXPECT_EQ(Active().size(), 10u);
    Step(0.1);
    // The top view spans -300 to 0, which holds rows 0 to 2; row 8 stays because it is locked.
    EXPECT_EQ(Active(), (std::vector<int>{0, 1, 2, 8}));
    EXPECT_FALSE(optimizer->hidePending());
    EXPECT_EQ(optimizer->Items.size(), 10u);  // hidden items stay registered

    // Two seconds of scrolling down, a little every frame: items appear at once, none hides.
    for (int i = 0; i < 200; ++i) {
        // Each frame scrolls about 3.5 units, and each scroll restarts the quarter-second wait, so
        // the hide pass cannot run during the loop.
        view->SetVerticalNormalizedPosition(1.0f - i / 199.0f);
        Step(0.01);
    }
    EXPECT_EQ(Active().size(), 10u);
    Step(0.3);
    EXPECT_EQ(Active(), (std::vector<int>{7, 8, 9}));

    // The locked item goes at the next hide pass after it is unlocked.
    items[8]->Unlock();
    // Going back to the top takes row 8 out of view and starts the wait for a new hide pass.
    view->SetVerticalNormalizedPosition(1.0f);
    Step(0.3);
    EXPECT_EQ(Active(), (std::vector<int>{0, 1, 2}));
    // Locking shows a hidden item at once.
    items[5]->LockToEnabled();
    EXPECT_TRUE(items[5]->gameObject().activeSelf());
}

TEST_F(OptimizerTest, ASmoothScrollShowsTheWholeWayAndHidesAtItsEnd) {
    view->SetVerticalNormalizedPosition(0.99f);
    view->SetVerticalNormalizedPosition(1.0f);
    Step(0.3);
    ASSERT_EQ(Active(), (std::vector<int>{0, 1, 2}));
    ScrollbarBind::SmoothScroll(*view, 0.5f);
    EXPECT_TRUE(optimizer->smoothScrollInProgress);
    // No frame has run yet: the rows are shown up front for the whole path from 1 to 0.5, -650 to
    // 0, which reaches into row 6.
    EXPECT_EQ(Active(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    Step(0.3);
    EXPECT_FALSE(optimizer->smoothScrollInProgress);
    // At rest on 0.5 the view spans -650 to -350, so rows 3 and 6 are partly visible and stay.
    EXPECT_EQ(Active(), (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(ScrollTest, TheScrollRectDragsWheelsAndCoasts) {
    RectTransform& v = Viewport(400, 1400);
    auto& sr = v.gameObject().AddComponent<platform::ScrollRect>();
    sr.SetContent(v.gameObject().child(0)->rectTransform());
    v.gameObject().AddComponent<platform::Image>();  // takes the pointer
    Step(0.01);
    EXPECT_FLOAT_EQ(sr.verticalNormalizedPosition(), 1.0f);
    // Drag up by 200 pixels over ten frames.
    events->SetPointer({100, 800}, true);
    events->Process();
    // Pointer y counts up from the bottom, so the viewport covers 680 to 1080 and both the press
    // at 800 and the release at 1000 fall inside it.
    Step(0.01);
    for (int i = 1; i <= 10; ++i) {
        events->SetPointer({100, 800.0f + 20 * i}, true);
        events->Process();
        Step(0.01);
    }
    EXPECT_NEAR(v.gameObject().child(0)->rectTransform()->anchoredPosition().y, 200, 1);
    // Releasing where the last move ended adds no distance; what follows comes from the speed
    // built up by the drag.
    events->SetPointer({100, 1000}, false);
    events->Process();
    Step(0.5);
    const float coasted = v.gameObject().child(0)->rectTransform()->anchoredPosition().y;
    EXPECT_GT(coasted, 250);
    EXPECT_LE(coasted, 1000);
    // Ends any coasting left over, so the position set next is not disturbed.
    sr.StopMovement();
    sr.SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(v.gameObject().child(0)->rectTransform()->anchoredPosition().y, 1000);
    events->AddScroll(1);
    // The wheel needs the pointer over the viewport. One notch moves 40 units towards the top,
    // from 1000 to 960.
    events->SetPointer({100, 900}, false);
    events->Process();
    EXPECT_FLOAT_EQ(v.gameObject().child(0)->rectTransform()->anchoredPosition().y, 960);
}

}  // namespace
}  // namespace bramble
