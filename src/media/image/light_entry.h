#pragma once

// The character light: a colour with brightness and contrast that bust layers apply to their
// materials. Light objects are never changed after creation; a change installs a new one.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

namespace bramble {

namespace platform {
class Material;
}

class LightEntry {
public:
    LightEntry() = default;
    LightEntry(platform::Color light_, std::int32_t brightness_, std::int32_t contrast_)
        : light(light_), brightness(brightness_), contrast(contrast_) {}

    // A light from the three arguments of the script's light command: the colour text (RRGGBBAA
    // in hexadecimal), the brightness and the contrast (decimal, in 256ths). Malformed arguments
    // are a format error.
    static LightEntry FromCmd(const std::vector<std::string>& args);

    // Equal brightness and contrast, and colours closer than a squared distance of 1e-10.
    friend bool operator==(const LightEntry& a, const LightEntry& b);

    // Sets "_Light", "_Brightness" (brightness / 256) and "_Contrast" (contrast / 256).
    void Apply(platform::Material& material) const;

    platform::Color light{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;
};

}  // namespace bramble
