#pragma once

#include <algorithm>

namespace bramble {

// A closed range of floats, [Start, End] (scroll views use it for visible areas).
struct FloatRange {
    float Start = 0;
    float End = 0;

    constexpr FloatRange() = default;
    constexpr FloatRange(float start, float end) : Start(start), End(end) {}

    static constexpr FloatRange Degenerate(float x) { return FloatRange(x, x); }
    static constexpr FloatRange FromEitherOrder(float a, float b) {
        return FloatRange(std::min(a, b), std::max(a, b));
    }

    constexpr bool operator==(const FloatRange&) const = default;
};

}  // namespace bramble
