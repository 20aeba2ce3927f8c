/*
 * Reads marked-up text in one pass, turning it into code points that each carry their own style.
 * ParseRichText offers every possible tag to ApplyTag, which either changes the running State or
 * refuses, in which case the "<" is emitted as an ordinary character. Sizes and colours are
 * stacks, italics and bold are counters, and alpha is a single value. Tags left open simply hold
 * to the end of the text.
 */
#include "platform/text/rich_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

#include "core/utf8.h"

namespace bramble::platform {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Gives nullopt for a wrong digit count, a non-hex digit or an unknown name, which makes the whole
// tag plain text.
std::optional<Color> ParseColor(std::string_view v) {
    if (v.starts_with('#')) {
        v.remove_prefix(1);
        if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8) return std::nullopt;
        // Alpha starts at 1, so the three- and six-digit forms come out opaque.
        std::array<float, 4> ch{1, 1, 1, 1};
        const bool shortForm = v.size() <= 4;
        const std::size_t n = shortForm ? v.size() : v.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            int value = 0;
            if (shortForm) {
                const int d = HexDigit(v[i]);
                if (d < 0) return std::nullopt;
                // Multiplying by 17 repeats the digit: "a" is 10 and gives 170, the same as "aa".
                value = d * 17;
            } else {
                const int hi = HexDigit(v[2 * i]), lo = HexDigit(v[2 * i + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                value = hi * 16 + lo;
            }
            ch[i] = static_cast<float>(value) / 255.0f;
        }
        return Color(ch[0], ch[1], ch[2], ch[3]);
    }
    static const std::pair<const char*, Color> kNames[] = {
        {"black", {0, 0, 0}},        {"white", {1, 1, 1}},         {"red", {1, 0, 0}},
        {"green", {0, 1, 0}},        {"blue", {0, 0, 1}},          {"yellow", {1, 0.92f, 0.016f}},
        {"orange", {1, 0.5f, 0}},    {"purple", {0.63f, 0.13f, 0.94f}},
    };
    const std::string name = Lower(v);
    for (const auto& [n, c] : kNames) {
        if (name == n) return c;
    }
    return std::nullopt;
}

// The whole string must be a number, so "12x" and an empty value fail. from_chars accepts "inf"
// and "nan", hence the finite check, and it takes no leading plus.
std::optional<float> ParseNumber(std::string_view v) {
    float out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
    return out;
}

// ParseRichText fills the first three fields by position, so their order matters.
struct State {
    float baseSize;
    std::vector<float> sizes;
    std::vector<Color> colors;
    float alpha = 1;
    int italic = 0;
    int bold = 0;
    float size() const { return sizes.empty() ? baseSize : sizes.back(); }
    Color color() const { return colors.empty() ? Color::white() : colors.back(); }
};

// Applies a tag's body (between "<" and ">"); false when it is not markup.
bool ApplyTag(std::string_view body, State& st) {
    if (body.empty()) return false;
    const bool closing = body.front() == '/';
    if (closing) body.remove_prefix(1);
    std::string_view name = body, value;
    bool hasValue = false;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        hasValue = true;
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
    }
    const std::string n = Lower(name);
    // A closing tag with nothing open still counts as markup: it vanishes from the text and
    // changes nothing. Closing alpha returns to 1, not to an earlier value, as alpha is not
    // nested.
    if (closing) {
        if (hasValue) return false;
        if (n == "size") {
            if (!st.sizes.empty()) st.sizes.pop_back();
        } else if (n == "color") {
            if (!st.colors.empty()) st.colors.pop_back();
        } else if (n == "i") {
            st.italic = std::max(0, st.italic - 1);
        } else if (n == "b") {
            st.bold = std::max(0, st.bold - 1);
        } else if (n == "alpha") {
            st.alpha = 1;
        } else {
            return false;
        }
        return true;
    }
    // Counting keeps nesting right: after two opening b tags and one closing tag, text is still
    // bold.
    if (n == "i" || n == "b") {
        if (hasValue) return false;
        (n == "i" ? st.italic : st.bold) += 1;
        return true;
    }
    if (!hasValue) return false;
    if (n == "alpha") {
        if (value.size() != 3 || value[0] != '#') return false;
        const int hi = HexDigit(value[1]), lo = HexDigit(value[2]);
        if (hi < 0 || lo < 0) return false;
        st.alpha = static_cast<float>(hi * 16 + lo) / 255.0f;
        return true;
    }
    if (n == "color") {
        auto c = ParseColor(value);
        if (!c) return false;
        st.colors.push_back(*c);
        return true;
    }
    if (n == "size") {
        float size = 0;
        // Percentages use the base size, not the enclosing one: with base 20 inside a size of 40,
        // "50%" gives 10. A signed value works from the enclosing size, so "+5" there gives 45.
        if (value.ends_with('%')) {
            auto pct = ParseNumber(value.substr(0, value.size() - 1));
            if (!pct) return false;
            size = st.baseSize * *pct / 100.0f;
        } else if (value.starts_with('+') || value.starts_with('-')) {
            auto d = ParseNumber(value.substr(1));
            if (!d) return false;
            size = st.size() + (value.front() == '+' ? *d : -*d);
        } else {
            // Only absolute sizes may end in "px"; "+4px" fails in ParseNumber and shows as text.
            if (value.ends_with("px")) value.remove_suffix(2);
            auto s = ParseNumber(value);
            if (!s) return false;
            size = *s;
        }
        // Clamped because a relative step can go below zero: 20 with "-30" becomes 0. Pushing only
        // after parsing succeeds leaves the state untouched by a refused tag.
        st.sizes.push_back(std::max(0.0f, size));
        return true;
    }
    return false;
}

}  // namespace

std::vector<StyledChar> ParseRichText(std::string_view text, float baseSize, bool richText) {
    State st{std::isfinite(baseSize) ? std::max(0.0f, baseSize) : 0.0f, {}, {}};
    std::vector<StyledChar> out;
    // Each character uses up at least one byte, so the byte count is enough room for all of them.
    out.reserve(text.size());
    auto emit = [&](char32_t cp, std::size_t at) {
        StyledChar c;
        c.cp = cp;
        // Offsets count the bytes of skipped tags too, so they point into the source text, not
        // into the shown text.
        c.byteOffset = static_cast<std::uint32_t>(at);
        c.size = st.size();
        c.color = st.color();
        c.alpha = st.alpha;
        c.italic = st.italic > 0;
        c.bold = st.bold > 0;
        out.push_back(c);
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (richText && text[pos] == '<') {
            const std::size_t close = text.find('>', pos + 1);
            const std::size_t nextOpen = text.find('<', pos + 1);
            // Another "<" before the ">" means this one opens no tag: in "a < b <i>" the first is
            // emitted as text and the second is tried in its turn. ApplyTag comes last because it
            // changes the state when it succeeds.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close) &&
                ApplyTag(text.substr(pos + 1, close - pos - 1), st)) {
                pos = close + 1;
                continue;
            }
        }
        std::size_t len = 1;
        const char32_t cp = utf8::DecodeAt(text, pos, &len);
        emit(cp, pos);
        // Moving on by at least one byte guarantees that the loop ends, whatever length the
        // decoder reports.
        pos += std::max<std::size_t>(1, len);
    }
    return out;
}

// Keeps one code point per entry, so an index into the result is also an index into `chars`.
std::u32string PlainText(const std::vector<StyledChar>& chars) {
    std::u32string out;
    out.reserve(chars.size());
    for (const StyledChar& c : chars) out.push_back(c.cp);
    return out;
}

}  // namespace bramble::platform
