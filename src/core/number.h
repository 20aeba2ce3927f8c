#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Invariant number forms: "." as the decimal mark, never the process locale.
namespace bramble::number {

// Integers as the data files write them: surrounding white space allowed, an optional sign,
// decimal digits only; anything else, or a value that does not fit, is no number.
std::optional<std::int32_t> TryParseInt(std::string_view text);
std::optional<std::int64_t> TryParseInt64(std::string_view text);
std::optional<std::uint32_t> TryParseUInt(std::string_view text);

// The same, throwing FormatError("Input string was not in a correct format.") for a malformed
// text and std::overflow_error for a value out of range.
std::int32_t ParseInt(std::string_view text);
std::int64_t ParseInt64(std::string_view text);

// Floating point: surrounding white space, optional sign, digits with an optional "." fraction and
// exponent; "inf"/"nan" are refused.
std::optional<float> TryParseFloat(std::string_view text);
std::optional<double> TryParseDouble(std::string_view text);
float ParseFloat(std::string_view text);  // throws FormatError

// "true" / "false" in any case, surrounded by white space.
std::optional<bool> TryParseBool(std::string_view text);

// Shortest form that reads back to the same value ("0.5", "12", "-3.25", "1e+20").
std::string Format(float value);
std::string Format(double value);
// Fixed number of decimals ("%.{n}f" in the invariant locale).
std::string FormatFixed(double value, int decimals);

// Round to nearest, halves to even (2.5 -> 2, 3.5 -> 4).
std::int32_t RoundHalfEven(double value);
float RoundHalfEvenF(float value);

}  // namespace bramble::number
