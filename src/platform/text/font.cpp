/*
 * Builds fonts as ordered chains of faces and turns text into positioned glyphs and grey bitmaps.
 * A family name goes through fontconfig to a file and face index, which is opened once and shared
 * by the fonts that use it. FaceFor picks a face for a character, and that same face index must
 * then go to Shape and Rasterize, because glyph numbers mean nothing in another face. Shaping
 * gives sizes in em units, independent of pixel size, while rasterizing works at one pixel size.
 * The face and font caches are plain static maps without a lock.
 */
#include "platform/text/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "core/log.h"
#include "platform/render_shaders.h"

namespace bramble::platform {

namespace {

// The one FreeType library of the process (the text code runs on the main thread). Every face
// holds it, so it outlives the last face whatever the order statics end in.
struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary() {
        // A null lib is the only record of a failed start; the destructor and Library() both test
        // it.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeTypeLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    // A copy would hold the same lib and release it twice.
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// The holder is created on the first call and kept even when initialisation failed, so later calls
// throw again rather than retry.
std::shared_ptr<FreeTypeLibrary> Library() {
    static const std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    if (!library->lib) throw FontError("FreeType could not be initialised");
    return library;
}

// What to ask fontconfig for, per language: fcLang is the language tag, and families is in lookup
// order, which becomes the order of the face chain.
struct LanguageFonts {
    const char* fcLang;
    std::array<const char*, 2> families;  // the language's own face, then the one behind it
};

LanguageFonts FontsOf(FontLanguage language) {
    switch (language) {
        case FontLanguage::Japanese: return {"ja", {"Noto Sans CJK JP", "DejaVu Sans"}};
        case FontLanguage::SimplifiedChinese: return {"zh-cn", {"Noto Sans CJK SC", "DejaVu Sans"}};
        case FontLanguage::TraditionalChinese: return {"zh-tw", {"Noto Sans CJK TC", "DejaVu Sans"}};
        // English shares the return below, which also serves any value outside the enum. Its
        // second face is a CJK one, so Japanese text in an English font still finds glyphs.
        case FontLanguage::English: break;
    }
    return {"en", {"DejaVu Sans", "Noto Sans CJK JP"}};
}

// Gives the language to request along with a family. The second family of a chain often serves
// another language than the first: for Japanese, "DejaVu Sans" is looked up as "en", so its
// coverage is not judged against "ja". A name that fits no pattern gets the fallback.
const char* LangOfFamily(const char* family, const char* fallback) {
    std::string_view f(family);
    if (f.ends_with("JP")) return "ja";
    if (f.ends_with("SC")) return "zh-cn";
    if (f.ends_with("TC")) return "zh-tw";
    if (f.starts_with("DejaVu")) return "en";
    return fallback;
}

// A match result. The two flags tell a real hit from a mere nearest guess: familyMatched means the
// requested name was found, coversLanguage that the font lists the requested language.
struct FontFile {
    std::string path;
    std::int32_t index = 0;
    std::string family;
    bool familyMatched = false;
    bool coversLanguage = false;
};

// Compares byte by byte, ignoring case. The size test comes first because std::equal reads as many
// bytes from b as a has. The casts matter too, since std::tolower is undefined for a negative
// char, which UTF-8 bytes can be.
bool SameFamily(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// fontconfig's best match for a family and language (none when it knows no font file at all).
std::optional<FontFile> Match(const std::string& family, const char* lang) {
    // fontconfig's configuration, loaded once and released at exit.
    struct Config {
        bool ready = FcInit() == FcTrue;
        ~Config() {
            if (ready) FcFini();
        }
    };
    // Initialised once; after a failure each later call throws without trying again.
    static const Config config;
    if (!config.ready) throw FontError("fontconfig could not be initialised");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    // The pattern holds its own copy of the set, so this one can go at once.
    FcLangSetDestroy(langs);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch: the first applies the configured rules, the
    // second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This returns the nearest font, not necessarily the requested one, so a missing family
    // usually still yields a match. The checks below find out which it was.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FontFile> out;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        FontFile f;
        f.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
        FcChar8* name = nullptr;
        // A font can carry several names, for example one per language. The first is kept for
        // messages unless one equals the request, which then replaces it.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0) f.family = reinterpret_cast<const char*>(name);
            if (SameFamily(reinterpret_cast<const char*>(name), family)) {
                f.familyMatched = true;
                f.family = reinterpret_cast<const char*>(name);
            }
        }
        FcLangSet* have = nullptr;
        if (FcPatternGetLangSet(match, FC_LANG, 0, &have) == FcResultMatch && have) {
            // Only a different language fails. The same language for another territory counts as
            // covered, so a font listing zh-tw passes for zh-cn.
            f.coversLanguage = FcLangSetHasLang(have, reinterpret_cast<const FcChar8*>(lang)) != FcLangDifferentLang;
        }
        out = std::move(f);
    }
    // The strings and language set read above belong to match, so they had to be copied or used
    // before this point.
    FcPatternDestroy(match);
    return out;
}

}  // namespace

// One opened face: FreeType for drawing, HarfBuzz for shaping and metrics.
struct Font::Face {
    // Members are destroyed after the destructor body, so the library is still alive when
    // FT_Done_Face runs.
    std::shared_ptr<FreeTypeLibrary> library;
    std::string path;
    std::int32_t index = 0;
    std::string family;
    FT_Face ft = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hb = nullptr;
    // Font units per em, the divisor that turns HarfBuzz values into em units.
    float upem = 1000;
    FontMetrics metrics;
    // The pixel size now set on ft, or -1 for none. It lives here and not in Font because fonts
    // sharing this face also share its FreeType size.
    std::int32_t sizeSet = -1;

