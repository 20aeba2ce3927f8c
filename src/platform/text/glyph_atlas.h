#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

// The glyph atlas: pages of texture data (RGBA, white with the glyph's coverage as alpha, rows
// bottom-up like every texture) filled glyph by glyph as texts need them. A write bumps the page
// texture's revision, so a render device takes the page again; each page also keeps the region
// written since it was last taken (TakeDirty), for a device that uploads only what changed.
namespace bramble::platform {

// A glyph drawn into coverage: width x height bytes (rows top-down) and its place relative to the
// pen (left: offset right from the pen to the bitmap's left edge; top: up from the baseline to its
// top edge).
struct GlyphBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::vector<std::uint8_t> coverage;
};

// What identifies one drawn glyph.
struct GlyphKey {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    std::int32_t pixelSize = 0;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

// A glyph's place in the atlas. An empty glyph (a space) has no page (-1) and no size.
struct AtlasGlyph {
    std::int32_t page = -1;
    Rect uv;                 // in 0..1 texture coordinates, v up (bottom-up rows)
    std::int32_t width = 0;  // bitmap size in pixels
    std::int32_t height = 0;
    std::int32_t left = 0;   // as GlyphBitmap
    std::int32_t top = 0;
};

// A region of a page in texel rows bottom-up (x, y of the bottom-left texel).
struct AtlasRegion {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const AtlasRegion&, const AtlasRegion&) = default;
};

// At most maxPages pages: when a glyph needs one more, the atlas starts again empty (texts draw
// their quads anew each frame, and quads already made keep their page alive).
class GlyphAtlas {
public:
    static constexpr std::int32_t kDefaultPageSize = 1024;
    static constexpr std::size_t kDefaultMaxPages = 8;
    explicit GlyphAtlas(std::int32_t pageSize = kDefaultPageSize, std::size_t maxPages = kDefaultMaxPages);

    std::int32_t pageSize() const { return pageSize_; }
    std::size_t maxPages() const { return maxPages_; }
    // New limits; drops every glyph and page.
    void SetLimits(std::int32_t pageSize, std::size_t maxPages);
    // Times the atlas was full and started again.
    std::size_t resets() const { return resets_; }
    const AtlasGlyph* Find(const GlyphKey& key) const;
    // Packs the bitmap (with a one-texel clear border) into the newest page, opening a new page
    // when it has no room (starting again when the atlas is full); a bitmap larger than a page is
    // stored as an empty glyph. The reference is valid until the next Add.
    const AtlasGlyph& Add(const GlyphKey& key, const GlyphBitmap& bitmap);

    std::size_t glyphCount() const { return glyphs_.size(); }
    std::size_t pageCount() const { return pages_.size(); }
    const std::shared_ptr<Texture>& page(std::size_t index) const { return pages_.at(index).texture; }
    // Region written since the last TakeDirty (none when unchanged), and counts of writes.
    std::optional<AtlasRegion> dirty(std::size_t page) const;
    // Gives the dirty region and forgets it (what a device uploads).
    std::optional<AtlasRegion> TakeDirty(std::size_t page);
    // Drops every glyph and page.
    void Clear();

private:
    struct KeyHash {
        std::size_t operator()(const GlyphKey& k) const noexcept;
    };
    struct Page {
        std::shared_ptr<Texture> texture;
        std::int32_t shelfY = 0;       // bottom of the open shelf (top-down rows)
        std::int32_t shelfHeight = 0;
        std::int32_t cursorX = 0;
        std::optional<AtlasRegion> dirty;
    };
    bool Place(Page& page, std::int32_t w, std::int32_t h, std::int32_t& x, std::int32_t& y) const;
    Page& NewPage();

    std::int32_t pageSize_;
    std::size_t maxPages_;
    std::size_t resets_ = 0;
    std::vector<Page> pages_;
    std::unordered_map<GlyphKey, AtlasGlyph, KeyHash> glyphs_;
};

}  // namespace bramble::platform
