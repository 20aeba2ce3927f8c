/*
 * Works out which rectangle of a target has to be redrawn by comparing a pass with the one before
 * it. Damage turns each visible draw into an item with a pixel box and two hashes, one with and
 * one without the revisions of its textures, and pairs these items with the remembered ones.
 * Unpaired items on either side add their whole box, while pairs that differ in texture contents
 * add the part the change can reach. The new items then replace the old, so each call depends on
 * the call before it for the same target.
 */
#include "backends/gl/pass_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/render.h"
#include "platform/render_shaders.h"

namespace bramble::gl {

using platform::DrawItem;

// Grows to the bounds of both boxes, including pixels between them that neither covers. Empty
// boxes are left out, or a default box would drag the bounds to the origin: adding {10, 10, 20,
// 20} to it must not give {0, 0, 20, 20}.
void PixelBox::Add(const PixelBox& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
}

// The upper edges are exclusive, so boxes that only touch, such as x 0..10 and 10..20, do not
// intersect.
bool PixelBox::Intersects(const PixelBox& b) const {
    return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
}

namespace {

// Running hash, xor then multiply for each byte, so the order of the calls matters. Floats go in
// by their bits: 0.0 and -0.0 differ, which can cost a needless redraw but not hide a change.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void F(float v) { Bytes(&v, sizeof v); }
    void U(std::uint64_t v) { Bytes(&v, sizeof v); }
    void P(const void* p) { Bytes(&p, sizeof p); }
    // The length follows the text so that neighbouring strings cannot run together: "ab", "c" and
    // "a", "bc" hash differently.
    void S(const std::string& s) { Bytes(s.data(), s.size()), U(s.size()); }
};

// Limits the value before the cast, since converting an out-of-range double to an integer is
// undefined. The negated test also sends NaN to 0.
std::int32_t Clamp(double v, std::int32_t hi) {
    if (!(v > 0)) return 0;
    if (v > hi) return hi;
    return static_cast<std::int32_t>(v);
}

// Rounds outward so partly covered pixels count. A box wholly outside collapses onto an edge and
// comes out empty.
PixelBox Clip(double x0, double y0, double x1, double y1, std::int32_t w, std::int32_t h) {
    return {Clamp(std::floor(x0), w), Clamp(std::floor(y0), h), Clamp(std::ceil(x1), w), Clamp(std::ceil(y1), h)};
}

// For corners this is far below a pixel: 1e-6 on a target 2000 pixels wide is 0.001 pixel.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

}  // namespace

bool PassHistory::DrawsNothing(const DrawItem& item) {
    const platform::Shader& shader = *item.material->shader();
    if (shader.cullBack() && !item.frontFacing()) return true;
    // These shaders give their colour times the item's: with no alpha, a blend that weighs the
    // source by its alpha leaves the target as it was. (Others, as the cross-fade, use the alpha
    // otherwise.)
    namespace sh = platform::shaders;
    const std::string& name = shader.name();
    const bool timesColour = name == sh::kUIDefault || name == sh::kUIBlur || name == sh::kStatic ||
                             name == sh::kTexStatic || name == sh::kRipple;
    const auto blend = shader.blend();
    return timesColour && item.color.a <= 0.0f &&
           (blend == platform::BlendMode::Alpha || blend == platform::BlendMode::Additive);
}

PixelBox PassHistory::BoxOf(const DrawItem& item, std::int32_t width, std::int32_t height) {
    // Start inverted so that the first corner sets all four bounds.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& c : item.ndc) {
        const double x = (c.x + 1.0) / 2.0 * width, y = (c.y + 1.0) / 2.0 * height;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // On a target 100 pixels wide, corners at -0.5 and 0.5 map to 25 and 75, and the box spans 24
    // to 76.
    return Clip(x0 - 1.0, y0 - 1.0, x1 + 1.0, y1 + 1.0, width, height);
}