    // Open can throw halfway through, leaving later handles null, so each one is tested.
    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (hbFace) hb_face_destroy(hbFace);
        if (blob) hb_blob_destroy(blob);
        if (ft) FT_Done_Face(ft);
    }

    // Faces are shared by every font whose chain holds them.
    static std::shared_ptr<Face> Open(const std::string& path, std::int32_t index) {
        // Weak references let a face close when its last font goes. The expired entry stays until
        // the same path and index are opened again and overwrite it.
        static std::map<std::pair<std::string, std::int32_t>, std::weak_ptr<Face>> cache;
        auto key = std::make_pair(path, index);
        if (auto it = cache.find(key); it != cache.end()) {
            if (auto face = it->second.lock()) return face;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) throw FontError("font file not found: " + path);
        auto face = std::make_shared<Face>();
        face->library = Library();
        face->path = path;
        face->index = index;
        if (FT_New_Face(face->library->lib, path.c_str(), index, &face->ft) != 0 || !face->ft) {
            face->ft = nullptr;
            throw FontError("not a font file (or no face " + std::to_string(index) + " in it): " + path);
        }
        // Shaping scales freely and bold and italic edit outlines, so bitmap-only fonts are
        // refused.
        if (!FT_IS_SCALABLE(face->ft)) throw FontError("font has no outlines: " + path);
        face->family = face->ft->family_name ? face->ft->family_name : path;
        face->blob = hb_blob_create_from_file_or_fail(path.c_str());
        if (!face->blob) throw FontError("font file could not be read: " + path);
        face->hbFace = hb_face_create(face->blob, static_cast<unsigned>(index));
        face->hb = hb_font_create(face->hbFace);
        // The lower bound of 1 keeps the divisions by upem valid.
        face->upem = static_cast<float>(std::max(1u, hb_face_get_upem(face->hbFace)));
        const int scale = static_cast<int>(face->upem);
        // With the scale equal to upem, HarfBuzz answers in font units: at 1000 units per em, an
        // advance of 600 becomes 0.6 em, or 12 pixels at size 20.
        hb_font_set_scale(face->hb, scale, scale);
        hb_font_extents_t ext{};
        if (hb_font_get_h_extents(face->hb, &ext)) {
            face->metrics.ascender = static_cast<float>(ext.ascender) / face->upem;
            // HarfBuzz gives the descender as negative below the baseline; the sign is flipped so
            // that it is stored as a depth, for example -240 of 1000 as 0.24.
            face->metrics.descender = static_cast<float>(-ext.descender) / face->upem;
            face->metrics.lineGap = static_cast<float>(ext.line_gap) / face->upem;
        }
        // Missing or unusable extents would collapse lines onto each other, so a one-em line
        // replaces them.
        if (face->metrics.lineHeight() <= 0) face->metrics = FontMetrics{0.8f, 0.2f, 0.0f};
        cache[key] = face;
        return face;
    }
};

