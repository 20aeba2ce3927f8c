#include "engine/game_view_size.h"

#include <gtest/gtest.h>

#include <string>

namespace bramble {
namespace {

TEST(GameViewSize, FitsCropsAndCapsTheView) {
    struct Case {
        std::int32_t w, h;
        bool crop;
        std::int32_t maxSide;
        GameViewSize expected;
    };
    const Case cases[] = {
        {1920, 1080, false, 4096, {1920, 1080}},  // exactly 16:9
        {1920, 1080, true, 4096, {1920, 1080}},
        {2560, 1080, false, 4096, {1920, 1080}},  // wide: the height decides
        {2560, 1080, true, 4096, {2560, 1440}},   // crop grows the view to the screen's width
        {1366, 768, false, 4096, {1360, 765}},    // sides cut to whole multiples of 16 and 9
        {1366, 768, true, 4096, {1361, 765}},
        {1000, 1000, false, 4096, {992, 558}},    // narrow: the width decides
        {1000, 1000, true, 4096, {1764, 992}},
        {1080, 1920, false, 4096, {1072, 603}},   // portrait
        {1080, 1920, true, 4096, {3388, 1906}},
        {4000, 2250, false, 2048, {2048, 1152}},  // beyond the largest texture: both sides shrink
        {1080, 1920, true, 2048, {2048, 1152}},
        {10, 5, false, 4096, {1, 1}},             // too small for one 16:9 step
        {0, 0, false, 4096, {1, 1}},              // no screen yet
        {0, 0, true, 4096, {1, 1}},
        {1920, 0, true, 4096, {1, 1}},
        {1920, 1080, false, 0, {1, 1}},           // a renderer reporting no texture size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.crop ? " crop" : " fit") +
                     " max " + std::to_string(c.maxSide));
        const GameViewSize got = ComputeGameViewSize(c.w, c.h, c.crop, c.maxSide);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
    }
}

}  // namespace
}  // namespace bramble
