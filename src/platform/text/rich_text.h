#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math.h"

// Rich text: UTF-8 text with markup tags, read into styled code points. Tags (names in any case):
//   <alpha=#hh>            alpha of the following characters (two hex digits) until the next one;
//   <size=N> <size=N%> <size=+N> <size=-N> ... </size>   font size, absolute, a percentage of the
//                          base size, or relative; nested, </size> returns to the enclosing one;
//   <i> </i>, <b> </b>     italics, bold (nested);
//   <color=#rgb|#rgba|#rrggbb|#rrggbbaa|name> ... </color>   nested colour.
// Tags take no room and never change where lines break. A tag that is not one of these, or has a
// bad value, is not markup: it shows as the text it is. The reading walks code points, so a tag
// only ever sits between whole characters; invalid UTF-8 bytes read as U+FFFD.
namespace bramble::platform {

struct StyledChar {
    char32_t cp = 0;
    std::uint32_t byteOffset = 0;  // of the code point in the source text
    float size = 0;                // em size in reference pixels
    Color color;                   // from colour tags (white when none)
    float alpha = 1;               // from alpha tags
    bool italic = false;
    bool bold = false;
};

// Reads `text` with `baseSize` as the size outside size tags. With `richText` false every
// character is plain text.
std::vector<StyledChar> ParseRichText(std::string_view text, float baseSize, bool richText = true);

// The text without its markup (what is shown).
std::u32string PlainText(const std::vector<StyledChar>& chars);

}  // namespace bramble::platform
