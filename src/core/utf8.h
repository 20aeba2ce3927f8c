#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8 everywhere; a "character" is one Unicode code point. These helpers index, count
// and split by code point. Invalid bytes decode as U+FFFD, one byte each, so every input has a
// well-defined length.
namespace bramble::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at byte offset `pos`; stores its encoded length in `len`.
char32_t DecodeAt(std::string_view s, std::size_t pos, std::size_t* len);

// Appends the UTF-8 form of `cp` to `out`.
void Append(std::string& out, char32_t cp);
std::string Encode(char32_t cp);

std::u32string ToUtf32(std::string_view s);
std::string FromUtf32(std::u32string_view s);

// Number of code points.
std::size_t Length(std::string_view s);

// Byte offset of code point `index` (Length(s) gives s.size(); beyond gives npos).
std::size_t ByteOffset(std::string_view s, std::size_t index);

// Code point at `index` (0 when out of range).
char32_t At(std::string_view s, std::size_t index);

// Code points [start, start + count) (clamped to the text).
std::string Substr(std::string_view s, std::size_t start, std::size_t count = std::string::npos);

// Code point index of the first `needle` at or after code point `from`; npos when absent.
std::size_t Find(std::string_view s, std::string_view needle, std::size_t from = 0);

// Splits at every occurrence of `sep` (a whole string); keeps empty parts.
std::vector<std::string> Split(std::string_view s, std::string_view sep);

// Strips a leading byte-order mark.
std::string_view StripBom(std::string_view s);

// True when every byte sequence is well-formed UTF-8.
bool IsValid(std::string_view s);

// Unicode white space (the ASCII set, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000).
bool IsWhiteSpace(char32_t cp);

// Trims Unicode white space at both ends.
std::string_view Trim(std::string_view s);

// Separators of language-split strings.
inline constexpr std::string_view kTextLangSep = "\xE2\x90\x82";  // U+2402
inline constexpr std::string_view kCmdLangSep = "\xE2\x90\x85";   // U+2405

}  // namespace bramble::utf8
