// The rules of the effect, audio, choice and '@' commands on their own: channel tables, value
// conversions, the choice line, move-list lines, effect parameters and random numbers.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "core/error.h"
#include "core/utf8.h"
#include "ops/at_commands.h"
#include "ops/command_args.h"
#include "script/script_text.h"
#include "ops/command_host.h"
#include "ops/commands_flow.h"

namespace bramble {
namespace {

// These cases call the flow and at functions directly with script text or plain numbers and
// compare what comes back, so no ScriptOps, scene or audio device takes part. Where a function
// needs a host for labels or voice positions it gets NullCommandHost, and a failed lookup there
// shows as an exception. Errors are told apart by type: std::out_of_range for an unknown option
// key, position or label, std::invalid_argument for a stray word or an unknown cut-in name,
// FormatError for malformed numbers or parameters.
TEST(CommandRulesTest, VoiceAndSoundEffectChannelTables) {
    struct Case {
        std::int32_t digit;
        std::int32_t voice, se, streamse;
    };
    // No digit is -1: the voice is voice 0, "se" sfx0, "streamse" (slot 0) sfx0.
    const Case cases[] = {
        {-1, 2, 12, 12}, {0, 2, 12, 13}, {1, 3, 13, 14}, {2, 4, 14, 15}, {3, 5, 15, 12}, {7, 9, 12, 12}, {9, 11, 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digit);
        // The voice channel is the digit plus 2, with -1 counted as 0. This function sets no upper
        // limit: 9 gives 11.
        EXPECT_EQ(flow::VoiceChannel(c.digit), c.voice);
        // Two steps: the command and digit give a slot, then the slot gives a channel. For "se"
        // the digits 0 to 3 are channels 12 to 15, and a larger digit such as 7 falls back to 12.
        EXPECT_EQ(flow::SfxChannel(flow::SfxSlot("se", c.digit)), c.se);
        // "streamse" with a digit lies one slot further than "se": digit 2 becomes slot 3 and so
        // channel 15, while digit 3 becomes slot 4, which is outside the table and falls back to
        // 12.
        EXPECT_EQ(flow::SfxChannel(flow::SfxSlot("streamse", c.digit)), c.streamse);
    }
    EXPECT_EQ(flow::SfxChannel(-2), 11);  // the system channel, only by the operation's own slot
}

TEST(CommandRulesTest, SoundWaitsUseThePlayingMappingAndNeverPassTheLastChannel) {
    struct Case {
        std::int32_t slot;
        // Channel numbers, not slots: 12 here means that sfx0 is looping.
        std::set<std::int32_t> looping;
        std::optional<std::int32_t> channel;
    };
    const Case cases[] = {
        {-1, {}, 12},          // "se wait": sfx0, never the system channel
        {-1, {12}, 13},        // sfx0 loops: the next one
        {3, {}, 15},           // "se3 wait"
        {3, {15}, std::nullopt},  // sfx3 loops and is the last channel: nothing to wait on
        {9, {}, 12},           // "se9": sfx0, as it plays
        {4, {12}, 13},         // "streamse3" (slot 4): sfx0 loops, so sfx1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // The search starts at the channel the slot would play on and moves up past looping ones,
        // since a loop has no end to wait for. Slot 3 starts at 15, so a loop there leaves no
        // channel and the result is empty.
        EXPECT_EQ(flow::SfxWaitChannel(c.slot, [&](std::int32_t i) { return c.looping.count(i) != 0; }), c.channel);
    }
}

TEST(CommandRulesTest, PanRunsFromLeftToRight) {
    // The script counts pan from 0 to 128 with 64 as the middle, so the result is value / 64 - 1:
    // 96 / 64 - 1 = 0.5.
    EXPECT_FLOAT_EQ(flow::PanFromScript(0.0f), -1.0f);
    EXPECT_FLOAT_EQ(flow::PanFromScript(64.0f), 0.0f);
    EXPECT_FLOAT_EQ(flow::PanFromScript(128.0f), 1.0f);
    EXPECT_FLOAT_EQ(flow::PanFromScript(96.0f), 0.5f);
}

TEST(CommandRulesTest, SoundEffectArguments) {
    struct Case {
        const char* line;
        // The values stand in the order pos, time, delay, pitch, pan, vol. PITCH is in percent
        // (150 gives 1.5) and VOL is out of 128 (64 gives 0.5). Empty braces demand that a line
        // without options equals a default SoundArgs.
        flow::SoundArgs want;
    };
    const Case cases[] = {
        {"se hit", {}},
        {"se hit PAN:64 PITCH:150", {0, 0, 0, 1.5f, 0.0f, 1.0f}},
        {"se hit PAN:0 VOL:64 TIME:300", {0, 300, 0, 1.0f, -1.0f, 0.5f}},
        {"se hit PAN:128", {0, 0, 0, 1.0f, 1.0f, 1.0f}},
        // DELAYMS counts sample frames like DELAY, whatever its name says: 500 is 500 samples.
        {"se hit DELAYMS:500", {0, 0, 500, 1.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto got = flow::ReadSoundArgs(CommandArgs(script_text::Split(c.line, ' ')), NullCommandHost(), "hit");
        EXPECT_EQ(got.pos, c.want.pos);
        EXPECT_EQ(got.time, c.want.time);
        EXPECT_EQ(got.delay, c.want.delay);
        EXPECT_FLOAT_EQ(got.pitch, c.want.pitch);
        EXPECT_FLOAT_EQ(got.pan, c.want.pan);
        EXPECT_FLOAT_EQ(got.vol, c.want.vol);
    }
    // DELAY names a voice position ahead; there is none here.
    EXPECT_THROW(flow::ReadSoundArgs(CommandArgs(script_text::Split("se hit DELAY:0", ' ')), NullCommandHost(), "hit"),
                 std::out_of_range);
}

TEST(CommandRulesTest, SelectLinesWithLanguagesQuotesAndAPrompt) {
    // The line holds two variants, each introduced by the command separator. The second leaves its
    // prompt and first options unquoted, which works as long as they hold no blank.
    const std::string sep(utf8::kCmdLangSep);
    const std::string raw = sep + "select E:\"【Mina】Which way?\" S0:\"The left path\" S1:right S2:\"Stay here\"" + sep +
                            "select E:どっち？ S0:左 S1:右 S2:\"ここに いる\"";
    const flow::SelectMenu menu = flow::ParseSelect(raw);
    // The speaker name in its brackets is cut from the prompt. The prompts of both variants are
    // then joined by the text separator, a different constant from the one that splits the command
    // line.
    EXPECT_EQ(menu.prompt, std::string("Which way?") + std::string(utf8::kTextLangSep) + "どっち？");
    // There is one option list per language however many variants the line has; the indexing below
    // relies on it, hence the ASSERT.
    ASSERT_EQ(menu.options.size(), flow::kLanguages);
    EXPECT_EQ(menu.options[0], (std::vector<std::string>{"The left path", "right", "Stay here"}));
    EXPECT_EQ(menu.options[1], (std::vector<std::string>{"左", "右", "ここに いる"}));
    // The languages without a variant of their own see the first.
    EXPECT_EQ(menu.options[2], menu.options[0]);
    EXPECT_EQ(menu.options[3], menu.options[0]);

    // Runs of blanks count as one, and the letter before the option's digit is free: A0 and B1
    // work like S0 and S1. Without an E key the prompt is empty.
    const flow::SelectMenu one = flow::ParseSelect("select   A0:yes B1:no");
    EXPECT_EQ(one.prompt, "");
    EXPECT_EQ(one.options[0], (std::vector<std::string>{"yes", "no"}));
}

TEST(CommandRulesTest, MalformedSelectLinesAreErrors) {
    EXPECT_THROW(flow::ParseSelect("select S0:a X:b"), std::out_of_range);  // a key that is no option
    // A word without a colon has no key at all, so it gets another exception type than the unknown
    // key above.
    EXPECT_THROW(flow::ParseSelect("select S0:a stray"), std::invalid_argument);
    // An unclosed quote takes the rest of the line.
    EXPECT_EQ(flow::ParseSelect("select S0:\"open end").options[0], (std::vector<std::string>{"open end"}));
}

TEST(CommandRulesTest, VoicePositionsAndSoundLabelsMustExist) {
    CommandHost& none = NullCommandHost();
    // A missing position throws instead of counting as 0, which would pass for a sound without
    // delay.
    EXPECT_THROW(flow::VoicePosition(none, 0, "DELAY"), std::out_of_range);
    EXPECT_THROW(flow::SoundLabel(none, "track", "chorus"), std::out_of_range);
}

TEST(CommandRulesTest, RouteInfoFieldsTakeBlanksOrCommas) {
    struct Case {
        std::string line;
        at::RouteStep step;
    };
    const Case cases[] = {
        {"@RegisterRouteInfo 100,-50", {100.0f, -50.0f, 0.3f, 0.0f, -1.0f, 0.0f}},
        {"@RegisterRouteInfo 100 -50 500 20", {100.0f, -50.0f, 0.5f, 20.0f, -1.0f, 0.0f}},
        {"@RegisterRouteInfo 1, 2,  3,4 ,64,90", {1.0f, 2.0f, 0.003f, 4.0f, 64.0f, 90.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Two outcomes must be kept apart: too few fields give an empty result, while a field that
        // is no number throws. The third field is in milliseconds and stored in seconds, so 500
        // becomes 0.5; left out, it is 0.3. The other optional fields default to 0, -1 and 0.
        const auto parsed = at::ParseRouteInfo(c.line);
        ASSERT_TRUE(parsed);
        const at::RouteStep& s = *parsed;
        EXPECT_FLOAT_EQ(s.x, c.step.x);
        EXPECT_FLOAT_EQ(s.y, c.step.y);
        EXPECT_FLOAT_EQ(s.time, c.step.time);
        EXPECT_FLOAT_EQ(s.z, c.step.z);
        EXPECT_FLOAT_EQ(s.transparency, c.step.transparency);
        EXPECT_FLOAT_EQ(s.rotation, c.step.rotation);
    }
    // Both coordinates are required; one alone does not make a step.
    EXPECT_FALSE(at::ParseRouteInfo("@RegisterRouteInfo 100"));
    EXPECT_FALSE(at::ParseRouteInfo("@RegisterRouteInfo"));
    EXPECT_THROW(at::ParseRouteInfo("@RegisterRouteInfo 100,left"), FormatError);
}

TEST(CommandRulesTest, EffectParametersAndCutinNames) {
    const auto p = at::ParseEffectParameters("delay=0.25&decay=0.5");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p.at("delay"), 0.25f);
    EXPECT_FLOAT_EQ(p.at("decay"), 0.5f);
    // Empty text means no parameters and is valid, but once there is text each part needs an
    // equals sign and a number.
    EXPECT_TRUE(at::ParseEffectParameters("").empty());
    EXPECT_THROW(at::ParseEffectParameters("delay"), FormatError);
    EXPECT_THROW(at::ParseEffectParameters("delay=x"), FormatError);
    EXPECT_EQ(at::CutinAnimation("Scroll"), 0);
    EXPECT_EQ(at::CutinAnimation("Fade"), 1);
    EXPECT_EQ(at::CutinAnimation("Zoom"), 2);
    // Names match by exact case, so a lower-case spelling is an error, not a default animation.
    EXPECT_THROW(at::CutinAnimation("zoom"), std::invalid_argument);
}

TEST(CommandRulesTest, ThumbnailStepsBeyondTheVoicePositionsAreDropped) {
    const std::vector<std::string> args = {"200", "true", "mina", "mina:smile", "mina:sad", "mina:angry"};
    // The images start at the fourth argument and pair with the voice positions in order, so the
    // shorter list sets the count: three images and two positions give two steps. Positions are
    // samples at 48000 a second, so 24000 is 0.5 s. The colon in an image name becomes a comma.
    const auto steps = at::ThumbnailSteps(args, {24000, 96000});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].image, "mina,smile");
    EXPECT_FLOAT_EQ(steps[0].time, 0.5f);
    EXPECT_EQ(steps[1].image, "mina,sad");
    EXPECT_FLOAT_EQ(steps[1].time, 2.0f);
    EXPECT_TRUE(at::ThumbnailSteps(args, {}).empty());
    EXPECT_TRUE(at::ThumbnailSteps({"200", "true", "mina"}, {1, 2}).empty());
}

TEST(CommandRulesTest, RandomNumbersStayBelowTheBound) {
    struct Case {
        float value;
        std::int32_t bound, result;
    };
    // The result is value * bound cut to a whole number: 0.34 * 3 = 1.02 gives 1. A value of
    // exactly 1.0 would reach the bound itself, so it is held at bound - 1. A bound of zero or
    // less gives 0.
    const Case cases[] = {{0.0f, 3, 0}, {0.34f, 3, 1}, {0.99f, 3, 2}, {1.0f, 3, 2}, {1.0f, 1, 0}, {0.5f, 0, 0}, {0.5f, -4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.bound));
        EXPECT_EQ(at::RandomBelow(c.value, c.bound), c.result);
    }
}

}  // namespace
}  // namespace bramble
