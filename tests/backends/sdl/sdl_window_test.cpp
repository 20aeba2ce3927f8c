/*
 * Runs the SDL window and the app services built on it without a visible desktop. Frames drawn by
 * the window's GL device are counted as they are presented, and events pushed into SDL's queue are
 * read back as input state after a poll. Size and full-screen changes made through the services
 * are likewise checked after a poll. The last test removes the off-screen driver and the display
 * to see how opening a window fails.
 */
#include "backends/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "backends/gl/gl_device.h"
#include "backends/sdl/sdl_app_services.h"
#include "platform/app_services.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "support/render_fixtures.h"
#include "support/temp_dir.h"

namespace bramble::sdl {
namespace {

// Windows on SDL's off-screen driver: a real window and GL context without a display server.
class SdlWindowTest : public ::testing::Test {
protected:
    // The driver must be chosen before the window is constructed, and TearDown closes the window
    // before taking the setting away.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = std::make_unique<SdlWindow>(WindowOptions{"test", 320, 180, false});
    }
    void TearDown() override {
        window.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // SDL_PushEvent returns 1 only when the event was queued, so a filtered or failed push is
    // reported here. SDL copies the event, so the caller can reuse its own.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    std::unique_ptr<SdlWindow> window;
};

TEST_F(SdlWindowTest, TheWindowHasAGlDeviceOfItsSizeThatShowsFrames) {
    EXPECT_EQ(window->drawableWidth(), 320);
    EXPECT_EQ(window->drawableHeight(), 180);
    gl::GlDevice& device = window->device();
    EXPECT_EQ(device.screenWidth(), 320);
    platform::RenderDevice::SetCurrent(&device);
    platform::Scene scene;
    platform::Camera& camera = test_support::AddCamera(scene, "Cam", 90.0f);
    camera.backgroundColor = platform::Color(0, 0, 1, 1);
    device.RenderFrame(scene);
    device.RenderFrame(scene);
    // The same picture again is not shown again; a changed one is.
    EXPECT_EQ(window->framesPresented(), 1);
    camera.backgroundColor = platform::Color(1, 0, 0, 1);
    device.RenderFrame(scene);
    EXPECT_EQ(window->framesPresented(), 2);
    device.Invalidate();  // the window was uncovered
    device.RenderFrame(scene);
    EXPECT_EQ(window->framesPresented(), 3);
    platform::RenderDevice::SetCurrent(nullptr);
}

TEST_F(SdlWindowTest, EventsReachTheQuitRequestAndTheInputState) {
    int quits = 0;
    window->onQuitRequest = [&] { ++quits; };
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    // Cleared between kinds: SDL_Event is a union, and fields of the last event would otherwise be
    // read as part of the next. A release reuses its press's event on purpose, to keep the same
    // key or button.
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    Push(e);
    e.type = SDL_KEYUP;
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    // 20 from the top of a 180-high window is 180 - 20 = 160 from the bottom, the value expected
    // below.
    e.button.y = 20;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1.0f;
    Push(e);
    // One poll takes in the whole queue, so press and release fall in the same frame and the "up"
    // queries are true right after it.
    window->PollEvents();
    const platform::InputState& in = window->input();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(in.GetKeyUp("Return"));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    // Window coordinates from the top left become pixels from the bottom left.
    EXPECT_EQ(in.mousePosition(), platform::Vector2(10, 160));
    EXPECT_EQ(in.wheelDelta(), 1.0f);
    // Six events were pushed but three are listed: the key's release, the button's release and
    // then the wheel. The presses add no entries, and the quit went to its callback.
    ASSERT_EQ(in.events().size(), 3u);
    EXPECT_EQ(in.events()[0].kind, platform::InputEvent::Kind::KeyReleased);
    EXPECT_EQ(in.events()[1].kind, platform::InputEvent::Kind::ButtonReleased);
    // The next poll starts a new frame.
    window->PollEvents();
    EXPECT_TRUE(window->input().events().empty());
}

TEST_F(SdlWindowTest, AppServicesTakeTheScreenFromTheWindowAndPaceFrames) {
    test_support::TempDir dir;
    auto base = std::make_unique<platform::HeadlessAppServices>(
        platform::AppFolders{dir.str(), dir.str(), dir.str()});
    SdlAppServices app(std::move(base), *window);
    EXPECT_EQ(app.screenWidth(), 320);
    EXPECT_EQ(app.persistentDataPath(), dir.str());
    app.SetResolution(400, 300, false);
    window->PollEvents();
    EXPECT_EQ(app.screenWidth(), 400);
    EXPECT_EQ(app.screenHeight(), 300);
    // A zero width is refused with an exception.
    EXPECT_THROW(app.SetResolution(0, 300, false), std::invalid_argument);
    // Full screen on the desktop's mode and back to a window of a set size.
    app.SetFullScreen(true);
    window->PollEvents();
    EXPECT_TRUE(app.fullScreen());
    // Asking for a size with full screen false also leaves full screen.
    app.SetResolution(640, 360, false);
    window->PollEvents();
    EXPECT_FALSE(app.fullScreen());
    EXPECT_EQ(app.currentResolution().width, 640);
    EXPECT_FALSE(app.resolutions().empty());
    EXPECT_THROW(app.SetVSyncCount(5), std::out_of_range);
    // Seconds per refresh of the display, the shortest frame period when vsync is on.
    const double refresh = 1.0 / window->refreshRate();
    struct Case {
        int target, vsync;
        double period;
    };
    // With vsync the longer of target period and refresh period wins. At 60 Hz, a target of 240
    // still gives 1/60, while 30 gives 1/30. Without vsync the target alone counts, and -1 means
    // 60 frames a second.
    for (const Case& c : {Case{240, 1, refresh}, Case{240, 0, 1.0 / 240}, Case{-1, 0, 1.0 / 60}, Case{30, 1, 1.0 / 30}}) {
        SCOPED_TRACE(std::to_string(c.target) + " fps, vsync " + std::to_string(c.vsync));
        app.SetTargetFrameRate(c.target);
        app.SetVSyncCount(c.vsync);
        // The max covers displays slower than a case's target: at 24 Hz the 30 fps case is held to
        // 1/24. With vsync off the floor is 0 and changes nothing.
        EXPECT_NEAR(app.FramePeriod(), std::max(c.period, c.vsync ? refresh : 0.0), 1e-9);
    }
    // A quit request goes to the engine's handler, which may refuse it.
    app.SetQuitHandler([] { return false; });
    app.RequestQuit();
    EXPECT_FALSE(app.quitAccepted());
}

// A plain TEST, since the fixture would select the off-screen driver, which needs no display.
TEST(SdlWindowNoDisplay, WithoutADisplayServerTheWindowSaysSo) {
    const char* display = std::getenv("DISPLAY");
    // Copied before the variable is removed, because the pointer from getenv may not stay valid
    // after unsetenv.
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    try {
        SdlWindow w;
        ADD_FAILURE() << "a window opened without a display";
    } catch (const NoDisplay& e) {
        EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos);
    }
    if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace bramble::sdl
