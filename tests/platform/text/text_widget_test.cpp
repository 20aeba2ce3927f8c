/*
 * Checks a text component against its rectangle and settings: how text wraps, how tall it gets and
 * where its glyph quads land. The fixture builds one 100 by 60 label in Japanese at size 20, so a
 * full-width character takes 20 units and the expected line counts follow by division. Results are
 * read straight after the setters, with no frame in between, so a stale layout shows up at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text_test_util.h"
#include "platform/widgets.h"

namespace bramble::platform {
namespace {

class TextWidgetTest : public ::testing::Test {
protected:
    // Declaration order matters: members initialise from top to bottom, and the references below
    // need the scene first and then the object.
    Scene scene;
    GameObject& obj = scene.CreateUIObject("label");
    Text& text = obj.AddComponent<Text>();
    RectTransform& rect = *obj.rectTransform();

    void SetUp() override {
        rect.SetSizeDelta(Vector2(100, 60));
        text.SetFont(Font::ForLanguage(FontLanguage::Japanese));
        text.SetFontSize(20);
    }
};

TEST_F(TextWidgetTest, LaysOutInItsRectangleAndFollowsItsSettings) {
    text.SetText("あいうえおかきくけこ");
    EXPECT_EQ(text_test::Lines(text.layout()), (std::vector<std::string>{"あいうえお", "かきくけこ"}));
    const float twoLines = text.preferredHeight();
    EXPECT_EQ(twoLines, PreferredHeight(text.text(), text_test::Settings(FontLanguage::Japanese, 20), 100));
    // Ten characters need 200 units, so a width of 400 holds them on one line.
    EXPECT_LT(text.GetPreferredHeight(400), twoLines);

    rect.SetSizeDelta(Vector2(60, 60));  // a narrower rectangle lays out again
    // Three characters of 20 fit in 60, so ten break as 3, 3, 3 and 1.
    EXPECT_EQ(text.layout().lines.size(), 4u);
    EXPECT_GT(text.preferredHeight(), twoLines);
    text.SetCharacterSpacing(100);  // two em a character: one a line
    EXPECT_EQ(text.layout().lines.size(), 10u);
    text.SetCharacterSpacing(0);
    text.SetFontSize(10);
    EXPECT_EQ(text.layout().lines.size(), 2u);
    text.SetLineSpacing(-50);
    const float packed = text.preferredHeight();
    text.SetLineSpacing(0);
    EXPECT_LT(packed, text.preferredHeight());
    text.SetWordWrap(false);
    EXPECT_EQ(text.layout().lines.size(), 1u);

    // Copies keep the settings.
    GameObject& copy = scene.Clone(obj);
    // Wrapped at size 10 this text would take two lines, so a single one shows that the clone kept
    // the wrap setting.
    EXPECT_EQ(copy.GetComponent<Text>()->layout().lines.size(), 1u);
    EXPECT_EQ(copy.GetComponent<Text>()->fontSize(), 10);
}

TEST_F(TextWidgetTest, QuadsSitInTheRectangleWithTheTextColour) {
    text.SetText("<alpha=#80>日</alpha>本");
    text.SetColor(Color(0, 0, 1, 1));
    text.SetAlignment(TextAlignment::UpperRight);
    const auto quads = text.BuildQuads();
    ASSERT_EQ(quads.size(), 2u);
    const Rect r = rect.rect();  // (-50, -30) to (50, 30)
    for (const GlyphQuad& q : quads) {
        EXPECT_GE(q.rect.xMin(), r.xMin());
        EXPECT_LE(q.rect.xMax(), r.xMax() + 1);
        EXPECT_LE(q.rect.yMax(), r.yMax() + 1);
        EXPECT_GE(q.rect.yMin(), r.yMax() - 30);
    }
    EXPECT_GT(quads[0].rect.xMin(), 0);  // right-aligned: both in the right half
    EXPECT_NEAR(quads[0].color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(quads[1].color, Color(0, 0, 1, 1));
    // a colour change needs no new layout and shows in the next quads
    const TextLayout* before = &text.layout();
    text.SetColor(Color(1, 1, 1, 0.5f));
    EXPECT_EQ(&text.layout(), before);
    // The second character lies outside the alpha tag, so it takes the text colour's alpha
    // unscaled.
    EXPECT_EQ(text.BuildQuads()[1].color, Color(1, 1, 1, 0.5f));
}

TEST(TextWidget, WithoutFontOrRectangleStillLaysOut) {
    Scene scene;
    Text& text = scene.CreateObject("plain").AddComponent<Text>();
    EXPECT_EQ(text.font(), nullptr);
    EXPECT_EQ(text.preferredHeight(), 0);
    text.SetText("Hello 世界");
    EXPECT_GT(text.preferredHeight(), 0);
    EXPECT_EQ(text.EffectiveFont(), Font::ForLanguage(FontLanguage::English));
    EXPECT_EQ(text.layout().lines.size(), 1u);
    // Five letters and two ideographs; the space gets no quad.
    EXPECT_EQ(text.BuildQuads().size(), 7u);
}

}  // namespace
}  // namespace bramble::platform
