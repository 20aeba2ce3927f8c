/*
 * Runs LowerName over a table of UTF-8 names and compares the results, covering several alphabets,
 * characters without case and an invalid byte that must pass through unchanged.
 */
#include "media/assets/asset_name.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

TEST(LowerName, AsciiLatinGreekCyrillicFullWidthAndInvalidBytes) {
    // The last literals are split because B is a hex digit and would otherwise be read as part of
    // the escape.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"BG/Sky_01.WEBP", "bg/sky_01.webp"},
        {"Sprites/\xC3\x89MILIE.png", "sprites/\xC3\xA9milie.png"},          // É
        {"\xC5\x81\xC3\x93\xC5\xB9", "\xC5\x82\xC3\xB3\xC5\xBA"},            // Ł Ó Ź
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                            // Σ Α
        {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                            // Ж Ё
        {"\xEF\xBC\xA1\xEF\xBC\xBA", "\xEF\xBD\x81\xEF\xBD\x9A"},            // Ａ Ｚ
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xC3\x97", "\xE6\x97\xA5\xE6\x9C\xAC/\xC3\x97"},  // CJK and × unchanged
        {"A\xFF" "B", "a\xFF" "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(LowerName(c.in), c.out);
    }
}

}  // namespace
}  // namespace bramble
