// Any bytes lay out as rich text without failing: the first byte picks the box width, the rest is
// the text. Lines follow each other through the text, a line wider than the box holds a single
// character (and the spaces after it), and every glyph points at its own code point in the source.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.h"
#include "platform/text/line_break.h"
#include "platform/text/text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble::platform;
    if (size == 0) return 0;
    static const std::shared_ptr<Font> font = Font::ForLanguage(FontLanguage::Japanese);
    TextSettings s;
    s.font = font;
    s.fontSize = 20;
    const float width = static_cast<float>(data[0]) * 2;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const TextLayout l = LayoutText(text, s, Vector2(width, 0));
    if (!std::isfinite(l.width) || !std::isfinite(l.height) || l.height < 0) std::abort();
    std::uint32_t next = 0;
    for (const TextLine& line : l.lines) {
        if (line.firstChar < next || line.endChar < line.firstChar || line.endChar > l.plain.size()) std::abort();
        next = line.endChar;
        if (width > 0 && line.width > width + 0.5f) {
            // only one cluster that will not split may overflow (with the spaces hanging after it)
            for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
                if (!IsBreakSpace(l.glyphs[g].cp) && l.glyphs[g].byteOffset != l.glyphs[line.firstGlyph].byteOffset) {
                    std::abort();
                }
            }
        }
    }
    for (const PlacedGlyph& g : l.glyphs) {
        if (g.byteOffset >= text.size()) std::abort();
        std::size_t len = 0;
        const char32_t cp = bramble::utf8::DecodeAt(text, g.byteOffset, &len);
        if (cp != g.cp && !(g.cp == U'\n' || g.cp == U'\r')) std::abort();
    }
    (void)BuildGlyphQuads(l, *font, Vector2(0, 0));
    return 0;
}
