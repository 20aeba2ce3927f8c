#include "platform/text/line_break.h"

#include <algorithm>
#include <iterator>

namespace bramble::platform {

namespace {

constexpr char32_t kNoStart[] = {
    // closing brackets and quotes
    U')', U']', U'}', U'\u00BB', U'\u2019', U'\u201D', U'\u3009', U'\u300B', U'\u300D', U'\u300F', U'\u3011',
    U'\u3015', U'\u3017', U'\u3019', U'\u301B', U'\u301E', U'\u301F', U'\uFF09', U'\uFF3D', U'\uFF5D', U'\uFF60',
    U'\uFF63', U'\uFF1E',
    // small kana
    U'\u3041', U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083', U'\u3085', U'\u3087', U'\u308E',
    U'\u3095', U'\u3096', U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7', U'\u30A9', U'\u30C3', U'\u30E3', U'\u30E5',
    U'\u30E7', U'\u30EE', U'\u30F5', U'\u30F6', U'\uFF67', U'\uFF68', U'\uFF69', U'\uFF6A', U'\uFF6B', U'\uFF6C',
    U'\uFF6D', U'\uFF6E', U'\uFF6F',
    // prolonged sound, iteration marks, middle dot
    U'\u30FC', U'\uFF70', U'\u309D', U'\u309E', U'\u30FD', U'\u30FE', U'\u3005', U'\u303B', U'\u30FB', U'\uFF65',
    // closing punctuation
    U'\u3001', U'\u3002', U'\uFF0C', U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF01', U'\uFF1F', U'\uFF64', U'\uFF61',
    U',', U'.', U':', U';', U'!', U'?', U'%', U'\u2026', U'\u2025', U'\u203C', U'\u2047', U'\u2048', U'\u2049',
    U'\u301C', U'\uFF5E', U'\u30A0', U'\u2010', U'\u2013', U'\uFF05',
    // dashes (a "——" pause stays with the text before it)
    U'\u2014', U'\u2015', U'\u2E3A', U'\u2E3B',
};

constexpr char32_t kNoEnd[] = {
    U'(', U'[', U'{', U'\u00AB', U'\u2018', U'\u201C', U'\u3008', U'\u300A', U'\u300C', U'\u300E', U'\u3010',
    U'\u3014', U'\u3016', U'\u3018', U'\u301A', U'\u301D', U'\uFF08', U'\uFF3B', U'\uFF5B', U'\uFF5F', U'\uFF62',
    U'\uFF1C',
};

template <std::size_t N>
bool In(const char32_t (&set)[N], char32_t cp) {
    return std::find(std::begin(set), std::end(set), cp) != std::end(set);
}

}  // namespace

bool IsNoLineStart(char32_t cp) {
    // ㇰ..ㇿ: small katakana for Ainu
    return (cp >= 0x31F0 && cp <= 0x31FF) || In(kNoStart, cp);
}

bool IsNoLineEnd(char32_t cp) { return In(kNoEnd, cp); }

bool IsDash(char32_t cp) { return cp == 0x2014 || cp == 0x2015 || cp == 0x2E3A || cp == 0x2E3B; }

bool IsCjkBreakable(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) ||    // Hangul jamo
           (cp >= 0x2E80 && cp <= 0x2FFF) ||    // radicals, ideographic description
           (cp >= 0x3000 && cp <= 0x9FFF) ||    // CJK punctuation, kana, bopomofo, ideographs
           (cp >= 0xAC00 && cp <= 0xD7AF) ||    // Hangul syllables
           (cp >= 0xF900 && cp <= 0xFAFF) ||    // compatibility ideographs
           (cp >= 0xFE30 && cp <= 0xFE4F) ||    // compatibility forms
           (cp >= 0xFF00 && cp <= 0xFFEF) ||    // full-width and half-width forms
           (cp >= 0x20000 && cp <= 0x3FFFF);    // supplementary ideographs
}

bool IsBreakSpace(char32_t cp) { return cp == U' ' || cp == U'\t' || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200B); }

bool CanBreakBetween(char32_t prev, char32_t cur) {
    if (IsBreakSpace(cur)) return false;  // spaces stay with the line they end
    if (IsDash(cur)) return false;        // no line starts with a dash, not even after a space
    if (IsBreakSpace(prev)) return true;
    if (IsNoLineStart(cur) || IsNoLineEnd(prev)) return false;
    if (IsCjkBreakable(prev) || IsCjkBreakable(cur)) return true;
    // a hyphen inside a word, or a dash between words
    if (prev == U'-' || IsDash(prev)) return cur != U'-';
    return false;
}

}  // namespace bramble::platform
