#include "platform/text/rich_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"

namespace bramble::platform {
namespace {

std::string Shown(const std::vector<StyledChar>& chars) { return utf8::FromUtf32(PlainText(chars)); }

TEST(RichText, TagsAreTakenOutAndTheRestShowsAsText) {
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"plain", "plain"},
        {"<b>x</b>y", "xy"},
        {"<i>a</i><size=10> </size>b", "a b"},
        {"<color=#ff0000>red</color>", "red"},
        {"<COLOR=\"blue\">b</Color>", "b"},
        {"<alpha=#00>hidden", "hidden"},
        {"<size=150%>big</size><size=+4>more</size><size=-2>less</size>", "bigmoreless"},
        // not markup: unknown names, bad values, unclosed or interrupted tags
        {"<T 0>", "<T 0>"},
        {"<u>x</u>", "<u>x</u>"},
        {"<alpha=#zz>x", "<alpha=#zz>x"},
        {"<alpha=80>x", "<alpha=80>x"},
        {"<size=big>x", "<size=big>x"},
        {"<color=#12345>x", "<color=#12345>x"},
        {"<b=1>x", "<b=1>x"},
        {"a < b", "a < b"},
        {"a <b", "a <b"},
        {"<<b>x", "<x"},
        {"1 > 0", "1 > 0"},
        {"<>", "<>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Shown(ParseRichText(c.in, 20)), c.shown);
    }
}

TEST(RichText, StylesFollowTheirTagsAndNest) {
    auto chars = ParseRichText("a<size=10>b<size=+5>c</size>d</size>e<size=50%>f", 20);
    std::vector<float> sizes;
    for (const auto& c : chars) sizes.push_back(c.size);
    EXPECT_EQ(sizes, (std::vector<float>{20, 10, 15, 10, 20, 10}));

    chars = ParseRichText("<color=#f00>r<color=#00ff0080>g</color>r</color>w", 20);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(chars[1].color, Color(0, 1, 0, 128 / 255.0f));
    EXPECT_EQ(chars[2].color, Color(1, 0, 0, 1));
    EXPECT_EQ(chars[3].color, Color::white());

    chars = ParseRichText("<i><i>a</i>b</i>c<b>d</b>", 20);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_TRUE(chars[0].italic);
    EXPECT_TRUE(chars[1].italic);
    EXPECT_FALSE(chars[2].italic);
    EXPECT_TRUE(chars[3].bold);
    EXPECT_FALSE(chars[3].italic);

    // an unmatched closing tag changes nothing; sizes never go below zero
    chars = ParseRichText("</size></i></color>a<size=-50>b", 20);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].size, 20);
    EXPECT_EQ(chars[1].size, 0);
}

// The reveal writes an alpha tag before characters of Japanese text; each tag must reach exactly
// the code points after it, whole.
TEST(RichText, AlphaTagsReachTheRightCodePointsOfJapaneseText) {
    const std::string text = "<alpha=#ff>日本<alpha=#80>語の<b><alpha=#00>テ</b>キスト<alpha=#ff>。";
    const auto chars = ParseRichText(text, 40);
    const std::u32string expect = U"日本語のテキスト。";
    ASSERT_EQ(PlainText(chars), expect);
    const int alphas[] = {255, 255, 128, 128, 0, 0, 0, 0, 255};
    for (std::size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<int>(std::lround(chars[i].alpha * 255)), alphas[i]);
        // the byte offset points at the code point itself in the source
        std::size_t len = 0;
        EXPECT_EQ(utf8::DecodeAt(text, chars[i].byteOffset, &len), expect[i]);
        EXPECT_EQ(len, 3u);
    }
    EXPECT_TRUE(chars[4].bold);
    EXPECT_FALSE(chars[5].bold);
    // "</alpha>" goes back to opaque
    EXPECT_EQ(ParseRichText("<alpha=#40>あ</alpha>い", 20)[1].alpha, 1.0f);
}

TEST(RichText, BrokenUtf8ReadsAsReplacementCharacters) {
    // a tag cut into the middle of a three-byte character: the pieces are no characters
    std::string text = "日";
    text.insert(1, "<alpha=#80>");
    const auto chars = ParseRichText(text, 20);
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].cp, utf8::kReplacement);
    EXPECT_EQ(chars[1].cp, utf8::kReplacement);
    EXPECT_EQ(chars[1].alpha, 128 / 255.0f);
    EXPECT_EQ(chars[2].cp, utf8::kReplacement);
}

TEST(RichText, WithoutMarkupEveryCharacterIsText) {
    EXPECT_EQ(Shown(ParseRichText("<b>x</b>", 20, false)), "<b>x</b>");
    // a size that is no number is treated as 0
    EXPECT_EQ(ParseRichText("x", std::nanf(""))[0].size, 0);
}

}  // namespace
}  // namespace bramble::platform
