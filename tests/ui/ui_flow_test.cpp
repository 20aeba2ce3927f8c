/*
 * Drives a UIFlow through calls, jumps and returns and checks its screen stack, which screens are
 * active, and what it asks of its host. The fixture wires up the flow, four inactive screens, a
 * snapshot overlay and a camera, then runs one frame so that the stack starts with the title. Time
 * moves only through Step, which advances the manual clock and runs frames in which the animators
 * progress. Tests without a Step therefore see what a call does immediately, and tests with one
 * sample a fade at chosen moments.
 */
#include "ui/ui_flow.h"

#include <gtest/gtest.h>

#include "media/image/animator.h"
#include "platform/frame.h"
#include "platform/render.h"
#include "ui_fixture.h"

namespace bramble {
namespace {

using platform::GameObject;
using TT = UIFlow::TransitionType;

// Keeps the calls in order as text, so a test can compare the whole sequence and also notice calls
// it did not expect. The size goes to area and leaves just a marker in the list.
struct RecordingHost : UIFlow::Host {
    std::vector<std::string> calls;
    platform::Vector2 area;
    void SetAllowQuit(bool allow) override { calls.push_back(allow ? "allow quit" : "refuse quit"); }
    void QuitGame() override { calls.push_back("quit"); }
    void ToggleTextWindow() override { calls.push_back("toggle text window"); }
    void PlaySfx(std::string_view n) override { calls.push_back("sfx " + std::string(n)); }
    void NotifyUIAreaSizeChange(platform::Vector2 size) override {
        area = size;
        calls.push_back("area");
    }
};

// The answer can be switched while the screen is open, so one test covers both the refused and the
// accepted return.
struct Blocker : platform::Component, IReturnScreenBlock {
    bool block = true;
    bool BlockReturn() const override { return block; }
};

class UIFlowTest : public test::UITest {
protected:
    UIFlowTest() : frame(scene) {
        AnimatorList::SetCurrent(&anims);
        // The animators advance by the clock's delta at their own point in the frame, so without
        // RunFrame no fade moves.
        animHook = frame.animators.Connect([this] { anims.Process(clock.deltaTime()); });
        GameObject& area = scene.CreateUIObject("uiarea", canvas);
        flowObject = &scene.CreateObject("UIFlow");
        flow = &flowObject->AddComponent<UIFlow>();
        flow->SetHost(&host);
        // The flow's references must be in place before the first frame below, because that is
        // when titleMenu goes onto the stack.
        flow->uiarea = &area;
        title = &Make("title", false);
        adv = &Make("adv", false);
        menu = &Make("menu", true);
        other = &Make("other", true);
        flow->titleMenu = title;
        flow->adv = adv;
        GameObject& overlay = scene.CreateUIObject("uixf", canvas);
        flow->uixf = &overlay.AddComponent<platform::RawImage>();
        overlay.SetActive(false);
        GameObject& cam = scene.CreateObject("topcam");
        flow->topcam = &cam.AddComponent<platform::Camera>();
        Step(0.01);  // the stack starts
    }

    // Screens start inactive, so a later active state is the flow's doing. Pass canvasGroup for a
    // screen whose alpha is read.
    GameObject& Make(const char* name, bool canvasGroup) {
        GameObject& o = scene.CreateUIObject(name, canvas);
        if (canvasGroup) o.AddComponent<platform::CanvasGroup>();
        o.SetActive(false);
        return o;
    }

    // Frames of 10 ms of game time.
    void Step(double seconds) {
        // Rounding matters, since a quotient such as 0.29 / 0.01 can land just below the whole
        // number and truncation would lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / 0.01));
        for (int i = 0; i < frames; ++i) {
            clock.Advance(0.01);
            frame.RunFrame();
        }
    }
    // Needs a screen made with a CanvasGroup, here menu or other; the result is dereferenced
    // unchecked.
    float Alpha(GameObject& o) { return o.GetComponent<platform::CanvasGroup>()->alpha; }

