#include "core/index.h"

#include <limits>
#include <stdexcept>

namespace bramble {

std::string Index::ToString() const {
    if (Value >= 0) return std::to_string(Value);
    return "^" + std::to_string(-static_cast<std::int64_t>(Value));
}

Index operator+(Index index, std::int32_t offset) {
    const std::int64_t sum = static_cast<std::int64_t>(index.Value) + offset;
    // A sum outside the 32-bit range would wrap to the other sign, so it crosses too.
    const bool fits = sum >= std::numeric_limits<std::int32_t>::min() &&
                      sum <= std::numeric_limits<std::int32_t>::max();
    if (!fits || (sum < 0) != index.IsFromEnd()) throw std::invalid_argument("Invalid index addition");
    return Index(static_cast<std::int32_t>(sum));
}

}  // namespace bramble
