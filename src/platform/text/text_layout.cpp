/*
 * Turns marked-up text into positioned glyphs, and those into textured quads. Layout runs in fixed
 * stages: parse the markup, shape runs of one face, break them into lines, stack the lines, then
 * align them and place the glyphs. The stages share two arrays with one entry per code point, the
 * styled characters and the shaping results, and a line is a range of indexes into both. Layout
 * measures y downwards from the box's top; the quad builder turns it upwards and fills the font's
 * atlas as it goes.
 */
#include "platform/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/text/line_break.h"
#include "platform/text/rich_text.h"

namespace bramble::platform {

namespace {

constexpr std::int32_t kMaxRasterSize = 256;  // larger text is drawn from scaled-up glyphs
constexpr float kFitSlack = 0.01f;             // rounding room when a line exactly fits
constexpr float kBoldEm = 1.0f / 24.0f;        // the stroke emboldening adds (as Font::Rasterize)

bool IsNewline(char32_t cp) { return cp == U'\n' || cp == 0x2028 || cp == 0x2029; }
bool IsInvisibleControl(char32_t cp) { return (cp < 0x20 && cp != U'\t' && cp != U'\n') || cp == 0x7F; }

// Replaces NaN and infinities by zero, so one bad setting cannot spread through the sums of the
// layout.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The shaping result for one code point. A cluster's glyphs and whole advance sit on its first
// code point: if two letters shape to one ligature, the first entry holds its width and the second
// holds 0 with clusterStart false. Summing advances over whole clusters therefore gives their
// width.
struct CharInfo {
    float advance = 0;  // of the cluster that starts here, spacing included (0 inside a cluster)
    bool clusterStart = true;
    std::uint32_t face = 0;
    std::vector<ShapedGlyph> glyphs;  // of the cluster that starts here
};

}  // namespace

TextLayout LayoutText(std::string_view text, const TextSettings& settings, Vector2 size) {
    if (!settings.font) throw std::invalid_argument("text layout needs a font");
    Font& font = *settings.font;
    const float baseSize = std::max(0.0f, Finite(settings.fontSize));
    std::vector<StyledChar> chars = ParseRichText(text, baseSize, settings.richText);
    // CR LF is one line end, a lone CR is one too.
    {
        std::vector<StyledChar> kept;
        kept.reserve(chars.size());
        for (std::size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].cp == U'\r') {
                if (i + 1 < chars.size() && chars[i + 1].cp == U'\n') continue;
                chars[i].cp = U'\n';
            }
            kept.push_back(chars[i]);
        }
        chars.swap(kept);
    }
    TextLayout out;
    // Taken after the line ends are normalised, so that the line ranges, which index chars, match
    // this string as well.
    out.plain = PlainText(chars);
    const std::size_t n = chars.size();
    const float spacingEm = Finite(settings.characterSpacing) / 100.0f;

    // Shape runs of one face between line ends.
    std::vector<CharInfo> info(n);
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t cp = chars[i].cp;
        if (IsNewline(cp) || IsInvisibleControl(cp)) continue;
        info[i].face = static_cast<std::uint32_t>(font.FaceFor(cp == U'\t' ? U' ' : cp));
    }
    std::u32string run;
    for (std::size_t start = 0; start < n;) {
        const char32_t cp = chars[start].cp;
        if (IsNewline(cp) || IsInvisibleControl(cp)) {
            info[start].clusterStart = true;
            ++start;
            continue;
        }
        std::size_t end = start + 1;
        // A change of size, weight or colour does not end a run, so shaping carries on across
        // style tags. That works because the shaped advances are per unit of font size and are
        // scaled by each character's own size afterwards.
        while (end < n && info[end].face == info[start].face && !IsNewline(chars[end].cp) &&
               !IsInvisibleControl(chars[end].cp)) {
            ++end;
        }
        run.clear();
        for (std::size_t i = start; i < end; ++i) run.push_back(chars[i].cp == U'\t' ? U' ' : chars[i].cp);
        // Cleared for the whole run first. Only positions that the shaper reports are set again,
        // so code points merged into an earlier cluster stay false and no line break can fall
        // inside it.
        for (std::size_t i = start; i < end; ++i) info[i].clusterStart = false;
        for (const ShapedGlyph& g : font.Shape(info[start].face, run)) {
            // A cluster index past the run's end is held to its last character, so it cannot write
            // into the next run.
            const std::size_t at = start + std::min<std::size_t>(g.cluster, end - start - 1);
            info[at].clusterStart = true;
            info[at].glyphs.push_back(g);
            info[at].advance += g.advance * chars[at].size;
        }
        for (std::size_t i = start; i < end; ++i) {
            // emboldened glyphs are wider by the stroke they gain
            if (info[i].clusterStart) info[i].advance += (spacingEm + (chars[i].bold ? kBoldEm : 0.0f)) * chars[i].size;
        }
        start = end;
    }

    // Break into lines: [start, end) of chars.
    struct Range { std::size_t start, end; };
    std::vector<Range> ranges;
    const float maxWidth = size.x;
    const bool wrap = settings.wrap && maxWidth > 0;
    {
        std::size_t lineStart = 0;
        std::size_t i = 0;
        float x = 0;
        // Zero stands for no break found, since a usable break must lie beyond lineStart.
        std::size_t lastBreak = 0;
        while (i < n) {
            const char32_t cp = chars[i].cp;
            if (IsNewline(cp)) {
                // The newline itself belongs to no line. For "a" followed by a newline the ranges
                // are [0, 1) and [2, 2), so a final newline opens an empty last line.
                ranges.push_back({lineStart, i});
                lineStart = ++i;
                x = 0;
                lastBreak = 0;
                continue;
            }
            if (i > lineStart && info[i].clusterStart && CanBreakBetween(chars[i - 1].cp, cp)) lastBreak = i;
            // Break spaces never force a wrap; they hang past the edge. The test i > lineStart
            // leaves at least one cluster on each wrapped line, so the loop moves on even in a box
            // narrower than a single glyph.
            if (wrap && i > lineStart && info[i].clusterStart && !IsBreakSpace(cp) &&
                x + info[i].advance > maxWidth + kFitSlack) {
                const std::size_t at = lastBreak > lineStart ? lastBreak : i;  // else break inside the word
                ranges.push_back({lineStart, at});
                // Goes back to the break and measures the carried-over characters again as the
                // start of the new line. With 30-pixel characters and a width of 100, "ab cd"
                // overflows at c; a break allowed after the space puts "ab " on the first line and
                // restarts at c.
                lineStart = i = at;
                x = 0;
                lastBreak = 0;
                continue;
            }
            x += info[i].advance;
            ++i;
        }
        if (n > 0) ranges.push_back({lineStart, n});
    }

    // Place lines and glyphs.
    const FontMetrics m = font.metrics();
    const float lineSpacingPx = Finite(settings.lineSpacing) / 100.0f * baseSize;
    float prevDescent = 0, prevGap = 0;
    for (std::size_t li = 0; li < ranges.size(); ++li) {
        const Range r = ranges[li];
        float maxSize = 0;
        for (std::size_t i = r.start; i < r.end; ++i) maxSize = std::max(maxSize, chars[i].size);
        // An empty line still needs a height: it takes the size of the newline that ends it or, as
        // the last line, of the character before it.
        if (r.start == r.end) maxSize = r.start < n ? chars[r.start].size : (r.start > 0 ? chars[r.start - 1].size : baseSize);
        TextLine line;
        line.firstChar = static_cast<std::uint32_t>(r.start);
        line.endChar = static_cast<std::uint32_t>(r.end);
        line.ascent = m.ascender * maxSize;
        line.descent = m.descender * maxSize;
        // Adds up from the previous baseline. With ascent 8, descent 2, gap 1 and no extra
        // spacing, the baselines are 8 and 8 + 2 + 1 + 8 = 19.
        line.baseline = li == 0 ? line.ascent
                                : out.lines.back().baseline + prevDescent + prevGap + line.ascent + lineSpacingPx;
        // Trailing spaces do not count towards the width, so they do not shift centred or
        // right-aligned text.
        std::size_t visibleEnd = r.end;
        while (visibleEnd > r.start && IsBreakSpace(chars[visibleEnd - 1].cp)) --visibleEnd;
        for (std::size_t i = r.start; i < visibleEnd; ++i) line.width += info[i].advance;
        prevDescent = line.descent;
        prevGap = m.lineGap * maxSize;
        out.width = std::max(out.width, line.width);
        out.lines.push_back(line);
    }
    if (!out.lines.empty()) out.height = out.lines.back().baseline + out.lines.back().descent;

    const auto align = static_cast<std::int32_t>(settings.alignment);
    // The alignment's number is row * 3 + column, so the order of the enum's values matters.
    // MiddleRight is 5: 5 % 3 = 2 gives a horizontal factor of 1, and 5 / 3 = 1 gives a vertical
    // factor of 0.5.
    const float hFactor = static_cast<float>(align % 3) / 2.0f;
    const float vFactor = static_cast<float>(align / 3) / 2.0f;
    // Negative when the text is taller than the box: centred text then overflows at both ends, and
    // lower-aligned text at the top.
    const float vOffset = (size.y - out.height) * vFactor;
    for (std::size_t li = 0; li < out.lines.size(); ++li) {
        TextLine& line = out.lines[li];
        line.baseline += vOffset;
        line.firstGlyph = static_cast<std::uint32_t>(out.glyphs.size());
        // Without a box width the lines align around x = 0, so a centred line starts at minus half
        // its width.
        float pen = (maxWidth > 0 ? maxWidth - line.width : -line.width) * hFactor;
        for (std::size_t i = line.firstChar; i < line.endChar; ++i) {
            const StyledChar& c = chars[i];
            // Glyphs of one cluster advance on their own pen. The line's pen moves by the
            // cluster's stored advance, which also holds the spacing and the bold widening.
            float gx = pen;
            for (const ShapedGlyph& g : info[i].glyphs) {
                PlacedGlyph p;
                p.face = info[i].face;
                p.glyph = g.glyph;
                p.cp = c.cp;
                p.byteOffset = c.byteOffset;
                p.line = static_cast<std::uint32_t>(li);
                p.x = gx + g.offsetX * c.size;
                p.y = line.baseline - g.offsetY * c.size;
                p.size = c.size;
                p.color = settings.color * c.color;
                p.color.a *= c.alpha;
                p.italic = c.italic;
                p.bold = c.bold;
                out.glyphs.push_back(p);
                gx += g.advance * c.size;
            }
            pen += info[i].advance;
        }
        line.glyphCount = static_cast<std::uint32_t>(out.glyphs.size()) - line.firstGlyph;
    }
    return out;
}