    AnimatorList anims;
    platform::FrameDriver frame;
    // Declared after anims and frame, so it is destroyed before the objects it ties together.
    platform::Connection animHook;
    RecordingHost host;
    GameObject* flowObject = nullptr;
    UIFlow* flow = nullptr;
    GameObject *title = nullptr, *adv = nullptr, *menu = nullptr, *other = nullptr;
};

TEST_F(UIFlowTest, StackOperations) {
    ASSERT_EQ(flow->stack(), std::vector<GameObject*>{title});
    EXPECT_EQ(UIFlow::current(), flow);
    EXPECT_TRUE(flow->menuOpen());
    title->SetActive(true);

    // With true the screen below is hidden; the next call passes false and menu stays visible
    // under other.
    flow->CallScreen(*menu, true, TT::none);
    EXPECT_EQ(flow->stack(), (std::vector<GameObject*>{title, menu}));
    EXPECT_FALSE(title->activeSelf());
    EXPECT_TRUE(menu->activeSelf());

    flow->CallScreen(*other, false, TT::none);
    EXPECT_TRUE(menu->activeSelf());
    GameObject& cfg = Make("cfg", false);
    // A jump replaces the top entry, so other leaves the stack and the depth stays at three.
    flow->JumpScreen(cfg, TT::none);
    EXPECT_EQ(flow->stack(), (std::vector<GameObject*>{title, menu, &cfg}));
    EXPECT_FALSE(other->activeSelf());
    // Jumping to the screen already on top leaves it shown.
    flow->JumpScreen(cfg, TT::none);
    EXPECT_TRUE(cfg.activeSelf());
    EXPECT_EQ(flow->depth(), 3u);

    flow->ReturnScreen(true);
    EXPECT_EQ(flow->stack(), (std::vector<GameObject*>{title, menu}));
    EXPECT_FALSE(cfg.activeSelf());
    // An exact match, so it also shows that the calls and jumps before it asked nothing of the
    // host.
    EXPECT_EQ(host.calls, std::vector<std::string>{"sfx cancel"});

    // A screen that blocks the back action stays, without a sound.
    GameObject& dl = Make("download", false);
    Blocker& blocker = dl.AddComponent<Blocker>();
    flow->CallScreen(dl, false, TT::none);
    host.calls.clear();
    flow->ReturnScreen(true);
    EXPECT_EQ(flow->top(), &dl);
    EXPECT_TRUE(host.calls.empty());
    blocker.block = false;
    // The first return closes the download screen and the second closes menu.
    flow->ReturnScreen(false);
    flow->ReturnScreen(false);
    EXPECT_EQ(flow->stack(), std::vector<GameObject*>{title});

    // Back with only the title open quits at once.
    flow->mode = UIFlow::RunState::title;
    host.calls.clear();
    flow->ReturnScreen(true);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"allow quit", "quit"}));
}

TEST_F(UIFlowTest, BackInGameClearsAFocusFirstThenTogglesTheTextWindow) {
    // OpenGame drops the title, leaving adv alone. That does not count as an open menu until
    // another screen lies over it.
    flow->OpenGame();
    EXPECT_EQ(flow->stack(), std::vector<GameObject*>{adv});
    EXPECT_FALSE(flow->menuOpen());
    flow->CallScreen(*menu, false, TT::none);
    EXPECT_TRUE(flow->menuOpen());
    flow->ReturnScreen(false);

    GameObject& focus = scene.CreateUIObject("focus", canvas);
    events->SetSelectedGameObject(&focus);
    host.calls.clear();
    flow->ReturnScreen(true);
    // The first back is used up by clearing the focus, with no sound and no toggle.
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    flow->ReturnScreen(true);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"toggle text window", "sfx sel2"}));
}

TEST_F(UIFlowTest, ACanvasFadeRunsInGameTimeAndDeactivatesAfterTheClose) {
    flow->CallScreen(*menu, false, TT::cvf);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FLOAT_EQ(Alpha(*menu), 0.0f);
    // Animators show their progress up to two frames late (timer start and the frame's order).
    Step(0.05);
    // A linear 100 ms fade would stand at 0.5 after 50 ms and at 0.3 if two frames late, so the
    // tolerance takes in both. The closing check below mirrors this with 0.5 to 0.7.
    EXPECT_NEAR(Alpha(*menu), 0.4f, 0.11f);
    Step(0.08);
    EXPECT_FLOAT_EQ(Alpha(*menu), 1.0f);

    flow->ReturnScreen(false);
    // Hidden at once, then shown again by its fade while it fades out.
    Step(0.05);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_NEAR(Alpha(*menu), 0.6f, 0.11f);
    Step(0.09);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_NEAR(Alpha(*menu), 0.0f, 1e-6f);
    Step(0.04);
    EXPECT_FALSE(menu->activeSelf());
    // A long wait, to catch a leftover animator that would show the screen again.
    Step(0.5);
    EXPECT_FALSE(menu->activeSelf());
}

