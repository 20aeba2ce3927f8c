#pragma once

// Where a line may break. Latin text breaks after spaces (and after a hyphen inside a word);
// CJK text breaks between any two characters, except that no line starts with a closing bracket,
// a small kana, a prolonged-sound mark, an iteration mark, closing punctuation or a dash, and none ends
// with an opening bracket.
namespace bramble::platform {

// Characters that never begin a line.
bool IsNoLineStart(char32_t cp);
// Characters that never end a line.
bool IsNoLineEnd(char32_t cp);
// Em dash, horizontal bar and the two- and three-em dashes: never at a line's start, and a run
// of them never split.
bool IsDash(char32_t cp);
// Ideographs, kana, Hangul, CJK punctuation and full-width forms: a break may fall on either side.
bool IsCjkBreakable(char32_t cp);
// Spaces a line may break after (and that hang at a line's end).
bool IsBreakSpace(char32_t cp);

// Whether a line may break between `prev` and `cur`.
bool CanBreakBetween(char32_t prev, char32_t cur);

}  // namespace bramble::platform
