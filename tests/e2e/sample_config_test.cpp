// The sample's configuration window through the real engine: its layout comes from config.csv
// (the preference controls are the layout's), the section buttons scroll smoothly and a new
// scroll takes over a running one, tabs without pages and the page keys leave the page as it is
// while a tab with its page switches, the sample text reveals itself again and again in the text
// window's font, and the right stick and pad Y work the ring and the triangle.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/animator.h"
#include "menus/config_layout.h"
#include "menus/help_text.h"
#include "menus/ui_config.h"
#include "platform/input_state.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "screens/text_fader.h"
#include "screens/ui_adv.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

class SampleConfig : public ::testing::Test {
protected:
    SampleConfig() : dir(fs::temp_directory_path() / ("bramble-e2e-config-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        Start();
    }
    // A run over the test's save folder, up to the configuration window opened from the title.
    void Start() {
        session.reset();
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = dir.string();
        options.maxFrames = 20000;
        session = std::make_unique<HeadlessSession>(options, [](const std::string&) {});
        while (!session->engine().lateLoadDone()) EXPECT_FALSE(session->Step().has_value()) << session->message();
        session->objects().uiflow->OpenOptions();
        Frames(30);
    }
    ~SampleConfig() override {
        InputManager::SetInput(nullptr);
        HelpConf::pointer = nullptr;
        PadMap::SetAxisSource(nullptr);
        session.reset();
        fs::remove_all(dir);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    UIConfig& page() { return *session->objects().config; }
    EnginePrefs& prefs() { return *session->engine().prefs; }
    float Position() { return page().optionsView()->verticalNormalizedPosition(); }
    float EndOf(const std::string& section) {
        platform::ScrollRect& view = *page().optionsView();
        return configlayout::ScrollEnd(page().Element("heading_" + section)->rectTransform()->anchoredPosition().y,
                                       view.content()->rect().height, view.viewport()->rect().height);
    }

    fs::path dir;
    std::unique_ptr<HeadlessSession> session;
};

TEST(ConfigLayout, ScrollEndKeepsInsideTheRangeAndTheEaseRunsFromZeroToOne) {
    const struct {
        float headingY, content, viewport, end;
    } cases[] = {
        {-1000.0f, 2000.0f, 800.0f, 1.0f - 967.0f / 1200.0f},  // inside the range
        {-20.0f, 2000.0f, 800.0f, 1.0f},                       // near the top: not above it
        {-5000.0f, 2000.0f, 800.0f, 0.0f},                     // past the end: the bottom
        {-300.0f, 700.0f, 800.0f, 1.0f},                       // content shorter than its view
        {-300.0f, 800.0f, 800.0f, 1.0f},                       // as tall as its view: no division by 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(configlayout::ScrollEnd(c.headingY, c.content, c.viewport), c.end, 1e-5f) << c.headingY << " " << c.content;
    EXPECT_NEAR(configlayout::ScrollEase(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(configlayout::ScrollEase(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(configlayout::ScrollEase(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(configlayout::ScrollEase(0.25f), (1.0f - std::sqrt(0.5f)) / 2.0f, 1e-6f);
}

TEST_F(SampleConfig, TheLayoutComesFromConfigCsvAndItsControlsCarryThePreferences) {
    ASSERT_NE(page().definition(), nullptr);
    // The built-in controls are gone; the preferences show in the layout's controls.
    EXPECT_EQ(session->scene().Find("builtin"), nullptr);
    platform::GameObject* content = page().gameObject().Find("Options/Viewport/Content");
    ASSERT_NE(content, nullptr);
    for (OptI* o : {&prefs().textSpeed, &prefs().volMaster, &prefs().volBgmVoice}) {
        SCOPED_TRACE(o->id);
        ASSERT_NE(o->obj.get(), nullptr);
        EXPECT_EQ(o->obj.get(), page().Element(o->id));
        EXPECT_TRUE(o->obj.get()->IsChildOf(*content));
        EXPECT_EQ(o->slide.get()->value(), static_cast<float>(o->value));
    }
    // The fixed part sits on the page, the content is as tall as its rows, the sample text runs.
    EXPECT_EQ(page().Element("static")->parent(), &page().gameObject());
    EXPECT_GT(content->rectTransform()->rect().height, page().optionsView()->viewport()->rect().height);
    EXPECT_EQ(page().Element("border_top")->GetComponent<platform::Image>()->color,
              content->Find("Background")->GetComponent<platform::Image>()->color);
    // A choice in the layout reaches its preference at close.
    page().Element("scene_fit")->GetComponent<platform::Toggle>()->SetIsOn(true);
    EXPECT_EQ(prefs().screenScaleMode.value, 0);
    // The layout's help rectangles registered as it was read: resting on the text speed's row
    // (275 below the frame's top, y up on the 1920 x 1080 screen) shows its line.
    platform::Vector2 pointer(300.0f, 1080.0f - 275.0f);
    HelpConf::pointer = [&pointer] { return pointer; };
    Frames(2);
    const HelpConf& help = *session->objects().sysConfig->GetComponent<HelpConf>();
    ASSERT_NE(help.lastactive(), nullptr);
    EXPECT_EQ(help.lastactive()->name(), "help_textspeed");
    EXPECT_EQ(session->objects().sysConfig->Find("HelpConf/tx")->GetComponent<platform::Text>()->text(),
              "How fast the text appears.");
    page().Element("jp")->GetComponent<platform::Toggle>()->SetIsOn(true);
    EXPECT_EQ(EngineMain::lang, EngineMain::Language::jp);
    EXPECT_EQ(page().sampleSentence(), "テキストサンプル");
    pointer = platform::Vector2(1800.0f, 1080.0f - 275.0f);  // off the rows, then back
    Frames(1);
    pointer = platform::Vector2(300.0f, 1080.0f - 275.0f);
    Frames(1);
    EXPECT_EQ(session->objects().sysConfig->Find("HelpConf/tx")->GetComponent<platform::Text>()->text(), "文字の表示速度");
}

TEST_F(SampleConfig, WhatTheLayoutsControlsSetIsKeptAcrossARestart) {
    page().Element("textspeed")->GetComponent<platform::Slider>()->SetValue(15.0f);
    page().Element("music")->GetComponent<platform::Slider>()->SetValue(35.0f);
    page().Element("readtext")->GetComponent<platform::Toggle>()->SetIsOn(true);
    page().SetSaturationAndLightness(1.0f, 0.5f);  // the full hue of the read-text colour
    const std::int32_t readColour = prefs().colorReadText.value;
    page().Element("tc")->GetComponent<platform::Toggle>()->SetIsOn(true);
    // Music kept under voices: the rail dims and the voice-time level follows the music.
    page().Element("dontmufflemusic")->GetComponent<platform::Toggle>()->SetIsOn(true);
    EXPECT_EQ(page().Element("music_voice_rail")->GetComponent<platform::Image>()->color.a, 0.5f);
    EXPECT_EQ(prefs().volBgmVoice.value, 35);
    page().Element("mufflemusic")->GetComponent<platform::Toggle>()->SetIsOn(true);
    EXPECT_EQ(page().Element("music_voice_rail")->GetComponent<platform::Image>()->color.a, 1.0f);
    page().Element("prompt_load")->child(1)->GetComponent<platform::Toggle>()->SetIsOn(true);
    session->objects().sysConfig->SetActive(false);
    Frames(2);
    Start();
    EXPECT_EQ(prefs().textSpeed.value, 15);
    EXPECT_EQ(prefs().volBgm.value, 35);
    EXPECT_EQ(prefs().colorReadText.value, readColour);
    EXPECT_EQ(prefs().sysLang.value, 3);
    EXPECT_FALSE(prefs().noLowerBgmOnVoice.value_);
    EXPECT_FALSE(prefs().ConfirmPrompt(Prompt::dialog_load));
    EXPECT_TRUE(page().Element("prompt_load")->child(1)->GetComponent<platform::Toggle>()->isOn());
    EXPECT_EQ(page().Element("textspeed")->GetComponent<platform::Slider>()->value(), 15.0f);
}

TEST_F(SampleConfig, SectionButtonsScrollSmoothlyAndANewScrollTakesOver) {
    ASSERT_NEAR(Position(), 1.0f, 1e-5f);
    const float other = EndOf("other");
    ASSERT_LT(other, 0.9f);
    page().Element("other")->GetComponent<platform::Button>()->Click();
    Frames(6);  // 0.1 s: on its way
    EXPECT_LT(Position(), 1.0f);
    EXPECT_GT(Position(), other);
    Frames(20);
    EXPECT_NEAR(Position(), other, 1e-4f);
    // A second scroll while one runs: one animator, which ends at the second section.
    page().ScrollSmoothlyTo("text");
    Frames(3);
    page().ScrollSmoothlyTo("sound");
    int running = 0;
    for (Animator* a : AnimatorList::Current()->Live()) running += a->id == UIConfig::kScrollAnimator ? 1 : 0;
    EXPECT_EQ(running, 1);
    Frames(20);
    EXPECT_NEAR(Position(), EndOf("sound"), 1e-4f);
    // A section without a heading changes nothing.
    page().ScrollSmoothlyTo("nothing");
    Frames(20);
    EXPECT_NEAR(Position(), EndOf("sound"), 1e-4f);
}

TEST_F(SampleConfig, TabsSwitchOnlyToPagesTheWindowHas) {
    platform::GameObject& configPage = page().gameObject();
    // The sample's window has one page: the tab and the page keys leave it shown.
    EXPECT_FALSE(page().PageClick("tab_text"));
    EXPECT_FALSE(page().PageClick("tab_unknown"));
    platform::InputState keys;
    InputManager::SetInput(&keys);
    keys.KeyDown("PageDown");
    Frames(1);
    EXPECT_TRUE(configPage.activeSelf());
    // With the sound page there, Page Down goes to it.
    platform::GameObject& sound = session->scene().CreateUIObject("ConfSound1", configPage.parent());
    sound.SetActive(false);
    keys.BeginFrame();
    keys.KeyUp("PageDown");
    keys.KeyDown("PageDown");
    Frames(1);
    EXPECT_FALSE(configPage.activeSelf());
    EXPECT_TRUE(sound.activeSelf());
}

TEST_F(SampleConfig, TheSampleTextRevealsAgainAndAgainInTheWindowsFont) {
    platform::Text& text = *page().Element("SampleText")->GetComponent<platform::Text>();
    const platform::Text& message = *session->objects().advmain->messageWidget();
    EXPECT_EQ(text.font(), message.font());
    EXPECT_EQ(text.fontSize(), message.fontSize());
    ASSERT_NE(page().sampleFader(), nullptr);
    const float total = page().sampleFader()->totalt();
    EXPECT_GT(total, 0.0f);
    // Each round: the reveal, half a second, the next reveal from the start.
    std::set<const TextFader*> rounds;
    bool sawPartial = false, sawWhole = false;
    for (int i = 0; i < static_cast<int>((total + 0.5f) * 60.0f * 2.5f); ++i) {
        Frames(1);
        rounds.insert(page().sampleFader());
        if (text.text() == "This is a text sample.") sawWhole = true;
        else if (text.text().find('<') != std::string::npos) sawPartial = true;
    }
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(sawWhole);
    EXPECT_GE(rounds.size(), 3u);
    // Hidden, the loop stops.
    session->objects().sysConfig->SetActive(false);
    Frames(2);
    EXPECT_EQ(page().sampleFader(), nullptr);
}

TEST_F(SampleConfig, TheRightStickTurnsTheRingAndMovesTheTriangleAndPadYSwitchesBetweenThem) {
    float horizontal = 0.0f, vertical = 0.0f;
    PadMap::SetAxisSource([&](std::string_view axis) { return axis == "RHorz" ? horizontal : axis == "RVert" ? vertical : 0.0f; });
    bool yDown = false;
    PadMap::SetJoystickSource([&](std::int32_t b) { return b == 3 && yDown; });
    auto& ring = *page().Element("ColorRing")->GetComponent<ColorRing>();
    auto& triangle = *page().Element("ColorTriangle")->GetComponent<ColorTriangle>();
    platform::EventSystem& events = *platform::EventSystem::current();
    events.SetSelectedGameObject(&ring.gameObject());
    Frames(1);
    const float hue = page().color().H;
    const std::int32_t stored = prefs().colorNormalWnd.value;
    // Below the dead zone nothing moves; the stick to the right turns the hue back by 0.1 x axis.
    horizontal = 0.005f;
    Frames(1);
    EXPECT_EQ(page().color().H, hue);
    EXPECT_EQ(prefs().colorNormalWnd.value, stored);
    horizontal = 0.5f;
    Frames(1);
    EXPECT_NEAR(page().color().H, colorpicker::ClampHue(hue - 0.05f), 1e-5f);
    EXPECT_NE(prefs().colorNormalWnd.value, stored);
    horizontal = 0.0f;
    // Pad Y (pressed and let go: the pad map reports it a frame later) goes over to the triangle.
    yDown = true;
    Frames(1);
    yDown = false;
    Frames(3);
    ASSERT_EQ(events.currentSelectedGameObject(), &triangle.gameObject())
        << (events.currentSelectedGameObject() ? events.currentSelectedGameObject()->name() : "none");
    const platform::Vector2 marker = page().triangleMarker();
    horizontal = 1.0f;  // 8 units right: lighter
    Frames(1);
    EXPECT_GT(page().triangleMarker().x, marker.x);
    EXPECT_GT(page().color().L, 0.0f);
    horizontal = 0.0f;
    yDown = true;
    Frames(1);
    yDown = false;
    Frames(3);
    EXPECT_EQ(events.currentSelectedGameObject(), &ring.gameObject());
    PadMap::SetJoystickSource(nullptr);
}

}  // namespace
}  // namespace bramble
