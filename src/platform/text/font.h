#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/text/glyph_atlas.h"

// Fonts for shaped text: a chain of font faces (the first is the font's own, the others fill in
// characters it lacks) with the glyph atlas its texts are drawn from. Faces are found through
// fontconfig by family and language, or opened from a file. FreeType and HarfBuzz stay inside
// the text folder's sources.
namespace bramble::platform {

// The reader's languages, each with its own font.
enum class FontLanguage : std::int32_t { English = 0, Japanese = 1, SimplifiedChinese = 2, TraditionalChinese = 3 };

// A font could not be found or opened: a missing file, a file that is no font, or no installed
// font for a language.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Vertical metrics of a face, in units of the em (multiply by the font size).
struct FontMetrics {
    float ascender = 0;   // above the baseline, positive
    float descender = 0;  // below the baseline, positive
    float lineGap = 0;
    float lineHeight() const { return ascender + descender + lineGap; }
};

// One shaped glyph of a run: its id in the run's face and its advance and offset in em units,
// and the index (into the run's code points) of the first code point of its cluster.
struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::uint32_t cluster = 0;
    float advance = 0;
    float offsetX = 0;
    float offsetY = 0;  // up
};

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The installed font for a language, shared (one per language for the process): the
    // language's CJK face or the Latin face, with the others behind it for characters it lacks.
    // A face that is not installed is skipped with a warning; FontError when none is found.
    static std::shared_ptr<Font> ForLanguage(FontLanguage language);
    // The installed face of a family (the best match for the language when the family is not
    // installed, with a warning), with the language's font behind it. FontError when fontconfig
    // finds no font file at all.
    static std::shared_ptr<Font> FromFamily(const std::string& family, FontLanguage language);
    // A face opened from a file (face `index` of a collection); FontError for a missing or
    // unreadable file or one that is no font. Characters it lacks show as its missing glyph
    // unless `fallback` is given.
    static std::shared_ptr<Font> FromFile(const std::string& path, std::int32_t index = 0,
                                          std::shared_ptr<Font> fallback = nullptr);

    // The family name of the first face ("Noto Sans CJK JP").
    const std::string& name() const;
    std::size_t faceCount() const;
    const std::string& faceName(std::size_t face) const;
    // Metrics of the first face.
    FontMetrics metrics() const { return metrics(0); }
    FontMetrics metrics(std::size_t face) const;

    // The first face of the chain that holds a glyph for `cp` (0 when none does).
    std::size_t FaceFor(char32_t cp) const;
    bool HasGlyph(std::size_t face, char32_t cp) const;
    // Shapes code points with one face (left to right; clusters index into `text`).
    std::vector<ShapedGlyph> Shape(std::size_t face, std::u32string_view text) const;
    // Draws one glyph at a pixel size (emboldened and slanted when asked).
    GlyphBitmap Rasterize(std::size_t face, std::uint32_t glyph, std::int32_t pixelSize, bool bold,
                          bool italic) const;

    // The material its texts draw with unless they name their own (one per font, the interface
    // shader: the atlas page times the glyph's colour).
    std::shared_ptr<Material> material();

    // The atlas this font's glyphs are drawn into (one per font).
    GlyphAtlas& atlas() { return atlas_; }
    const GlyphAtlas& atlas() const { return atlas_; }

    struct Face;

private:
    Font();
    std::vector<std::shared_ptr<Face>> faces_;
    GlyphAtlas atlas_;
    std::shared_ptr<Material> material_;
};

}  // namespace bramble::platform
