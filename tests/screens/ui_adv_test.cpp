/*
 * Drives the text window through a whole scene and checks what the player would see: text,
 * colours, fonts, fades, the click glyph and the voice meter. ShowText picks the part of the line
 * for the current language, fits it, shows the window and starts a reveal, whose timer goes to the
 * host as the text wait. Fades and reveals move only when a test steps frames, so each check sees
 * a known moment. Language and screen settings are global; the scene's destructor or the test
 * itself resets them.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "screens/adv_scene.h"
#include "screens/ui_adv.h"

namespace bramble {
namespace {

using testing::AdvScene;

// Separates the languages inside one script string: language 0 reads the part before it, language
// 1 the part after.
const std::string kSep = "\u2402";

// Dashes are paired from the left, so three give one long dash and a leftover hyphen. The line
// break arrives as a backslash and an n, two characters. A closing italic tag gains a small space
// after it, and the <T 0> tag is dropped while bold stays.
TEST(UIAdv, PrepTextTags) {
    const std::pair<std::string, std::string> cases[] = {
        {"Wait--what?", "Wait\xE2\x80\x94what?"},
        {"one\\ntwo", "one\ntwo"},
        {"<i>so</i> be it", "<i>so</i><size=10> </size> be it"},
        {"<T 0>plain", "plain"},
        {"<b>kept</b>", "<b>kept</b>"},
        {"---", "\xE2\x80\x94-"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(UIAdv::PrepTextTags(in), out);
    }
}

// Red is the highest byte and alpha the lowest. With the top bit set the number is negative, so a
// plain right shift would drag the sign along; red must still come out as EF, that is 239/255.
TEST(UIAdv, SignedColoursSplitIntoBytesWithoutSignExtension) {
    const platform::Color c = UIAdv::ColorFromInt(static_cast<std::int32_t>(0xEFDF8040u));
    EXPECT_FLOAT_EQ(c.r, 0xEF / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 0xDF / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 0x40 / 255.0f);
    EXPECT_EQ(UIAdv::ColorFromInt(-1), platform::Color(1, 1, 1, 1));
}

// The plate depends on the speaker's name after the language is picked: the last case has a name,
// but its part for language 0 is empty. Text and name take the same colour, read or unread.
TEST(UIAdv, NamePlatesAndReadColours) {
    struct Case {
        const char* name;
        std::string speaker;
        bool read;
        bool plate;
    };
    const Case cases[] = {
        {"a speaker shows the plate", "Mina" + kSep + "ミナ", false, true},
        {"no speaker hides it", "", false, false},
        {"a speaker empty in the reader's language hides it", kSep + "ミナ", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvScene s;
        AdvScene::Language(0);
        s.host.read = c.read;
        s.adv->ShowText("Hello" + kSep + "こんにちは", c.speaker);
        EXPECT_EQ(s.adv->namegrp()->activeSelf(), c.plate);
        const platform::Color want = c.read ? UIAdv::ColorFromInt(static_cast<std::int32_t>(0xEFDF8080u))
                                            : platform::Color(1, 1, 1, 1);
        EXPECT_EQ(s.message->color(), want);
        EXPECT_EQ(s.name->color(), want);
        EXPECT_EQ(s.adv->advtext(), "Hello");
    }
}

// The limits are derived from heights measured on the same widget, so the test does not depend on
// the exact metrics of the font in use.
TEST(UIAdv, EnglishShrinksStepByStepUntilItFits) {
    AdvScene s;
    AdvScene::Language(0);
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "The greenhouse glass was warm under her hands. ";
    // The height each step gives, measured once.
    std::vector<float> heights;
    s.adv->ReinitLangFont();  // the English face and line spacing
    for (const UIAdv::FitStep& step : UIAdv::kFitSteps) {
        s.message->SetText(longText);
        s.message->SetFontSize(step.fontSize);
        s.message->SetCharacterSpacing(step.spacing);
        heights.push_back(s.message->preferredHeight());
    }
    // If the steps did not change the height, the loop below would prove nothing.
    ASSERT_GT(heights.front(), heights.back());
    for (std::size_t want = 0; want < heights.size(); ++want) {
        SCOPED_TRACE(want);
        // Just above the height of step `want` (and so below every earlier step that is taller).
        s.adv->maxtextheight = heights[want] + 0.01f;
        // The first step strictly below the limit wins, even when a later one has the same height.
        // With heights 400, 380 and 380, the limit for step 2 is 380.01 and the expected step is
        // 1.
        std::size_t expected = 0;
        while (expected + 1 < heights.size() && !(heights[expected] < s.adv->maxtextheight)) ++expected;
        EXPECT_EQ(s.adv->EnsureTextFit(longText), static_cast<int>(expected));
        EXPECT_EQ(s.message->fontSize(), UIAdv::kFitSteps[expected].fontSize);
        EXPECT_FLOAT_EQ(s.message->characterSpacing(), UIAdv::kFitSteps[expected].spacing);
    }
    // Too tall even at the last step: it stays there.
    s.adv->maxtextheight = 1.0f;
    EXPECT_EQ(s.adv->EnsureTextFit(longText), 7);
    EXPECT_EQ(s.message->fontSize(), 35);
    EXPECT_FLOAT_EQ(s.message->characterSpacing(), -3.1f);
    // A short line keeps the English set-up.
    s.adv->maxtextheight = 200.0f;
    // The widget still carries size 35 and spacing -3.1 from the line before; fitting a short line
    // has to start again from step 0.
    EXPECT_EQ(s.adv->EnsureTextFit("Hi."), 0);
    EXPECT_EQ(s.message->fontSize(), 49);
}

// One scene goes through all the languages in turn, so whatever a language leaves on the widgets
// meets the next one. Returning to Japanese after each of the others shows that the scene's own
// sizes were kept, although the same widgets had been overwritten.
TEST(UIAdv, LanguageFontsAndTheJapaneseSceneSizesComeBack) {
    AdvScene s;
    struct Case {
        std::int32_t lang;
        int font;
        int size;
        float lineSpacing;
    };
    // The scene's own values (44, 2) belong to the Japanese font.
    const Case cases[] = {{1, 2, 44, 2.0f}, {0, 1, 49, -5.0f}, {2, 0, 42, -10.0f}, {1, 2, 44, 2.0f},
                          {3, 0, 42, -10.0f}, {1, 2, 44, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        AdvScene::Language(c.lang);
        // A leftover spacing that the language set-up must bring back to 0.
        s.message->SetCharacterSpacing(-2.0f);
        s.adv->maxtextheight = 1.0f;  // Japanese and Chinese are never shrunk
        s.adv->EnsureTextFit("テスト");
        // The limit of 1 has just shrunk the English text to its last step; this call restores
        // size 49 and spacing 0.
        if (c.lang == 0) s.adv->ReinitLangFont();
        EXPECT_EQ(s.adv->font(), c.font);
        EXPECT_EQ(s.message->fontSize(), c.size);
        EXPECT_FLOAT_EQ(s.message->lineSpacing(), c.lineSpacing);
        EXPECT_FLOAT_EQ(s.message->characterSpacing(), 0.0f);
        // The name has its own scene size, 40, for Japanese; in the other languages it shares the
        // size of the message.
        EXPECT_EQ(s.name->fontSize(), c.lang == 1 ? 40 : c.size);
        const auto& face = s.adv->fonts[static_cast<std::size_t>(c.font)];
        // A face may be absent, and then there is nothing to compare.
        if (face) {
            EXPECT_EQ(s.message->font(), face);
        }
    }
}

// The wait given to the host belongs to the reveal's animator, so a click wait ends when the line
// is fully shown, and the glyph appears at the same moment.
TEST(UIAdv, LinesRevealAndTheClickWaitFollowsTheReveal) {
    AdvScene s;
    AdvScene::Language(1);
    s.adv->ShowText("こんにちは、ミナです。", "ミナ");
    EXPECT_FALSE(s.adv->textFullyShown());
    ASSERT_NE(s.host.textWait, nullptr);
    EXPECT_TRUE(s.host.TextWaitLive());
    EXPECT_FALSE(s.adv->clickAnimShown());
    // A sixth of a second, early enough for alpha tags to be in the widget still.
    s.Frames(10);
    EXPECT_NE(s.message->text().find("<alpha="), std::string::npos);
    s.Frames(120);
    EXPECT_TRUE(s.adv->textFullyShown());
    EXPECT_EQ(s.message->text(), "こんにちは、ミナです。");
    EXPECT_TRUE(s.adv->clickAnimShown());
    EXPECT_FALSE(s.host.TextWaitLive());

    // While skipping the line is whole at once, no glyph, and the wait is not replaced.
    ObjTiming* before = s.host.textWait;
    s.host.skipping = true;
    s.adv->ShowText("次の行。", "");
    EXPECT_TRUE(s.adv->textFullyShown());
    EXPECT_EQ(s.message->text(), "次の行。");
    EXPECT_FALSE(s.adv->clickAnimShown());
    // The pointers are compared, not followed: the first reveal's animator is already gone.
    EXPECT_EQ(s.host.textWait, before);
}

// Without the stop, two animators would write to one widget, and the longer first line would
// finish last and stay. The empty list at the end shows that neither is left.
TEST(UIAdv, ANewLineStopsThePreviousReveal) {
    AdvScene s;
    AdvScene::Language(0);
    s.host.speed = 0;
    s.adv->ShowText("A long first line that takes a while to show.", "");
    s.Frames(3);
    s.adv->ShowText("Second.", "");
    s.Frames(120);
    EXPECT_EQ(s.message->text(), "Second.");
    EXPECT_EQ(s.anim.size(), 0u);
}

// The first argument of AdvGrp_Show makes it obey a forced hide, and the second asks for a fade.
// In AdvGrp_Hide the first argument marks the hide as forced, and the second again asks for a
// fade.
TEST(UIAdv, WindowShowsHidesAndFadesInGameTime) {
    AdvScene s;
    EXPECT_FALSE(s.adv->shown());
    EXPECT_TRUE(s.adv->advHideForced);
    // A show that obeys the forced hide is refused; ShowText does not obey it.
    EXPECT_FALSE(s.adv->AdvGrp_Show(true, true));
    EXPECT_FALSE(s.adv->shown());
    EXPECT_TRUE(s.adv->AdvGrp_Show(false, true));
    EXPECT_TRUE(s.adv->shown());
    // The window is active from the first moment but still fully transparent; the alpha rises with
    // the frames.
    EXPECT_FLOAT_EQ(s.alpha(), 0.0f);
    s.Frames(5);
    EXPECT_GT(s.alpha(), 0.2f);
    EXPECT_LT(s.alpha(), 1.0f);
    s.adv->AdvGrp_Fade(true, false);  // a second fade-in while one runs does nothing
    // Read before any further frame: a restarted fade would have put the alpha back to 0.
    EXPECT_GT(s.alpha(), 0.2f);
    s.Frames(10);
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);

    s.adv->AdvGrp_Hide(false, true);
    s.Frames(5);
    // A fading hide leaves the window active until the fade is over; only then does it count as
    // hidden.
    EXPECT_TRUE(s.adv->shown());
    EXPECT_LT(s.alpha(), 1.0f);
    s.Frames(10);
    EXPECT_FALSE(s.adv->shown());
    EXPECT_FALSE(s.adv->advHideForced);

    // Hidden without fade while half faded: the alpha is back at 1, so a show without fade is full.
    s.adv->AdvGrp_Show(false, true);
    s.Frames(4);
    s.adv->AdvGrp_Hide(true, false);
    EXPECT_FALSE(s.adv->shown());
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    EXPECT_TRUE(s.adv->AdvGrp_Show(false, false));
    EXPECT_TRUE(s.adv->shown());
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
}

TEST(UIAdv, AWindowShownAgainOverItsLineShowsTheClickGlyph) {
    AdvScene s;
    AdvScene::Language(1);
    s.host.speed = 0;
    s.adv->ShowText("こんにちは、ミナです。", "ミナ");
    s.Frames(15);  // the window has faded in; the line is still revealing
    ASSERT_FALSE(s.adv->textFullyShown());
    ASSERT_FALSE(s.adv->clickAnimShown());
    s.adv->AdvGrp_Hide(false, false);
    EXPECT_FALSE(s.adv->clickAnimShown());
    // No frame passes between the hide and this show, so the glyph comes from the show itself and
    // not from a reveal reaching its end.
    EXPECT_TRUE(s.adv->AdvGrp_Show(false, false));
    EXPECT_TRUE(s.adv->clickAnimShown());
    // An empty window has no glyph to show.
    s.adv->ClearText();
    s.adv->AdvGrp_Hide(false, false);
    EXPECT_TRUE(s.adv->AdvGrp_Show(false, false));
    EXPECT_FALSE(s.adv->clickAnimShown());
}

// The host's colours carry alpha bytes C0 and A0, yet the image is expected at alpha 1: the window
// kind sets the tint alone. Opacity goes to a canvas group on the window object, apart from the
// one on the canvas that the fades use.
TEST(UIAdv, WindowKindAndOpacity) {
    AdvScene s;
    platform::Image& bg = *s.canvas->Find("window")->Find("bg")->GetComponent<platform::Image>();
    s.adv->SetBgType(UIAdv::Type::AlternativePerspective);
    EXPECT_EQ(bg.color, platform::Color(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f));
    s.adv->SetBgType(UIAdv::Type::Default);
    EXPECT_EQ(bg.color, platform::Color(0xF0 / 255.0f, 0xE0 / 255.0f, 0xD0 / 255.0f, 1.0f));
    s.adv->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(s.canvas->Find("window")->GetComponent<platform::CanvasGroup>()->alpha, 0.5f);
}

// The ratio is held at 16:9. A 2400 by 1080 screen has 2.22, is cut to 1.78 and gives about -439,
// while 1440 by 1080 keeps 1.33 and gives about -617.
TEST(UIAdv, ClickGlyphHeightFollowsTheCappedAspectRatio) {
    EXPECT_FLOAT_EQ(UIAdv::ClickGlyphY(2400, 1080), 16.0f / 9.0f * 400.0f - 1150.0f);
    EXPECT_FLOAT_EQ(UIAdv::ClickGlyphY(1440, 1080), 4.0f / 3.0f * 400.0f - 1150.0f);
}

// ReapplyText can change language because the window keeps the line with all its languages, and
// the menu keeps all its lists. The question is picked anew from the first and the answers from
// the second, while the menu's id stays as it was.
TEST(UIAdv, LanguageChangeDuringAChoiceKeepsTheChoice) {
    AdvScene s;
    AdvScene::Language(0);
    s.adv->ShowText("Which way?" + kSep + "どちらへ？", "");
    AdvChoice& choice = s.adv->choice();
    ASSERT_TRUE(choice.ShowMenu({{"Left", "Right"}, {"左", "右"}}, std::string("path")));
    AdvScene::Language(1);
    ObjTiming* wait = s.host.textWait;
    s.adv->ReapplyText();
    EXPECT_EQ(s.adv->advtext(), "どちらへ？");
    // At once: the whole line in the widget, no new reveal, the text wait left alone.
    EXPECT_TRUE(s.adv->textFullyShown());
    EXPECT_EQ(s.message->text(), "どちらへ？");
    EXPECT_EQ(s.host.textWait, wait);
    // The history keeps the unsplit string, not the part on display.
    EXPECT_EQ(s.adv->histtmp()[1], "Which way?" + kSep + "どちらへ？");
    EXPECT_TRUE(choice.active());
    EXPECT_EQ(choice.shownTexts(), (std::vector<std::string>{"左", "右"}));
    EXPECT_EQ(choice.menuid(), "path");

    // A window the script hid by force stays hidden.
    s.adv->AdvGrp_Hide(true, false);
    s.adv->ReapplyText();
    EXPECT_FALSE(s.adv->shown());
    EXPECT_TRUE(s.adv->advHideForced);
}

// A host whose voice slots and auto wait the test sets.
struct VoiceHost : testing::RecordingHost {
    // Indexed directly by slot, so slots must lie in 0 to 7.
    std::array<VoiceState, 8> voices{};
    std::optional<float> autoWait;
    std::vector<std::string> played;
    VoiceState Voice(std::int32_t slot) const override { return voices[static_cast<std::size_t>(slot)]; }
    std::optional<float> AutoWaitProgress() const override { return autoWait; }
    void PlayVoice(const std::string& file, std::int32_t slot) override {
        played.push_back(file + " " + std::to_string(slot));
    }
};

TEST(UIAdv, TheVoiceMeterFillsFromTheVoiceThenTheAutoWait) {
    testing::AdvScene s;
    VoiceHost host;
    s.adv->SetHost(&host);
    // The meter's group does not exist until this call has set up the controls, so it must come
    // before the first look at it.
    s.adv->FrameProcesses();  // the controls set up: the meter exists, unseen
    ASSERT_NE(s.adv->voiceProgressGroup(), nullptr);
    EXPECT_EQ(s.adv->voiceProgressGroup()->GetComponent<platform::CanvasGroup>()->alpha, 0.0f);
    // Shows the window, without which VoiceStarted would not set voicePlaying.
    s.adv->ShowText("a line", "");
    const struct {
        bool active, playing;
        float pos, length;
        std::optional<float> autoWait;
        float fill;
    } frames[] = {
        {true, true, 1.0f, 4.0f, std::nullopt, 0.25f},
        {true, true, 1.0f, 0.0f, std::nullopt, 0.0f},  // no length: nothing to fill
        {false, false, 0.0f, 0.0f, 0.5f, 0.5f},       // the voice ended during an auto wait
    };
    s.adv->VoiceStarted();
    EXPECT_TRUE(s.adv->voicePlaying);
    for (const auto& f : frames) {
        // The fill is position over length, 1 / 4 = 0.25, and a length of 0 must give 0 instead of
        // a division. With no active voice the auto wait's progress is used directly.
        host.voices[0] = {f.active, f.playing, f.pos, f.length, "v/line"};
        host.autoWait = f.autoWait;
        s.adv->UpdateVoiceProgress();
        EXPECT_FLOAT_EQ(s.adv->voiceProgressFill(), f.fill);
    }
    // The last frame had no voice, and the update cleared the flag.
    EXPECT_FALSE(s.adv->voicePlaying);

    // The replay plays again every voice that is meant to play, on its own slot.
    host.voices[0] = {true, false, 0, 0, "v/a"};
    host.voices[3] = {true, true, 0, 0, "v/b"};
    host.voices[5] = {false, false, 0, 0, "v/c"};
    // Being meant to play is what counts: slot 0 is silent at the moment but active, so it is
    // replayed, while slot 5 is not active and is left out.
    s.adv->ReplayVoice();
    EXPECT_EQ(host.played, (std::vector<std::string>{"v/a 0", "v/b 3"}));
}

// With scale mode 0 and a height of 1080 the values follow 540 + 540 * width / 1920: 945 at 1440,
// 1080 at 1920 and 1215 at 2400, with no cap for wide screens. Mode 1 gives 1080 even at 2400.
TEST(UIAdv, TheSpeakerThumbnailCutOffFollowsTheScreen) {
    testing::AdvScene s;
    const struct {
        std::int32_t scaleMode;
        platform::Vector2 screen;
        float cutoff;
    } cases[] = {{1, {2400, 1080}, 1080}, {0, {2400, 1080}, 1215}, {0, {1920, 1080}, 1080}, {0, {1440, 1080}, 945}};
    for (const auto& c : cases) {
        UIEnvironment::scaleMode = c.scaleMode;
        UIEnvironment::screenSize = c.screen;
        s.adv->MaskSpeakerThumbnail();
        EXPECT_FLOAT_EQ(s.adv->speakerThumbCutoff(), c.cutoff) << c.screen.x << " mode " << c.scaleMode;
    }
    // These settings are static and would otherwise carry over into later tests.
    UIEnvironment::ResetForTests();
}

}  // namespace
}  // namespace bramble
