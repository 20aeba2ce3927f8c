/*
 * Runs EnginePrefs against the controls of a ConfigScreen and follows option values along their
 * whole path. Constructing EnginePrefs binds the options to the controls and registers them in
 * PrefContainer; ApplyDefault fills them, Import and Export carry them as id=value lines, and
 * UpdateFromUI reads the controls back. PrefContainer is static state shared by all tests, so the
 * fixture empties it before and after each one. Tests that rely on default values call Make() and
 * then ApplyDefault, because construction alone does not fill in every default.
 */
#include "prefs/engine_prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "prefs/config_screen.h"
#include "prefs/pref_container.h"

namespace bramble {
namespace {

using platform::Scene;
using testing::ConfigScreen;

// Passed to the constructor as the device language; it comes back as SysLang=2 in the export and
// from GetDefaultSysLang().
constexpr std::int32_t kDeviceLanguage = 2;

// The full export with every option at its default, in the order the container lists them.
// Adjacent literals join, so a source line may end in the middle of an entry. SkipAll and
// nomufflemusic are written as booleans, sceneview as the index of its choice.
std::string DefaultExport() {
    std::string text =
        "ScrFullscr=1\nScrResGrp=2\nSysLang=2\nSystemVoiceChars=511\ntextspeed=60\nSkipAll=0\n"
        "autospeed_line=50\nautospeed_char=50\ncolornormalwnd=427722176\ncoloralternativewnd="
        "1111324096\n"
        "colorunreadtext=-1\ncolorreadtext=-270532609\nmaster=100\nmusic=50\nsfx=80\nvideo="
        "50\nvoice=100\n"
        "bgv=70\nsystem=50\nsysvoice=100\nmusic_voice=50\nnomufflemusic=1\nsceneview=1\nmusicLoop="
        "0\n"
        "musicShuffle=0\ntitleBackground=0\nearlyDownload=2\nPlayTime=0\n";
    for (std::string_view name : kPromptNames) text += std::string(name) + "=1\n";
    return text;
}

// The leading :: is needed: inside bramble, plain testing means bramble::testing, where
// ConfigScreen lives. The members depend on their order, since the screen is built from the scene
// and the options are destroyed before both.
class EnginePrefsTest : public ::testing::Test {
  protected:
    void SetUp() override { PrefContainer::Reset(); }
    void TearDown() override {
        // Options take themselves out of the container when destroyed, so they go before the
        // container is reset.
        prefs.reset();
        PrefContainer::Reset();
    }
    // Meant for one call per test: a second would construct the new options while the old ones are
    // still registered.
    EnginePrefs& Make() {
        prefs = std::make_unique<EnginePrefs>(screen.Ui(), kDeviceLanguage);
        return *prefs;
    }