TEST_F(UIFlowTest, AScreenReopenedWithin50MsOfItsCloseStaysShown) {
    flow->CallScreen(*menu, false, TT::cvf);
    // Longer than the opening fade needs, so the close starts from full alpha.
    Step(0.2);
    flow->ReturnScreen(false);
    Step(0.04);
    flow->CallScreen(*menu, false, TT::cvf);
    // Runs well past the moment when the first close would have deactivated the screen, so a
    // deactivation still pending would show up here.
    Step(0.5);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_FLOAT_EQ(Alpha(*menu), 1.0f);
    EXPECT_EQ(flow->top(), menu);
}

TEST_F(UIFlowTest, SnapshotCrossFadesAndASecondOneWithinTheFirst) {
    platform::RawImage& overlay = *flow->uixf;
    flow->CallScreen(*other, false, TT::txf);
    EXPECT_EQ(flow->topcam->renderCount(), 1);
    EXPECT_EQ(flow->topcam->targetTexture, nullptr);  // the camera's own target is back
    ASSERT_NE(overlay.texture, nullptr);
    EXPECT_EQ(overlay.texture->width(), 1920);
    EXPECT_TRUE(overlay.gameObject().activeSelf());
    EXPECT_FLOAT_EQ(overlay.color.a, 1.0f);
    Step(0.1);
    // Over 150 ms a linear fade reaches 0.33 after 100 ms, or 0.47 if two frames late.
    EXPECT_NEAR(overlay.color.a, 0.4f, 0.08f);

    // The second fade starts again from its own snapshot; the first one's deactivation is off.
    flow->ReturnScreen(false);
    EXPECT_EQ(flow->topcam->renderCount(), 2);
    EXPECT_FLOAT_EQ(overlay.color.a, 1.0f);
    // This is 250 ms after the first fade began but 150 ms after the second. A deactivation left
    // from the first would have struck by now.
    Step(0.15);
    EXPECT_TRUE(overlay.gameObject().activeSelf());
    Step(0.08);
    EXPECT_FALSE(overlay.gameObject().activeSelf());
    EXPECT_FALSE(other->activeSelf());

    // A lost snapshot texture is made again, at its own size.
    auto rt = std::make_shared<platform::RenderTexture>(640, 360);
    overlay.texture = rt;
    ASSERT_FALSE(rt->created());
    flow->UITxfade(150);
    EXPECT_EQ(overlay.texture, rt);
    EXPECT_TRUE(rt->created());
    EXPECT_EQ(rt->width(), 640);
}

TEST_F(UIFlowTest, WithoutAnAnimatorListScreensChangeAtOnce) {
    // No Step follows in this test, so each change has to happen inside the call itself.
    AnimatorList::SetCurrent(nullptr);
    flow->CallScreen(*menu, false, TT::cvf);
    EXPECT_TRUE(menu->activeSelf());
    flow->ReturnScreen(false);
    EXPECT_FALSE(menu->activeSelf());
    flow->CallScreen(*other, false, TT::txf);
    EXPECT_TRUE(other->activeSelf());
}

TEST_F(UIFlowTest, ScaleModeSetsTheAreaAndTellsTheEngine) {
    // Wider than 16:9, so the two modes differ: mode 0 keeps a 1920 x 1080 area, mode 1 takes the
    // full 2400.
    canvas->rectTransform()->SetSizeDelta({2400, 1080});
    flow->SetScaleMode(0);
    EXPECT_EQ(host.area, platform::Vector2(1920, 1080));
    EXPECT_EQ(UIEnvironment::scaleMode, 0);
    flow->SetScaleMode(1);
    EXPECT_EQ(host.area, platform::Vector2(2400, 1080));
    EXPECT_EQ(UIEnvironment::scaleMode, 1);
}

}  // namespace
}  // namespace bramble