std::optional<PixelBox> PassHistory::Damage(const platform::RenderPass& pass, std::int32_t width, std::int32_t height,
                                            const PassDamageInputs& in) {
    std::vector<Item> items;
    items.reserve(pass.draws.size());
    for (const DrawItem& d : pass.draws) {
        // An item that has just faded out is dropped here, so its old entry stays unpaired and its
        // old box is redrawn.
        if (DrawsNothing(d)) continue;
        Item it;
        it.box = BoxOf(d, width, height);
        if (it.box.empty()) continue;
        const platform::Material& m = *d.material;
        const platform::Shader& shader = *m.shader();
        Hash h;
        h.P(&shader);
        h.S(shader.name());
        for (const auto& c : d.ndc) h.F(c.x), h.F(c.y);
        for (const auto& t : d.uv) h.F(t.x), h.F(t.y);
        h.F(d.color.r), h.F(d.color.g), h.F(d.color.b), h.F(d.color.a);
        h.U(d.ui ? 1 : 0);
        h.F(m.mainTextureScale.x), h.F(m.mainTextureScale.y), h.F(m.mainTextureOffset.x), h.F(m.mainTextureOffset.y);
        h.U(m.IsKeywordActive(std::string(platform::kLightKeyword)) ? 1 : 0);
        for (const auto& [k, v] : m.floats()) h.S(k), h.F(v);
        for (const auto& [k, v] : m.colors()) h.S(k), h.F(v.r), h.F(v.g), h.F(v.b), h.F(v.a);
        for (const auto& [k, v] : m.vectors()) h.S(k), h.F(v.x), h.F(v.y), h.F(v.z), h.F(v.w);
        // Hashed only where it is read; otherwise every item would differ in every frame. It goes
        // into the shape, so a time-driven item fails to pair once the time moves and its whole
        // box is redrawn.
        if (in.readsTime && in.readsTime(shader)) h.F(in.time);
        // The textures read: the main one first, then the material's.
        std::vector<const platform::Texture*> textures{d.mainTexture.get()};
        // The main texture must stay at index 0, which the partial-change test below relies on, so
        // the material's own _MainTex entry is not added a second time.
        for (const auto& [k, t] : m.textures()) {
            h.S(k);
            if (k != "_MainTex") textures.push_back(t.get());
        }
        for (const platform::Texture* t : textures) {
            // Without a texture or a contents function the input is a null id at revision 0, which
            // compares as unchanged.
            const TextureContents c = t && in.contents ? in.contents(t) : TextureContents{};
            // The identity belongs to the shape: a swapped texture prevents pairing, while new
            // contents in the same texture do not.
            h.P(c.id);
            it.inputs.push_back({c.id, c.revision, c.lastChange});
            if (t) {
                h.U(static_cast<std::uint64_t>(t->filterMode));
                h.U(static_cast<std::uint64_t>(t->wrapMode));
            }
        }
        // Taken before the revisions are mixed in; the full hash then continues from the same
        // state.
        it.shape = h.h;
        for (const Input& i : it.inputs) h.U(i.revision);
        it.full = h.h;
        it.spreads = shader.name().find("Blur") != std::string::npos;
        const auto& n = d.ndc;
        const auto& u = d.uv;
        // Corners 0 and 1 share x, as do 2 and 3, and 1 and 2 share y, as do 0 and 3. The last two
        // tests keep the divisions below from dividing by zero.
        if (Near(n[0].x, n[1].x) && Near(n[2].x, n[3].x) && Near(n[1].y, n[2].y) && Near(n[0].y, n[3].y) &&
            Near(u[0].x, u[1].x) && Near(u[2].x, u[3].x) && Near(u[1].y, u[2].y) && Near(u[0].y, u[3].y) &&
            !Near(u[0].x, u[2].x) && !Near(u[0].y, u[2].y)) {
            const double px0 = (n[0].x + 1.0) / 2.0 * width, px2 = (n[2].x + 1.0) / 2.0 * width;
            const double py0 = (n[0].y + 1.0) / 2.0 * height, py2 = (n[2].y + 1.0) / 2.0 * height;
            it.aligned = true;
            // With pixels 50 to 150 for u from 0 to 1, ax is 100 and bx is 50. A mirrored picture
            // gives a negative factor.
            it.ax = (px2 - px0) / (u[2].x - u[0].x);
            it.bx = px0 - it.ax * u[0].x;
            it.ay = (py2 - py0) / (u[2].y - u[0].y);
            it.by = py0 - it.ay * u[0].y;
        }
        items.push_back(std::move(it));
    }
    Hash ck;
    ck.U(pass.clear ? 1 : 0);
    ck.F(pass.clearColor.r), ck.F(pass.clearColor.g), ck.F(pass.clearColor.b), ck.F(pass.clearColor.a);

    // Stays none, meaning a full redraw, on a first pass, after Reset, or when the size or the
    // clear settings differ.
    std::optional<PixelBox> result;
    if (valid_ && width == width_ && height == height_ && ck.h == clearKey_) {
        // Pair the new items with the old: the same item at the same place first, then one whose
        // only change is in the contents of a texture it reads.
        auto key = [](const Item& i, bool full) {
            Hash k;
            k.U(full ? i.full : i.shape);
            k.U(static_cast<std::uint64_t>(i.box.x0)), k.U(static_cast<std::uint64_t>(i.box.y0));
            k.U(static_cast<std::uint64_t>(i.box.x1)), k.U(static_cast<std::uint64_t>(i.box.y1));
            return k.h;
        };
        // Multimaps, because the same item may be drawn more than once in a pass.
        std::unordered_multimap<std::uint64_t, std::size_t> byFull, byShape;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            byFull.emplace(key(items_[i], true), i);
            byShape.emplace(key(items_[i], false), i);
        }
        std::vector<std::int64_t> pairOfOld(items_.size(), -1), pairOfNew(items.size(), -1);
        // Finds a free old item but does not claim it; the caller must set pairOfOld before the
        // next call, or two new items could share one.
        auto take = [&](std::unordered_multimap<std::uint64_t, std::size_t>& map, std::uint64_t k) -> std::int64_t {
            auto range = map.equal_range(k);
            for (auto it = range.first; it != range.second; ++it) {
                if (pairOfOld[it->second] < 0) return static_cast<std::int64_t>(it->second);
            }
            return -1;
        };
        PixelBox damage;
        // Exact matches are settled for all items first, so that a changed item cannot claim the
        // old entry of an unchanged twin.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::int64_t o = take(byFull, key(items[i], true));
            if (o >= 0) pairOfOld[static_cast<std::size_t>(o)] = static_cast<std::int64_t>(i), pairOfNew[i] = o;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (pairOfNew[i] >= 0) continue;
            const Item& now = items[i];
            const std::int64_t o = take(byShape, key(now, false));
            if (o < 0) {
                damage.Add(now.box);
                continue;
            }
            pairOfOld[static_cast<std::size_t>(o)] = static_cast<std::int64_t>(i), pairOfNew[i] = o;
            const Item& was = items_[static_cast<std::size_t>(o)];
            for (std::size_t t = 0; t < now.inputs.size() && t < was.inputs.size(); ++t) {
                if (now.inputs[t].revision == was.inputs[t].revision) continue;
                PixelBox reach = now.box;
                // lastChange describes one step only. From revision 7 to 8 it covers the
                // difference; from 7 to 9 the earlier step is unknown and the whole box counts.
                if (t == 0 && now.aligned && !now.spreads && now.inputs[t].revision == was.inputs[t].revision + 1) {
                    if (const auto& lc = now.inputs[t].lastChange; lc && lc->empty()) {
                        reach = PixelBox{};  // drawn again, the same
                    } else if (lc) {
                        const PixelBox& c = *lc;
                        // With ax = 100 and bx = 50, a change from 16384 to 32768 (0.25 to 0.5)
                        // maps to pixels 75 to 100, and to 73 to 102 with the margin below.
                        const double xa = now.ax * c.x0 / 65536.0 + now.bx, xb = now.ax * c.x1 / 65536.0 + now.bx;
                        const double ya = now.ay * c.y0 / 65536.0 + now.by, yb = now.ay * c.y1 / 65536.0 + now.by;
                        PixelBox mapped = Clip(std::min(xa, xb) - 2.0, std::min(ya, yb) - 2.0, std::max(xa, xb) + 2.0,
                                               std::max(ya, yb) + 2.0, width, height);
                        // Cut to the item's own box. If the two do not overlap, the result is
                        // inverted, which counts as empty and adds nothing.
                        reach = {std::max(mapped.x0, now.box.x0), std::max(mapped.y0, now.box.y0),
                                 std::min(mapped.x1, now.box.x1), std::min(mapped.y1, now.box.y1)};
                    }
                }
                damage.Add(reach);
            }
        }
        // Old items without a partner are gone or changed, so what they covered must be redrawn.
        for (std::size_t o = 0; o < items_.size(); ++o) {
            if (pairOfOld[o] < 0) damage.Add(items_[o].box);
        }
        // The paired items must keep their order, or overlaps would change outside the damage.
        std::vector<std::int64_t> order;
        for (std::size_t o = 0; o < items_.size(); ++o) {
            if (pairOfOld[o] >= 0) order.push_back(pairOfOld[o]);
        }
        // Old A, B drawn now as B, A gives the order 1, 0, which is not sorted, so the result
        // stays none. An empty damage box is a different answer: nothing to draw.
        if (std::is_sorted(order.begin(), order.end())) result = damage;
    }
    // Replaced only after the comparison, which reads the old items. The pass is remembered
    // whatever the result, so a caller that does not draw it must call Reset.
    items_ = std::move(items);
    clearKey_ = ck.h;
    width_ = width, height_ = height;
    valid_ = true;
    return result;
}

}  // namespace bramble::gl