// The chain starts empty, yet name() and material() read its front, so every factory must add a
// face before returning the font.
Font::Font() = default;
Font::~Font() = default;

// Returns one shared font per language, kept until exit. A family that cannot be used is logged
// and skipped, and only an empty chain throws. That failure is not cached, so a later call
// searches again.
std::shared_ptr<Font> Font::ForLanguage(FontLanguage language) {
    static std::map<FontLanguage, std::shared_ptr<Font>> fonts;
    if (auto it = fonts.find(language); it != fonts.end()) return it->second;
    const LanguageFonts want = FontsOf(language);
    std::shared_ptr<Font> font(new Font());
    for (const char* family : want.families) {
        const char* lang = LangOfFamily(family, want.fcLang);
        std::optional<FontFile> file = Match(family, lang);
        // A substitute is accepted only if it covers the language; otherwise the chain would gain
        // a face without the needed glyphs.
        if (!file || (!file->familyMatched && !file->coversLanguage)) {
            log::Warning(std::string("font \"") + family + "\" is not installed and no other font covers \"" +
                         lang + "\"");
            continue;
        }
        if (!file->familyMatched) {
            log::Warning(std::string("font \"") + family + "\" is not installed; using \"" + file->family + "\"");
        }
        try {
            auto face = Face::Open(file->path, file->index);
            // Two missing families can resolve to the same file. Open then returns the same
            // pointer, so comparing pointers is enough.
            const bool dup = std::any_of(font->faces_.begin(), font->faces_.end(),
                                         [&](const std::shared_ptr<Face>& f) { return f == face; });
            if (!dup) font->faces_.push_back(std::move(face));
        } catch (const FontError& e) {
            log::Warning(e.what());
        }
    }
    if (font->faces_.empty()) throw FontError(std::string("no font installed for language \"") + want.fcLang + "\"");
    fonts[language] = font;
    return font;
}

// Unlike ForLanguage, this takes whatever fontconfig offers for the family, even without language
// coverage, because the language's own chain is placed behind it. Failing to open the family's
// face throws; failing to build the chain behind it only logs.
std::shared_ptr<Font> Font::FromFamily(const std::string& family, FontLanguage language) {
    const LanguageFonts want = FontsOf(language);
    std::optional<FontFile> file = Match(family, want.fcLang);
    if (!file) throw FontError("no font file found for \"" + family + "\"");
    if (!file->familyMatched) log::Warning("font \"" + family + "\" is not installed; using \"" + file->family + "\"");
    std::shared_ptr<Font> font(new Font());
    font->faces_.push_back(Face::Open(file->path, file->index));
    std::shared_ptr<Font> behind;
    try {
        behind = ForLanguage(language);
    } catch (const FontError& e) {
        log::Warning(e.what());
    }
    if (behind) {
        for (const auto& f : behind->faces_) {
            // Only the front needs checking, since the faces of the ForLanguage chain already
            // differ from each other.
            if (f != font->faces_.front()) font->faces_.push_back(f);
        }
    }
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path, std::int32_t index, std::shared_ptr<Font> fallback) {
    // FreeType treats a negative index as a query about the file instead of opening a face.
    if (index < 0) throw FontError("bad face index " + std::to_string(index) + " for " + path);
    std::shared_ptr<Font> font(new Font());
    font->faces_.push_back(Face::Open(path, index));
    if (fallback) {
        for (const auto& f : fallback->faces_) {
            if (f != font->faces_.front()) font->faces_.push_back(f);
        }
    }
    return font;
}

