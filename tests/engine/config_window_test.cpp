// The configuration window through the engine: each control changes its preference (the volumes
// reach the mixer at once), closing writes the system file and a restart keeps the values, the
// language switch, the muffled music, the prompt switches and the start-up hide.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "media/audio/audio_channel.h"
#include "menus/ui_config.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "state/save_data_file.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

platform::Slider& SliderOf(EngineHarness& h, const std::string& id) {
    platform::GameObject* o = h.objects.config->Element(id);
    EXPECT_NE(o, nullptr) << id;
    return *o->GetComponent<platform::Slider>();
}

// A control by its name, or by a group's name and the path under it ("prompt_load/ask").
platform::Toggle& ToggleAt(EngineHarness& h, const std::string& path) {
    const auto slash = path.find('/');
    platform::GameObject* o = h.objects.config->Element(path.substr(0, slash));
    if (o && slash != std::string::npos) o = o->Find(path.substr(slash + 1));
    EXPECT_NE(o, nullptr) << path;
    return *o->GetComponent<platform::Toggle>();
}

void OpenConfig(EngineHarness& h) {
    h.objects.sysConfig->SetActive(true);
    h.Frames(2);
}
void CloseConfig(EngineHarness& h) {
    h.objects.sysConfig->SetActive(false);
    h.Frames(2);
}

std::filesystem::path SystemFile(EngineHarness& h) { return h.root_ / "save" / "SaveData" / std::string(SaveDataFile::kSystemFile); }

struct SliderCase {
    const char* id;
    int value;
    int category;  // mixer category set at once, -1 none
};
const SliderCase kSliders[] = {
    {"textspeed", 20, -1}, {"autospeed_line", 33, -1}, {"autospeed_char", 44, -1}, {"master", 80, 0},
    {"voice", 70, 1},      {"music", 30, 2},          {"bgv", 25, 3},             {"sfx", 15, 4},
    {"video", 65, 5},      {"system", 55, 6},         {"sysvoice", 45, -1},
};

int PrefValue(EnginePrefs& p, const std::string& id) {
    for (OptI* o : {&p.textSpeed, &p.autoWaitLine, &p.autoWaitChar, &p.volMaster, &p.volBgm, &p.volSfx, &p.volMovie,
                    &p.volVoice, &p.volBgv, &p.volSystem, &p.volSysVoice, &p.volBgmVoice}) {
        if (o->id == id) return o->value;
    }
    ADD_FAILURE() << id;
    return -1;
}

TEST(ConfigWindow, EverySliderReachesItsPreferenceAndTheMixerAndARestartKeepsIt) {
    const auto kept = testing::FreshFolder("config-kept");
    {
        EngineHarness h(GameWithMain("【A】one\n"));
        EngineMain& e = h.Create();
        ASSERT_TRUE(h.ReachTitle());
        OpenConfig(h);
        for (const SliderCase& c : kSliders) {
            SCOPED_TRACE(c.id);
            SliderOf(h, c.id).SetValue(static_cast<float>(c.value));
            EXPECT_EQ(PrefValue(*e.prefs, c.id), c.value);
            if (c.category >= 0) {
                // Live: the category's level follows the slider before the window closes.
                EXPECT_NEAR(MixerGroups::GetVolDb(static_cast<MixerGroups::MixerChannel>(c.category)),
                            20.0f * std::log(c.value / 100.0f), 1e-3f);
            }
        }
        CloseConfig(h);
        ASSERT_TRUE(std::filesystem::exists(SystemFile(h)));
        std::filesystem::copy(h.root_ / "save", kept, std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing);
    }
    EngineHarness h(GameWithMain("【A】one\n"));
    std::filesystem::copy(kept, h.root_ / "save", std::filesystem::copy_options::recursive |
                                                      std::filesystem::copy_options::overwrite_existing);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    for (const SliderCase& c : kSliders) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PrefValue(*e.prefs, c.id), c.value);
    }
    std::filesystem::remove_all(kept);
}

TEST(ConfigWindow, StartUpHideWritesNothingAndEveryCloseWrites) {
    EngineHarness h(GameWithMain("【A】one\n"));
    h.Create();
    ASSERT_TRUE(h.ReachTitle());
    std::filesystem::remove(SystemFile(h));
    h.objects.settingsWindow->CloseWithoutSaving();
    h.Frames(2);
    EXPECT_FALSE(std::filesystem::exists(SystemFile(h)));
    OpenConfig(h);
    CloseConfig(h);  // nothing changed: written all the same
    EXPECT_TRUE(std::filesystem::exists(SystemFile(h)));
}

TEST(ConfigWindow, LanguageSwitchesAtOnceAndTheCurrentOneDoesNothing) {
    EngineHarness::Options o;
    o.language = platform::SystemLanguage::English;
    EngineHarness h(GameWithMain("【A】one\n"), o);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    ASSERT_EQ(EngineMain::lang, EngineMain::Language::en);
    OpenConfig(h);
    EXPECT_TRUE(ToggleAt(h, "lang/en").isOn());
    EXPECT_EQ(h.objects.config->sampleSentence(), "This is a text sample.");
    ToggleAt(h, "lang/jp").SetIsOn(true);
    EXPECT_EQ(EngineMain::lang, EngineMain::Language::jp);
    EXPECT_EQ(e.prefs->sysLang.value, 1);
    EXPECT_EQ(h.objects.config->sampleSentence(), "テキストサンプル");
    // The current language again, or a name that is no language: nothing changes.
    h.objects.config->OnLanguageSelectStatusChanged("jp", true);
    h.objects.config->OnLanguageSelectStatusChanged("xx", true);
    EXPECT_EQ(EngineMain::lang, EngineMain::Language::jp);
    CloseConfig(h);
    EXPECT_EQ(e.prefs->sysLang.value, 1);
}

