#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/text/font.h"

// Laying out rich text in a box: shaping with the font's faces, wrapping at the box's width with
// the line-break rules, alignment, and the glyph quads a render device draws. Sizes are in
// reference pixels; character and line spacing are in hundredths of the font size (an em / 100),
// added after each character and between lines.
namespace bramble::platform {

enum class TextAlignment : std::int32_t {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct TextSettings {
    std::shared_ptr<Font> font;  // required
    float fontSize = 14;
    float lineSpacing = 0;       // em / 100 between lines (negative packs them closer)
    float characterSpacing = 0;  // em / 100 after each character
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;      // break lines at the box's width
    bool richText = true;  // read markup tags
};

// One glyph in place. Coordinates: x right from the box's left edge, y down from its top edge;
// (x, y) is the pen: the glyph's origin on its line's baseline.
struct PlacedGlyph {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    char32_t cp = 0;               // first code point of the glyph's cluster
    std::uint32_t byteOffset = 0;  // of that code point in the source text
    std::uint32_t line = 0;
    float x = 0, y = 0;
    float size = 0;
    Color color;  // the text colour times the colour tag, alpha times the alpha tag
    bool italic = false, bold = false;
};

struct TextLine {
    std::uint32_t firstGlyph = 0;
    std::uint32_t glyphCount = 0;
    std::uint32_t firstChar = 0;  // code points [firstChar, endChar) of the plain text
    std::uint32_t endChar = 0;
    float width = 0;     // without hanging spaces
    float baseline = 0;  // y of the baseline
    float ascent = 0;
    float descent = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    std::u32string plain;  // the text without markup
    float width = 0;       // widest line
    float height = 0;      // from the top of the first line to the bottom of the last
};

// Lays out `text` in a box of `size`: lines wrap at size.x (when wrapping and size.x > 0) and
// align in the box; the text may overflow the box's height. Throws std::invalid_argument
// without a font.
TextLayout LayoutText(std::string_view text, const TextSettings& settings, Vector2 size);

// The height the text needs at a width (the height of LayoutText's result).
float PreferredHeight(std::string_view text, const TextSettings& settings, float width);

// One textured quad of a glyph, in the reference frame (y up): position of its corners, its
// atlas page and texture rectangle, and its colour (per-character alpha included).
struct GlyphQuad {
    Rect rect;
    Rect uv;
    std::shared_ptr<Texture> texture;  // the atlas page
    Color color;
    bool italic = false;
};

// Quads of a laid-out text placed with the box's top-left corner at `topLeft` (y up), each glyph's
// colour times `tint`, drawing missing glyphs into the font's atlas. Glyphs without ink (spaces)
// and fully transparent ones give no quad.
std::vector<GlyphQuad> BuildGlyphQuads(const TextLayout& layout, Font& font, Vector2 topLeft,
                                       Color tint = Color::white());

}  // namespace bramble::platform
