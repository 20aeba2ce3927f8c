#pragma once

// The colour picker's arithmetic: stored colours (0xRRGGBBAA) to and from the hue, saturation and
// lightness the ring and the triangle show, the opacity byte of the window colours, and where a
// pointer lies on the ring or the triangle (units of the 1920 x 1080 reference frame).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/math.h"

namespace bramble::colorpicker {

struct Rgb {
    float r = 0, g = 0, b = 0, a = 1;
};

struct ColorHsl {
    float H = 0;  // radians, -pi .. pi
    float S = 0;  // 0 .. 1
    float L = 0;  // 0 .. 1
};

// The four colour targets, their radio elements and preferences with their defaults.
enum class ColorTarget : std::int32_t { NormalWnd = 0, AlternativeWnd = 1, UnreadText = 2, ReadText = 3 };
struct TargetInfo {
    ColorTarget target;
    std::string_view element;
    std::string_view preference;
    std::uint32_t defaultValue;
};
const std::array<TargetInfo, 4>& Targets();
// std::invalid_argument outside 0..3.
const TargetInfo& Target(std::int32_t target);
bool IsWindowTarget(ColorTarget t);

// Channels of a stored colour, each byte / 255; and bytes back together (unsigned arithmetic).
Rgb Unpack(std::uint32_t rrggbbaa);
std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A channel to its byte: clamped to 0..1, times 255, rounded halves to even.
std::uint8_t ChannelByte(float v);

ColorHsl RgbToHsl(const Rgb& c);
// Not clamped to 0..1; alpha 1.
Rgb HslToRgb(const ColorHsl& c);

// The opacity byte of a slider percentage (0..100): v * 255 / 100 in integers (100 gives 255);
// a value outside 0..100 is brought to the nearer end.
std::uint8_t OpacityByte(int percent);
// The slider percentage that shows a byte: byte / 2.55, rounded.
int OpacityPercent(std::uint8_t byte);
// A stored window colour with its low byte replaced.
std::uint32_t WithAlpha(std::uint32_t rrggbbaa, std::uint8_t alpha);

// Hue kept inside -pi .. pi.
float ClampHue(float h);
// The triangle material's "_Hue" (0 .. 12).
float MaterialHue(float H);

// The ring: a press whose start lies closer than 145 to the centre is ignored; else the hue of the
// current position and the marker at clamp(|position|, 155, 195) in that direction.
struct RingHit {
    float hue;
    platform::Vector2 marker;
};
std::optional<RingHit> RingAt(platform::Vector2 local, platform::Vector2 start);
// The ring marker for a hue set by value (radius 175).
platform::Vector2 RingMarker(float hue);

// The triangle: saturation and lightness of a local position from the apex, and the marker
// (relative to the triangle's top-left corner).
struct TriangleHit {
    float S, L;
    platform::Vector2 marker;
};
TriangleHit TriangleAt(platform::Vector2 local);
// The triangle marker of a colour.
platform::Vector2 TriangleMarker(const ColorHsl& c);

}  // namespace bramble::colorpicker
