#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bramble {

// The half-open range [Start, End) of integers, written "[Start,End)". Read-line tracking keeps
// its ranges in this text form, one after another with nothing between them.
struct IntegerRange {
    std::int32_t Start = 0;
    std::int32_t End = 0;

    constexpr IntegerRange() = default;
    constexpr IntegerRange(std::int32_t start, std::int32_t end) : Start(start), End(end) {}

    constexpr bool Empty() const { return Start >= End; }
    constexpr std::int32_t Length() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(End) - static_cast<std::uint32_t>(Start));
    }

    // Reads one range at byte offset `pos` of `text` and moves `pos` just past its ")".
    // Throws InvalidOperation when the text at `pos` is not shaped "[a,b)", FormatError when a or
    // b is not a 32-bit decimal integer.
    static IntegerRange Parse(std::string_view text, std::size_t& pos);

    std::string ToString() const;

    constexpr bool operator==(const IntegerRange&) const = default;
    constexpr bool Equals(const IntegerRange& other) const { return *this == other; }
    // End + (Start << 16), in 32 bits.
    constexpr std::int32_t GetHashCode() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(End) + (static_cast<std::uint32_t>(Start) << 16));
    }

    // The part of this range that `other` does not cover at its front or back. When `other` lies
    // strictly inside, the part before it is kept. An empty side yields the other side.
    IntegerRange Intersect(const IntegerRange& other) const;
};

}  // namespace bramble

template <>
struct std::hash<bramble::IntegerRange> {
    std::size_t operator()(const bramble::IntegerRange& r) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(r.GetHashCode()));
    }
};
