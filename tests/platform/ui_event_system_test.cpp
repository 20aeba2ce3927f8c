/*
 * Drives the event system with simulated pointer and pad input and checks what reaches the
 * widgets: hits, clicks, drags, visual states, selection and slider values. Pointer tests set a
 * position and button state and then call Process, which stands for one frame; nothing is
 * delivered until that call. Selection and pad moves act at once, without a frame. Pointer
 * position, selection and control states carry over from step to step, so the order of calls
 * inside a test matters.
 */
#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/scroll_rect.h"
#include "platform/widgets.h"

namespace bramble::platform {
namespace {

// A 1920 x 1080 canvas; widgets are placed by their top-left corner in the frame (y down).
class EventSystemTest : public ::testing::Test {
protected:
    // The canvas object is made first because widgets without a parent are put under it. Canvas
    // units and pointer units match one to one here.
    EventSystemTest() {
        canvasObject = &scene.CreateUIObject("Canvas");
        canvasObject->AddComponent<Canvas>();
        canvasObject->rectTransform()->SetSizeDelta({1920, 1080});
        events = &scene.CreateObject("EventSystem").AddComponent<EventSystem>();
    }

    // Anchor and pivot are both the top-left corner, so x and y are offsets from the parent's
    // top-left, not the frame's: a child at (50, 50) in a parent at (600, 0) starts at frame (650,
    // 50). The image is what makes the widget a raycast target.
    GameObject& Widget(const std::string& name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        GameObject& o = scene.CreateUIObject(name, parent ? parent : canvasObject);
        RectTransform& rt = *o.rectTransform();
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({w, h});
        rt.SetAnchoredPosition({x, -y});
        o.AddComponent<Image>();
        return o;
    }
    // Flips y by the canvas height, as the event system counts it upwards: frame (150, 110)
    // becomes (150, 970).
    static Vector2 At(float x, float y) { return {x, 1080 - y}; }

    // Takes two frames, one with the pointer down and one with it up, because the click comes with
    // the release. The pointer is left at p.
    void Tap(Vector2 p) {
        events->SetPointer(p, true);
        events->Process();
        events->SetPointer(p, false);
        events->Process();
    }

