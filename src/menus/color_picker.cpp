/*
 * Converts colours between packed 32-bit values, float channels and HSL, and maps pointer
 * positions on a hue ring and a lightness triangle to colour parts and back to marker positions.
 * Hue is an angle in radians with 0 pointing right, so ring angles and HSL hues are
 * interchangeable. Apart from a constant table of four targets the functions keep no state.
 */
#include "menus/color_picker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/number.h"

namespace bramble::colorpicker {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// std::fmod keeps the sign of a, so a negative remainder is lifted by m: -1 with 6 gives 5.
float PositiveMod(float a, float m) {
    float r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}
}  // namespace

// Target looks entries up by position, so their order matters.
const std::array<TargetInfo, 4>& Targets() {
    static const std::array<TargetInfo, 4> t = {{
        {ColorTarget::NormalWnd, "normalwindow", "colornormalwnd", 0x197E85C0u},
        {ColorTarget::AlternativeWnd, "alternativewindow", "coloralternativewnd", 0x423D75C0u},
        {ColorTarget::UnreadText, "unreadtext", "colorunreadtext", 0xFFFFFFFFu},
        {ColorTarget::ReadText, "readtext", "colorreadtext", 0xEFDFFFFFu},
    }};
    return t;
}

const TargetInfo& Target(std::int32_t target) {
    if (target < 0 || target > 3) throw std::invalid_argument("No colour target " + std::to_string(target));
    return Targets()[static_cast<std::size_t>(target)];
}

bool IsWindowTarget(ColorTarget t) { return t == ColorTarget::NormalWnd || t == ColorTarget::AlternativeWnd; }

// Red is the top byte and alpha the lowest: 0x197E85C0 gives red 25/255 and alpha 192/255.
Rgb Unpack(std::uint32_t c) {
    return {static_cast<float>((c >> 24) & 0xFFu) / 255.0f, static_cast<float>((c >> 16) & 0xFFu) / 255.0f,
            static_cast<float>((c >> 8) & 0xFFu) / 255.0f, static_cast<float>(c & 0xFFu) / 255.0f};
}

std::uint32_t Pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    // Each byte is widened before the shift; a plain byte would promote to signed int, where 128
    // or more shifted by 24 does not fit.
    return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | std::uint32_t{a};
}

std::uint8_t ChannelByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    // 0.5 gives 127.5, which rounds to the even 128.
    return static_cast<std::uint8_t>(number::RoundHalfEven(static_cast<double>(std::min(v, 1.0f)) * 255.0));
}

// Goes through HSV: orange (1, 0.5, 0) has value 1 and hue 1/12, giving L 0.5, S 1 and H pi/6.
// Alpha is dropped.
ColorHsl RgbToHsl(const Rgb& c) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float chroma = mx - mn;
    const float v = mx;
    const float sv = v > 0.0f ? chroma / v : 0.0f;
    float h = 0.0f;
    // Greys have no chroma to divide by and keep hue 0.
    if (chroma > 0.0f) {
        if (mx == c.r)
            h = PositiveMod((c.g - c.b) / chroma, 6.0f) / 6.0f;
        else if (mx == c.g)
            h = ((c.b - c.r) / chroma + 2.0f) / 6.0f;
        else
            h = ((c.r - c.g) / chroma + 4.0f) / 6.0f;
    }
    // Moves the upper half turn below zero to match atan2; blue goes from 2/3 to -1/3, an H of -2
    // pi/3.
    if (h > 0.5f) h -= 1.0f;
    ColorHsl out;
    out.L = v * (1.0f - sv / 2.0f);
    // Black and white would divide by zero here, so their saturation is 0.
    out.S = (out.L <= 0.0f || out.L >= 1.0f) ? 0.0f : (v - out.L) / std::min(out.L, 1.0f - out.L);
    out.H = h * 2.0f * kPi;
    return out;
}

