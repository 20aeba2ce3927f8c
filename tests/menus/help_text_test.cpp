// The help texts: blocks and variable blocks of "help.txt", the errors that end the reading, and
// which per-character volume rectangles may show their text.

#include <gtest/gtest.h>

#include "menus/help_text.h"

namespace bramble {
namespace {

TEST(HelpText, VariableBlocksExpandIntoOneEntryPerValue) {
    const HelpTexts t = ParseHelpText({"$ch", "a,b", "A1,B1", "A2,B2", "A3,B3", "A4,B4", "", "#vol${ch}",
                                       "Volume ${ch}", "音量${ch}", "", "${ch}", "comment", "#plain", "Text speed",
                                       "速度", "速度", "速度"});
    EXPECT_EQ(t.error, "");
    ASSERT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(t.entries.at("vola")[0], "Volume A1");
    EXPECT_EQ(t.entries.at("volb")[0], "Volume B1");
    EXPECT_EQ(t.entries.at("volb")[1], "音量B2");
    EXPECT_EQ(t.entries.at("volb")[2], "");  // an empty text line is a text
    EXPECT_EQ(t.entries.at("volb")[3], "B4");
    EXPECT_EQ(t.entries.at("plain")[1], "速度");
}

TEST(HelpText, ErrorsEndTheReadingAndKeepWhatCameBefore) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t kept;
    };
    const Case cases[] = {
        {{"#a", "1", "2", "3", "4", "#b${x", "1", "2", "3", "4"}, 1},          // "${" without "}"
        {{"#a", "1", "2", "3", "4", "#b${x}", "1", "2", "3", "4"}, 1},         // no such variable
        {{"#a", "1", "2", "3", "4", "#a", "1", "2", "3", "4"}, 1},             // defined twice
        {{"#a", "1", "2", "3", "4", "#b", "1", "2"}, 1},                       // cut short
        {{"$v", "a,b", "A", "B,B", "C,C", "D,D", "#k${v}", "1", "2", "3", "4"}, 0},  // too few values
    };
    for (const Case& c : cases) {
        const HelpTexts t = ParseHelpText(c.lines);
        EXPECT_NE(t.error, "") << c.lines[5];
        EXPECT_EQ(t.entries.size(), c.kept) << c.lines[5];
    }
}

TEST(HelpText, VolumeRectanglesFollowTheirCharactersFlags) {
    const std::vector<std::string> names = {"textspeed", "volHelvi", "volOrimi", "volSelka", "volOrimi"};
    int flag12 = 0;
    const auto flags = [&](int n) { return n == 12 ? flag12 : n == 11 ? 1 : 0; };
    EXPECT_TRUE(HelpAllowed(names, "textspeed", flags));
    EXPECT_TRUE(HelpAllowed(names, "volHelvi", flags));
    EXPECT_FALSE(HelpAllowed(names, "volOrimi", flags));
    flag12 = 1;
    EXPECT_TRUE(HelpAllowed(names, "volOrimi", flags));
    EXPECT_FALSE(HelpAllowed(names, "volSelka", flags));  // flag 13
    // A name registered again keeps its first place; without "volHelvi" every rectangle may.
    EXPECT_TRUE(HelpAllowed({"volA", "volB"}, "volB", flags));
}

}  // namespace
}  // namespace bramble