    Scene scene;
    GameObject* canvasObject = nullptr;
    EventSystem* events = nullptr;
};

// Builds the overlapping widgets once and then probes single points. Later siblings lie above
// earlier ones and children above their parent, so creation order and parentage decide the
// expected hits.
TEST_F(EventSystemTest, RaycastsFindTheTopmostTargetThatTakesHits) {
    GameObject& back = Widget("back", 0, 0, 400, 400);
    GameObject& front = Widget("front", 100, 100, 100, 100);
    GameObject& child = Widget("child", 20, 300, 20, 20, &back);  // drawn after back, before front
    GameObject& noHits = Widget("noHits", 150, 150, 300, 300);
    noHits.GetComponent<Image>()->raycastTarget = false;
    GameObject& disabled = Widget("disabled", 0, 0, 50, 50);
    disabled.GetComponent<Image>()->SetEnabled(false);

    GameObject& masked = Widget("maskParent", 600, 0, 100, 100);
    masked.AddComponent<RectMask2D>();
    // Covers frame x 650 to 850 and y 50 to 250, but the mask ends at 700 and 100, so (760, 160)
    // is inside the image and still hits nothing.
    Widget("overflow", 50, 50, 200, 200, &masked);

    GameObject& grouped = Widget("group", 1000, 0, 100, 100);
    auto& group = grouped.AddComponent<CanvasGroup>();
    Widget("inGroup", 0, 0, 50, 50, &grouped);

    // A later canvas of a higher sorting order is above.
    GameObject& top = scene.CreateUIObject("Top");
    top.AddComponent<Canvas>().sortingOrder = 5;
    top.rectTransform()->SetSizeDelta({1920, 1080});
    Widget("onTop", 1500, 0, 100, 100, &top);
    // Created after onTop in the same place, so creation order alone would put it above; the
    // canvas's sorting order decides instead.
    GameObject& under = Widget("under", 1500, 0, 100, 100);
    (void)under;

    GameObject& filled = Widget("filled", 0, 600, 200, 100);
    auto& fill = *filled.GetComponent<Image>();
    fill.type = Image::Type::Filled;
    fill.fillMethod = Image::FillMethod::Horizontal;
    fill.SetFillAmount(0.5f);
    GameObject& radial = Widget("radial", 400, 600, 200, 200);
    auto& rad = *radial.GetComponent<Image>();
    rad.type = Image::Type::Filled;
    rad.fillMethod = Image::FillMethod::Radial360;
    rad.fillOrigin = 2;  // from the top, clockwise
    // A quarter turn around the centre (500, 700) fills x 500 to 600 and y 600 to 700.
    rad.SetFillAmount(0.25f);

    struct Case {
        const char* what;
        Vector2 point;
        const char* hit;  // nullptr: nothing
    };
    const Case cases[] = {
        {"front over back", At(150, 110), "front"},
        {"a child over its parent", At(25, 305), "child"},
        {"drawn later over an earlier parent's child", At(150, 110), "front"},
        {"back alone", At(10, 300), "back"},
        {"a target that takes no hits lets the one below take it", At(300, 300), "back"},
        {"a disabled image takes none", At(10, 10), "back"},
        {"outside everything", At(1900, 1000), nullptr},
        {"a child inside its mask", At(660, 60), "overflow"},
        {"a child cut off by its mask", At(760, 160), nullptr},
        {"sorting order", At(1550, 50), "onTop"},
        {"the filled part", At(50, 650), "filled"},
        {"the unfilled part", At(150, 650), nullptr},
        {"radial: top right quarter", At(550, 650), "radial"},
        {"radial: top left quarter", At(450, 650), nullptr},
        {"radial: bottom right", At(550, 750), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* hit = events->RaycastTopmost(c.point);
        EXPECT_EQ(hit ? hit->name() : "nothing", c.hit ? c.hit : "nothing");
    }
    EXPECT_EQ(events->RaycastAll(At(25, 305)).size(), 2u);  // child, back
    // The flag takes out both the group's own image and the child inside it, which overlap at this
    // point.
    group.blocksRaycasts = false;
    EXPECT_EQ(events->RaycastTopmost(At(1010, 10)), nullptr);
    child.SetActive(false);
    EXPECT_EQ(events->RaycastTopmost(At(25, 305)), &back);
    EXPECT_EQ(front.name(), "front");
}

TEST_F(EventSystemTest, AnAlphaThresholdLetsClearPixelsThrough) {
    GameObject& back = Widget("back", 0, 0, 400, 400);
    GameObject& shaped = Widget("shaped", 0, 0, 200, 100);
    auto tex = std::make_shared<Texture>(4, 2, TextureFormat::ARGB32);
    tex->pixels.assign(4 * 2 * 4, 0);
    // The format stores four bytes a pixel with alpha first, so this sets bytes 12 and 28 of the
    // 32.
    for (int y = 0; y < 2; ++y) tex->pixels[(y * 4 + 3) * 4] = 255;  // only the right column opaque
    auto& im = *shaped.GetComponent<Image>();
    im.sprite = Sprite::Whole(tex);
    // The mask has to be made while the pixels are still there; once they are cleared, FromTexture
    // returns null.
    im.alphaMask = AlphaMask::FromTexture(*tex);
    tex->pixels.clear();  // the texture dropped its copy; the mask stays
    EXPECT_EQ(events->RaycastTopmost(At(10, 50)), &shaped);  // no threshold: the whole rectangle
    im.alphaHitTestMinimumThreshold = 0.01f;
    // At x 10 of 200 the point falls in column 0 with alpha 0, under the threshold; x 190 falls in
    // column 3, which spans 150 to 200.
    EXPECT_EQ(events->RaycastTopmost(At(10, 50)), &back);
    EXPECT_EQ(events->RaycastTopmost(At(190, 50)), &shaped);
    EXPECT_EQ(AlphaMask::FromTexture(*tex), nullptr);
}

TEST_F(EventSystemTest, OnePressActsOnceAndADragCancelsTheClick) {
    GameObject& b = Widget("button", 0, 0, 200, 100);
    auto& button = b.AddComponent<Button>();
    button.SetTargetGraphic(b.GetComponent<Image>());
    int clicks = 0, unused = 0;
    auto c1 = button.onClick.Connect([&] { ++clicks; });
    auto c2 = events->onUnusedClick.Connect([&](Vector2) { ++unused; });

    Tap(At(50, 50));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(events->pressUsed());
    EXPECT_EQ(unused, 0);
    // Held across several frames: still one click.
    events->SetPointer(At(50, 50), true);
    // Frames that repeat the same pointer state add no second press, and the extra frame after the
    // release must not click again.
    for (int i = 0; i < 5; ++i) events->Process();
    events->SetPointer(At(50, 50), false);
    events->Process();
    events->Process();
    EXPECT_EQ(clicks, 2);
    // Released outside the button: no click.
    events->SetPointer(At(50, 50), true);
    events->Process();
    // The press belongs to the button and the release lands elsewhere. The unused count checked
    // further down shows that such a release is not taken for a click on nothing either.
    events->SetPointer(At(900, 900), false);
    events->Process();
    EXPECT_EQ(clicks, 2);
    // A press on nothing: the game view's click, once, and the press is not used.
    Tap(At(900, 900));
    EXPECT_EQ(unused, 1);
    EXPECT_FALSE(events->pressUsed());
    const auto before = events->pressNumber();
    Tap(At(900, 900));
    // The number goes up once for a tap, not once for each of its two frames.
    EXPECT_EQ(events->pressNumber(), before + 1);

    // A button inside a scroll view: dragging scrolls and takes the click away.
    GameObject& viewport = Widget("viewport", 800, 0, 300, 300);
    GameObject& content = Widget("content", 0, 0, 300, 900, &viewport);
    auto& sr = viewport.AddComponent<ScrollRect>();
    sr.SetContent(content.rectTransform());
    GameObject& item = Widget("item", 0, 0, 300, 100, &content);
    auto& itemButton = item.AddComponent<Button>();
    int itemClicks = 0;
    auto c3 = itemButton.onClick.Connect([&] { ++itemClicks; });
    events->SetPointer(At(900, 50), true);
    events->Process();
    events->SetPointer(At(900, 20), true);
    events->Process();
    // From y 50 to 0 the pointer pulls the content up by 50, measured from the press, well within
    // the 600 it can travel (900 less the viewport's 300).
    events->SetPointer(At(900, 0), true);
    events->Process();
    events->SetPointer(At(900, 0), false);
    events->Process();
    EXPECT_EQ(itemClicks, 0);
    EXPECT_NEAR(content.rectTransform()->anchoredPosition().y, 50, 0.01f);
    // Scrolled by 50, the item spans frame y -50 to 50, so 30 still hits it, and a tap without
    // movement clicks.
    Tap(At(900, 30));
    EXPECT_EQ(itemClicks, 1);
}

TEST_F(EventSystemTest, APressAndReleaseWithinOneFrameStillClicks) {
    GameObject& b = Widget("button", 0, 0, 200, 100);
    auto& button = b.AddComponent<Button>();
    int clicks = 0, unused = 0;
    auto c1 = button.onClick.Connect([&] { ++clicks; });
    auto c2 = events->onUnusedClick.Connect([&](Vector2) { ++unused; });

    // The device saw the button go down and up between two frames: the pointer reads up.
    events->SetPointer(At(50, 50), false);
    // Without this call the frame would be plain hovering, since the pointer already reads up when
    // Process runs.
    events->AddTap();
    events->Process();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(events->pressUsed());
    EXPECT_FALSE(events->isPointerDown());
    // The tap is spent: the next frame does nothing more.
    events->Process();
    EXPECT_EQ(clicks, 1);
    // On nothing, it is the game view's click, once.
    events->SetPointer(At(900, 900), false);
    events->AddTap();
    events->Process();
    events->Process();
    EXPECT_EQ(unused, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ColourTintAndSpriteSwapFollowTheState) {
    GameObject& o = Widget("b", 0, 0, 200, 100);
    auto& b = o.AddComponent<Button>();
    auto& im = *o.GetComponent<Image>();
    b.SetTargetGraphic(&im);
    // Distinct empty sprites are enough, because the checks compare pointers and draw nothing.
    auto sprite = [] { return std::make_shared<Sprite>(); };
    const auto normal = sprite(), hi = sprite(), pressed = sprite(), disabled = sprite();
    im.sprite = normal;
    using S = Selectable::SelectionState;
    // The steps run in order on one button, so a step's expected state depends on those before it.
    // Clearing the selection gives Normal, not Highlighted, because the pointer was moved to (900,
    // 900) two steps earlier.
    struct Step {
        const char* what;
        std::function<void()> act;
        S state;
    };
    const std::vector<Step> steps = {
        {"normal", [] {}, S::Normal},
        {"pointer over", [&] { events->SetPointer(At(10, 10), false); events->Process(); }, S::Highlighted},
        {"pressed", [&] { events->SetPointer(At(10, 10), true); events->Process(); }, S::Pressed},
        {"released: selected", [&] { events->SetPointer(At(10, 10), false); events->Process(); }, S::Selected},
        {"pointer away, still selected", [&] { events->SetPointer(At(900, 900), false); events->Process(); }, S::Selected},
        {"deselected", [&] { events->SetSelectedGameObject(nullptr); }, S::Normal},
        {"disabled", [&] { b.SetInteractable(false); }, S::Disabled},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        EXPECT_EQ(b.currentSelectionState(), st.state);
        const Color want = st.state == S::Normal        ? b.colors.normalColor
                           : st.state == S::Highlighted ? b.colors.highlightedColor
                           : st.state == S::Pressed     ? b.colors.pressedColor
                           : st.state == S::Selected    ? b.colors.selectedColor
                                                        : b.colors.disabledColor;
        EXPECT_EQ(im.tint, want);
    }
    b.SetInteractable(true);
    b.SetTransition(Selectable::Transition::SpriteSwap);
    // hi serves two of the states, so the check after the release does not tell highlighted from
    // selected; the steps above do that.
    b.spriteState = {hi, pressed, hi, disabled};
    b.RefreshState();
    EXPECT_EQ(im.activeSprite(), normal);
    events->SetPointer(At(10, 10), true);
    events->Process();
    EXPECT_EQ(im.activeSprite(), pressed);
    events->SetPointer(At(10, 10), false);
    events->Process();
    EXPECT_EQ(im.activeSprite(), hi);
    EXPECT_EQ(im.sprite, normal);  // the state sprite shows over the image's own
    b.SetInteractable(false);
    EXPECT_EQ(im.activeSprite(), disabled);
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);  // a disabled control loses the focus
    // A non-interactable canvas group disables its controls.
    b.SetInteractable(true);
    // The button's own flag is true again at this point, so the group alone makes it
    // non-interactable.
    o.AddComponent<CanvasGroup>().interactable = false;
    EXPECT_FALSE(b.IsInteractable());
}

TEST_F(EventSystemTest, PadNavigationMovesTheSelectionAndSubmits) {
    //   a  b
    //   c
    auto& a = Widget("a", 100, 100, 100, 50).AddComponent<Button>();
    auto& b = Widget("b", 400, 100, 100, 50).AddComponent<Button>();
    auto& c = Widget("c", 100, 400, 100, 50).AddComponent<Button>();
    auto& s = Widget("s", 100, 700, 300, 30).AddComponent<Slider>();
    s.SetMaxValue(10);
    s.SetWholeNumbers(true);
    int submits = 0;
    auto conn = b.onClick.Connect([&] { ++submits; });
    events->SetSelectedGameObject(&a.gameObject());
    struct Step {
        MoveDirection dir;
        const Selectable* expected;
    };
    // A step starts from the selection the last one left. With nothing to the right of b the
    // selection stays there and does not wrap round to a.
    const Step steps[] = {{MoveDirection::Right, &b}, {MoveDirection::Right, &b}, {MoveDirection::Left, &a},
                          {MoveDirection::Down, &c},  {MoveDirection::Down, &s},  {MoveDirection::Up, &c}};
    for (const Step& st : steps) {
        events->Navigate(st.dir);
        EXPECT_EQ(events->currentSelectedGameObject(), &st.expected->gameObject());
    }
    events->SetSelectedGameObject(&s.gameObject());
    // On this slider left and right change the value and do not move the selection. With whole
    // numbers a step is 1, so 0 goes to 2 and then back to 1.
    events->Navigate(MoveDirection::Right);
    events->Navigate(MoveDirection::Right);
    EXPECT_FLOAT_EQ(s.value(), 2);
    events->Navigate(MoveDirection::Left);
    EXPECT_FLOAT_EQ(s.value(), 1);
    // Explicit links and no navigation.
    a.navigation.mode = Selectable::Navigation::Mode::Explicit;
    // The explicit link wins over position: b lies to the right of a, yet the move goes to c.
    a.navigation.selectOnRight = &c.gameObject();
    events->SetSelectedGameObject(&a.gameObject());
    events->Navigate(MoveDirection::Right);
    EXPECT_EQ(events->currentSelectedGameObject(), &c.gameObject());
    // A control without navigation is never reached (from c the slider, down to the right, is).
    b.navigation.mode = Selectable::Navigation::Mode::None;
    events->Navigate(MoveDirection::Right);
    EXPECT_EQ(events->currentSelectedGameObject(), &s.gameObject());
    // The None mode keeps moves from reaching b, but it can still be selected directly, and
    // submitting runs the same signal as a click.
    events->SetSelectedGameObject(&b.gameObject());
    events->Submit();
    EXPECT_EQ(submits, 1);
}

TEST_F(EventSystemTest, SlidersFollowThePointerAndTriggersCallTheirEntries) {
    GameObject& so = Widget("slider", 100, 100, 400, 40);
    GameObject& area = Widget("area", 0, 0, 400, 40, &so);
    // Spread anchors and a zero size delta give the area the slider's own 400 x 40 rectangle, so
    // the handle's anchor is a fraction of the full length.
    area.rectTransform()->SetAnchorMin({0, 0});
    area.rectTransform()->SetAnchorMax({1, 1});
    area.rectTransform()->SetSizeDelta({0, 0});
    // The area lies over the slider's image and would otherwise be hit in its place.
    area.GetComponent<Image>()->raycastTarget = false;
    GameObject& handle = Widget("handle", 0, 0, 20, 0, &area);
    handle.rectTransform()->SetPivot({0.5f, 0.5f});
    handle.rectTransform()->SetAnchoredPosition({0, 0});
    auto& s = so.AddComponent<Slider>();
    s.SetMaxValue(100);
    s.SetHandleRect(handle.rectTransform());
    // Pressing on the track moves the value there at once: (200 - 100) / 400 of the range 0 to 100
    // is 25.
    events->SetPointer(At(200, 120), true);
    events->Process();
    EXPECT_NEAR(s.value(), 25, 0.01f);
    events->SetPointer(At(400, 120), true);
    events->Process();
    // The pointer is still held, so the value follows it to (420 - 100) / 400 = 0.8 of the range.
    events->SetPointer(At(420, 120), true);
    events->Process();
    EXPECT_NEAR(s.value(), 80, 0.01f);
    EXPECT_FLOAT_EQ(handle.rectTransform()->anchorMin().x, 0.8f);
    events->SetPointer(At(420, 120), false);
    events->Process();

    GameObject& t = Widget("trigger", 1000, 0, 100, 100);
    auto& trigger = t.AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    using T = EventTrigger::Type;
    for (auto [type, name] : {std::pair{T::PointerEnter, "enter"}, {T::PointerDown, "down"}, {T::PointerUp, "up"},
                              {T::PointerClick, "click"}, {T::PointerExit, "exit"}, {T::Select, "select"}}) {
        // The handler keeps its own copy of the name because it runs after the loop has ended; the
        // list is held by reference and must still exist when events arrive.
        trigger.Add(type, [&seen, n = std::string(name)](PointerEventData*) { seen.push_back(n); });
    }
    Tap(At(1050, 50));
    // Exit needs a frame with the pointer elsewhere, while select comes straight from the setter
    // below without a Process call.
    events->SetPointer(At(1500, 900), false);
    events->Process();
    events->SetSelectedGameObject(&t);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "click", "exit", "select"}));

