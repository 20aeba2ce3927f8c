// The pointer over the sample's choice at several window sizes, through the real event system and
// the canvas scalers: a click on the centre of a drawn plate picks that option, and the pointer
// just inside a plate's edges is over that plate, just outside it is not.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "platform/app_services.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/ui/event_system.h"
#include "prefs/engine_prefs.h"
#include "screens/adv_choice.h"
#include "screens/ui_adv.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using platform::GameObject;
using platform::Vector2;

// The corners are axis-aligned, x0, y0 the lower left and x1, y1 the upper right. Points taken
// from a box go to SetPointer as they are, with no flip of y.
struct PixelBox {
    float x0, y0, x1, y1;  // window pixels, y up
    Vector2 centre() const { return {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f}; }
};

// Where the plate of option `n` is drawn in a window of w x h pixels: the corners of its quad in
// the UI camera's pass.
PixelBox DrawnPlate(const SceneObjects& objects, int n, int w, int h) {
    const platform::RenderPass pass = platform::BuildRenderPass(*objects.topCamera, w, h);
    const std::string name = "choice" + std::to_string(n);
    for (const platform::DrawItem& item : pass.draws) {
        // Other draw items can carry the same object name, so only one whose source is an Image
        // counts, and the first such item wins.
        if (item.objectName != name || !dynamic_cast<const platform::Image*>(item.source)) continue;
        // The box starts inside out, so the first corner replaces all four values and later
        // corners can only widen it.
        PixelBox b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Vector2 c : item.ndc) {
            // Maps -1..1 to 0..w and 0..h: in a window 1280 wide, c.x = 0.25 gives 1.25 / 2 * 1280
            // = 800.
            const float x = (c.x + 1.0f) / 2.0f * static_cast<float>(w), y = (c.y + 1.0f) / 2.0f * static_cast<float>(h);
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        }
        return b;
    }
    // ADD_FAILURE does not stop the test. The all-zero box returned next has no width, so the
    // width check in the plate loop ends the test.
    ADD_FAILURE() << name << " is not drawn";
    return {};
}

// The object under the pointer may be a child of the plate, so this climbs the parents. The object
// itself counts as within, and null (nothing under the pointer) gives false.
bool Within(const GameObject* o, const GameObject* ancestor) {
    for (; o; o = o->parent()) {
        if (o == ancestor) return true;
    }
    return false;
}

struct WindowSize {
    int width, height;
};

class SamplePointer : public ::testing::TestWithParam<WindowSize> {
protected:
    SamplePointer() {
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-pointer-" + std::to_string(::getpid()))).string();
        options.maxFrames = 20000;
    }
    // The sessions are locals of the test body, so they are gone before their save folder is
    // removed.
    ~SamplePointer() override { fs::remove_all(options.saveDir); }

    RunOptions options;
};

TEST_P(SamplePointer, ClicksAndHoversHitTheDrawnChoicePlates) {
    const WindowSize size = GetParam();
    // Picking an option uses up the choice, so each option gets a new session played from the
    // start.
    for (int option = 0; option < 2; ++option) {
        SCOPED_TRACE("option " + std::to_string(option + 1));
        std::vector<std::string> lines;
        SessionDevices devices;
        devices.interactive = true;  // the test is the reader
        HeadlessSession session(options, [&](const std::string& line) { lines.push_back(line); }, std::move(devices));
        session.app().SetScreenSize(size.width, size.height);
        platform::EventSystem& events = *session.objects().eventSystem;
        // The app, the event system and DrawnPlate must all be given the same size, or the drawn
        // corners and the pointer positions would not match.
        events.SetScreenSize(Vector2(static_cast<float>(size.width), static_cast<float>(size.height)));
        UIAdv& adv = *session.objects().advmain;
        // Read on to the choice, clicking each line once it is whole.
        bool fast = false;
        // Apart from reaching the choice, the only way out of this loop is the assertion on Step.
        while (!(adv.hasChoice() && adv.choice().active())) {
            ASSERT_FALSE(session.Step().has_value()) << session.message();
            session.PressOnTitle("continue");
            if (!fast && !lines.empty()) {
                session.engine().prefs->textSpeed.value = 100;
                fast = true;
            }
            if (!adv.advtext().empty() && adv.textFullyShown()) session.engine().UserInputClick();
        }
        for (int i = 0; i < 30; ++i) ASSERT_FALSE(session.Step().has_value());  // the plates fade in

        const auto& items = adv.choice().items();
        // n counts from 0 and serves both as the number in the object name ("choice0") and as the
        // index into items.
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE("plate " + std::to_string(n + 1));
            const PixelBox plate = DrawnPlate(session.objects(), n, size.width, size.height);
            // A width above 10 keeps the points 3 pixels in from the left and right edges on the
            // plate and apart.
            ASSERT_GT(plate.x1 - plate.x0, 10.0f);
            const GameObject* obj = items[static_cast<std::size_t>(n)].obj;
            const float cy = plate.centre().y;
            // The left, right and top edges are probed, 3 pixels to either side: with x0 = 400 the
            // pointer goes to 403 here and to 397 below.
            for (const Vector2 inside : {Vector2(plate.x0 + 3.0f, cy), Vector2(plate.x1 - 3.0f, cy),
                                         Vector2(plate.centre().x, plate.y1 - 3.0f)}) {
                // The button stays up, so hovering picks nothing. The Step that follows lets the
                // event system take in the new position before pointerEnter is read.
                events.SetPointer(inside, false);
                ASSERT_FALSE(session.Step().has_value());
                EXPECT_TRUE(Within(events.pointer().pointerEnter, obj)) << inside.x << "," << inside.y;
            }
            for (const Vector2 outside : {Vector2(plate.x0 - 3.0f, cy), Vector2(plate.x1 + 3.0f, cy),
                                          Vector2(plate.centre().x, plate.y1 + 3.0f)}) {
                events.SetPointer(outside, false);
                ASSERT_FALSE(session.Step().has_value());
                // Nothing under the pointer and some other object under it both pass.
                EXPECT_FALSE(Within(events.pointer().pointerEnter, obj)) << outside.x << "," << outside.y;
            }
        }

        const PixelBox chosen = DrawnPlate(session.objects(), option, size.width, size.height);
        // Taken before the press, so lines[before] is the first line shown after the pick.
        const std::size_t before = lines.size();
        // Press and release are set in separate frames, with a Step between them, so that the
        // event system sees both.
        events.SetPointer(chosen.centre(), true);
        ASSERT_FALSE(session.Step().has_value());
        events.SetPointer(chosen.centre(), false);
        for (int i = 0; i < 600 && lines.size() == before; ++i) ASSERT_FALSE(session.Step().has_value());
        ASSERT_GT(lines.size(), before);
        // The two options lead to different lines, so a click that landed on the wrong plate fails
        // here.
        const std::string want = option == 0 ? "Sunflowers, then." : "Beans";
        EXPECT_NE(lines[before].find(want), std::string::npos) << lines[before];
    }
}

// 1024x768 is 4:3 while the other three are 16:9, so the canvas scalers are also tried at a second
// aspect ratio.
INSTANTIATE_TEST_SUITE_P(WindowSizes, SamplePointer,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{1920, 1080}, WindowSize{1024, 768},
                                           WindowSize{2560, 1440}),
                         [](const ::testing::TestParamInfo<WindowSize>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

}  // namespace
}  // namespace bramble
