/*
 * Converts between text and numbers without using the process locale. The integer parsers share
 * ParseIntegral, which reports malformed text and overflow separately: the Try forms fold both
 * into an empty optional, while ParseOrThrow turns them into different exceptions. The real
 * parsers share TryParseReal, which filters the text before std::from_chars sees it. Formatting
 * relies on std::to_chars, and rounding on std::nearbyint.
 */
#include "core/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/error.h"

namespace bramble::number {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's characters, so it is valid just as long as they are.
std::string_view TrimAscii(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

enum class IntResult { Ok, Malformed, Overflow };

// Writes `out` only when the result is Ok. Just one sign is taken off, so "+-5" fails the digit
// check, and a lone "-" leaves nothing and is malformed.
template <typename T>
IntResult ParseIntegral(std::string_view text, T& out) {
    std::string_view s = TrimAscii(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return IntResult::Malformed;
    // Checking every character first makes malformed text win over overflow: a digit run too long
    // for 64 bits followed by "x" is Malformed, not Overflow.
    for (char c : s)
        if (c < '0' || c > '9') return IntResult::Malformed;
    // Parse the magnitude wide, then apply the sign, so the most negative value still fits.
    unsigned long long magnitude = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec == std::errc::result_out_of_range) return IntResult::Overflow;
    if (ec != std::errc() || p != s.data() + s.size()) return IntResult::Malformed;
    if (negative) {
        if constexpr (std::numeric_limits<T>::is_signed) {
            // The negative side reaches one further than the positive. For 32 bits the limit is
            // 2147483648: that magnitude gives the minimum directly, because it cannot be cast to
            // T and negated, and 2147483649 overflows.
            const auto limit = static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1ULL;
            if (magnitude > limit) return IntResult::Overflow;
            out = magnitude == limit ? std::numeric_limits<T>::min() : -static_cast<T>(magnitude);
            return IntResult::Ok;
        } else {
            // An unsigned type accepts "-0" as 0, while "-1" is well formed but out of range.
            if (magnitude != 0) return IntResult::Overflow;
            out = 0;
            return IntResult::Ok;
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return IntResult::Overflow;
    out = static_cast<T>(magnitude);
    return IntResult::Ok;
}

template <typename T>
T ParseOrThrow(std::string_view text) {
    T v{};
    switch (ParseIntegral(text, v)) {
        case IntResult::Ok: return v;
        case IntResult::Overflow: throw std::overflow_error("Value was either too large or too small.");
        case IntResult::Malformed: break;
    }
    throw FormatError("Input string was not in a correct format.");
}

template <typename T>
std::optional<T> TryParseReal(std::string_view text) {
    std::string_view s = TrimAscii(text);
    // std::from_chars takes a leading minus but no plus, so the plus is removed here. Without the
    // check below, "+-1" would then read as -1.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;  // one sign only
    }
    if (s.empty()) return std::nullopt;
    // Refuse the textual forms from_chars would otherwise accept.
    for (char c : s) {
        // This keeps out "inf" and "nan". It checks characters, not their order, which is left to
        // std::from_chars.
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be consumed: "1.2.3" stops at the second point and is refused. A value
    // outside the type's range, such as "1e999", gives no value either.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::int32_t> TryParseInt(std::string_view text) {
    std::int32_t v{};
    // Callers that must tell overflow from malformed text need the throwing form instead.
    return ParseIntegral(text, v) == IntResult::Ok ? std::optional(v) : std::nullopt;
}
std::optional<std::int64_t> TryParseInt64(std::string_view text) {
    std::int64_t v{};
    return ParseIntegral(text, v) == IntResult::Ok ? std::optional(v) : std::nullopt;
}
std::optional<std::uint32_t> TryParseUInt(std::string_view text) {
    std::uint32_t v{};
    return ParseIntegral(text, v) == IntResult::Ok ? std::optional(v) : std::nullopt;
}
std::int32_t ParseInt(std::string_view text) { return ParseOrThrow<std::int32_t>(text); }
std::int64_t ParseInt64(std::string_view text) { return ParseOrThrow<std::int64_t>(text); }

std::optional<float> TryParseFloat(std::string_view text) { return TryParseReal<float>(text); }
std::optional<double> TryParseDouble(std::string_view text) { return TryParseReal<double>(text); }
float ParseFloat(std::string_view text) {
    if (auto v = TryParseFloat(text)) return *v;
    throw FormatError("Input string was not in a correct format.");
}

std::optional<bool> TryParseBool(std::string_view text) {
    std::string_view s = TrimAscii(text);
    // Lowers just the letters A to Z of the input, so `w` must already be lower case.
    auto eq = [&](std::string_view w) {
        if (s.size() != w.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != w[i]) return false;
        }
        return true;
    };
    if (eq("true")) return true;
    if (eq("false")) return false;
    return std::nullopt;
}

std::string Format(float value) {
    char buf[64];
    // std::to_chars writes no terminating zero, so the string's length comes from the returned end
    // pointer.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

std::string Format(double value) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

std::string FormatFixed(double value, int decimals) {
    // A negative count is treated as 0, which also keeps the buffer size below from wrapping.
    if (decimals < 0) decimals = 0;
    // Sign, up to 309 integer digits, the point and the decimals.
    std::string buf(static_cast<std::size_t>(decimals) + 320, '\0');
    auto [p, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::string();
    // Cuts off the unused zero characters, leaving just the digits written.
    buf.resize(static_cast<std::size_t>(p - buf.data()));
    return buf;
}

std::int32_t RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
    const double r = std::nearbyint(value);
    // Casting an out-of-range double to an integer is undefined, so the result is clamped first:
    // 2147483647.5 rounds to 2147483648 and returns 2147483647. The test is negated so that NaN,
    // which fails both comparisons, enters this branch too; there r > 0 is false, so NaN gives the
    // minimum.
    if (!(r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return r > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// No clamp is needed because the result stays a float; NaN and infinities pass through.
float RoundHalfEvenF(float value) { return std::nearbyint(value); }

}  // namespace bramble::number