float PreferredHeight(std::string_view text, const TextSettings& settings, float width) {
    // A box height of 0 is enough, because the height is measured before the vertical alignment
    // moves the lines.
    return LayoutText(text, settings, Vector2(width, 0)).height;
}

std::vector<GlyphQuad> BuildGlyphQuads(const TextLayout& layout, Font& font, Vector2 topLeft, Color tint) {
    std::vector<GlyphQuad> quads;
    quads.reserve(layout.glyphs.size());
    GlyphAtlas& atlas = font.atlas();
    for (const PlacedGlyph& g : layout.glyphs) {
        const Color color = g.color * tint;
        if (color.a <= 0 || g.size <= 0 || IsBreakSpace(g.cp)) continue;
        // Glyphs are rasterised at whole sizes and scaled by the remainder, so nearby sizes share
        // atlas entries. Size 300 uses the 256 raster at a scale of about 1.17.
        const std::int32_t px = std::clamp(static_cast<std::int32_t>(std::lround(g.size)), 1, kMaxRasterSize);
        const float scale = g.size / static_cast<float>(px);
        const GlyphKey key{g.face, g.glyph, px, g.bold, g.italic};
        const AtlasGlyph* ag = atlas.Find(key);
        if (!ag) ag = &atlas.Add(key, font.Rasterize(g.face, g.glyph, px, g.bold, g.italic));
        // A negative page marks a glyph without an atlas image.
        if (ag->page < 0) continue;
        // Whole reference pixels for the pen keep glyphs crisp at one-to-one scale.
        const float penX = std::round(topLeft.x + g.x);
        const float baseY = std::round(topLeft.y - g.y);
        GlyphQuad q;
        const float w = static_cast<float>(ag->width) * scale, h = static_cast<float>(ag->height) * scale;
        // The bitmap's top is measured up from the baseline, while a rectangle starts at its lower
        // edge, hence top - h below.
        const float top = baseY + static_cast<float>(ag->top) * scale;
        q.rect = Rect(penX + static_cast<float>(ag->left) * scale, top - h, w, h);
        q.uv = ag->uv;
        q.texture = atlas.page(static_cast<std::size_t>(ag->page));
        q.color = color;
        q.italic = g.italic;
        quads.push_back(q);
    }
    return quads;
}

}  // namespace bramble::platform
