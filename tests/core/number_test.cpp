/*
 * Checks the conversions between text and numbers, which must not depend on the process locale.
 * The TryParse functions answer bad input with an empty optional, while the Parse functions throw
 * and tell malformed text from a value that is too large. Formatting and rounding to even are
 * checked as well.
 */
#include "core/number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/error.h"

namespace bramble::number {
namespace {

TEST(Number, IntegerRules) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Outer white space is skipped, one sign is allowed and leading zeros are harmless; fractions,
    // exponents, hex prefixes and inner blanks are refused. The limits are tried on both sides:
    // 2147483647 fits, 2147483648 does not.
    const std::vector<Case> cases = {
        {"42", 42},
        {"  \t42 \r\n", 42},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit is not a decimal digit here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryParseInt(c.text), c.value);
    }
    EXPECT_EQ(TryParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(TryParseInt64("9223372036854775808"), std::nullopt);
    EXPECT_EQ(TryParseUInt("4294967295"), 4294967295u);
    EXPECT_EQ(TryParseUInt("-1"), std::nullopt);
    // A minus sign is accepted for unsigned numbers as long as the value is zero.
    EXPECT_EQ(TryParseUInt("-0"), 0u);
}

TEST(Number, ParseIntTellsMalformedFromOverflow) {
    EXPECT_EQ(ParseInt(" -12 "), -12);
    EXPECT_THROW(ParseInt("1.5"), FormatError);
    EXPECT_THROW(ParseInt(""), FormatError);
    // The text is well formed but one above the 32-bit maximum, hence overflow_error and not
    // FormatError.
    EXPECT_THROW(ParseInt("2147483648"), std::overflow_error);
    EXPECT_THROW(ParseInt64("99999999999999999999"), std::overflow_error);
}

TEST(Number, FloatsAreInvariant) {
    // A comma decimal locale must not change anything (when the machine has one).
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // When the locale is not installed, setlocale returns null and leaves the current one in
    // place, so the checks below still run.
    const bool haveCommaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The C function strtod would accept "inf", "nan" and "0x1p3", and under a comma locale it
    // would read "1,5" as 1.5, so these rows fail if parsing is moved to it.
    const std::vector<Case> cases = {
        {"1.5", 1.5},   {" -0.25 ", -0.25}, {"+2", 2.0},      {"1e3", 1000.0}, {"2.5E-1", 0.25},
        {".5", 0.5},    {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"", std::nullopt}, {"1.5x", std::nullopt}, {"+-1", std::nullopt}, {"0x1p3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryParseDouble(c.text), c.value);
        const auto f = TryParseFloat(c.text);
        // This must be an ASSERT: the body below reads c.value whenever f is set, and reading an
        // empty optional is undefined.
        ASSERT_EQ(f.has_value(), c.value.has_value());
        if (f) {
            EXPECT_FLOAT_EQ(*f, static_cast<float>(*c.value));
        }
    }
    EXPECT_THROW(ParseFloat("abc"), FormatError);
    EXPECT_EQ(Format(0.5f), "0.5");
    EXPECT_EQ(Format(-3.25), "-3.25");
    EXPECT_EQ(Format(12.0f), "12");
    EXPECT_EQ(Format(0.1f), "0.1");  // shortest form that reads back, not 0.100000001
    // The fixed form pads with zeros up to the requested number of decimals.
    EXPECT_EQ(FormatFixed(2.5, 2), "2.50");
    EXPECT_EQ(FormatFixed(-0.125, 1), "-0.1");
    // 1e300 has 301 digits before the point; the point and two decimals make 304.
    EXPECT_EQ(FormatFixed(1e300, 2).size(), 304u);  // a long fixed form is written whole

    // The locale belongs to the whole process, so later tests would inherit it. The old name was
    // copied into a string because a further setlocale call may overwrite the text it returned.
    std::setlocale(LC_ALL, previous.c_str());
    if (!haveCommaLocale) std::printf("note: no de_DE.UTF-8 locale here, checked in the C locale only\n");
}

TEST(Number, BoolWords) {
    // Case and outer blanks do not matter, but digits and longer words are refused.
    EXPECT_EQ(TryParseBool(" TRUE "), true);
    EXPECT_EQ(TryParseBool("False"), false);
    EXPECT_EQ(TryParseBool("1"), std::nullopt);
    EXPECT_EQ(TryParseBool("truee"), std::nullopt);
}

TEST(Number, RoundsHalfToEven) {
    struct Case {
        double value;
        std::int32_t rounded;
    };
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.5001 is no tie and
    // gives 3. Values beyond 32 bits stop at the nearest limit instead of wrapping.
    const std::vector<Case> cases = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},  {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7},
        {1e12, std::numeric_limits<std::int32_t>::max()}, {-1e12, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
    }
    // The float version follows the same tie rule but returns a float.
    EXPECT_EQ(RoundHalfEvenF(2.5f), 2.0f);
    EXPECT_EQ(RoundHalfEvenF(3.5f), 4.0f);
}

}  // namespace
}  // namespace bramble::number
