/*
 * Packs glyph bitmaps into square pages in shelves, left to right and top down, and remembers each
 * one by key so that it is drawn only once. Add looks the key up, asks Place for room on the
 * newest page, opens another page or empties a full atlas when there is none, then copies the
 * coverage and widens the page's dirty region. Packing counts rows from the top while texels are
 * stored from the bottom, so Add converts between the two. Clear ends the life of every stored
 * glyph, and Add may call it.
 */
#include "platform/text/glyph_atlas.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/log.h"

namespace bramble::platform {

namespace {
constexpr std::int32_t kBorder = 1;  // clear texels around each glyph so filtering never bleeds
}  // namespace

// Bold adds 2 and italic 1 in the last step, so the four styles of one glyph hash to four
// different values. Other collisions are settled by the key's equality.
std::size_t GlyphAtlas::KeyHash::operator()(const GlyphKey& k) const noexcept {
    std::size_t h = k.face;
    h = h * 1000003u ^ k.glyph;
    h = h * 1000003u ^ static_cast<std::uint32_t>(k.pixelSize);
    h = h * 31u + (k.bold ? 1u : 0u) * 2u + (k.italic ? 1u : 0u);
    return h;
}

GlyphAtlas::GlyphAtlas(std::int32_t pageSize, std::size_t maxPages) : pageSize_(pageSize), maxPages_(maxPages) {
    SetLimits(pageSize, maxPages);
}

// Both limits are checked before Clear, so a refused call leaves the atlas as it was. Existing
// pages must go because the packing and row arithmetic use the current pageSize_ for every page.
void GlyphAtlas::SetLimits(std::int32_t pageSize, std::size_t maxPages) {
    if (pageSize < 16 || pageSize > 8192) {
        throw std::invalid_argument("glyph atlas page size out of range: " + std::to_string(pageSize));
    }
    if (maxPages < 1) throw std::invalid_argument("a glyph atlas needs at least one page");
    Clear();
    pageSize_ = pageSize;
    maxPages_ = maxPages;
}

// A miss gives nullptr, while a stored empty glyph gives an entry whose page is -1, so callers can
// tell the two apart.
const AtlasGlyph* GlyphAtlas::Find(const GlyphKey& key) const {
    auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
}

GlyphAtlas::Page& GlyphAtlas::NewPage() {
    Page p;
    p.texture = std::make_shared<Texture>(pageSize_, pageSize_, TextureFormat::RGBA32, false);
    p.texture->name = "glyph atlas " + std::to_string(pages_.size());
    p.texture->filterMode = FilterMode::Bilinear;
    p.texture->pixels.assign(static_cast<std::size_t>(pageSize_) * pageSize_ * 4, 0);
    // White everywhere: the coverage lives in alpha, and filtering at glyph edges stays white.
    for (std::size_t i = 0; i < p.texture->pixels.size(); i += 4) {
        p.texture->pixels[i] = p.texture->pixels[i + 1] = p.texture->pixels[i + 2] = 255;
    }
    // The whole page starts dirty, so the white background and clear borders are uploaded too, not
    // just the glyphs.
    p.dirty = AtlasRegion{0, 0, pageSize_, pageSize_};
    pages_.push_back(std::move(p));
    return pages_.back();
}

// Example: on a 1024 page with cursorX 1000 and shelfHeight 20, a cell 30 wide would end at 1030,
// so the shelf closes and the cell goes to x 0, 20 rows further down. A taller cell may still join
// the open shelf, since nothing lies below it yet. On false, x and y are left unset.
bool GlyphAtlas::Place(Page& page, std::int32_t w, std::int32_t h, std::int32_t& x, std::int32_t& y) const {
    if (page.cursorX + w > pageSize_) {  // close the shelf
        page.shelfY += page.shelfHeight;
        page.shelfHeight = 0;
        page.cursorX = 0;
    }
    if (page.shelfY + h > pageSize_) return false;
    x = page.cursorX;
    y = page.shelfY;
    page.cursorX += w;
    page.shelfHeight = std::max(page.shelfHeight, h);
    return true;
}

const AtlasGlyph& GlyphAtlas::Add(const GlyphKey& key, const GlyphBitmap& bitmap) {
    if (const AtlasGlyph* found = Find(key)) return *found;
    AtlasGlyph g;
    g.left = bitmap.left;
    g.top = bitmap.top;
    const bool sane = bitmap.width > 0 && bitmap.height > 0 &&
                      bitmap.coverage.size() >= static_cast<std::size_t>(bitmap.width) * bitmap.height;
    const std::int32_t w = bitmap.width + 2 * kBorder;
    const std::int32_t h = bitmap.height + 2 * kBorder;
    // The border counts towards the size, so a 1024 page takes bitmaps up to 1022 on a side.
    // Refused and empty bitmaps are stored too, which keeps later calls for the key from repeating
    // this work.
    if (!sane || w > pageSize_ || h > pageSize_) {
        if (sane) log::Warning("glyph too large for the atlas (" + std::to_string(bitmap.width) + " x " +
                               std::to_string(bitmap.height) + "): drawn as empty");
        return glyphs_.emplace(key, g).first->second;
    }
    std::int32_t x = 0, y = 0;
    std::size_t index = pages_.empty() ? 0 : pages_.size() - 1;  // only the newest page has room
    if (pages_.empty() || !Place(pages_[index], w, h, x, y)) {
        if (pages_.size() >= maxPages_) {
            log::Info("glyph atlas full (" + std::to_string(pages_.size()) + " pages): starting again");
            Clear();
            ++resets_;
        }
        NewPage();
        index = pages_.size() - 1;
        // This cannot fail: a fresh page has its cursor at 0, and w and h were checked against the
        // page size above.
        Place(pages_[index], w, h, x, y);
    }
    Page& page = pages_[index];
    const std::int32_t gx = x + kBorder;
    const std::int32_t gy = y + kBorder;  // top-down row of the bitmap's first row
    auto& px = page.texture->pixels;
    for (std::int32_t r = 0; r < bitmap.height; ++r) {
        // With a 1024 page and gy 1, the bitmap's first row lands in texel row 1022, leaving row
        // 1023 as the clear border.
        const std::int32_t row = pageSize_ - 1 - (gy + r);  // bottom-up texel row
        std::uint8_t* dst = px.data() + (static_cast<std::size_t>(row) * pageSize_ + gx) * 4;
        const std::uint8_t* src = bitmap.coverage.data() + static_cast<std::size_t>(r) * bitmap.width;
        for (std::int32_t c = 0; c < bitmap.width; ++c) dst[c * 4 + 3] = src[c];
    }
    const AtlasRegion written{gx, pageSize_ - gy - bitmap.height, bitmap.width, bitmap.height};
    if (!page.dirty) {
        page.dirty = written;
    } else {
        // Grows to the box around both regions, which may take in texels between them that did not
        // change.
        AtlasRegion& d = *page.dirty;
        const std::int32_t x0 = std::min(d.x, written.x), y0 = std::min(d.y, written.y);
        const std::int32_t x1 = std::max(d.x + d.width, written.x + written.width);
        const std::int32_t y1 = std::max(d.y + d.height, written.y + written.height);
        d = AtlasRegion{x0, y0, x1 - x0, y1 - y0};
    }
    page.texture->Touch();
    const float s = static_cast<float>(pageSize_);
    g.page = static_cast<std::int32_t>(index);
    g.width = bitmap.width;
    g.height = bitmap.height;
    g.uv = Rect(gx / s, written.y / s, bitmap.width / s, bitmap.height / s);
    return glyphs_.emplace(key, g).first->second;
}

std::optional<AtlasRegion> GlyphAtlas::dirty(std::size_t page) const { return pages_.at(page).dirty; }

std::optional<AtlasRegion> GlyphAtlas::TakeDirty(std::size_t page) {
    std::optional<AtlasRegion> d = pages_.at(page).dirty;
    pages_.at(page).dirty.reset();
    return d;
}

// Limits and the reset count stay; textures still shared elsewhere outlive the page list.
void GlyphAtlas::Clear() {
    pages_.clear();
    glyphs_.clear();
}

}  // namespace bramble::platform
