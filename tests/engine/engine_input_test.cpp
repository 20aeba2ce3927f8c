// The engine's input in the story and on the title: pad buttons, the pointer click on the game
// view, and the click that shows a hidden text window instead of advancing.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "prefs/engine_prefs.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "screens/ui_adv_mode.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

const char* const kLines = "【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n【A】six\n";

// Joystick buttons of the pad actions: Cancel A 0, Enter B 1, SkipTog RB 5, Auto Start 7.
constexpr std::int32_t kCancel = 0, kEnter = 1, kAuto = 7;

struct Pad {
    std::set<std::int32_t> down;
    void Install() {
        PadMap::SetJoystickSource([this](std::int32_t b) { return down.count(b) > 0; });
    }
};

// Presses a button for one frame and lets it go (the release is reported two frames later).
void Tap(EngineHarness& h, Pad& pad, std::int32_t button) {
    pad.down.insert(button);
    h.Frames(1);
    pad.down.erase(button);
    h.Frames(3);
}

TEST(EngineInput, PadInTheStory) {
    struct Case {
        const char* name;
        std::function<void(EngineHarness&, Pad&)> act;
        std::function<void(EngineHarness&)> check;
    };
    const Case cases[] = {
        {"Enter released clicks",
         [](EngineHarness& h, Pad& p) { Tap(h, p, kEnter); },
         [](EngineHarness& h) { EXPECT_EQ(h.text(), "two"); }},
        {"Enter does not click under the mode panel",
         [](EngineHarness& h, Pad& p) {
             h.engine->advmode->SetActive(true);
             Tap(h, p, kEnter);
         },
         [](EngineHarness& h) {
             EXPECT_EQ(h.text(), "one");
             EXPECT_TRUE(h.engine->advmode->visible);
         }},
        {"Enter held on the panel's skip button skips while held",
         [](EngineHarness& h, Pad& p) {
             EngineMain& e = *h.engine;
             e.advmode->SetActive(true);
             e.SetAutoMode(true);
             e.selectedObject = &h.scene->CreateObject("skip");
             p.down.insert(kEnter);
             h.Frames(3);
             EXPECT_FALSE(e.autoMode);
             p.down.erase(kEnter);
             h.Frames(3);
         },
         [](EngineHarness& h) {
             // One skip click in each frame the button reads held: three, and one more as its
             // release is reported a frame late.
             EXPECT_EQ(h.shown.size(), 5u);
             EXPECT_FALSE(h.engine->skipping);
         }},
        {"Cancel ends skip mode at the press and its release is ignored",
         [](EngineHarness& h, Pad& p) {
             h.engine->SetSkipMode(1);
             h.engine->prefs->skipAll.Set(true);
             p.down.insert(kCancel);
             h.Frames(1);
             EXPECT_EQ(h.engine->skipMode(), 0);
             p.down.erase(kCancel);
             h.Frames(3);
         },
         [](EngineHarness& h) {
             EXPECT_TRUE(h.objects.advmain->shown());  // the release did not toggle the window
         }},
        {"Cancel ends auto mode",
         [](EngineHarness& h, Pad& p) {
             h.engine->SetAutoMode(true);
             Tap(h, p, kCancel);
         },
         [](EngineHarness& h) {
             EXPECT_FALSE(h.engine->autoMode);
             EXPECT_TRUE(h.objects.advmain->shown());
         }},
        {"Cancel hides the side menu",
         [](EngineHarness& h, Pad& p) {
             h.engine->sysmenu->SetActive(true);
             Tap(h, p, kCancel);
         },
         [](EngineHarness& h) {
             EXPECT_FALSE(h.engine->sysmenu->visible);
             EXPECT_TRUE(h.objects.advmain->shown());
         }},
        {"Cancel hides the mode panel",
         [](EngineHarness& h, Pad& p) {
             h.engine->advmode->SetActive(true);
             Tap(h, p, kCancel);
         },
         [](EngineHarness& h) {
             EXPECT_FALSE(h.engine->advmode->visible);
             EXPECT_TRUE(h.objects.advmain->shown());
         }},
        {"Cancel otherwise goes back a screen, here hiding the text window",
         [](EngineHarness& h, Pad& p) { Tap(h, p, kCancel); },
         [](EngineHarness& h) {
             h.Frames(15);  // the window fades out over 0.17 s
             EXPECT_FALSE(h.objects.advmain->shown());
             EXPECT_EQ(h.text(), "one");
         }},
        {"Auto released turns auto mode on",
         [](EngineHarness& h, Pad& p) { Tap(h, p, kAuto); },
         [](EngineHarness& h) {
             EXPECT_TRUE(h.engine->autoMode);
             ASSERT_TRUE(h.engine->timerAutoWait);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(GameWithMain(kLines));
        h.Create();
        Pad pad;
        pad.Install();
        ASSERT_TRUE(h.StartNewGame());
        ASSERT_EQ(h.text(), "one");
        c.act(h, pad);
        c.check(h);
    }
}

TEST(EngineInput, CancelOnTheTitleGoesBackAScreen) {
    EngineHarness h(GameWithMain(kLines));
    EngineMain& e = h.Create();
    Pad pad;
    pad.Install();
    ASSERT_TRUE(h.ReachTitle());
    // A screen opened over the title (the replay gallery) closes on the back action.
    e.uiflow->CallScreen(*h.objects.galleryReplay, false, UIFlow::TransitionType::none);
    ASSERT_EQ(e.uiflow->top(), h.objects.galleryReplay);
    Tap(h, pad, kCancel);
    EXPECT_NE(e.uiflow->top(), h.objects.galleryReplay);
    EXPECT_EQ(e.uiflow->top(), h.objects.titleMenu);
    EXPECT_EQ(e.uiflow->mode, UIFlow::RunState::title);
}

TEST(EngineInput, ClickOnAHiddenTextWindowShowsItFirst) {
    EngineHarness h(GameWithMain(kLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    UIAdv& adv = *h.objects.advmain;

    // Pointer clicks count only for the left button, not dragging, while the window is hidden.
    adv.AdvGrp_Hide(false, false);
    e.ClickADV(PointerClick{1, true, false});
    e.ClickADV(PointerClick{0, true, true});
    e.ClickADV(PointerClick{0, false, false});
    EXPECT_FALSE(adv.shown());
    e.ClickADV(PointerClick{0, true, false});
    EXPECT_TRUE(adv.shown());
    EXPECT_EQ(h.text(), "one");
    // With the window shown the game view's click is left to the text window.
    e.ClickADV(PointerClick{0, true, false});
    EXPECT_EQ(h.text(), "one");
    EXPECT_FALSE(e.ClickADV(true));
    EXPECT_EQ(h.text(), "two");

    // Hidden by the script, the window stays hidden and the click advances.
    adv.AdvGrp_Hide(true, false);
    EXPECT_FALSE(e.ClickADV(true));
    EXPECT_EQ(h.text(), "three");
    // Without the visibility check the click advances too.
    adv.AdvGrp_Hide(false, false);
    EXPECT_FALSE(e.ClickADV(false));
    EXPECT_EQ(h.text(), "four");
}

}  // namespace
}  // namespace bramble
