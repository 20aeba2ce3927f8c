/*
 * Compares the screen's shape with 16:9 to find the side that limits the view, builds the size
 * from whole 16 x 9 blocks, then applies the crop factor and last the texture limit.
 */
#include "engine/game_view_size.h"

#include <algorithm>

#include "core/number.h"

namespace bramble {

namespace {

constexpr double kAspect16x9 = 1.7777777910232544;  // 16/9 in single precision

}  // namespace

GameViewSize ComputeGameViewSize(std::int32_t w, std::int32_t h, bool crop,
                                 std::int32_t maxTextureSize) {
    const double aspect = static_cast<double>(w) / static_cast<double>(h);
    double baseW, baseH, factor;
    if (aspect >= kAspect16x9) {
        // For 1366 x 768 the height decides: 85 blocks give 1360 x 765.
        baseH = h - h % 9;
        baseW = static_cast<double>((h / 9) * 16);
        // Cropping 2560 x 1080 grows 1920 x 1080 by 4/3 to 2560 x 1440.
        factor = crop ? aspect / kAspect16x9 : 1.0;
    } else {
        baseW = w - w % 16;
        baseH = static_cast<double>((w / 16) * 9);
        factor = crop ? kAspect16x9 / aspect : 1.0;
    }
    std::int32_t texW = std::max(1, number::RoundHalfEven(factor * baseW));
    std::int32_t texH = std::max(1, number::RoundHalfEven(factor * baseH));
    // The renderer cannot make a texture beyond its largest side: scale both sides down alike.
    const std::int32_t maxSide = std::max(1, maxTextureSize);
    if (texW > maxSide || texH > maxSide) {
        // With a limit of 2048, 2560 x 1440 shrinks by 0.8 to 2048 x 1152.
        const double shrink = static_cast<double>(maxSide) / std::max(texW, texH);
        texW = std::clamp(number::RoundHalfEven(texW * shrink), 1, maxSide);
        texH = std::clamp(number::RoundHalfEven(texH * shrink), 1, maxSide);
    }
    return {texW, texH};
}

}  // namespace bramble
