/*
 * Checks how script text is cut into lines and how a text holding several languages is reduced to
 * one. The language is either passed in or asked from a source kept for the whole process, so a
 * test that sets a source has to clear it again.
 */
#include "media/assets/util_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bramble {
namespace {

using Lines = std::vector<std::string>;

TEST(UtilTextSplitLines, LineEndsBomAndInvalidBytes) {
    const std::string fffd = "\xEF\xBF\xBD";
    // CR LF is one line end, but LF CR is two and leaves an empty line between. A line end at the
    // very end adds no further line. Each invalid byte becomes its own replacement character. The
    // literal after \xFF is split because the b would otherwise be read as another hex digit.
    struct Case {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"\xEF\xBB\xBFx\r\ny", {"x", "y"}},
        {"\xEF\xBB", {fffd + fffd}},  // two bytes only: no mark to skip
        {"a\xFF" "b\n\xC3\xA9", {"a" + fffd + "b", "\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(UtilText::SplitLines(c.bytes), c.lines);
    }
}

TEST(UtilTextSplitLangStr, PartsByLanguage) {
    const std::string sep = "\xE2\x90\x82";
    // An empty part counts as present: language 1 of the four-part text gives the empty string and
    // does not fall back to the first part.
    struct Case {
        std::string text;
        int lang;
        std::string part;
    } cases[] = {
        {"plain", 0, "plain"},
        {"plain", 3, "plain"},
        {"A" + sep + "B", 0, "A"},
        {"A" + sep + "B", 1, "B"},
        {"A" + sep + "B", 2, "A"},  // fewer parts than the language needs: the first part
        {"en" + sep + sep + "cn" + sep + "tc", 1, ""},
        {"en" + sep + sep + "cn" + sep + "tc", 3, "tc"},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.lang));
        EXPECT_EQ(UtilText::SplitLangStr(c.text, c.lang), c.part);
    }
}

TEST(UtilTextSplitLangStr, FollowsTheLanguageSource) {
    const std::string sep = "\xE2\x90\x82";
    EXPECT_EQ(UtilText::CurrentLanguage(), 1);  // jp until the engine says otherwise
    int lang = 0;
    // The lambda holds a reference to the local lang and is asked on each call, so a change takes
    // effect at once. It must be cleared before lang goes out of scope.
    UtilText::SetLanguageSource([&] { return lang; });
    std::string name, text;
    UtilText::SplitLangStr("Ann" + sep + "An", "Hi" + sep + "Yo", name, text);
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(text, "Hi");
    lang = 1;
    EXPECT_EQ(UtilText::SplitLangStr("Hi" + sep + "Yo"), "Yo");
    UtilText::SetLanguageSource({});
    EXPECT_EQ(UtilText::CurrentLanguage(), 1);
}

}  // namespace
}  // namespace bramble
