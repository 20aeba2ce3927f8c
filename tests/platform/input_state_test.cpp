/*
 * Plays the part of the window system: each test reports raw input to an InputState and reads back
 * what a frame's code would see. BeginFrame starts a frame by clearing what lasts for one only,
 * namely the down and up flags, the wheel turn, the events and the ended touches. Held keys
 * survive it until they are released or ReleaseAll is called.
 */
#include "platform/input_state.h"

#include <gtest/gtest.h>

namespace bramble::platform {
namespace {

TEST(InputState, KeysArePressedOnceHeldUntilReleasedAndReleasedForOneFrame) {
    InputState in;
    in.BeginFrame();
    in.KeyDown("Return");
    in.KeyDown("Return");  // the system's key repeat
    EXPECT_TRUE(in.GetKeyDown("Return"));
    EXPECT_TRUE(in.GetKey("Return"));
    in.BeginFrame();
    in.KeyDown("Return");
    EXPECT_FALSE(in.GetKeyDown("Return"));  // still the same press
    EXPECT_TRUE(in.GetKey("Return"));
    in.KeyUp("Return");
    EXPECT_TRUE(in.GetKeyUp("Return"));
    // Only the release counts here: the repeated KeyDown of a key already held added no event.
    ASSERT_EQ(in.events().size(), 1u);
    EXPECT_EQ(in.events()[0].kind, InputEvent::Kind::KeyReleased);
    EXPECT_EQ(in.events()[0].key, "Return");
    in.BeginFrame();
    EXPECT_FALSE(in.GetKey("Return"));
    EXPECT_FALSE(in.GetKeyUp("Return"));
    EXPECT_TRUE(in.events().empty());
    // A release of a key never pressed (pressed before the window had the focus) is no event.
    in.KeyUp("Space");
    EXPECT_TRUE(in.events().empty());
}

TEST(InputState, ButtonsWheelAndTheirEventsKeepTheirOrderAndPosition) {
    InputState in;
    in.BeginFrame();
    in.PointerMoved(Vector2(100, 50));
    in.ButtonDown(0);
    in.Wheel(-2.0f);
    in.PointerMoved(Vector2(120, 60));
    in.ButtonUp(0);
    in.ButtonDown(7);  // not a button this state keeps
    in.ButtonUp(-1);
    in.Wheel(0.0f);    // no turn
    // Down and up are both true although the button is no longer held, so a click that starts and
    // ends within one frame is still seen.
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_FALSE(in.GetMouseButton(7));
    EXPECT_EQ(in.wheelDelta(), -2.0f);
    // The press, the unknown buttons and the zero turn add no events. Each event keeps the pointer
    // position of its own moment: the scroll has (100, 50), the release (120, 60).
    ASSERT_EQ(in.events().size(), 2u);
    EXPECT_EQ(in.events()[0].kind, InputEvent::Kind::Scroll);
    EXPECT_EQ(in.events()[0].position, Vector2(100, 50));
    EXPECT_EQ(in.events()[1].kind, InputEvent::Kind::ButtonReleased);
    EXPECT_EQ(in.events()[1].button, 0);
    EXPECT_EQ(in.events()[1].position, Vector2(120, 60));
    in.BeginFrame();
    EXPECT_EQ(in.wheelDelta(), 0.0f);
    EXPECT_FALSE(in.GetMouseButtonUp(0));
}

TEST(InputState, PartsOfANotchMakeOneScrollEventPerWholeNotch) {
    InputState in;
    // Turns add up across frames: 0.4 + 0.4 + 0.4 = 1.2 gives one event and leaves 0.2, and 0.5
    // more makes 0.7. Turning back drops that remainder, so -0.3 and -0.8 reach -1.1 and give an
    // event of -1; had 0.7 been kept, the sum would be only -0.4.
    const struct {
        float steps;
        std::size_t events;
        float delta;
    } turns[] = {{0.4f, 0, 0}, {0.4f, 0, 0}, {0.4f, 1, 1.0f}, {0.5f, 0, 0}, {-0.3f, 0, 0}, {-0.8f, 1, -1.0f}};
    for (const auto& t : turns) {
        in.BeginFrame();
        in.Wheel(t.steps);
        EXPECT_EQ(in.wheelDelta(), t.steps);  // scroll views get the smooth turn
        ASSERT_EQ(in.events().size(), t.events) << t.steps;
        if (t.events) {
            EXPECT_EQ(in.events()[0].delta, t.delta);
        }
    }
}

TEST(InputState, TouchesBeginMoveAndEndThenGo) {
    InputState in;
    in.BeginFrame();
    in.TouchDown(3, Vector2(10, 10));
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_TRUE(in.touches()[0].began);
    in.BeginFrame();
    in.TouchMoved(3, Vector2(15, 12));
    EXPECT_FALSE(in.touches()[0].began);
    EXPECT_EQ(in.touches()[0].position, Vector2(15, 12));
    in.TouchUp(3, Vector2(16, 12));
    // An ended touch stays listed until the next BeginFrame, so the frame can still see it end.
    EXPECT_TRUE(in.touches()[0].ended);
    in.BeginFrame();
    EXPECT_TRUE(in.touches().empty());
}

TEST(InputState, LosingTheFocusReleasesEverythingHeld) {
    InputState in;
    in.BeginFrame();
    in.KeyDown("Left Ctrl");
    in.ButtonDown(1);
    in.TouchDown(1, Vector2(0, 0));
    in.BeginFrame();
    in.ReleaseAll();
    EXPECT_FALSE(in.GetKey("Left Ctrl"));
    EXPECT_TRUE(in.GetKeyUp("Left Ctrl"));
    EXPECT_FALSE(in.GetMouseButton(1));
    // One event for the key and one for the button; the touch reports its end through its flag
    // instead.
    EXPECT_EQ(in.events().size(), 2u);
    EXPECT_TRUE(in.touches()[0].ended);
}

}  // namespace
}  // namespace bramble::platform
