#pragma once

// What a render pass changes on its target compared with the same target's previous pass: the
// device redraws only that rectangle (scissored) into a target whose contents it keeps, and
// nothing at all when the draw list would give the same pixels again. An item is known by a hash of
// everything that reaches its pixels (corners, texture coordinates, colour, shader, material
// values, the textures and their contents, the time for shaders that read it) and its pixel box;
// a picture drawn from a render texture whose last pass changed only part of it changes only the
// matching part of the item.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/render_device.h"

namespace bramble::gl {

// A rectangle of target pixels, x0 <= x < x1, y0 <= y < y1 (bottom row 0).
struct PixelBox {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void Add(const PixelBox& b);
    bool Intersects(const PixelBox& b) const;
    bool operator==(const PixelBox&) const = default;
};

// The contents of a texture as a pass reads them: its identity and a number that changes with
// every change of its pixels; for a render texture, the part (fractions 0..1 of the texture, as a
// pixel box over 0..65536) its last change touched, or none when that is not known.
struct TextureContents {
    const void* id = nullptr;
    std::uint64_t revision = 0;
    std::optional<PixelBox> lastChange;  // in texture units of 1/65536; none: anywhere
};

struct PassDamageInputs {
    std::function<TextureContents(const platform::Texture*)> contents;
    std::function<bool(const platform::Shader&)> readsTime;
    float time = 0.0f;
};

// The previous pass of one target.
class PassHistory {
public:
    // The part of the target the pass changes (empty: nothing, the target already shows it), or
    // none when the whole target is to be drawn. Remembers the pass for the next call.
    std::optional<PixelBox> Damage(const platform::RenderPass& pass, std::int32_t width, std::int32_t height,
                                   const PassDamageInputs& inputs);
    // Forgets the previous pass (the target's contents are lost or unknown).
    void Reset() { valid_ = false; }

    // Items that draw nothing: fully transparent under a blend that keeps the target's pixels.
    static bool DrawsNothing(const platform::DrawItem& item);
    // The pixel box an item covers on a target of that size (its corners' bounds, one pixel wider
    // for filtering), clipped to the target.
    static PixelBox BoxOf(const platform::DrawItem& item, std::int32_t width, std::int32_t height);

private:
    struct Input {
        const void* id = nullptr;
        std::uint64_t revision = 0;
        std::optional<PixelBox> lastChange;
    };
    struct Item {
        std::uint64_t shape = 0;  // everything but the textures' contents
        std::uint64_t full = 0;   // with them
        PixelBox box;
        std::vector<Input> inputs;
        // Axis-aligned quad: texture units to pixels (x = ax * u + bx, y = ay * v + by).
        bool aligned = false;
        double ax = 0, bx = 0, ay = 0, by = 0;
        bool spreads = false;  // samples around each texel (blurs): a change reaches its whole box
    };
    std::vector<Item> items_;
    std::uint64_t clearKey_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    bool valid_ = false;
};

}  // namespace bramble::gl