// Made on first use and then shared by all callers, so a change to it shows in everything drawn
// with this font. The shader is looked up on every call so that a replaced one is noticed.
std::shared_ptr<Material> Font::material() {
    const std::shared_ptr<Shader> shader = Shader::Find(shaders::kUIDefault);
    if (!material_) material_ = std::make_shared<Material>(shader, "Font " + name());
    if (material_->shader() != shader) material_->SetShader(shader);  // the catalogue was reset
    return material_;
}

const std::string& Font::name() const { return faces_.front()->family; }
std::size_t Font::faceCount() const { return faces_.size(); }
const std::string& Font::faceName(std::size_t face) const { return faces_.at(face)->family; }
FontMetrics Font::metrics(std::size_t face) const { return faces_.at(face)->metrics; }

bool Font::HasGlyph(std::size_t face, char32_t cp) const {
    hb_codepoint_t g = 0;
    // Glyph 0 is the font's "missing" glyph, so it does not count as having the character.
    return hb_font_get_nominal_glyph(faces_.at(face)->hb, cp, &g) && g != 0;
}

std::size_t Font::FaceFor(char32_t cp) const {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
        if (HasGlyph(i, cp)) return i;
    }
    // No face has it: the first face is used and shows its missing glyph.
    return 0;
}

// Returns glyphs in em units. Their number can differ from the number of characters, as with
// ligatures, so cluster, an index into text, links each glyph back to its source.
std::vector<ShapedGlyph> Font::Shape(std::size_t face, std::u32string_view text) const {
    const Face& f = *faces_.at(face);
    std::vector<ShapedGlyph> out;
    if (text.empty()) return out;
    hb_buffer_t* buf = hb_buffer_create();
    static_assert(sizeof(char32_t) == sizeof(std::uint32_t));
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    // The guess fills in script, language and direction; setting the direction afterwards
    // overrides it, so the glyphs always run left to right.
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_shape(f.hb, buf, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    out.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        ShapedGlyph g;
        g.glyph = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.advance = static_cast<float>(pos[i].x_advance) / f.upem;
        g.offsetX = static_cast<float>(pos[i].x_offset) / f.upem;
        g.offsetY = static_cast<float>(pos[i].y_offset) / f.upem;
        out.push_back(g);
    }
    hb_buffer_destroy(buf);
    return out;
}

// Returns 8-bit coverage with its placement. The result stays empty both on failure and for a
// glyph with nothing to draw, such as a space. Bold and italic alter only the drawing; Shape knows
// nothing of them, so advances stay the same.
GlyphBitmap Font::Rasterize(std::size_t face, std::uint32_t glyph, std::int32_t pixelSize, bool bold,
                            bool italic) const {
    Face& f = *faces_.at(face);
    GlyphBitmap out;
    if (pixelSize <= 0) return out;
    // The size is recorded only after FreeType accepts it, so a failed change is tried again next
    // time.
    if (f.sizeSet != pixelSize) {
        if (FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize)) != 0) return out;
        f.sizeSet = pixelSize;
    }
    // Embedded bitmaps are refused so that bold and italic have an outline to work on.
    if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return out;
    FT_GlyphSlot slot = f.ft->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The strength is in 1/64 pixel and grows with the size: 24 pixels gives 64, one full
        // pixel, and 12 gives 32, half a pixel.
        if (bold) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(pixelSize * 64.0 / 24.0)));
        if (italic) {
            // Entries are 16.16 fixed point: 0x366A is about 0.2126, so a point 20 pixels above
            // the baseline moves right by about 4.25 pixels.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return out;
    out.width = static_cast<std::int32_t>(bm.width);
    out.height = static_cast<std::int32_t>(bm.rows);
    // Offsets in pixels from the pen position: left to the bitmap's left edge, top from the
    // baseline up to its first row.
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::int32_t r = 0; r < out.height; ++r) {
        // Rows are copied one at a time because pitch, the distance between rows in bytes, may
        // exceed the width; coverage is packed without that padding.
        const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch
                                                 : bm.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - r) * -bm.pitch;
        std::copy(src, src + out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(r) * out.width);
    }
    return out;
}

}  // namespace bramble::platform