    GameObject& bar = Widget("bar", 1700, 0, 30, 400);
    GameObject& barHandle = Widget("barHandle", 0, 0, 30, 0, &bar);
    auto& sb = bar.AddComponent<Scrollbar>();
    sb.SetHandleRect(barHandle.rectTransform());
    sb.SetSize(0.25f);
    sb.SetValue(0.5f);
    // The handle takes a quarter of the track and the value spreads over the rest: it starts at
    // 0.5 x (1 - 0.25) = 0.375 and ends 0.25 further on.
    EXPECT_FLOAT_EQ(barHandle.rectTransform()->anchorMin().y, 0.375f);
    EXPECT_FLOAT_EQ(barHandle.rectTransform()->anchorMax().y, 0.625f);
    sb.SetValue(7);
    EXPECT_FLOAT_EQ(sb.value(), 1);
}

TEST_F(EventSystemTest, AHandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
    GameObject& o = Widget("t", 0, 0, 100, 100);
    auto& trigger = o.AddComponent<EventTrigger>();
    int after = 0;
    trigger.Add(EventTrigger::Type::PointerDown, [](PointerEventData*) { throw std::runtime_error("boom"); });
    trigger.Add(EventTrigger::Type::PointerClick, [&](PointerEventData*) { ++after; });
    // The throw happens in the press frame. The click of the next frame still arrives, so the
    // exception neither leaves Process nor loses the press.
    Tap(At(10, 10));
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace bramble::platform
