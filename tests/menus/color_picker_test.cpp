// The colour picker's arithmetic: stored colours through hue, saturation and lightness and back,
// the opacity bytes, the ring's inner hole, the triangle's edges.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "menus/color_picker.h"

namespace bramble::colorpicker {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct HslCase {
    std::uint32_t rgb;  // 0xRRGGBB00
    float H, S, L;
};
const HslCase kHsl[] = {
    {0xFF000000u, 0.0f, 1.0f, 0.5f},           // red
    {0x00FF0000u, 2.0f * kPi / 3.0f, 1.0f, 0.5f},
    {0x0000FF00u, -2.0f * kPi / 3.0f, 1.0f, 0.5f},  // blue lies past half a turn: negative
    {0x80808000u, 0.0f, 0.0f, 128.0f / 255.0f},  // grey: hue 0, saturation 0
    {0x00000000u, 0.0f, 0.0f, 0.0f},
    {0xFFFFFF00u, 0.0f, 0.0f, 1.0f},
};

TEST(ColorPicker, HueSaturationLightnessOfStoredColoursAndBack) {
    for (const HslCase& c : kHsl) {
        SCOPED_TRACE(c.rgb);
        const ColorHsl hsl = RgbToHsl(Unpack(c.rgb));
        EXPECT_NEAR(hsl.H, c.H, 1e-4f);
        EXPECT_NEAR(hsl.S, c.S, 1e-4f);
        EXPECT_NEAR(hsl.L, c.L, 1e-4f);
        const Rgb back = HslToRgb(hsl);
        EXPECT_EQ(Pack(ChannelByte(back.r), ChannelByte(back.g), ChannelByte(back.b), 0), c.rgb);
        EXPECT_EQ(back.a, 1.0f);
    }
    // The stored defaults survive a round trip within one step per channel.
    for (const TargetInfo& t : Targets()) {
        const Rgb in = Unpack(t.defaultValue);
        const Rgb out = HslToRgb(RgbToHsl(in));
        EXPECT_NEAR(out.r, in.r, 1.0f / 255.0f) << t.element;
        EXPECT_NEAR(out.g, in.g, 1.0f / 255.0f) << t.element;
        EXPECT_NEAR(out.b, in.b, 1.0f / 255.0f) << t.element;
    }
}

TEST(ColorPicker, BytesSplitAndJoinUnsigned) {
    const Rgb c = Unpack(0xEFDFFFFFu);
    EXPECT_FLOAT_EQ(c.r, 239.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(Pack(0xFF, 0xFF, 0xFF, 0xFF), 0xFFFFFFFFu);
    EXPECT_EQ(WithAlpha(0x197E85C0u, 0xBF), 0x197E85BFu);
    const std::pair<float, int> bytes[] = {{-0.5f, 0}, {0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {7.0f, 255}, {NAN, 0}};
    for (auto [v, b] : bytes) EXPECT_EQ(ChannelByte(v), b) << v;
}

TEST(ColorPicker, OpacityBytesOfTheSlider) {
    const std::pair<int, int> cases[] = {{0, 0}, {75, 191}, {100, 255}, {50, 127}, {-3, 0}, {140, 255}};
    for (auto [percent, byte] : cases) EXPECT_EQ(OpacityByte(percent), byte) << percent;
    EXPECT_EQ(OpacityPercent(192), 75);  // the default 0xC0 shows 75 % and is stored back as 191
    EXPECT_EQ(OpacityPercent(255), 100);
}

TEST(ColorPicker, TargetsAndTheirPreferences) {
    EXPECT_EQ(Target(0).preference, "colornormalwnd");
    EXPECT_EQ(Target(3).defaultValue, 0xEFDFFFFFu);
    EXPECT_THROW(Target(4), std::invalid_argument);
    EXPECT_THROW(Target(-1), std::invalid_argument);
}

TEST(ColorPicker, RingIgnoresPressesInItsHoleAndKeepsTheMarkerOnTheBand) {
    EXPECT_FALSE(RingAt({180.0f, 0.0f}, {100.0f, 0.0f}).has_value());  // started in the hole
    const auto hit = RingAt({0.0f, 300.0f}, {0.0f, 170.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->hue, kPi / 2.0f, 1e-5f);
    EXPECT_NEAR(hit->marker.y, 195.0f, 1e-4f);
    EXPECT_NEAR(RingAt({150.0f, 0.0f}, {150.0f, 0.0f})->marker.x, 155.0f, 1e-4f);
    EXPECT_NEAR(RingMarker(0.0f).x, 175.0f, 1e-5f);
    EXPECT_NEAR(ClampHue(kPi + 0.5f), -kPi + 0.5f, 1e-5f);
    EXPECT_NEAR(ClampHue(-kPi - 0.5f), kPi - 0.5f, 1e-5f);
    EXPECT_NEAR(MaterialHue(0.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(MaterialHue(-kPi / 2.0f), 9.0f, 1e-4f);
}

TEST(ColorPicker, TriangleCornersAndEdges) {
    struct Case {
        float x, y, S, L, mx, my;
    };
    const Case cases[] = {
        {0.0f, 193.0f, 0.0f, 0.5f, 112.5f, 0.0f},     // middle of the top edge: grey
        {-112.5f, 193.0f, 1.0f, 0.0f, 0.0f, 0.0f},    // black corner (any saturation is black)
        {112.5f, 193.0f, 1.0f, 1.0f, 225.0f, 0.0f},   // white corner
        {0.0f, 0.0f, 1.0f, 0.5f, 112.5f, -193.0f},    // the apex: the full hue
        {0.0f, 400.0f, 0.0f, 0.5f, 112.5f, 0.0f},     // above the edge: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const TriangleHit t = TriangleAt({c.x, c.y});
        EXPECT_NEAR(t.S, c.S, 1e-5f);
        EXPECT_NEAR(t.L, c.L, 1e-5f);
        EXPECT_NEAR(t.marker.x, c.mx, 1e-3f);
        EXPECT_NEAR(t.marker.y, c.my, 1e-3f);
    }
    // A grey colour puts the triangle marker on the top edge.
    EXPECT_NEAR(TriangleMarker(RgbToHsl(Unpack(0x80808000u))).y, 0.0f, 1e-5f);
    EXPECT_NEAR(TriangleMarker({0.0f, 1.0f, 0.5f}).y, -193.0f, 1e-4f);
}

}  // namespace
}  // namespace bramble::colorpicker
