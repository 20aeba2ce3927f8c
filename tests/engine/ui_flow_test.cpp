#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_builder.h"
#include "media/image/animator.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

struct RecordingHost : UIFlow::Host {
    std::vector<std::string> calls;
    void SetAllowQuit(bool allow) override { calls.push_back(allow ? "allowQuit" : "refuseQuit"); }
    void QuitGame() override { calls.push_back("quit"); }
    void ClearScriptRunSingle() override { calls.push_back("clearSingle"); }
    void ReInit() override { calls.push_back("reinit"); }
    void FadeAll(std::int32_t ms) override { calls.push_back("fadeAll " + std::to_string(ms)); }
    void ToggleTextWindow() override { calls.push_back("toggleText"); }
    void HideTextWindow(bool forced, bool) override { calls.push_back(forced ? "hideText forced" : "hideText"); }
    void ShowTitleMenu() override { calls.push_back("showTitle"); }
    void PlaySfx(std::string_view name) override { calls.push_back("sfx " + std::string(name)); }
    void NotifyUIAreaSizeChange(platform::Vector2 size) override {
        calls.push_back("uiSize " + std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    }
};

struct Blocker final : platform::Component, IReturnScreenBlock {
    bool block = true;
    bool BlockReturn() const override { return block; }
};

class UIFlowTest : public ::testing::Test {
protected:
    UIFlowTest() : scene_(clock_), frames_(scene_), objects_(BuildScene(scene_)), flow_(*objects_.uiflow) {
        flow_.SetHost(&host_);
        Frame();  // components start
        AnimatorList::SetCurrent(&anim_);
    }
    ~UIFlowTest() override { AnimatorList::SetCurrent(nullptr); }

    void Frame(double seconds = 1.0 / 60.0) {
        clock_.Advance(seconds);
        frames_.RunFrame();
    }

    platform::ManualClock clock_;
    platform::Scene scene_;
    platform::FrameDriver frames_;
    SceneObjects objects_;
    UIFlow& flow_;
    RecordingHost host_;
    AnimatorList anim_;
};

TEST_F(UIFlowTest, RunModeAndStackFromStartThroughGameToTitle) {
    EXPECT_EQ(flow_.mode, UIFlow::RunState::unknown);
    ASSERT_EQ(flow_.depth(), 1u);
    EXPECT_EQ(flow_.top(), objects_.titleMenu);

    // Into the game with the options and the replay gallery open on top: both close.
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::txf);
    flow_.CallScreen(*objects_.galleryReplay, false, UIFlow::TransitionType::cvf);
    flow_.OpenGame();
    EXPECT_EQ(flow_.mode, UIFlow::RunState::game);
    ASSERT_EQ(flow_.depth(), 1u);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(objects_.advWndGrp->activeSelf());  // shows itself with the first line
    EXPECT_FALSE(objects_.sysConfig->activeSelf());
    EXPECT_FALSE(objects_.galleryReplay->activeSelf());
    EXPECT_FALSE(objects_.titleMenu->activeSelf());
    EXPECT_FALSE(flow_.menuOpen());

    // A screen on top opens the menus; the back action closes it again with its sound.
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::txf);
    EXPECT_TRUE(flow_.menuOpen());
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(objects_.sysConfig->activeSelf());
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"sfx cancel"}));

    // With only the game screen open the back action toggles the text window.
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"toggleText", "sfx sel2"}));

    // To the title: the engine is reset and faded, the title comes 1 s later.
    host_.calls.clear();
    flow_.OpenTitleMenu();
    EXPECT_EQ(flow_.mode, UIFlow::RunState::title);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"hideText forced", "reinit", "fadeAll 500"}));
    Frame(0.5);
    EXPECT_TRUE(flow_.advOnTop());
    Frame(0.6);
    EXPECT_EQ(flow_.top(), objects_.titleMenu);
    EXPECT_TRUE(objects_.titleMenu->activeSelf());
    EXPECT_EQ(host_.calls.back(), "showTitle");

    // Back on the title alone quits at once.
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"allowQuit", "quit"}));
}

TEST_F(UIFlowTest, BlockingScreensAndScriptHolds) {
    Blocker& blocker = objects_.uiflow->download->AddComponent<Blocker>();
    objects_.shade->SetActive(false);  // as the engine leaves it at start-up
    flow_.OpenGame();
    EXPECT_FALSE(flow_.blocksScriptContinue());
    flow_.CallScreen(*flow_.download, false, UIFlow::TransitionType::txf);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(flow_.top(), flow_.download);  // refused, silently
    EXPECT_TRUE(host_.calls.empty());
    blocker.block = false;
    flow_.ReturnScreen(true);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(flow_.blocksScriptContinue());

    // Entering the game closes even a screen that refuses the back action.
    blocker.block = true;
    flow_.CallScreen(*flow_.download, false, UIFlow::TransitionType::txf);
    flow_.OpenGame();
    EXPECT_EQ(flow_.depth(), 1u);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(flow_.download->activeSelf());

    objects_.choice->SetActive(true);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    objects_.choice->SetActive(false);

    // The shade holds the script while it fades and until it is deactivated.
    flow_.FadeShade(false);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    for (int i = 0; i < 200 && objects_.shade->activeSelf(); ++i) anim_.Process(0.05f);
    EXPECT_FALSE(objects_.shade->activeSelf());
    EXPECT_FALSE(flow_.blocksScriptContinue());
}

TEST_F(UIFlowTest, DownloadsScaleModeAndWaking) {
    EXPECT_TRUE(flow_.RequireDownload(0));
    EXPECT_FALSE(flow_.RequireDownload(3));  // nothing is downloaded yet
    EXPECT_FALSE(flow_.RequireDownload(9));

    flow_.SetScaleMode(0);
    EXPECT_EQ(host_.calls.back(), "uiSize 1920x1080");
    EXPECT_EQ(flow_.ScaleMode(), 0);

    flow_.WakeInitObjects(false);
    EXPECT_FALSE(objects_.advWndGrp->activeSelf());
    EXPECT_FALSE(flow_.backlog->activeSelf());
    flow_.WakeInitObjects(true);
    EXPECT_TRUE(objects_.titleMenu->activeSelf());
    EXPECT_TRUE(flow_.flowchart->activeSelf());
}

}  // namespace
}  // namespace bramble
