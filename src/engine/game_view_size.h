#pragma once

// The size of the game view's render texture for a screen: the largest 16:9 area the screen
// holds (its sides whole multiples of 16 and 9), grown to fill the screen in the crop mode, and
// scaled down alike on both sides when a side would pass the renderer's largest texture.

#include <cstdint>

namespace bramble {

struct GameViewSize {
    std::int32_t width = 1;
    std::int32_t height = 1;

    bool operator==(const GameViewSize&) const = default;
};

// `crop` fills the screen (the view is cut at its edges); otherwise all of the view is shown.
// Both sides come out at least 1 and at most `maxTextureSize` (itself at least 1).
GameViewSize ComputeGameViewSize(std::int32_t screenWidth, std::int32_t screenHeight, bool crop,
                                 std::int32_t maxTextureSize);

}  // namespace bramble
