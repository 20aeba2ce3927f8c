#include "platform/text/glyph_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/text/text_test_util.h"

namespace bramble::platform {
namespace {

GlyphBitmap Box(std::int32_t w, std::int32_t h, std::uint8_t value) {
    GlyphBitmap b;
    b.width = w;
    b.height = h;
    b.coverage.assign(static_cast<std::size_t>(w) * h, value);
    return b;
}

std::uint8_t AlphaAt(const Texture& t, std::int32_t x, std::int32_t y) {
    return t.pixels[(static_cast<std::size_t>(y) * t.width() + x) * 4 + 3];
}

TEST(GlyphAtlas, PacksGlyphsApartWhereTheirTextureRectanglesSay) {
    GlyphAtlas atlas(64);
    std::vector<AtlasGlyph> placed;
    for (std::uint32_t i = 0; i < 12; ++i) {
        // top row full, the rest a quarter: rows must land bottom-up
        GlyphBitmap b = Box(10 + static_cast<std::int32_t>(i % 3), 7, 64);
        std::fill(b.coverage.begin(), b.coverage.begin() + b.width, std::uint8_t{255});
        placed.push_back(atlas.Add(GlyphKey{0, i, 20}, b));
    }
    EXPECT_EQ(atlas.glyphCount(), 12u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        const AtlasGlyph& g = placed[i];
        ASSERT_GE(g.page, 0);
        const Texture& t = *atlas.page(static_cast<std::size_t>(g.page));
        const auto x0 = static_cast<std::int32_t>(std::lround(g.uv.x * 64));
        const auto y0 = static_cast<std::int32_t>(std::lround(g.uv.y * 64));
        EXPECT_EQ(static_cast<std::int32_t>(std::lround(g.uv.width * 64)), g.width);
        EXPECT_EQ(static_cast<std::int32_t>(std::lround(g.uv.height * 64)), g.height);
        EXPECT_EQ(AlphaAt(t, x0, y0 + g.height - 1), 255);  // top row at the top of the rectangle
        EXPECT_EQ(AlphaAt(t, x0 + g.width - 1, y0), 64);
        EXPECT_EQ(AlphaAt(t, x0 - 1, y0), 0);  // the clear border
        for (std::size_t j = 0; j < i; ++j) {  // no two rectangles of a page overlap
            const AtlasGlyph& o = placed[j];
            if (o.page != g.page) continue;
            const bool apart = g.uv.xMax() <= o.uv.xMin() || o.uv.xMax() <= g.uv.xMin() ||
                               g.uv.yMax() <= o.uv.yMin() || o.uv.yMax() <= g.uv.yMin();
            EXPECT_TRUE(apart) << j;
        }
    }
    // a 64-texel page holds about 20 such glyphs' worth of shelves: twelve more open a new page
    for (std::uint32_t i = 12; i < 40; ++i) atlas.Add(GlyphKey{0, i, 20}, Box(12, 7, 1));
    EXPECT_GE(atlas.pageCount(), 2u);
    // the same key is drawn once
    const std::size_t count = atlas.glyphCount();
    EXPECT_EQ(atlas.Add(GlyphKey{0, 3, 20}, Box(30, 30, 9)).width, placed[3].width);
    EXPECT_EQ(atlas.glyphCount(), count);
    EXPECT_EQ(atlas.Find(GlyphKey{0, 3, 21}), nullptr);
}

TEST(GlyphAtlas, KeepsTheRegionWrittenUntilTheDeviceTakesIt) {
    GlyphAtlas atlas(128);
    atlas.Add(GlyphKey{0, 1, 20}, Box(10, 10, 200));
    ASSERT_EQ(atlas.pageCount(), 1u);
    EXPECT_EQ(atlas.TakeDirty(0), (AtlasRegion{0, 0, 128, 128}));  // a new page is sent whole
    EXPECT_FALSE(atlas.dirty(0));
    const AtlasGlyph a = atlas.Add(GlyphKey{0, 2, 20}, Box(5, 6, 200));
    const AtlasGlyph b = atlas.Add(GlyphKey{0, 3, 20}, Box(7, 3, 200));
    const auto d = atlas.TakeDirty(0);
    ASSERT_TRUE(d);
    for (const AtlasGlyph& g : {a, b}) {
        EXPECT_LE(d->x, g.uv.x * 128);
        EXPECT_LE(d->y, g.uv.y * 128);
        EXPECT_GE(d->x + d->width, g.uv.xMax() * 128);
        EXPECT_GE(d->y + d->height, g.uv.yMax() * 128);
    }
    EXPECT_LT(d->width * d->height, 128 * 128 / 4);
    atlas.Add(GlyphKey{0, 2, 20}, Box(5, 6, 200));  // known already: nothing written
    EXPECT_FALSE(atlas.dirty(0));
}

TEST(GlyphAtlas, BadOrOversizedBitmapsBecomeEmptyGlyphs) {
    GlyphAtlas atlas(32);
    EXPECT_EQ(atlas.Add(GlyphKey{0, 1, 300}, Box(40, 40, 1)).page, -1);
    GlyphBitmap shortData = Box(8, 8, 1);
    shortData.coverage.resize(10);
    EXPECT_EQ(atlas.Add(GlyphKey{0, 2, 20}, shortData).page, -1);
    EXPECT_EQ(atlas.Add(GlyphKey{0, 3, 20}, GlyphBitmap{}).page, -1);
    EXPECT_EQ(atlas.pageCount(), 0u);
    EXPECT_THROW(GlyphAtlas(4), std::invalid_argument);
}

TEST(GlyphQuads, ColdThenWarmAtlasAndCoverageUnderEveryQuad) {
    auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);  // its own atlas
    TextSettings s = text_test::Settings(FontLanguage::Japanese, 32);
    s.font = font;
    s.color = Color::white();
    const TextLayout l = LayoutText("日本語の<alpha=#00>見</alpha>えない 字", s, Vector2(0, 0));
    const auto quads = BuildGlyphQuads(l, *font, Vector2(-100, 50), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(quads.size(), 8u);  // the transparent glyph and the space give none
    const std::size_t glyphs = font->atlas().glyphCount();
    EXPECT_EQ(glyphs, 8u);
    for (const GlyphQuad& q : quads) {
        EXPECT_EQ(q.color, Color(1, 0, 0, 0.5f));
        EXPECT_GT(q.rect.width, 0);
        // inside the line box placed at (-100, 50)
        EXPECT_GE(q.rect.xMin(), -101);
        EXPECT_LE(q.rect.yMax(), 50 + 1);
        EXPECT_GE(q.rect.yMin(), 50 - l.height - 1);
        const Texture& t = *q.texture;
        int ink = 0;
        for (int y = static_cast<int>(q.uv.yMin() * t.height()); y < static_cast<int>(q.uv.yMax() * t.height()); ++y) {
            for (int x = static_cast<int>(q.uv.xMin() * t.width()); x < static_cast<int>(q.uv.xMax() * t.width()); ++x) {
                ink += AlphaAt(t, x, y) > 128;
            }
        }
        EXPECT_GT(ink, 10);
    }
    for (std::size_t p = 0; p < font->atlas().pageCount(); ++p) font->atlas().TakeDirty(p);
    // warm: the same text draws nothing new
    const auto again = BuildGlyphQuads(l, *font, Vector2(-100, 50));
    EXPECT_EQ(again.size(), quads.size());
    EXPECT_EQ(font->atlas().glyphCount(), glyphs);
    EXPECT_FALSE(font->atlas().dirty(0));
    // bold and italic are glyphs of their own; huge text is drawn from a scaled glyph
    const TextLayout styled = LayoutText("<b>日</b><i>日</i><size=1000>日</size>", s, Vector2(0, 0));
    const auto sq = BuildGlyphQuads(styled, *font, Vector2(0, 0));
    ASSERT_EQ(sq.size(), 3u);
    EXPECT_EQ(font->atlas().glyphCount(), glyphs + 3);
    EXPECT_GT(sq[2].rect.height, 600);
}

// A text needing more glyphs than the atlas holds still draws every glyph: the atlas starts again
// and the quads made before keep their pages.
TEST(GlyphQuads, AFullAtlasStartsAgainAndEarlierQuadsKeepTheirPages) {
    auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);
    font->atlas().SetLimits(64, 2);  // one 40-pixel glyph a page
    TextSettings s = text_test::Settings(FontLanguage::Japanese, 40);
    s.font = font;
    s.color = Color::white();
    const auto quads = BuildGlyphQuads(LayoutText("日本語の文字", s, Vector2(0, 0)), *font, Vector2(0, 0));
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_GE(font->atlas().resets(), 2u);
    EXPECT_LE(font->atlas().pageCount(), 2u);
    for (const GlyphQuad& q : quads) {
        ASSERT_NE(q.texture, nullptr);
        const Texture& t = *q.texture;
        int ink = 0;
        for (int y = static_cast<int>(q.uv.yMin() * 64); y < static_cast<int>(q.uv.yMax() * 64); ++y) {
            for (int x = static_cast<int>(q.uv.xMin() * 64); x < static_cast<int>(q.uv.xMax() * 64); ++x) {
                ink += AlphaAt(t, x, y) > 128;
            }
        }
        EXPECT_GT(ink, 20);
    }
    EXPECT_THROW(font->atlas().SetLimits(64, 0), std::invalid_argument);
}

}  // namespace
}  // namespace bramble::platform
