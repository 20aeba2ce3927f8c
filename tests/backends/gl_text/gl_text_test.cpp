#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/gl_device.h"
#include "platform/text/font.h"
#include "support/text_scene.h"

namespace bramble::gl {
namespace {

using namespace platform;

// One GL device for the test program, current during each test. It is never destroyed: the
// driver's context goes with the process.
GlDevice* Device() {
    static GlDevice* const device = GlDevice::Headless(64, 40).release();
    return device;
}

class GlText : public ::testing::Test {
protected:
    test_support::CurrentDevice current{Device()};
};

float At(const std::vector<float>& img, int w, int x, int y) { return img[static_cast<std::size_t>(y) * w + x]; }

// The glyph of the first character, drawn by FreeType and put where the layout says, matches what
// the device drew there: its place (x from the pen, the baseline from the ascender) and its ink.
TEST_F(GlText, AGlyphsCoverageLandsAtItsPlace) {
    const int w = 64, h = 40;
    test_support::TextScene s(w, h);
    auto font = Font::ForLanguage(FontLanguage::Japanese);
    s.text->SetFont(font);
    s.text->SetFontSize(24);
    s.text->SetText("日");
    const std::vector<float> got = s.Draw();

    const PlacedGlyph& g = s.text->layout().glyphs.at(0);
    const GlyphBitmap bm = font->Rasterize(g.face, g.glyph, 24, false, false);
    ASSERT_GT(bm.width, 10);
    const int baseline = static_cast<int>(std::lround(font->metrics().ascender * 24));  // from the top
    std::vector<float> want(static_cast<std::size_t>(w) * h, 0.0f);
    for (int r = 0; r < bm.height; ++r) {
        for (int c = 0; c < bm.width; ++c) {
            const int x = bm.left + c, yDown = baseline - bm.top + r;
            ASSERT_TRUE(x >= 0 && x < w && yDown >= 0 && yDown < h);
            want[static_cast<std::size_t>(h - 1 - yDown) * w + x] = bm.coverage[static_cast<std::size_t>(r) * bm.width + c] / 255.0f;
        }
    }
    float worst = 0;
    int ink = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        worst = std::max(worst, std::abs(got[i] - want[i]));
        ink += got[i] > 0.5f;
    }
    EXPECT_LT(worst, 0.03f);
    EXPECT_GT(ink, 60);
    // The whole picture is what the quads and the atlas say, too.
    const std::vector<float> expected = s.Expected();
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 0.03f) << i;
}

// Per-character alpha: the same glyph twice, the second at alpha 0x40, shows at a quarter of the
// first's brightness texel for texel, one advance to the right.
TEST_F(GlText, PerCharacterAlphaShowsInThePixels) {
    const int w = 64, h = 40;
    test_support::TextScene s(w, h);
    s.text->SetFont(Font::ForLanguage(FontLanguage::Japanese));
    s.text->SetFontSize(24);
    s.text->SetText("日<alpha=#40>日");
    const std::vector<float> got = s.Draw();
    const auto& glyphs = s.text->layout().glyphs;
    ASSERT_EQ(glyphs.size(), 2u);
    const int advance = static_cast<int>(std::lround(glyphs[1].x - glyphs[0].x));
    EXPECT_EQ(advance, 24);
    float maxFirst = 0, maxSecond = 0;
    int compared = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < advance; ++x) {
            const float a = At(got, w, x, y), b = At(got, w, x + advance, y);
            maxFirst = std::max(maxFirst, a);
            maxSecond = std::max(maxSecond, b);
            if (a > 0.2f) {
                EXPECT_NEAR(b, a * 0x40 / 255.0f, 0.02f) << x << "," << y;
                ++compared;
            }
        }
    }
    EXPECT_GT(maxFirst, 0.95f);
    EXPECT_NEAR(maxSecond, 0x40 / 255.0f, 0.02f);
    EXPECT_GT(compared, 60);

    // Fully transparent characters leave the background; the text colour tints the rest.
    s.text->SetText("<alpha=#00>日</alpha>日");
    s.text->SetColor(Color(1, 0, 0, 1));
    const std::vector<float> half = s.Draw();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < advance; ++x) EXPECT_EQ(At(half, w, x, y), 0.0f);
    }
    EXPECT_GT(*std::max_element(half.begin(), half.end()), 0.95f);  // red channel of red text
}

}  // namespace
}  // namespace bramble::gl
