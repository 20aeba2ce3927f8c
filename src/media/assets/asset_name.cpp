/*
 * Lower-cases a name with fixed ranges and offsets instead of the C library's locale. LowerName
 * handles ASCII bytes directly, decodes other characters, passes them through LowerCodePoint and
 * encodes again only those that changed. The result can differ in byte length from the input:
 * U+0130 takes two bytes and becomes the single byte "i".
 */
#include "media/assets/asset_name.h"

#include "core/utf8.h"

namespace bramble {

namespace {

// Ranges where capitals and small letters alternate (capital at the even offset from `first`).
struct Alternating {
    // Both ends are inclusive.
    char32_t first, last;
};
// Parity is counted from each range's own start, since some begin on an odd code point: U+0139 has
// offset 0 and becomes U+013A, while U+013A has offset 1 and stays.
constexpr Alternating kAlternating[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x014A, 0x0177}, {0x0182, 0x0185}, {0x01A0, 0x01A5},
    {0x01DE, 0x01EF}, {0x01F8, 0x021F}, {0x0222, 0x0233}, {0x0246, 0x024F}, {0x0370, 0x0373},
    {0x03D8, 0x03EF}, {0x0460, 0x0481}, {0x048A, 0x04BF}, {0x04D0, 0x052F}, {0x1E00, 0x1E95},
    {0x1EA0, 0x1EFF}, {0x0139, 0x0148}, {0x0179, 0x017E}, {0x01B3, 0x01B6}, {0x01CD, 0x01DC},
    {0x04C1, 0x04CE},
};

}  // namespace

char32_t LowerCodePoint(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // U+00D7 is the multiplication sign, which sits among the capitals but has no small form.
    if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)) return c + 32;
    if (c == 0x0130) return U'i';
    // Its small form lies far below in Latin-1, so neither a range nor a nearby offset covers it.
    if (c == 0x0178) return 0x00FF;
    for (const auto& r : kAlternating)
        if (c >= r.first && c <= r.last) return ((c - r.first) % 2 == 0) ? c + 1 : c;
    // Greek
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return c + 37;
    if (c == 0x038C) return 0x03CC;
    if (c == 0x038E || c == 0x038F) return c + 63;
    // U+03A2 is an unassigned gap between the Greek capitals.
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 32;
    // Cyrillic
    if (c >= 0x0400 && c <= 0x040F) return c + 80;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if (c == 0x04C0) return 0x04CF;
    // Armenian
    if (c >= 0x0531 && c <= 0x0556) return c + 48;
    // Roman numerals, circled Latin capitals, full-width Latin capitals
    if (c >= 0x2160 && c <= 0x216F) return c + 16;
    if (c >= 0x24B6 && c <= 0x24CF) return c + 26;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

std::string LowerName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const auto b = static_cast<unsigned char>(name[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b));
            ++pos;
            continue;
        }
        std::size_t len = 0;
        const char32_t cp = utf8::DecodeAt(name, pos, &len);
        // The replacement character can also be truly present in the name, as the bytes EF BF BD;
        // any other source of it means the decoding failed.
        if (cp == utf8::kReplacement && !(len == 3 && name.substr(pos, 3) == "\xEF\xBF\xBD")) {
            out.append(name.substr(pos, len));  // keep invalid bytes as they are
        } else {
            const char32_t lower = LowerCodePoint(cp);
            if (lower == cp) out.append(name.substr(pos, len));
            else utf8::Append(out, lower);
        }
        pos += len;
    }
    return out;
}

}  // namespace bramble
