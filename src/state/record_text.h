#pragma once

// Pieces of the backlog's record texts: splitting, the number forms and the colour text.
// Numbers are always written in the invariant form; they are read tolerantly, so that records
// written where "," is the decimal mark or U+2212 the minus still read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bramble::record {

inline constexpr char kField = '\x0f';   // between fields
inline constexpr char kNested = '\x0e';  // inside a field holding a group

// Every piece between separators (empty pieces kept).
std::vector<std::string_view> Split(std::string_view text, char sep);
// At most `maxFields` pieces; the last one keeps the rest of the text, separators included.
std::vector<std::string_view> SplitMax(std::string_view text, char sep, std::size_t maxFields);

// Shortest invariant form that reads back to the same float.
std::string Num(float v);
// Reads a float or an integer written in any of the usual forms: "." or "," as the decimal mark,
// "-" or U+2212 as the minus. FormatError naming `what` when it is no number.
float ReadFloat(std::string_view text, std::string_view what);
std::int32_t ReadInt(std::string_view text, std::string_view what);

// RRGGBBAA of the colour clamped to 0..1, in lower-case hexadecimal without leading zeros.
std::string ColorText(const platform::Color& c);
// FormatError when it is not an unsigned 32-bit hexadecimal number.
platform::Color ReadColor(std::string_view text);
bool IsWhite(const platform::Color& c);

// `text` without the separators of the record lines (U+000F, line feeds, and U+000E unless
// the field holds a nested group).
std::string StripSeparators(std::string_view text, bool keepNested = false);

}  // namespace bramble::record
