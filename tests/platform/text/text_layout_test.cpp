#include "platform/text/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/text/text_test_util.h"

namespace bramble::platform {
namespace {

using text_test::Lines;
using text_test::Settings;
using text_test::Width;

TEST(TextShaping, EveryLanguageShapesWithRealGlyphs) {
    struct Case {
        FontLanguage lang;
        const char* text;
    } cases[] = {
        {FontLanguage::English, "The quick brown fox, \"jumps\" over 12 lazy dogs!"},
        {FontLanguage::English, "Mixed: 日本語 and 中文"},
        {FontLanguage::Japanese, "吾輩は猫である。名前はまだ無い。ひらがなカタカナｶﾀｶﾅ、ABC"},
        {FontLanguage::SimplifiedChinese, "我们今天去公园散步吧，好吗？"},
        {FontLanguage::TraditionalChinese, "我們今天去公園散步吧，好嗎？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextSettings s = Settings(c.lang);
        const TextLayout l = LayoutText(c.text, s, Vector2(0, 0));
        ASSERT_EQ(l.lines.size(), 1u);
        EXPECT_EQ(l.plain, utf8::ToUtf32(c.text));
        std::u32string covered;
        for (const PlacedGlyph& g : l.glyphs) {
            EXPECT_NE(g.glyph, 0u) << "missing glyph for U+" << std::hex << static_cast<unsigned>(g.cp);
            covered.push_back(g.cp);
        }
        EXPECT_EQ(covered, l.plain);  // one glyph per character in these texts
        for (std::size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GT(l.glyphs[i].x, l.glyphs[i - 1].x);
    }
    // The Japanese font draws kanji with its own face; the English one finds them behind its Latin face.
    const auto en = Font::ForLanguage(FontLanguage::English);
    const auto jp = Font::ForLanguage(FontLanguage::Japanese);
    EXPECT_EQ(jp->FaceFor(U'猫'), 0u);
    EXPECT_GT(en->FaceFor(U'猫'), 0u);
    EXPECT_EQ(en->FaceFor(U'A'), 0u);
    EXPECT_NE(en->name(), jp->name());
}

// CJK characters are one em wide, so at size 20 in a 100-wide box five fit on a line.
TEST(TextWrapping, CjkLineBreakRules) {
    struct Case {
        FontLanguage lang;
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {FontLanguage::Japanese, "あいうえおかきくけこさ", {"あいうえお", "かきくけこ", "さ"}},
        // a small kana never starts a line: the character before it moves down with it
        {FontLanguage::Japanese, "あいうえおっかきく", {"あいうえ", "おっかきく"}},
        {FontLanguage::Japanese, "あいうえおゃ", {"あいうえ", "おゃ"}},
        {FontLanguage::Japanese, "コーヒーコーヒー", {"コーヒー", "コーヒー"}},
        // nor a closing bracket or closing punctuation
        {FontLanguage::Japanese, "あいうえお」かき", {"あいうえ", "お」かき"}},
        {FontLanguage::Japanese, "あいうえお。かき", {"あいうえ", "お。かき"}},
        {FontLanguage::Japanese, "あいうえお、』かき", {"あいうえ", "お、』かき"}},
        {FontLanguage::Japanese, "あいうえお、』」", {"あいうえ", "お、』」"}},
        // nor a dash: "——" stays whole with the character before it
        {FontLanguage::Japanese, "あいうえ——かき", {"あいう", "え——かき"}},
        {FontLanguage::Japanese, "あいうえお――か", {"あいうえ", "お――か"}},
        // an opening bracket never ends a line
        {FontLanguage::Japanese, "あいうえ「おかき」", {"あいうえ", "「おかき」"}},
        {FontLanguage::Japanese, "あいう『「えおか", {"あいう", "『「えおか"}},
        // a line feed always breaks
        {FontLanguage::Japanese, "あい\nうえ\r\nお\n", {"あい", "うえ", "お", ""}},
        {FontLanguage::SimplifiedChinese, "我们今天去公园散步吧", {"我们今天去", "公园散步吧"}},
        {FontLanguage::SimplifiedChinese, "我们今天去，公园", {"我们今天", "去，公园"}},
        {FontLanguage::SimplifiedChinese, "他说“你好”吗", {"他说“你", "好”吗"}},
        {FontLanguage::TraditionalChinese, "我們今天去公園散步", {"我們今天去", "公園散步"}},
        {FontLanguage::TraditionalChinese, "我們今天「去」公園", {"我們今天", "「去」公園"}},
        {FontLanguage::TraditionalChinese, "我們今天去！公園", {"我們今天", "去！公園"}},
        // nothing else to break at: the rule gives way rather than overflow
        {FontLanguage::Japanese, "ーーーーーーー", {"ーーーーー", "ーー"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout l = LayoutText(c.text, Settings(c.lang), Vector2(100, 0));
        EXPECT_EQ(Lines(l), c.lines);
        for (const TextLine& line : l.lines) EXPECT_LE(line.width, 100.01f);
    }
}

TEST(TextWrapping, LatinBreaksAtSpacesAndInsideWordsTooLongForALine) {
    const TextSettings s = Settings(FontLanguage::English);
    const float helloWorld = Width("hello world", s);
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"hello world foo", helloWorld + 1, {"hello world", "foo"}},
        {"hello world foo", helloWorld - 1, {"hello", "world foo"}},
        {"world   hello", Width("world", s) + 0.5f, {"world", "hello"}},  // the spaces hang at the end
        {"well-known", Width("well-kno", s), {"well-", "known"}},
        {"hello 日本語です", Width("hello 日本", s) + 0.5f, {"hello 日本", "語です"}},
        {"日本語english", Width("日本語eng", s), {"日本語", "english"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lines(LayoutText(c.text, s, Vector2(c.width, 0))), c.lines);
    }

    // A word longer than the line breaks inside it, filling each line as far as it goes.
    const std::string word = "Pneumonoultramicroscopicsilicovolcanoconiosis";
    const float width = Width("Pneumono", s) + 0.5f;
    const TextLayout l = LayoutText("a " + word + " b", s, Vector2(width, 0));
    const std::vector<std::string> lines = Lines(l);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "a");
    EXPECT_EQ(lines[1], "Pneumono");
    std::string joined;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += lines[i];
        EXPECT_LE(l.lines[i].width, width);
        if (i + 1 < lines.size()) {  // full lines: one more letter would not fit
            const std::string more = lines[i] + word[joined.size()];
            EXPECT_GT(Width(more, s), width) << more;
        }
    }
    EXPECT_EQ(joined, word + " b");
    // A box narrower than one character still shows one character a line.
    EXPECT_EQ(Lines(LayoutText("abc", s, Vector2(1, 0))), (std::vector<std::string>{"a", "b", "c"}));
    // Without wrapping the line stays whole.
    TextSettings noWrap = s;
    noWrap.wrap = false;
    EXPECT_EQ(LayoutText("hello world foo", noWrap, Vector2(10, 0)).lines.size(), 1u);
}

TEST(TextLayout, PreferredHeightGrowsByOneLineStepPerLine) {
    struct Case {
        FontLanguage lang;
        float size;
        float lineSpacing;
    } cases[] = {
        {FontLanguage::English, 49, -5},
        {FontLanguage::English, 35, 0},
        {FontLanguage::Japanese, 40, 0},
        {FontLanguage::SimplifiedChinese, 42, -10},
        {FontLanguage::TraditionalChinese, 42, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.lang));
        TextSettings s = Settings(c.lang, c.size);
        s.lineSpacing = c.lineSpacing;
        const FontMetrics m = s.font->metrics();
        const float one = (m.ascender + m.descender) * c.size;
        const float step = m.lineHeight() * c.size + c.lineSpacing / 100 * c.size;
        const float em = c.size;
        EXPECT_NEAR(PreferredHeight("国", s, 0), one, 1e-3);
        EXPECT_NEAR(PreferredHeight("国\n国\n国", s, 0), one + 2 * step, 1e-3);
        // wrapping at a width adds lines: eight characters at three a line are three lines
        EXPECT_NEAR(PreferredHeight("国国国国国国国国", s, 3 * em + 1), one + 2 * step, 1e-3);
        EXPECT_NEAR(PreferredHeight("国国国国国国国国", s, 8 * em + 1), one, 1e-3);
        EXPECT_EQ(PreferredHeight("", s, 100), 0);
    }
    // Smaller size tags make a line lower; tags themselves take no room.
    const TextSettings s = Settings(FontLanguage::Japanese, 40);
    EXPECT_LT(PreferredHeight("<size=10>小さい</size>", s, 0), PreferredHeight("小さい", s, 0));
    EXPECT_EQ(PreferredHeight("<b><i>文字</i></b>", s, 0), PreferredHeight("文字", s, 0));
}

TEST(TextLayout, CharacterSpacingAndAlignment) {
    TextSettings s = Settings(FontLanguage::Japanese, 20);
    EXPECT_NEAR(Width("あいうえお", s), 100, 1e-3);
    s.characterSpacing = 10;  // a tenth of the size after each character
    EXPECT_NEAR(Width("あいうえお", s), 110, 1e-3);
    EXPECT_EQ(Lines(LayoutText("あいうえお", s, Vector2(100, 0))).size(), 2u);
    s.characterSpacing = -50;
    EXPECT_NEAR(Width("あいうえお", s), 50, 1e-3);
    s.characterSpacing = 0;
    EXPECT_NEAR(Width("<b>あいうえお</b>", s), 100 + 5 * 20 / 24.0f, 1e-3);  // bold strokes take room
    EXPECT_NEAR(Width("<i>あいうえお</i>", s), 100, 1e-3);

    s.characterSpacing = 0;
    const Vector2 box(200, 100);
    struct Case {
        TextAlignment align;
        float x, top;
    } cases[] = {
        {TextAlignment::UpperLeft, 0, 0},     {TextAlignment::UpperCenter, 50, 0},
        {TextAlignment::UpperRight, 100, 0},  {TextAlignment::MiddleLeft, 0, 0.5f},
        {TextAlignment::MiddleCenter, 50, 0.5f}, {TextAlignment::LowerRight, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        s.alignment = c.align;
        const TextLayout l = LayoutText("あいうえお", s, box);
        ASSERT_FALSE(l.glyphs.empty());
        EXPECT_NEAR(l.glyphs.front().x, c.x, 1e-3);
        EXPECT_NEAR(l.lines[0].baseline - l.lines[0].ascent, (box.y - l.height) * c.top, 1e-3);
    }
}

// The reveal rewrites the text with alpha tags every frame: lines must not move.
TEST(TextLayout, AlphaTagsChangeNeitherPlaceNorBreaks) {
    const std::string text = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";
    std::string tagged;
    const std::u32string cps = utf8::ToUtf32(text);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "<alpha=#%02x>", static_cast<unsigned>(i * 7 % 256));
        tagged += hex;
        utf8::Append(tagged, cps[i]);
    }
    for (FontLanguage lang : {FontLanguage::Japanese, FontLanguage::English}) {
        TextSettings s = Settings(lang, 36);
        s.color = Color(0.2f, 0.4f, 0.6f, 0.5f);
        const TextLayout plain = LayoutText(text, s, Vector2(300, 0));
        const TextLayout l = LayoutText(tagged, s, Vector2(300, 0));
        ASSERT_EQ(l.glyphs.size(), plain.glyphs.size());
        EXPECT_EQ(Lines(l), Lines(plain));
        EXPECT_GT(l.lines.size(), 2u);
        for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(l.glyphs[i].x, plain.glyphs[i].x);
            EXPECT_EQ(l.glyphs[i].y, plain.glyphs[i].y);
            EXPECT_EQ(l.glyphs[i].cp, cps[i]);
            // the tag's alpha multiplies the text colour's
            EXPECT_NEAR(l.glyphs[i].color.a, 0.5f * static_cast<float>(i * 7 % 256) / 255.0f, 1e-6);
            EXPECT_EQ(l.glyphs[i].color.r, 0.2f);
            EXPECT_EQ(plain.glyphs[i].color.a, 0.5f);
        }
    }
}

TEST(TextLayout, OddInputGivesAnEmptyOrPlainLayoutNeverACrash) {
    TextSettings s = Settings(FontLanguage::Japanese);
    const char* texts[] = {"", "\n\n", "\r", "\t a", "\x01\x02x", "\xff\xfe", "<size=99999>x", "<size=0>x</size>y"};
    const float sizes[] = {0, -5, std::nanf(""), INFINITY, 20, 5000};
    for (const char* t : texts) {
        for (float size : sizes) {
            SCOPED_TRACE(std::string(t) + " @ " + std::to_string(size));
            s.fontSize = size;
            s.lineSpacing = std::nanf("");
            TextLayout l;
            ASSERT_NO_THROW(l = LayoutText(t, s, Vector2(50, 50)));
            EXPECT_TRUE(std::isfinite(l.height));
            EXPECT_TRUE(std::isfinite(l.width));
            ASSERT_NO_THROW(BuildGlyphQuads(l, *s.font, Vector2(0, 0)));
        }
    }
    TextSettings noFont;
    EXPECT_THROW(LayoutText("x", noFont, Vector2(0, 0)), std::invalid_argument);
}

}  // namespace
}  // namespace bramble::platform
