/*
 * Splits record lines and converts their numbers and colours to and from text. Readers of numbers
 * first bring the text to one notation through Normalise, then parse it, and failures in numbers
 * and colours end in the same FormatError from Bad. The split pieces are views into the caller's
 * text, so that text must outlive them.
 */
#include "state/record_text.h"

#include <algorithm>
#include <charconv>

#include "core/error.h"
#include "core/number.h"

namespace bramble::record {

std::vector<std::string_view> Split(std::string_view text, char sep) {
    return SplitMax(text, sep, std::string_view::npos);
}

std::vector<std::string_view> SplitMax(std::string_view text, char sep, std::size_t maxFields) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The loop leaves room for the last piece, which takes the rest: "a|b|c|d" with a limit of 3
    // gives "a", "b" and "c|d". Empty text gives one empty piece.
    while (out.size() + 1 < maxFields) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos)
            break;
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

std::string Num(float v) {
    return number::Format(v);
}

namespace {
std::string Normalise(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+2212 takes three bytes in UTF-8; two are skipped here and the third by the loop.
        if (text.compare(i, 3, "\xE2\x88\x92") == 0) {
            s.push_back('-');
            i += 2;
        } else if (text[i] == ',') {
            // Every comma becomes a decimal point, so "1,234" reads as 1.234 and not as a
            // thousand.
            s.push_back('.');
        } else {
            s.push_back(text[i]);
        }
    }
    return s;
}

[[noreturn]] void Bad(std::string_view text, std::string_view what) {
    // Quotes at most 40 bytes, so a damaged record cannot flood the message.
    throw FormatError("Bad " + std::string(what) + " \"" + std::string(text.substr(0, 40)) + "\" in a backlog record");
}
}  // namespace

float ReadFloat(std::string_view text, std::string_view what) {
    const auto v = number::TryParseFloat(Normalise(text));
    if (!v)
        Bad(text, what);
    return *v;
}

// After Normalise "3,0" is "3.0" and reads as 3, while "3.5" is refused, not rounded.
std::int32_t ReadInt(std::string_view text, std::string_view what) {
    const std::string s = Normalise(text);
    if (const auto i = number::TryParseInt(s))
        return *i;
    // A whole number written with a decimal part ("3.0") still reads.
    const auto f = number::TryParseDouble(s);
    if (!f || *f != static_cast<double>(static_cast<std::int64_t>(*f)) || *f < INT32_MIN || *f > INT32_MAX)
        Bad(text, what);
    return static_cast<std::int32_t>(*f);
}

std::string ColorText(const platform::Color& c) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(number::RoundHalfEven(std::clamp(v, 0.0f, 1.0f) * 255.0));
    };
    // Opaque blue packs to 0x0000ffff and is written "ffff"; ReadColor takes the missing digits as
    // leading zeros.
    const std::uint32_t packed = byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, packed, 16);
    return std::string(buf, r.ptr);
}

platform::Color ReadColor(std::string_view text) {
    std::uint32_t packed = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), packed, 16);
    // The whole text must be consumed, so trailing characters or a "0x" prefix are refused.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        Bad(text, "colour");
    auto ch = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; };
    return platform::Color{ch(24), ch(16), ch(8), ch(0)};
}

bool IsWhite(const platform::Color& c) {
    const float dr = c.r - 1, dg = c.g - 1, db = c.b - 1, da = c.a - 1;
    // A squared distance with alpha included: a single channel may be off by about 0.00001, and
    // transparent white does not count.
    return dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

// Separators are removed, not replaced, so "a", a line feed and "b" become "ab".
std::string StripSeparators(std::string_view text, bool keepNested) {
    std::string s;
    s.reserve(text.size());
    for (char ch : text)
        if (ch != kField && (keepNested || ch != kNested) && ch != '\n' && ch != '\r')
            s.push_back(ch);
    return s;
}

}  // namespace bramble::record