Rgb HslToRgb(const ColorHsl& c) {
    // Brings the angle into turns from 0 to 1; -2 pi/3 becomes 2/3.
    const float h = PositiveMod(c.H / kPi + 2.0f, 2.0f) * 0.5f;
    const float v = c.L + c.S * std::min(c.L, 1.0f - c.L);
    const float s = v == 0.0f ? 0.0f : 2.0f * (1.0f - c.L / v);
    const float h6 = h * 6.0f;
    // Rounding can lift h to exactly 1, and the remainder sends that sixth sector back to red.
    const int i = static_cast<int>(std::floor(h6)) % 6;
    const float f = h6 - std::floor(h6);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: return {v, t, p, 1.0f};
        case 1: return {q, v, p, 1.0f};
        case 2: return {p, v, t, 1.0f};
        case 3: return {p, q, v, 1.0f};
        case 4: return {t, p, v, 1.0f};
        default: return {v, p, q, 1.0f};
    }
}

// Truncates, so 75 gives 191; OpacityPercent rounds 191 back to 75.
std::uint8_t OpacityByte(int percent) {
    const int v = std::clamp(percent, 0, 100);
    return static_cast<std::uint8_t>(v * 255 / 100);
}

int OpacityPercent(std::uint8_t byte) { return number::RoundHalfEven(static_cast<double>(byte) / 2.55); }

std::uint32_t WithAlpha(std::uint32_t c, std::uint8_t alpha) { return (c & 0xFFFFFF00u) | std::uint32_t{alpha}; }

// From -pi upwards any angle wraps, so 4 becomes about -2.28. Below that just one turn is added,
// which is enough down to -3 pi.
float ClampHue(float h) {
    if (h >= -kPi) return PositiveMod(h + kPi, 2.0f * kPi) - kPi;
    return h + 2.0f * kPi;
}

float MaterialHue(float H) { return PositiveMod(H / kPi + 2.0f, 2.0f) * 6.0f; }

// The start point alone decides whether the ring is hit, so local may stray inside: start (180, 0)
// with local (100, 0) gives hue 0 and a position pulled out to (155, 0).
std::optional<RingHit> RingAt(platform::Vector2 local, platform::Vector2 start) {
    if (std::hypot(start.x, start.y) < 145.0f) return std::nullopt;
    const float hue = std::atan2(local.y, local.x);
    const float d = std::clamp(std::hypot(local.x, local.y), 155.0f, 195.0f);
    return RingHit{hue, platform::Vector2(d * std::cos(hue), d * std::sin(hue))};
}

// 175 is midway between the 155 and 195 limits of RingAt.
platform::Vector2 RingMarker(float hue) { return {175.0f * std::cos(hue), 175.0f * std::sin(hue)}; }

TriangleHit TriangleAt(platform::Vector2 local) {
    const float L0 = std::clamp(local.x / 225.0f + 0.5f, 0.0f, 1.0f);
    const float a = std::fabs(2.0f * L0 - 1.0f);
    const float b = std::clamp(local.y / 193.0f, 0.0f, 1.0f);
    float L = L0;
    // Beside the slanted edges, lightness is pulled to the edge at that height: local (90, 38.6)
    // has L0 0.9 and b 0.2, so L becomes 0.6.
    if (a > b) L = L0 <= 0.5f ? std::fabs(b - 1.0f) / 2.0f : std::fabs(b + 1.0f) / 2.0f;
    return {1.0f - b * (1.0f - a), L, platform::Vector2(L * 225.0f, std::clamp(local.y - 193.0f, -193.0f, 0.0f))};
}

// Measured from the top left corner, as is TriangleAt's position. The factor is twice the height
// of 193 because the minimum peaks at 0.5; L 0.5 with S 1 lands on the bottom tip (112.5, -193).
platform::Vector2 TriangleMarker(const ColorHsl& c) {
    return {c.L * 225.0f, std::min(c.L, 1.0f - c.L) * -386.0f * c.S};
}

}  // namespace bramble::colorpicker
