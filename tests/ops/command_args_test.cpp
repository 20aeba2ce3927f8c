/*
 * Checks how a command's words become arguments and how their text is read as numbers, flags or
 * strings. The first word is dropped and the others are sorted into keyed pairs and unkeyed words,
 * each group in line order. Values are converted only when a getter asks for them, so building
 * from malformed text succeeds and the read throws.
 */
#include "ops/command_args.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "script/ports.h"
#include "script/script_text.h"

namespace bramble {
namespace {

CommandArgs Parse(std::string_view line) { return CommandArgs(script_text::Split(line, ' ')); }

TEST(CommandArgsTest, SplitsKeyedAndUnkeyedWords) {
    struct Case {
        std::string_view line;
        std::vector<std::pair<std::string, std::string>> keyed;
        std::vector<std::string> unkeyed;
    };
    const Case cases[] = {
        {"bgm track01 TIME:1000 VOL:64", {{"TIME", "1000"}, {"VOL", "64"}}, {"track01"}},
        // Only a word with exactly one ":" is keyed; the command word itself is never an argument.
        {"se a:b:c KEY: :v", {{"KEY", ""}, {"", "v"}}, {"a:b:c"}},
        {"wait 1500", {}, {"1500"}},
        {"quake", {}, {}},
        {"film erase TIME:10 TIME:20", {{"TIME", "10"}, {"TIME", "20"}}, {"erase"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const CommandArgs a = Parse(c.line);
        // Both TIME pairs of the last case stay in the list; choosing between repeats is left to
        // the getters.
        EXPECT_EQ(a.keyed(), c.keyed);
        EXPECT_EQ(a.unkeyed(), c.unkeyed);
    }
}

TEST(CommandArgsTest, ReadsTypedValuesWithDefaultsAndTheLastRepeat) {
    const CommandArgs a = Parse("x TIME:10 TIME:20 VOL:-3 PAN:64.5 WAIT:TRUE CLIP:false name");
    EXPECT_EQ(a.Int("TIME", 0), 20);
    EXPECT_EQ(a.Int("VOL", 0), -3);
    EXPECT_EQ(a.Int("MISSING", 7), 7);
    // OptInt takes no default, so a caller can tell a missing key from a given 0.
    EXPECT_FALSE(a.OptInt("MISSING"));
    EXPECT_FLOAT_EQ(a.Float("PAN", 0), 64.5f);
    EXPECT_FLOAT_EQ(a.Float("MISSING", 1.5f), 1.5f);
    EXPECT_TRUE(a.Bool("WAIT", false));
    EXPECT_FALSE(a.Bool("CLIP", true));
    EXPECT_EQ(a.Str("MISSING", "d"), "d");
    EXPECT_EQ(a.Unkeyed(), "name");
    EXPECT_FALSE(a.Unkeyed(1));
    // Keys are compared exactly.
    EXPECT_FALSE(a.Has("time"));
}

TEST(CommandArgsTest, MalformedValuesAreFormatErrors) {
    const CommandArgs a = Parse("x TIME:1e3 VOL:abc PAN:1,5 WAIT:yes N:");
    // "N:" is present with an empty value, so it throws instead of giving the default 0.
    for (const char* key : {"TIME", "VOL", "N"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(a.Int(key, 0), FormatError);
    }
    EXPECT_THROW(a.Float("PAN", 0), FormatError);
    EXPECT_THROW(a.Bool("WAIT", false), FormatError);
    // Eleven digits exceed the 32-bit limit of 2147483647.
    EXPECT_THROW(command_args::ToInt("99999999999", "n"), FormatError);
    EXPECT_THROW(command_args::ToFloat("nan", "f"), FormatError);
    EXPECT_EQ(command_args::ToInt(" 12 ", "n"), 12);
    EXPECT_FLOAT_EQ(command_args::ToFloat("0.25", "f"), 0.25f);
    EXPECT_TRUE(command_args::ToBool("True", "b"));
}

TEST(CommandArgsTest, ReadsTheWordsOfASplitCommand) {
    ScriptCommand cmd;
    cmd.words = {".se1", "hit", "PAN:0"};
    const CommandArgs a(cmd);
    EXPECT_EQ(a.Unkeyed(), "hit");
    // The default 5 differs from the given 0, which proves that a zero value counts as present.
    EXPECT_EQ(a.Int("PAN", 5), 0);
}

}  // namespace
}  // namespace bramble
