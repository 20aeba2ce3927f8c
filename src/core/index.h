#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bramble {

// A position in a list that counts from the start (0 is the first element) or, when negative,
// from the end (-1 is the last element, -2 the one before it).
struct Index {
    std::int32_t Value = 0;

    constexpr Index() = default;
    constexpr Index(std::int32_t value) : Value(value) {}  // NOLINT: an int reads as an index

    static const Index Last;
    static constexpr Index FromEnd(std::int32_t n) { return Index(-n); }

    constexpr bool IsFromEnd() const { return Value < 0; }

    constexpr bool operator==(const Index&) const = default;
    constexpr bool Equals(const Index& other) const { return Value == other.Value; }
    std::size_t Hash() const { return std::hash<std::int32_t>{}(Value); }

    // "3" for 3, "^1" for -1.
    std::string ToString() const;
};

inline constexpr Index Index::Last{-1};

// Moves the index by `offset`. Throws std::invalid_argument("Invalid index addition") when the
// result would cross between counting from the start and counting from the end.
Index operator+(Index index, std::int32_t offset);

}  // namespace bramble

template <>
struct std::hash<bramble::Index> {
    std::size_t operator()(const bramble::Index& i) const noexcept { return i.Hash(); }
};
