/*
 * Turns the light command's text arguments into a colour with brightness and contrast, compares
 * such lights and writes them into a material's shader properties.
 */
#include "media/image/light_entry.h"

#include <charconv>
#include <system_error>

#include "core/error.h"
#include "platform/render.h"

namespace bramble {

// The tolerance only absorbs float error: one step of an 8-bit channel, 1/255, already has a
// square of about 0.000015, so colours parsed from different texts stay different.
bool operator==(const LightEntry& a, const LightEntry& b) {
    const float dr = a.light.r - b.light.r;
    const float dg = a.light.g - b.light.g;
    const float db = a.light.b - b.light.b;
    const float da = a.light.a - b.light.a;
    return a.brightness == b.brightness && a.contrast == b.contrast &&
           dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

namespace {

// The whole text must be one number: from_chars skips no spaces and takes no plus sign or "0x",
// and a rest after the digits or an overflow throws.
template <typename T>
T ParseWhole(const std::string& text, int base, const char* what) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw FormatError(std::string("Bad light ") + what + " \"" + text + "\"");
    return value;
}

}  // namespace

LightEntry LightEntry::FromCmd(const std::vector<std::string>& args) {
    if (args.size() != 3) throw FormatError("A light takes a colour, a brightness and a contrast");
    const std::uint32_t packed = ParseWhole<std::uint32_t>(args[0], 16, "colour");
    // FF8000FF gives red 1, green about 0.502, blue 0 and alpha 1.
    const auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; };
    return LightEntry(platform::Color{channel(24), channel(16), channel(8), channel(0)},
                      ParseWhole<std::int32_t>(args[1], 10, "brightness"),
                      ParseWhole<std::int32_t>(args[2], 10, "contrast"));
}

void LightEntry::Apply(platform::Material& material) const {
    material.SetColor("_Light", light);
    material.SetFloat("_Brightness", static_cast<float>(brightness) / 256.0f);
    material.SetFloat("_Contrast", static_cast<float>(contrast) / 256.0f);
}

}  // namespace bramble
