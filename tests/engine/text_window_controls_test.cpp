// The text window's controls through the real engine: the buttons of a window definition, the
// keys of the bindings, the wheel and the swipe.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "fixtures/definition_builder.h"
#include "platform/input_state.h"
#include "platform/widgets.h"
#include "platform/hjson/hjson.h"
#include "prefs/preferences.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"
#include "ui/input_manager.h"
#include "ui/ui_flow.h"

namespace bramble::testing {
namespace {

const char* const kLines = "【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n【A】six\n";

// A window definition with every button (pictures left out: "null").
std::string WindowDefinition(bool indicators = true) {
    fixtures::DefinitionBuilder b;
    b.File("p", "null");
    b.GroupBegin("window").Image("bg", "p", 0, 780).GroupEnd();
    b.GroupBegin("menu_btn").Button("menu", "p", 1800, 790).Image("menu_img", "p", 1800, 790).Image("close", "p", 1800, 790).GroupEnd();
    float y = 300;
    for (const char* name : {"btn_auto", "btn_skip", "backlog", "options", "save", "load", "title"}) {
        b.Button(name, "p", 1700, y);
        y += 60;
    }
    float x = 700;
    for (const char* name : {"qsave", "qload", "prevtxt", "voice", "btn_hide", "flowchart", "btn_quit", "bookmark"}) {
        b.Button(name, "p", x, 1020);
        x += 120;
    }
    if (indicators) b.Image("skip", "p", 1700, 20).Image("auto", "p", 1700, 20);
    return b.Build();
}

class TextWindowControls : public ::testing::Test {
protected:
    explicit TextWindowControls(bool indicators = true)
        : h(GameWithMain(kLines)
                .System("def/window.csv", WindowDefinition(indicators))
                .System("def/button_strings.json", fixtures::StringsBuilder()
                                                       .Caption("dialog_title", "Title?", "jp", "cn", "tc")
                                                       .Caption("dialog_load", "Load?", "jp", "cn", "tc")
                                                       .Build())) {}
    ~TextWindowControls() override { InputManager::SetInput(nullptr); }

    bool Start() {
        e = &h.Create();
        if (!h.StartNewGame()) return false;
        h.Frames(2);
        adv = h.objects.advmain;
        flow = h.objects.uiflow;
        InputManager::SetInput(&input);
        return true;
    }
    void Click(const char* name) {
        UIDefine::UIElement* el = adv->windowDefinition()->Find(name);
        ASSERT_NE(el, nullptr) << name;
        el->obj.get()->GetComponent<platform::Button>()->onClick.Invoke();
    }
    // One frame with these input changes.
    void Frame(const std::function<void(platform::InputState&)>& feed = nullptr) {
        input.BeginFrame();
        if (feed) feed(input);
        h.Frames(1);
    }
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }

    EngineHarness h;
    EngineMain* e = nullptr;
    UIAdv* adv = nullptr;
    UIFlow* flow = nullptr;
    platform::InputState input;
};

TEST_F(TextWindowControls, EveryButtonActs) {
    ASSERT_TRUE(Start());
    ASSERT_NE(adv->windowDefinition(), nullptr);
    ASSERT_NE(adv->skipicon(), nullptr);
    ASSERT_NE(adv->autoicon(), nullptr);
    EXPECT_EQ(adv->menugrp()->Find("btn_auto") != nullptr, true);  // menu buttons live in the menu

    struct Case {
        const char* button;
        bool inMenu;
        std::function<bool()> happened;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"btn_auto", true, [&] { return e->autoMode; }, [&] { e->SetAutoMode(false); }},
        {"btn_skip", true, [&] { return e->skipMode() > 0; }, [&] { e->StopSkipping(); }},
        {"options", true, [&] { return flow->top() == flow->sysConfig; }, [&] { flow->ReturnScreen(false); }},
        {"title", true, [&] { return flow->sysConfirm->activeSelf(); }, [&] { flow->ReturnScreen(false); }},
        {"backlog", true, [&] { return adv->reqBacklog; }, [&] { adv->reqBacklog = false; }},
        {"qload", false, [&] { return flow->sysConfirm->activeSelf(); }, [&] { flow->ReturnScreen(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (c.inMenu) adv->OpenMenu(true);
        Click(c.button);
        EXPECT_TRUE(c.happened());
        EXPECT_FALSE(adv->menuOpen());  // a menu button folds the menu in first
        c.undo();
        h.Frames(20);
        adv->AdvGrp_Show(false, false);
        h.Frames(20);
        EXPECT_TRUE(flow->advOnTop());
    }
    Click("btn_hide");
    h.Frames(20);
    EXPECT_FALSE(adv->shown());
    Click("btn_hide");
    h.Frames(20);
    EXPECT_TRUE(adv->shown());

    // The menu button folds the menu out and in.
    Click("menu");
    EXPECT_TRUE(adv->menuOpen());
    Click("menu");
    EXPECT_FALSE(adv->menuOpen());

    // The flowchart button opens the flowchart over the window.
    Click("flowchart");
    h.Frames(20);
    EXPECT_EQ(flow->top(), flow->flowchart);
    flow->ReturnScreen(false);
    h.Frames(20);
    ASSERT_TRUE(flow->advOnTop());

    // The previous line with one entry in the backlog does nothing; buttons of screens that do
    // not exist yet say so once; the save button opens the save screen over the window.
    log::Capture capture;
    Click("prevtxt");
    Click("bookmark");
    h.Frames(2);
    EXPECT_TRUE(capture.contains("no voice-bookmark screen"));
    EXPECT_TRUE(flow->advOnTop());
    Click("save");
    h.Frames(20);
    EXPECT_EQ(flow->top(), flow->saveui);
    flow->ReturnScreen(false);
    h.Frames(20);
    EXPECT_TRUE(flow->advOnTop());

    // In a replay nothing is saved from the window.
    e->scriptRunSingle = true;
    log::Capture replay;
    Click("save");
    Click("qsave");
    EXPECT_FALSE(replay.contains("save screen"));
    e->scriptRunSingle = false;
}

TEST_F(TextWindowControls, KeysWheelAndSwipe) {
    ASSERT_TRUE(Start());
    InputManager::LoadKeyBindings(platform::hjson::Parse(std::string(Preferences::kDefaultText)).at("keyBindings"));
    ASSERT_EQ(h.text(), "one");
    // The advance key, on release.
    Frame([](platform::InputState& in) { in.KeyDown("Space"); });
    EXPECT_EQ(h.text(), "one");
    Frame([](platform::InputState& in) { in.KeyUp("Space"); });
    Idle(2);
    EXPECT_EQ(h.text(), "two");
    // The hide key hides and shows the window again.
    Frame([](platform::InputState& in) {
        in.KeyDown("H");
        in.KeyUp("H");
    });
    Idle(20);
    EXPECT_FALSE(adv->shown());
    Frame([](platform::InputState& in) {
        in.KeyDown("H");
        in.KeyUp("H");
    });
    Idle(20);
    EXPECT_TRUE(adv->shown());
    // A wheel notch down is a click; a notch up asks for the backlog.
    Frame([](platform::InputState& in) { in.Wheel(-1.0f); });
    Idle(2);
    EXPECT_EQ(h.text(), "three");
    Frame([](platform::InputState& in) { in.Wheel(0.5f); });  // half a notch: nothing
    EXPECT_FALSE(adv->reqBacklog);
    log::Capture capture;
    Frame([](platform::InputState& in) { in.Wheel(0.5f); });
    EXPECT_TRUE(adv->reqBacklog);
    Idle(20);
    EXPECT_TRUE(capture.contains("backlog screen does not exist yet"));
    adv->AdvGrp_Show(false, false);
    Idle(20);

    // A press and release on the window is a click; a downward swipe asks for the backlog and
    // does not advance.
    Frame([](platform::InputState& in) {
        in.PointerMoved({960, 540});
        in.ButtonDown(0);
    });
    Frame([](platform::InputState& in) { in.ButtonUp(0); });
    Idle(2);
    EXPECT_EQ(h.text(), "four");
    Frame([](platform::InputState& in) {
        in.PointerMoved({960, 800});
        in.ButtonDown(0);
    });
    Frame([](platform::InputState& in) { in.PointerMoved({960, 600}); });
    Frame([](platform::InputState& in) { in.PointerMoved({960, 400}); });
    EXPECT_TRUE(adv->reqBacklog);
    Frame([](platform::InputState& in) { in.ButtonUp(0); });
    Idle(2);
    EXPECT_EQ(h.text(), "four");
}

TEST_F(TextWindowControls, TheVoiceMeterRunsUnseen) {
    ASSERT_TRUE(Start());
    platform::GameObject* meter = adv->voiceProgressGroup();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetComponent<platform::CanvasGroup>()->alpha, 0.0f);
    adv->VoiceStarted();
    EXPECT_TRUE(adv->voicePlaying);
    EXPECT_FALSE(adv->voiceProgressShown);  // showProgressMeter is off
    h.Frames(30);
    EXPECT_EQ(meter->GetComponent<platform::CanvasGroup>()->alpha, 0.0f);
    // No voice plays on channel 2: the first frame ends the voice it followed.
    EXPECT_FALSE(adv->voicePlaying);
    // A voice started while the window is hidden is not followed.
    adv->AdvGrp_Hide(false, false);
    adv->VoiceStarted();
    EXPECT_FALSE(adv->voicePlaying);
    // During an auto wait the fill follows the wait.
    adv->AdvGrp_Show(false, false);
    e->SetAutoMode(true);
    ASSERT_TRUE(h.FramesUntil([&] { return e->timerAutoWait != nullptr && e->timerAutoWait->r > 0.1f; }, 600));
    h.Frames(1);
    EXPECT_GT(adv->voiceProgressFill(), 0.0f);
}

class TextWindowWithoutIndicators : public TextWindowControls {
protected:
    TextWindowWithoutIndicators() : TextWindowControls(false) {}
};

TEST_F(TextWindowWithoutIndicators, IsLoggedAndTheStoryStillShows) {
    log::Capture capture;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(capture.contains("no \"skip\" or no \"auto\""));
    EXPECT_EQ(h.text(), "one");
    Click("btn_auto");
    EXPECT_TRUE(e->autoMode);
}

}  // namespace
}  // namespace bramble::testing
