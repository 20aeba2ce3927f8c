/*
 * Command lines reach ParseRunOptions as plain lists of strings without a program name in front,
 * and the tests read back its two results, the filled options and an error text that is empty on
 * success. A refused command line is reported through that text and not by an exception. The
 * language names are also checked directly on LanguageFromName, whose numbers are the ones the
 * options carry.
 */
#include <gtest/gtest.h>

#include "engine/run_options.h"

namespace bramble {
namespace {

TEST(RunOptions, ReadsEveryOption) {
    auto r = ParseRunOptions({"--game", "g", "--headless", "--lang", "jp", "--save-dir", "s",
                              "--choices", "2,1,3", "--max-frames", "500", "--continue"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.gameDir, "g");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.lang, 1);
    EXPECT_EQ(r.options.saveDir, "s");
    // The choices keep the order they were given in; they are not sorted.
    EXPECT_EQ(r.options.choices, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(r.options.maxFrames, 500);
    EXPECT_TRUE(r.options.continueStory);
    EXPECT_FALSE(r.options.help);
}

TEST(RunOptions, HelpNeedsNoGameFolder) {
    auto r = ParseRunOptions({"--help"});
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.options.help);
    EXPECT_NE(RunOptionsUsage().find("--choices"), std::string::npos);
    // Where saves, settings and the cache go, with and without --save-dir.
    for (const char* where : {"~/.local/share/bramble", "$XDG_DATA_HOME", "~/.cache/bramble", "DIR/cache"})
        EXPECT_NE(RunOptionsUsage().find(where), std::string::npos) << where;
}

TEST(RunOptions, RefusesBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Zero is refused both as a choice and as a frame limit, and an empty item as in "1,,2" spoils
    // the whole list.
    const Case cases[] = {
        {{}, "no game folder"},
        {{"--headless"}, "no game folder"},
        {{"--game"}, "needs a value"},
        {{"--game", "g", "--lang", "de"}, "unknown language"},
        {{"--game", "g", "--choices", "1,,2"}, "bad choice list"},
        {{"--game", "g", "--choices", "0"}, "bad choice list"},
        {{"--game", "g", "--max-frames", "0"}, "bad frame limit"},
        {{"--game", "g", "--max-frames", "ten"}, "bad frame limit"},
        {{"--game", "g", "--window"}, "unknown option"},
    };
    for (const auto& c : cases) {
        // The joined arguments only label a failure with the command line that caused it.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        auto r = ParseRunOptions(c.args);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // An error has to stay on a single line, whatever the fault.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(RunOptions, LanguageNames) {
    EXPECT_EQ(LanguageFromName("en"), 0);
    EXPECT_EQ(LanguageFromName("jp"), 1);
    EXPECT_EQ(LanguageFromName("cn"), 2);
    EXPECT_EQ(LanguageFromName("tc"), 3);
    // The accepted name is "jp"; the language code "ja" gives no value, not a default language.
    EXPECT_EQ(LanguageFromName("ja"), std::nullopt);
}

}  // namespace
}  // namespace bramble
