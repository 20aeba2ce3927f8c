#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace bramble {

struct MathUtils {
    // The single-precision sum of the numbers, in order, divided by their count; NaN when empty.
    static float Average(std::span<const float> numbers) {
        if (numbers.empty()) return std::numeric_limits<float>::quiet_NaN();
        float sum = 0;
        for (float n : numbers) sum += n;
        return sum / static_cast<float>(numbers.size());
    }

    // True for every power of two, and for 0.
    static constexpr bool IsPowerOfTwo(std::uint32_t x) { return (x & (x - 1)) == 0; }
};

}  // namespace bramble
