/*
 * Checks how binding text becomes a table from key to action, how key releases in a frame raise
 * InputManager's events, and how a mouse drag ends as a gesture or a click. The table and the
 * input pointer are static in InputManager, so the key tests share them and their fixture resets
 * both. The mouse tests feed MouseGestures one sample per frame, ending each press with a
 * button-up sample.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "platform/hjson/hjson.h"
#include "platform/input_state.h"
#include "ui/input_manager.h"
#include "ui/mouse_gestures.h"

namespace bramble {
namespace {

using EA = InputManager::EventAction;

class KeyBindingsTest : public ::testing::Test {
protected:
    // The tests hand over the address of a local InputState, which is gone by the time this runs,
    // so the static pointer must not outlive the test. Clearing the table keeps one test's keys
    // out of the next.
    ~KeyBindingsTest() override {
        InputManager::SetInput(nullptr);
        InputManager::eventhandlers.clear();
    }
    static void Load(std::string_view hjson) { InputManager::LoadKeyBindings(platform::hjson::Parse(hjson)); }
    static std::optional<EA> Bound(const std::string& key) {
        auto it = InputManager::eventhandlers.find(key);
        if (it == InputManager::eventhandlers.end()) return std::nullopt;
        return it->second;
    }
};

TEST_F(KeyBindingsTest, EntriesBindTheirKeysAndStopAtABadName) {
    // Event names match whatever their case, and key names are translated before they are stored:
    // "Numpad Enter" lands under "Keypad Enter" and "UpArrow" under "Up". A bad element ends its
    // own list but keeps what came before it, so "Escape" stays bound.
    Load(R"({
        ADVANCETEXT: ["Space", "Numpad Enter"]
        hidetextwindow: "Enter"
        cancel: ["Escape", "NoSuchKey", "Backspace"]
        nosuchevent: ["F1"]
        fullscreen: 11
        openModePanel: ["UpArrow", 3, "F2"]
        hideModePanel: ["Space", "down arrow"]
    })");
    const struct {
        const char* key;
        std::optional<EA> action;
    } cases[] = {
        {"Keypad Enter", EA::advanceText},
        {"Return", EA::hideTextWindow},   // "Enter" is the return key
        {"Escape", EA::cancel},
        {"Backspace", std::nullopt},      // after the bad name: not read
        {"F1", std::nullopt},             // under a name that is no event
        {"F11", std::nullopt},            // a number binds nothing
        {"Up", EA::openModePanel},
        {"F2", std::nullopt},             // after an element that is no text
        {"Space", EA::hideModePanel},     // the later entry takes the key
        {"Down", EA::hideModePanel},
    };
    for (const auto& c : cases) EXPECT_EQ(Bound(c.key), c.action) << c.key;
}

TEST_F(KeyBindingsTest, TheDefaultPreferencesBindEveryEvent) {
    InputManager::LoadKeyBindings(platform::hjson::Parse(R"({
        advanceText: ["Return", "Space", "Numpad Enter"]
        cancel: ["Escape", "Backspace"]
        hideTextWindow: ["H", "Delete"]
        fullscreen: ["F11"]
        openModePanel: ["UpArrow"]
        hideModePanel: ["DownArrow"]
    })"));
    // One entry per key, not per event: 3 + 2 + 2 + 1 + 1 + 1 = 10, with no key listed twice.
    EXPECT_EQ(InputManager::eventhandlers.size(), 10u);
    // The ten bindings are still in place here, so the empty table afterwards shows that this load
    // drops them.
    InputManager::LoadKeyBindings(nlohmann::ordered_json::array());
    EXPECT_TRUE(InputManager::eventhandlers.empty());  // no object: nothing bound, no failure
}

TEST_F(KeyBindingsTest, AKeyActsOnReleaseAndNotWithAlt) {
    Load(R"({ advanceText: "Space", fullscreen: "F11" })");
    InputManager manager;
    int advances = 0, fulls = 0;
    auto c1 = manager.AdvanceText.Connect([&] { ++advances; });
    auto c2 = manager.Fullscreen.Connect([&] { ++fulls; });
    platform::InputState input;
    InputManager::SetInput(&input);
    input.KeyDown("Space");
    manager.Update();
    EXPECT_EQ(advances, 0);  // a press alone does nothing
    input.BeginFrame();
    input.KeyUp("Space");
    manager.Update();
    EXPECT_EQ(advances, 1);
    // This frame has no release of its own, so the count stays at 1.
    input.BeginFrame();
    manager.Update();
    EXPECT_EQ(advances, 1);  // once per release
    input.BeginFrame();
    input.KeyDown("Left Alt");
    input.KeyDown("F11");
    input.KeyUp("F11");
    manager.Update();
    EXPECT_EQ(fulls, 0);
    // Alt goes up in the same frame as F11's press and release, before Update looks, and F11
    // counts again.
    input.BeginFrame();
    input.KeyUp("Left Alt");
    input.KeyDown("F11");
    input.KeyUp("F11");
    manager.Update();
    EXPECT_EQ(fulls, 1);
}

TEST_F(KeyBindingsTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    Load(R"({ cancel: "Escape" })");
    InputManager manager;
    int after = 0;
    // Connected before the counting handler, so a dispatch in that order that stopped at the
    // exception would leave after at 0.
    auto c1 = manager.Cancel.Connect([] { throw std::runtime_error("broken handler"); });
    auto c2 = manager.Cancel.Connect([&] { ++after; });
    platform::InputState input;
    InputManager::SetInput(&input);
    input.KeyDown("Escape");
    input.KeyUp("Escape");
    EXPECT_NO_THROW(manager.Update());
    EXPECT_EQ(after, 1);
}

// A drag from the middle of a 1920 x 1080 screen, one frame per point, then the release.
struct DragResult {
    int gestures = 0;
    int clicks = 0;
};

// gestureCount is the counter that the gesture's own callback raises; the difference across the
// call gives this drag's share. points must not be empty, since the release is sent at the last
// one.
DragResult Drag(MouseGestures& g, const std::vector<platform::Vector2>& points, int& gestureCount) {
    DragResult r;
    auto conn = g.OnClick.Connect([&] { ++r.clicks; });
    const int before = gestureCount;
    for (platform::Vector2 p : points) g.Update({true, p, {1920.0f, 1080.0f}});
    g.Update({false, points.back(), {1920.0f, 1080.0f}});
    r.gestures = gestureCount - before;
    return r;
}

TEST(MouseGesturesTest, ADownwardSwipeRunsOnceAndAShortDragIsAClick) {
    int backlog = 0;
    // The angle -pi/2 points down, as y grows upwards here. The length of 270 is measured against
    // the 1080 height, so the drag of 300 is long enough and the one of 200 is not; the one of
    // -300 is long enough but goes up.
    MouseGestures g({MouseGesture(-std::numbers::pi_v<float> / 2.0f, 270.0f, {0, 0, 1, 1}, [&] { ++backlog; })});
    const platform::Vector2 start(960.0f, 800.0f);
    const struct {
        float down;
        int gestures;
        int clicks;
    } cases[] = {{300.0f, 1, 0}, {200.0f, 0, 1}, {0.0f, 0, 1}, {-300.0f, 0, 1}};
    for (const auto& c : cases) {
        const platform::Vector2 mid(start.x, start.y - c.down / 2.0f);
        const platform::Vector2 end(start.x, start.y - c.down);
        // The end point is held for a second frame, and the gesture must still run just once.
        const DragResult r = Drag(g, {start, mid, end, end}, backlog);
        EXPECT_EQ(r.gestures, c.gestures) << c.down;
        EXPECT_EQ(r.clicks, c.clicks) << c.down;
    }
}

TEST(MouseGesturesTest, DirectionStartAreaAndAButtonsPress) {
    int right = 0, small = 0, large = 0;
    // Direction 0 does not match a drag at 350 degrees (no wrapping), but does at 10 degrees.
    MouseGesture east(0.0f, 100.0f, {0, 0, 1, 1}, [&] { ++right; });
    // Half a screen height is well over 100 / 1080 (about 0.09), so direction alone decides the
    // next two checks; the third points due east and fails on length.
    const float r = 0.5f;
    const float deg = std::numbers::pi_v<float> / 180.0f;
    EXPECT_FALSE(east.MatchesVector({r * std::cos(350 * deg), r * std::sin(350 * deg)}));
    EXPECT_TRUE(east.MatchesVector({r * std::cos(10 * deg), r * std::sin(10 * deg)}));
    EXPECT_FALSE(east.MatchesVector({0.05f, 0.0f}));  // shorter than 100 / 1080

    // The smallest start area that holds the start wins; a start outside an area never matches.
    MouseGestures g({MouseGesture(0.0f, 100.0f, {0, 0, 1, 1}, [&] { ++large; }),
                     MouseGesture(0.0f, 100.0f, {0, 0, 0.5f, 1}, [&] { ++small; })});
    // Only fills Drag's counter parameter; the callbacks here count in small and large.
    int any = 0;
    // The start x is 100 / 1920, about 0.05, which lies in both areas, so the half-width one takes
    // it.
    Drag(g, {{100, 500}, {600, 500}}, any);
    EXPECT_EQ(small, 1);
    EXPECT_EQ(large, 0);
    // Here the start x is 1200 / 1920 = 0.625, past the half-width area's edge at 0.5, which
    // leaves the full one.
    Drag(g, {{1200, 500}, {1700, 500}}, any);
    EXPECT_EQ(small, 1);
    EXPECT_EQ(large, 1);

    // A press a button took raises no click on its release.
    int clicks = 0;
    auto conn = g.OnClick.Connect([&] { ++clicks; });
    g.Update({true, {10, 10}});
    // This call between press and release marks the press as taken; without it, the unmoved
    // release would be a click, like the zero-length drag in the swipe test.
    g.GestureDispatched();
    g.Update({false, {10, 10}});
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace bramble
