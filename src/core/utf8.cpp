/*
 * Walks UTF-8 text by code point, with DecodeAt as the single step that the counting, indexing,
 * trimming and validating functions share. It reports how many bytes to advance, and a malformed
 * byte advances by one, so the loops always progress. Character indexes are turned into byte
 * offsets by scanning from the start, so each lookup costs time proportional to the index.
 * Searching and splitting compare raw bytes instead, and Append is the encoding counterpart.
 */
#include "core/utf8.h"

namespace bramble::utf8 {

char32_t DecodeAt(std::string_view s, std::size_t pos, std::size_t* len) {
    // Only the first byte is consumed on failure, so decoding resumes at the next one: a text
    // ending in E2 82 yields two replacements.
    auto fail = [&]() {
        *len = 1;
        return kReplacement;
    };
    if (pos >= s.size()) {
        *len = 0;
        // A length of 0 would stall a scanning loop, so callers test the position against the size
        // first.
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        *len = 1;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    char32_t min;
    // The lead byte's high bits give the sequence length and its low bits the first part of the
    // value; `min` is the smallest code point that needs that length.
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // Reached by a continuation byte without a lead, and by F8 to FF, which start no sequence.
        return fail();
    }
    if (pos + n > s.size()) return fail();
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return fail();
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as C0 80, values above the Unicode limit, and surrogates, which
    // are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return fail();
    *len = n;
    return cp;
}

void Append(std::string& out, char32_t cp) {
    // Unencodable values become U+FFFD, so the output gains a well-formed sequence whatever is
    // passed in.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Encode(char32_t cp) {
    std::string s;
    Append(s, cp);
    return s;
}

std::u32string ToUtf32(std::string_view s) {
    std::u32string out;
    // Every code point takes at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    for (std::size_t pos = 0, len = 0; pos < s.size(); pos += len) out.push_back(DecodeAt(s, pos, &len));
    return out;
}

std::string FromUtf32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) Append(out, c);
    return out;
}

std::size_t Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t pos = 0, len = 0; pos < s.size(); pos += len, ++n) DecodeAt(s, pos, &len);
    return n;
}

std::size_t ByteOffset(std::string_view s, std::size_t index) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < index; ++i) {
        // Tested before each step, so for "ab" index 2 returns 2, the end, and index 3 returns
        // npos.
        if (pos >= s.size()) return std::string::npos;
        std::size_t len = 0;
        DecodeAt(s, pos, &len);
        pos += len;
    }
    return pos;
}

char32_t At(std::string_view s, std::size_t index) {
    const std::size_t pos = ByteOffset(s, index);
    // An index equal to the length gives the end offset rather than npos, and there is no
    // character there either.
    if (pos == std::string::npos || pos >= s.size()) return 0;
    std::size_t len = 0;
    return DecodeAt(s, pos, &len);
}

std::string Substr(std::string_view s, std::size_t start, std::size_t count) {
    const std::size_t b = ByteOffset(s, start);
    if (b == std::string::npos) return {};
    std::size_t e = b;
    for (std::size_t i = 0; i < count && e < s.size(); ++i) {
        std::size_t len = 0;
        DecodeAt(s, e, &len);
        e += len;
    }
    // Copies the original bytes, so malformed input is carried over unchanged rather than
    // replaced.
    return std::string(s.substr(b, e - b));
}

std::size_t Find(std::string_view s, std::string_view needle, std::size_t from) {
    const std::size_t b = ByteOffset(s, from);
    if (b == std::string::npos) return std::string::npos;
    const std::size_t hit = s.find(needle, b);
    if (hit == std::string::npos) return std::string::npos;
    // The hit is a byte offset, so the characters skipped are counted: in "éa", "a" lies at byte 2
    // but index 1.
    return from + Length(s.substr(b, hit - b));
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty separator would match without advancing and loop forever, so the text is returned
    // whole.
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = s.find(sep, start);
        if (hit == std::string::npos) {
            // The remainder is added even when empty: "a,b," split at "," gives "a", "b" and "".
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, hit - start));
        start = hit + sep.size();
    }
}

std::string_view StripBom(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

bool IsValid(std::string_view s) {
    for (std::size_t pos = 0, len = 0; pos < s.size(); pos += len) {
        const char32_t cp = DecodeAt(s, pos, &len);
        // A real U+FFFD in the text decodes to the same value as an error; its three-byte form
        // tells them apart.
        if (cp == kReplacement && !(len == 3 && s.substr(pos, 3) == "\xEF\xBF\xBD")) return false;
    }
    return true;
}

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view Trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t len = 0;
        if (!IsWhiteSpace(DecodeAt(s, b, &len))) break;
        b += len;
    }
    // The end is found by scanning forward, noting where the last non-space character stops: " a b
    // " keeps bytes 1 to 3. The result is a view into the caller's text and must not outlive it.
    std::size_t e = b;
    std::size_t lastNonWs = b;
    while (e < s.size()) {
        std::size_t len = 0;
        const bool ws = IsWhiteSpace(DecodeAt(s, e, &len));
        e += len;
        if (!ws) lastNonWs = e;
    }
    return s.substr(b, lastNonWs - b);
}

}  // namespace bramble::utf8
