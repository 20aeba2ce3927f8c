/*
 * Looks fonts up by language, by file and by family name, and checks what comes back when the
 * wanted font is absent or unreadable. A look-up either returns a font, whose faces are counted
 * from index 0 with fallbacks behind the first, or throws FontError. Layouts and glyph quads are
 * then built from the odd results, since a font that loads must also be usable. The last test runs
 * in a child process because it needs a different fontconfig setup.
 */
#include "platform/text/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/log.h"
#include "platform/text/text_layout.h"
#include "platform/widgets.h"
#include "support/temp_dir.h"

namespace bramble::platform {
namespace {

// The sample must be found at index 0, so text in a language is drawn with that language's own
// face and not with a fallback. 们 and 們 are the simplified and traditional forms of one character,
// which keeps the two Chinese cases distinct.
TEST(Font, EachLanguageHasItsFaceFirst) {
    struct Case {
        FontLanguage lang;
        const char* first;
        char32_t sample;
    } cases[] = {
        {FontLanguage::English, "DejaVu Sans", U'a'},
        {FontLanguage::Japanese, "Noto Sans CJK JP", U'あ'},
        {FontLanguage::SimplifiedChinese, "Noto Sans CJK SC", U'们'},
        {FontLanguage::TraditionalChinese, "Noto Sans CJK TC", U'們'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const auto font = Font::ForLanguage(c.lang);
        EXPECT_EQ(font->name(), c.first);
        EXPECT_EQ(font->FaceFor(c.sample), 0u);
        EXPECT_GE(font->faceCount(), 2u);
        EXPECT_EQ(Font::ForLanguage(c.lang), font);  // one per language
        // Metrics are fractions of the font size: an ascender of 0.5 is 20 units at size 40. The
        // descender is a positive distance below the baseline.
        const FontMetrics m = font->metrics();
        EXPECT_GT(m.ascender, 0.5f);
        EXPECT_GT(m.descender, 0.0f);
    }
}

TEST(Font, MissingFontsGiveAClearErrorOrAFallback) {
    test_support::TempDir dir;
    EXPECT_THROW(
        {
            try {
                Font::FromFile((dir / "none.ttf").string());
            } catch (const FontError& e) {
                EXPECT_NE(std::string(e.what()).find("font file not found"), std::string::npos);
                // Thrown again so that the outer EXPECT_THROW still sees the exception; swallowing
                // it here would make that check fail.
                throw;
            }
        },
        FontError);
    test_support::WriteText(dir / "junk.ttf", std::string(2000, 'x'));
    EXPECT_THROW(Font::FromFile((dir / "junk.ttf").string()), FontError);
    test_support::WriteText(dir / "empty.ttf", "");
    EXPECT_THROW(Font::FromFile((dir / "empty.ttf").string()), FontError);
    EXPECT_THROW(Font::FromFile(dir.str()), FontError);  // a folder
    // The same path loads further down without an index, so here the index alone must cause the
    // error, both past the end and below zero.
    EXPECT_THROW(Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 7), FontError);
    EXPECT_THROW(Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", -1), FontError);

    // A family that is not installed: the best match for the language, with a warning.
    log::Capture capture;
    const auto font = Font::FromFamily("No Such Family Bramble", FontLanguage::Japanese);
    EXPECT_TRUE(capture.contains("\"No Such Family Bramble\" is not installed"));
    TextSettings s;
    s.font = font;
    s.fontSize = 20;
    // A zero-width box sets no wrapping limit, so the text stays on one line.
    const TextLayout l = LayoutText("日本語", s, Vector2(0, 0));
    for (const PlacedGlyph& g : l.glyphs) EXPECT_NE(g.glyph, 0u);

    // A face without the characters and nothing behind it: its missing glyph, no crash.
    const auto latin = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(latin->faceCount(), 1u);
    s.font = latin;
    const TextLayout missing = LayoutText("日本", s, Vector2(0, 0));
    // Both characters keep a place in the layout though the face has neither; the assertion also
    // guards the indexing below.
    ASSERT_EQ(missing.glyphs.size(), 2u);
    EXPECT_EQ(missing.glyphs[0].glyph, 0u);
    EXPECT_NO_THROW(BuildGlyphQuads(missing, *latin, Vector2(0, 0)));
    // with a fallback the same face finds them behind it
    const auto backed = Font::FromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0,
                                       Font::ForLanguage(FontLanguage::Japanese));
    // Index 0 is still the Latin face, so a result above 0 means the character came from the
    // fallback.
    EXPECT_GT(backed->FaceFor(U'日'), 0u);
}

}  // namespace
}  // namespace bramble::platform

namespace bramble::platform {
namespace {

// With fontconfig knowing no fonts at all (its configuration replaced before first use, so in a
// process of its own): a clear error from the font look-ups, and texts that show nothing.
TEST(FontDeathTest, NoInstalledFontIsAClearErrorAndTextsShowNothing) {
    // The threadsafe style starts the test binary afresh and runs this test again up to the death
    // statement. A plain fork would inherit whatever fontconfig had already loaded for earlier
    // tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::TempDir dir;
    test_support::WriteText(dir / "fonts.conf",
                            "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + (dir / "cache").string() +
                                "</cachedir></fontconfig>\n");
    const std::string conf = (dir / "fonts.conf").string();
    // Failed expectations inside the child would not reach the parent, so the child gathers its
    // findings in flags and reports them through its exit code: 0 only if all of them hold.
    EXPECT_EXIT(
        {
            ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            log::Capture capture;
            bool clear = false;
            try {
                Font::ForLanguage(FontLanguage::Japanese);
            } catch (const FontError& e) {
                clear = std::string(e.what()) == "no font installed for language \"ja\"";
            }
            bool fromFamily = false;
            try {
                Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);
            } catch (const FontError&) {
                fromFamily = true;
            }
            Scene scene;
            Text& text = scene.CreateUIObject("label").AddComponent<Text>();
            text.SetText("日本語");
            const bool empty = text.EffectiveFont() == nullptr && text.preferredHeight() == 0 &&
                               text.layout().glyphs.empty() && text.BuildQuads().empty();
            const bool logged = capture.contains("text cannot be shown");
            std::exit(clear && fromFamily && empty && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace bramble::platform
