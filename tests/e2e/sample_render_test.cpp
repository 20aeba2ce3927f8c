// The sample game's frames on a render device: the render phase of every frame draws the scene
// camera into the game view's texture and the interface camera onto the screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "platform/recording_device.h"
#include "platform/render_device.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

class SampleRender : public ::testing::Test {
protected:
    void SetUp() override { platform::RenderDevice::SetCurrent(&device); }
    void TearDown() override { platform::RenderDevice::SetCurrent(nullptr); }
    platform::RecordingDevice device{192, 108};
};

TEST_F(SampleRender, EveryFrameDrawsTheGameViewThenTheInterfaceOverIt) {
    test_support::TempDir saves;  // a save folder of its own: "continue" is a new game
    RunOptions options;
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.saveDir = saves.str();
    SessionDevices devices;
    devices.interactive = true;  // the reader presses continue on the title, then nobody clicks
    std::vector<std::string> lines;
    HeadlessSession session(options, [&lines](const std::string& line) { lines.push_back(line); }, std::move(devices));
    // The screen is the device's: the game view's texture follows it.
    session.app().SetScreenSize(192, 108);
    for (int i = 0; i < 2000 && lines.empty(); ++i) {
        ASSERT_FALSE(session.Step()) << session.message();
        session.PressOnTitle("continue");
    }
    const auto rendered = device.framesRendered();
    const auto presented = device.presentCount();
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) ASSERT_FALSE(session.Step()) << session.message();
    ASSERT_EQ(lines.size(), 1u) << "the first line stays up";
    EXPECT_EQ(device.framesRendered() - rendered, kFrames);
    EXPECT_EQ(device.presentCount() - presented, kFrames);

    const auto& passes = device.lastFrame();
    ASSERT_EQ(passes.size(), 2u);
    // The scene camera first (lower depth), into the game view's texture at the view's size.
    EXPECT_EQ(passes[0].cameraName, "Camera");
    ASSERT_NE(passes[0].target, nullptr);
    EXPECT_EQ(passes[0].target, session.objects().sceneCamera->targetTexture);
    // Then the interface camera on the screen: the game view across all of it first, the text
    // window in front of it.
    EXPECT_EQ(passes[1].cameraName, "TopCamera");
    EXPECT_EQ(passes[1].target, nullptr);
    ASSERT_FALSE(passes[1].draws.empty());
    const platform::DrawItem& view = passes[1].draws.front();
    EXPECT_EQ(view.objectName, "ViewImg");
    EXPECT_EQ(view.mainTexture, passes[0].target);
    EXPECT_NEAR(view.ndc[0].x, -1.0f, 1e-4f);
    EXPECT_NEAR(view.ndc[0].y, -1.0f, 1e-4f);
    EXPECT_NEAR(view.ndc[2].x, 1.0f, 1e-4f);
    EXPECT_NEAR(view.ndc[2].y, 1.0f, 1e-4f);
    std::vector<std::string> names;
    for (const platform::DrawItem& d : passes[1].draws) names.push_back(d.objectName);
    EXPECT_NE(std::find(names.begin(), names.end(), "WndColor"), names.end());
    // Nothing of the scene layer reaches the interface camera, nor the other way round.
    for (const platform::DrawItem& d : passes[0].draws) EXPECT_FALSE(d.ui) << d.objectName;
    for (const platform::DrawItem& d : passes[1].draws) EXPECT_TRUE(d.ui) << d.objectName;
}

}  // namespace
}  // namespace bramble