    Scene scene;
    ConfigScreen screen{scene};
    std::unique_ptr<EnginePrefs> prefs;
};

TEST_F(EnginePrefsTest, ExportListsTheStoredOptionsInOrder) {
    EnginePrefs& p = Make();
    // Before the defaults are applied only the stored values and the bool radios hold them.
    EXPECT_THAT(PrefContainer::Export(),
                ::testing::StartsWith("ScrFullscr=1\nScrResGrp=2\nSysLang=2\n"));
    // Still 0, although the default is 60: a slider option gets its default from ApplyDefault.
    EXPECT_EQ(p.textSpeed.value, 0);

    PrefContainer::ApplyDefault(PrefGroup::All);
    EXPECT_EQ(PrefContainer::Export(), DefaultExport());
    EXPECT_EQ(PrefContainer::l.size(), 47u);
    EXPECT_EQ(PrefContainer::l.back()->id, "dialog_save");

    // The defaults are shown on the controls.
    EXPECT_EQ(screen.SliderOf("sfx").value(), 80.0f);
    // ConfigScreen leaves this flag alone, so it was the binding that set it.
    EXPECT_TRUE(screen.SliderOf("sfx").wholeNumbers());
    // The two kinds of radio differ: SkipAll is a boolean whose false shows as choice 1 and
    // nomufflemusic is true on choice 0, while sceneview stores the index itself, so its 1 is
    // choice 1.
    EXPECT_TRUE(screen.Choice("SkipAll", 1).isOn());
    EXPECT_TRUE(screen.Choice("nomufflemusic", 0).isOn());
    EXPECT_TRUE(screen.Choice("sceneview", 1).isOn());
    EXPECT_FALSE(screen.Choice("sceneview", 0).isOn());
}

TEST_F(EnginePrefsTest, ImportAppliesGoodLinesAndSkipsBadOnes) {
    EnginePrefs& p = Make();
    // Starting from the defaults makes a skipped line visible: its option still has the default,
    // such as 60 for textspeed.
    PrefContainer::ApplyDefault(PrefGroup::All);
    log::Capture logged;
    PrefContainer::Import(
        "textspeed=abc\n"    // no number: skipped, the rest still applies
        "sceneview=2\n"      // no third choice: skipped
        "SysLang=9\n"        // no such language: skipped
        "master=1000\n"      // beyond the slider: clamped
        "music=-5\n"         // below the slider: clamped
        "earlyDownload=3\n"  // no such policy: skipped
        "PlayTime=-1\n"      // negative time: skipped
        "LineCut=0\n"        // a constant: never stored
        "=5\n"
        "nosuch=3\n"
        "no equals sign\n"
        "autospeed_line= 7 \r\n"
        "SkipAll=1\n"
        "musicLoop=5\n"
        "colorreadtext=-2147483648\n"
        "sfx=99999999999\n"  // beyond int32: no number
        "ScrResGrp=0");      // the last line needs no newline
    EXPECT_EQ(p.textSpeed.value, 60);
    EXPECT_EQ(p.screenScaleMode.value, 1);
    EXPECT_EQ(p.sysLang.value, 2);
    EXPECT_EQ(p.volMaster.value, 100);
    EXPECT_EQ(p.volBgm.value, 0);
    EXPECT_EQ(p.earlyDownload.value, 2);
    EXPECT_EQ(p.playTime.value, 0);
    EXPECT_TRUE(p.interruptTextClick.value);
    // Blanks around the number and the carriage return are dropped, so " 7 \r" reads as 7.
    EXPECT_EQ(p.autoWaitLine.value, 7);
    EXPECT_EQ(screen.SliderOf("autospeed_line").value(), 7.0f);
    EXPECT_TRUE(p.skipAll.value_);
    // A boolean option takes 5 as true.
    EXPECT_TRUE(p.musicLoop.value);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(p.colorReadText.value, -2147483647 - 1);
    EXPECT_EQ(p.volSfx.value, 80);
    EXPECT_EQ(p.screenRes.value, 0);
    // A rejected value is logged with its whole line, so the entry can be found in the imported
    // text.
    EXPECT_TRUE(logged.contains("textspeed=abc"));
    EXPECT_TRUE(logged.contains("sceneview=2"));
    EXPECT_TRUE(logged.contains("SysLang=9"));
}

TEST_F(EnginePrefsTest, ARadioGroupTakesOnlyTheIndexOfAToggle) {
    // A caption beside the two choices is a child too, but no choice.
    scene.CreateUIObject("caption", &screen.Control("sceneview"));
    // Made after the caption exists, so the group already has three children when the option binds
    // to it.
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The cases share one option, so a refused line keeps the value of the case before it: 2 is
    // the caption and leaves 0, while 3 and -1 match no child and leave 1.
    for (const Case& c : {Case{"sceneview=0", 0}, Case{"sceneview=2", 0}, Case{"sceneview=1", 1},
                          Case{"sceneview=3", 1}, Case{"sceneview=-1", 1}}) {
        SCOPED_TRACE(c.text);
        PrefContainer::Import(c.text);
        EXPECT_EQ(p.screenScaleMode.value, c.value);
    }
}

TEST_F(EnginePrefsTest, ImportedBoolRadioShowsItsChoice) {
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    struct Case {
        const char* text;
        bool value;
    };
    // Numbers above zero read as true and the rest as false, so -3 is false. The expected values
    // alternate, which makes every import change the state.
    for (const Case& c : {Case{"SkipAll=1", true}, Case{"SkipAll=-3", false},
                          Case{"SkipAll=7", true}, Case{"SkipAll=0", false}}) {
        SCOPED_TRACE(c.text);
        PrefContainer::Import(c.text);
        EXPECT_EQ(p.skipAll.value_, c.value);
        EXPECT_EQ(screen.Choice("SkipAll", 0).isOn(), c.value);
        EXPECT_EQ(screen.Choice("SkipAll", 1).isOn(), !c.value);
        // value_ is the boolean and value the index of the choice, so true goes with 0 and false
        // with 1.
        EXPECT_EQ(p.skipAll.value, c.value ? 0 : 1);
    }
}

TEST_F(EnginePrefsTest, ExportReadsBackThroughImport) {
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    p.volVoice.Set(33.0f);
    p.skipAll.Set(true);
    p.screenScaleMode.Set(0);
    p.colorNormalWnd.Set(-123456);
    p.confirmPrompts.at(Prompt::dialog_load)->Set(false);
    const std::string saved = PrefContainer::Export();

    PrefContainer::ApplyDefault(PrefGroup::All);
    // The colour and the prompt are put back one by one. The ASSERT below then proves that
    // everything is at its default, so whatever returns afterwards came from the import.
    p.colorNormalWnd.ResetToDefault();
    p.confirmPrompts.at(Prompt::dialog_load)->Set(true);
    ASSERT_EQ(PrefContainer::Export(), DefaultExport());
    PrefContainer::Import(saved);
    EXPECT_EQ(PrefContainer::Export(), saved);
    EXPECT_FALSE(p.ConfirmPrompt(Prompt::dialog_load));
    EXPECT_TRUE(screen.Choice("sceneview", 0).isOn());
}

TEST_F(EnginePrefsTest, ControlsAreReadBackWhenTheSettingsClose) {
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    screen.SliderOf("music").SetValue(42.0f);
    screen.SliderOf("sfx").SetValue(12.0f);
    screen.Choice("SkipAll", 0).SetIsOn(true);

    // Moving a control does not touch its option until this call. The sfx slider already stands at
    // 12 while its option still says 80.
    PrefContainer::UpdateFromUI("music");  // only the first option of that id
    EXPECT_EQ(p.volBgm.value, 42);
    EXPECT_EQ(p.volSfx.value, 80);
    EXPECT_FALSE(p.skipAll.value_);

    PrefContainer::UpdateFromUI();
    EXPECT_EQ(p.volSfx.value, 12);
    EXPECT_TRUE(p.skipAll.value_);

    // A group with no choice on keeps the value it had.
    screen.Control("sceneview").GetComponent<platform::ToggleGroup>()->SetAllTogglesOff();
    // With both toggles off there is no index to read, so sceneview stays at 1.
    PrefContainer::UpdateFromUI();
    EXPECT_EQ(p.screenScaleMode.value, 1);
}

TEST_F(EnginePrefsTest, SlidersRoundHalfToEvenAndShowTheirValue) {
    EnginePrefs& p = Make();
    // The first pair names its type, which fixes the element type for the bare braces after it.
    // The halves go to the even neighbour, so -0.5 becomes 0.
    for (auto [in, out] : {std::pair{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {60.4f, 60}}) {
        SCOPED_TRACE(in);
        p.textSpeed.Set(in);
        EXPECT_EQ(p.textSpeed.value, out);
    }
    p.textSpeed.Set(57.0f);
    // The text follows Set() at once and shows the whole number without decimals.
    EXPECT_EQ(p.textSpeed.disptx->text(), "57");

    // The label is a copy of the template, placed on the slider image at the origin.
    platform::GameObject& label = p.textSpeed.disptx->gameObject();
    EXPECT_EQ(label.parent(), screen.Control("textspeed").Find("slidearea/sliderimg"));
    // The template stands at (12, 34) and is inactive, so this position and the active flag below
    // were set on the copy.
    EXPECT_EQ(label.rectTransform()->anchoredPosition(), (platform::Vector2{0, 0}));
    EXPECT_TRUE(label.activeSelf());
}

TEST_F(EnginePrefsTest, ResetButtonRestoresTheDefaultWithASound) {
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    p.volBgv.Set(5.0f);
    p.volMaster.Set(6.0f);
    scene.Find("bgv_reset")->GetComponent<platform::Button>()->Click();
    EXPECT_EQ(p.volBgv.value, 70);
    EXPECT_EQ(screen.SliderOf("bgv").value(), 70.0f);
    // The second changed slider shows that a reset button touches its own option alone.
    EXPECT_EQ(p.volMaster.value, 6);
    // Exactly one entry: the click plays the sound, while applying defaults and calling Set() stay
    // silent.
    EXPECT_EQ(screen.sounds, std::vector<std::string>{"ok1"});
}

TEST_F(EnginePrefsTest, ApplyDefaultByGroup) {
    EnginePrefs& p = Make();
    PrefContainer::ApplyDefault(PrefGroup::All);
    p.volMaster.Set(1.0f);
    p.textSpeed.Set(2.0f);
    p.skipAll.Set(true);
    // The Sound group restores master to 100 and leaves textspeed at 2. SkipAll belongs to the
    // Text group and returns with it.
    PrefContainer::ApplyDefault(PrefGroup::Sound);
    EXPECT_EQ(p.volMaster.value, 100);
    EXPECT_EQ(p.textSpeed.value, 2);
    PrefContainer::ApplyDefault(PrefGroup::Text);
    EXPECT_EQ(p.textSpeed.value, 60);
    EXPECT_FALSE(p.skipAll.value_);  // the bool radio goes back to its default too
    EXPECT_TRUE(screen.Choice("SkipAll", 1).isOn());
}

TEST_F(EnginePrefsTest, FontFollowsTheLanguage) {
    EnginePrefs& p = Make();
    EXPECT_EQ(p.GetDefaultSysLang(), kDeviceLanguage);
    // The font is worked out from the current language at each call: languages 0 and 1 have fonts
    // of their own, 2 and 3 share font 0.
    for (auto [lang, font] : {std::pair{0, 1}, {1, 2}, {2, 0}, {3, 0}}) {
        SCOPED_TRACE(lang);
        p.sysLang.Set(lang);
        EXPECT_EQ(p.GetFont(), font);
    }
}

TEST_F(EnginePrefsTest, AMissingControlThrowsAndLeavesNothingRegistered) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer.
        void (*spoil)(ConfigScreen&);
    };
    const Case cases[] = {
        {"radio group missing",
         [](ConfigScreen& s) {
             // Destroy only marks the object; DestroyPending removes it before the options look
             // for it.
             s.scene.Destroy(s.Control("sceneview"));
             s.scene.DestroyPending();
         }},
        {"slider inactive", [](ConfigScreen& s) { s.Control("voice").SetActive(false); }},
        {"reset button inactive",
         [](ConfigScreen& s) { s.scene.Find("music_reset")->SetActive(false); }},
        {"no slider image",
         [](ConfigScreen& s) { s.Control("textspeed").Find("slidearea")->SetName("area"); }},
        {"no label template", [](ConfigScreen& s) { s.label = nullptr; }},
    };
    // Make() is not called here, since the fixture's own options would keep the container from
    // being empty. Each case gets a new scene, so one spoiled control does not affect the next
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene otherScene;
        ConfigScreen other(otherScene);
        // Must come before Ui(), which copies the label pointer into the PrefUi.
        c.spoil(other);
        EXPECT_THROW(EnginePrefs(other.Ui(), 0), MissingMember);
        // When a constructor throws, the members already built are destroyed, and those options
        // take themselves off the list. An inactive control counts as missing just like an absent
        // one.
        EXPECT_TRUE(PrefContainer::l.empty());
    }
}

TEST_F(EnginePrefsTest, DestroyedOptionsLeaveTheContainer) {
    Make();
    EXPECT_FALSE(PrefContainer::l.empty());
    prefs.reset();
    EXPECT_TRUE(PrefContainer::l.empty());
    EXPECT_EQ(PrefContainer::Export(), "");
    // The id is unknown now that its option is gone, so the line is passed over without an
    // exception.
    EXPECT_NO_THROW(PrefContainer::Import("master=5\n"));
}

}  // namespace
}  // namespace bramble
