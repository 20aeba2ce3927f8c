#pragma once

#include <string>
#include <string_view>

namespace bramble {

// Lower-cases an entry name or lookup path the one way packages and lookups share: the simple
// (one code point to one code point) lower-case mapping of the Latin, Greek, Cyrillic and
// Armenian capitals and the full-width Latin capitals; everything else, invalid bytes included,
// is kept as it is. Independent of the process locale.
std::string LowerName(std::string_view name);

// The lower-case form of one code point under the same rules.
char32_t LowerCodePoint(char32_t cp);

}  // namespace bramble