TEST(ConfigWindow, UnmuffledMusicCarriesTheVoiceTimeLevelAndLocksItsSlider) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    OpenConfig(h);
    ToggleAt(h, "dontmufflemusic").SetIsOn(true);
    EXPECT_FALSE(SliderOf(h, "music_voice").interactable());
    SliderOf(h, "music").SetValue(37.0f);
    EXPECT_EQ(e.prefs->volBgmVoice.value, 37);
    ToggleAt(h, "mufflemusic").SetIsOn(true);
    EXPECT_TRUE(SliderOf(h, "music_voice").interactable());
    SliderOf(h, "music").SetValue(60.0f);
    EXPECT_EQ(e.prefs->volBgmVoice.value, 37);
}

TEST(ConfigWindow, PromptSwitchesReachThePreferencesOnClose) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    OpenConfig(h);
    for (const auto& [prompt, group] : UIConfig::promptGroups()) {
        EXPECT_TRUE(ToggleAt(h, std::string(group) + "/ask").isOn()) << group;
        ToggleAt(h, std::string(group) + "/dontask").SetIsOn(true);
    }
    CloseConfig(h);
    for (const auto& [prompt, group] : UIConfig::promptGroups()) EXPECT_FALSE(e.prefs->ConfirmPrompt(prompt)) << group;
    // Shown again, the page shows the stored switches.
    OpenConfig(h);
    for (const auto& [prompt, group] : UIConfig::promptGroups())
        EXPECT_TRUE(ToggleAt(h, std::string(group) + "/dontask").isOn()) << group;
}

std::uint32_t Stored(std::int32_t v) { return static_cast<std::uint32_t>(v); }

TEST(ConfigWindow, ColourPickerKeepsStoredColoursUntilMovedAndAppliesTheOpacity) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    EnginePrefs& p = *e.prefs;
    ASSERT_EQ(Stored(p.colorNormalWnd.value), 0x197E85C0u);
    OpenConfig(h);
    UIConfig& page = *h.objects.config;
    // The first showing applies the slider's 75 %: both window colours store 191.
    EXPECT_EQ(Stored(p.colorNormalWnd.value), 0x197E85BFu);
    EXPECT_EQ(Stored(p.colorAlternativeWnd.value), 0x423D75BFu);
    EXPECT_NEAR(e.advmain->Opacity(), 191.0f / 255.0f, 1e-6f);
    EXPECT_EQ(page.selectedColorTarget(), colorpicker::ColorTarget::NormalWnd);
    // Selecting a target changes no stored value.
    p.colorReadText.value = static_cast<std::int32_t>(0x808080FFu);
    ToggleAt(h, "colortarget/readtext").SetIsOn(true);
    EXPECT_EQ(Stored(p.colorReadText.value), 0x808080FFu);
    EXPECT_NEAR(page.ringMarker().x, 175.0f, 1e-4f);  // grey: hue 0
    EXPECT_NEAR(page.triangleMarker().y, 0.0f, 1e-5f);  // on the top edge
    // Picking a text colour stores alpha 255; a window colour keeps the opacity byte.
    page.SetSaturationAndLightness(1.0f, 0.5f);
    EXPECT_EQ(Stored(p.colorReadText.value), 0xFF0000FFu);
    ToggleAt(h, "colortarget/alternativewindow").SetIsOn(true);
    page.SetHue(2.0f * std::numbers::pi_v<float> / 3.0f);
    page.SetSaturationAndLightness(1.0f, 0.5f);
    EXPECT_EQ(Stored(p.colorAlternativeWnd.value), 0x00FF00BFu);
    // The opacity slider at 100 gives 255 in both window colours; its reset gives 191.
    SliderOf(h, "textboxopacity").SetValue(100.0f);
    EXPECT_EQ(Stored(p.colorNormalWnd.value) & 0xFFu, 255u);
    EXPECT_EQ(Stored(p.colorAlternativeWnd.value), 0x00FF00FFu);
    page.ResetTextboxOpacity();
    EXPECT_EQ(Stored(p.colorNormalWnd.value) & 0xFFu, 191u);
    EXPECT_EQ(SliderOf(h, "textboxopacity").value(), 75.0f);
    // The colour reset brings the default back.
    page.ResetColor();
    EXPECT_EQ(Stored(p.colorAlternativeWnd.value), 0x423D75C0u);
    EXPECT_THROW(page.SelectTarget(4), std::invalid_argument);
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

// A layout that cannot be read (a label no "file" line defined) leaves the built-in controls: the
// player starts and every preference has its control.
TEST(ConfigWindow, AnUnreadableLayoutLeavesTheBuiltInControls) {
    fixtures::GameFolderBuilder game = testing::GameWithMain("【A】one\n");
    game.System("def/config.csv", "file,plate,null\nimage,heading_text,plate,0,0\nslider,textspeed,nolabel,0,40,600,0,100\n");
    testing::EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    EXPECT_EQ(h.objects.config->definition(), nullptr);
    EXPECT_EQ(h.objects.config->Element("heading_text"), nullptr);
    platform::GameObject* builtin = h.objects.configPage->Find("Options/Viewport/Content/builtin");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(e.prefs->textSpeed.obj.get(), builtin->Find("textspeed"));
    h.objects.sysConfig->SetActive(true);
    h.Frames(2);
    SliderOf(h, "textspeed").SetValue(25.0f);
    EXPECT_EQ(e.prefs->textSpeed.value, 25);
}

}  // namespace
}  // namespace bramble
