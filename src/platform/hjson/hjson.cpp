/*
 * Turns Hjson text into an ordered JSON value by recursive descent. Parse strips a byte-order mark
 * and hands the text to a Parser, whose Root checks the encoding and then descends through Value
 * into the object, array, string and scalar readers. These share one cursor, pos_, and leave it
 * just past what they consumed, while depth_ counts the open containers. Errors travel up as
 * ParseError from Fail or FailAt; Root alone catches them, to try a second reading of a text that
 * has no opening bracket.
 */
#include "platform/hjson/hjson.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "core/utf8.h"

namespace bramble::platform::hjson {
namespace {

using Json = nlohmann::ordered_json;

// The cast matters for UTF-8: with a signed char, bytes from 0x80 up would be negative and count
// as white space. NUL and the other bytes below the space are white here.
bool IsWhite(char c) { return static_cast<unsigned char>(c) <= ' '; }
// These characters can neither be part of a quoteless key nor begin a quoteless value.
bool IsPunctuator(char c) { return c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':'; }

std::string Describe(char c) {
    if (static_cast<unsigned char>(c) < ' ') return "a control character";
    return std::string("'") + c + "'";
}

// A JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? (no leading zeros, no bare point).
// Integers become unsigned (positive) or signed (negative) values, as the JSON parser makes them;
// integers beyond 64 bits and fractions become doubles; an infinite result is no number.
std::optional<Json> ParseNumber(std::string_view s) {
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    const std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    const std::size_t intDigits = i - intStart;
    // Refuses a bare '-' and a zero before further digits: "0" and "0.5" pass, while "007" does
    // not and stays text in QuotelessOrScalar.
    if (intDigits == 0 || (intDigits > 1 && s[intStart] == '0')) return std::nullopt;
    bool integral = true;
    if (i < s.size() && s[i] == '.') {
        integral = false;
        const std::size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == fracStart) return std::nullopt;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        integral = false;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const std::size_t expStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == expStart) return std::nullopt;
    }
    // The whole text has to be the number: "12 apples" stops at the space and is refused.
    if (i != s.size()) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (integral) {
        if (negative) {
            std::int64_t v = 0;
            auto [p, ec] = std::from_chars(first, last, v);
            if (ec == std::errc() && p == last) return Json(v);
        } else {
            std::uint64_t v = 0;
            auto [p, ec] = std::from_chars(first, last, v);
            // An integer out of range falls through to the double conversion below:
            // 18446744073709551615 is still unsigned, 18446744073709551616 becomes a double.
            if (ec == std::errc() && p == last) return Json(v);
        }
    }
    double d = 0;
    auto [p, ec] = std::from_chars(first, last, d);
    // A value too large for a double is reported as out of range, so 1e999 is no number and
    // QuotelessOrScalar reads on and returns it as text.
    if (ec != std::errc() || p != last || !std::isfinite(d)) return std::nullopt;
    return Json(d);
}

// Holds a view of the text, so the text must outlive the parser; the returned JSON owns its
// strings. Nothing rewinds pos_ after a reading, so one instance serves one call of Root.
class Parser {
public:
    Parser(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    Json Root() {
        // Comes first so that the readers can copy bytes without checking them again, and so that
        // FailAt counts columns over valid UTF-8.
        CheckEncoding();
        SkipWhite();
        // A text of nothing but white space and comments is an empty object, not an error.
        if (AtEnd()) return Json::object();
        if (Peek() == '{' || Peek() == '[') return CheckTrailing(Value());
        // A root object without braces; failing that, a single quoted string, number, true, false
        // or null (a JSON text may be one). A quoteless string is no root value: the text was
        // meant as an object, and the object's error is the one to tell.
        const std::size_t start = pos_;
        try {
            return CheckTrailing(Object(true));
        } catch (const ParseError&) {
            // The failed attempt left the cursor inside the text and depth_ raised, since an
            // exception skips the decrements in Object and Array.
            pos_ = start;
            depth_ = 0;
            try {
                const bool quoted = Peek() == '"' || Peek() == '\'';
                Json value = Value();
                // "true" fails as an object because no ':' follows, and returns here; "hello"
                // reads as a quoteless string and falls through to the rethrow.
                if (quoted || !value.is_string()) return CheckTrailing(std::move(value));
            } catch (const ParseError&) {
            }
            // The inner handler has ended by now, so this rethrows the outer exception, not the
            // one from the second reading.
            throw;  // the braceless reading's error
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives NUL past the end, so callers can compare characters without a bounds check; AtEnd
    // tells the end from a NUL in the text.
    char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    [[noreturn]] void Fail(const std::string& what) const { FailAt(pos_, what); }

    [[noreturn]] void FailAt(std::size_t at, const std::string& what) const {
        std::int64_t line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        const std::size_t end = std::min(at, text_.size());
        const auto column = static_cast<std::int64_t>(utf8::Length(text_.substr(lineStart, end - lineStart))) + 1;
        throw ParseError(what, line, column);
    }

    void CheckEncoding() {
        for (std::size_t pos = 0, len = 0; pos < text_.size(); pos += len) {
            const char32_t cp = utf8::DecodeAt(text_, pos, &len);
            // A U+FFFD written in the text itself takes three bytes, so only a replacement of
            // length one stands for a bad byte.
            if (cp == utf8::kReplacement && len == 1) FailAt(pos, "invalid UTF-8");
        }
    }

    Json CheckTrailing(Json value) {
        SkipWhite();
        if (!AtEnd()) Fail("unexpected " + Describe(Peek()) + " after the value");
        return value;
    }

    // White space and comments.
    void SkipWhite() {
        while (!AtEnd()) {
            const char c = Peek();
            if (IsWhite(c)) {
                ++pos_;
            } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
                while (!AtEnd() && Peek() != '\n') ++pos_;
            } else if (c == '/' && Peek(1) == '*') {
                const std::size_t start = pos_;
                const std::size_t close = text_.find("*/", pos_ + 2);
                if (close == std::string_view::npos) FailAt(start, "unterminated /* comment");
                pos_ = close + 2;
            } else {
                return;
            }
        }
    }

    // Bounds the recursion through Value, and with it the stack. Object and Array give their level
    // back before each normal return, so siblings do not add up. A braceless root counts as a
    // level: with a maxDepth of 1, "a: 1" reads and "a: [1]" fails.
    void Enter() {
        if (++depth_ > maxDepth_) Fail("nesting deeper than " + std::to_string(maxDepth_) + " levels");
    }

    Json Value() {
        // White space includes line breaks, so a value may begin on a later line than its key.
        SkipWhite();
        if (AtEnd()) Fail("end of text where a value was expected");
        switch (Peek()) {
            case '{': return Object(false);
            case '[': return Array();
            case '"':
            case '\'': return QuotedString(true);
            default: return QuotelessOrScalar();
        }
    }

    // Reads pairs up to the '}' or, without braces, to the end of the text. Commas are optional
    // and at most one is taken after each pair, so in "{a: 1,, b: 2}" the second comma reaches
    // KeyName and fails.
    Json Object(bool withoutBraces) {
        Enter();
        Json object = Json::object();
        if (!withoutBraces) ++pos_;  // '{'
        SkipWhite();
        if (!withoutBraces && Peek() == '}') {
            ++pos_;
            --depth_;
            return object;
        }
        while (!AtEnd()) {
            std::string key = KeyName();
            SkipWhite();
            // KeyName leaves the ':' unread. After a quoted key, white space and comments may
            // stand before it.
            if (Peek() != ':') Fail(AtEnd() ? "end of text where ':' was expected" : "expected ':' instead of " + Describe(Peek()));
            ++pos_;
            object[std::move(key)] = Value();  // a repeated key keeps its place and takes the new value
            SkipWhite();
            if (Peek() == ',') {
                ++pos_;
                SkipWhite();
            }
            if (!withoutBraces && Peek() == '}') {
                ++pos_;
                --depth_;
                return object;
            }
            SkipWhite();
        }
        // A quoteless string can swallow the brace: in "{a: b}" the value is "b}", since only
        // scalars stop at a '}', and the object then ends here.
        if (!withoutBraces) Fail("end of text inside an object (a '}' is missing)");
        --depth_;
        return object;
    }

    // Elements need no comma when a line break parts them: "[1\n2]" holds 1 and 2. In "[1 2]" the
    // text before the ']' is no scalar, so the string runs on over the ']' and the array is left
    // unclosed.
    Json Array() {
        Enter();
        Json array = Json::array();
        ++pos_;  // '['
        SkipWhite();
        if (Peek() == ']') {
            ++pos_;
            --depth_;
            return array;
        }
        while (!AtEnd()) {
            array.push_back(Value());
            SkipWhite();
            if (Peek() == ',') {
                ++pos_;
                SkipWhite();
            }
            if (Peek() == ']') {
                ++pos_;
                --depth_;
                return array;
            }
            SkipWhite();
        }
        Fail("end of text inside an array (a ']' is missing)");
    }

    // A key: quoted, or a run of characters without white space or {}[],: up to the ':'.
    std::string KeyName() {
        if (Peek() == '"' || Peek() == '\'') return QuotedString(false);
        const std::size_t start = pos_;
        std::size_t nameEnd = std::string_view::npos;  // where white space first followed the name
        while (true) {
            if (AtEnd()) Fail("end of text inside a key name");
            const char c = Peek();
            if (c == ':') {
                if (pos_ == start) Fail("':' without a key name (an empty key needs quotes)");
                if (nameEnd != std::string_view::npos) {
                    // Only white space may follow the name before the ':'.
                    for (std::size_t i = nameEnd; i < pos_; ++i)
                        if (!IsWhite(text_[i])) FailAt(nameEnd, "white space in a key name (quote the key)");
                    return std::string(text_.substr(start, nameEnd - start));
                }
                return std::string(text_.substr(start, pos_ - start));
            }
            if (IsWhite(c)) {
                // Only noted here, because "a : 1" is allowed. Whether more of a name followed is
                // settled at the ':', so "a b: 1" is reported at its space.
                if (nameEnd == std::string_view::npos) nameEnd = pos_;
            } else if (IsPunctuator(c)) {
                Fail("unexpected " + Describe(c) + " where a key name was expected (quote keys with {}[],: or spaces)");
            }
            ++pos_;
        }
    }

    void AppendHex4(std::string& out) {
        auto hex4 = [&]() -> std::uint32_t {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const char c = Peek();
                std::uint32_t d;
                if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
                else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
                else Fail("a \\u escape needs four hexadecimal digits");
                v = v * 16 + d;
                ++pos_;
            }
            return v;
        };
        // The backslash, so that surrogate errors point at the escape and not at where reading
        // stopped.
        const std::size_t escapeStart = pos_ - 2;
        std::uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) FailAt(escapeStart, "a low surrogate escape without its high surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (Peek() != '\\' || Peek(1) != 'u') FailAt(escapeStart, "a high surrogate escape without its low surrogate");
            pos_ += 2;
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) FailAt(escapeStart, "a high surrogate escape without its low surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8::Append(out, static_cast<char32_t>(cp));
    }

    // "..." or '...' with JSON escapes (and \'); ''' opens a multi-line string where allowed.
    std::string QuotedString(bool allowMultiline) {
        const char quote = Peek();
        const std::size_t start = pos_;
        // Takes all three quotes to open one; '' followed by something else is an empty string and
        // is read below.
        if (allowMultiline && quote == '\'' && Peek(1) == '\'' && Peek(2) == '\'') return MultilineString();
        ++pos_;
        std::string out;
        while (true) {
            if (AtEnd()) FailAt(start, "unterminated string");
            const char c = Peek();
            if (c == quote) {
                ++pos_;
                return out;
            }
            if (c == '\n' || c == '\r') Fail("a line break inside a quoted string (use ''' for several lines)");
            if (c != '\\') {
                // Copy the run up to the next quote, escape or line break at once.
                std::size_t end = pos_ + 1;
                // The current character has passed the checks above, so the run holds at least one
                // character and the outer loop moves on. The other kind of quote is plain text
                // here.
                while (end < text_.size() && text_[end] != quote && text_[end] != '\\' && text_[end] != '\n' &&
                       text_[end] != '\r')
                    ++end;
                out.append(text_.substr(pos_, end - pos_));
                pos_ = end;
                continue;
            }
            ++pos_;
            // At the end of the text this is NUL and reaches the default case; pos_ is then one
            // past the end, and pos_ - 2 is still the backslash.
            const char e = Peek();
            ++pos_;
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\'': out.push_back('\''); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': AppendHex4(out); break;
                default: FailAt(pos_ - 2, "unknown escape in a string");
            }
        }
    }

    // '''...''': the indentation of the opening ''' is taken off every following line; a line
    // break right after the opening and the one before the closing ''' are not part of the text;
    // no escapes; carriage returns are dropped.
    std::string MultilineString() {
        const std::size_t start = pos_;
        // At position 0, pos_ - 1 would wrap around to npos, and rfind would search the whole text
        // and find a later line break.
        const std::size_t newline = pos_ == 0 ? std::string_view::npos : text_.rfind('\n', pos_ - 1);
        const std::size_t from = newline == std::string_view::npos ? 0 : newline + 1;
        // Counts everything before the opening on its line, a key included: after "a: '''" up to
        // three white characters are taken off each following line.
        const std::size_t indent = utf8::Length(text_.substr(from, pos_ - from));
        pos_ += 3;
        // Stops at text or a line break, so a line indented less loses only the white space it has
        // and an empty line stays a line.
        auto skipIndent = [&] {
            for (std::size_t n = 0; n < indent && !AtEnd() && IsWhite(Peek()) && Peek() != '\n'; ++n) ++pos_;
        };
        while (!AtEnd() && IsWhite(Peek()) && Peek() != '\n') ++pos_;
        // The loop above has also passed a '\r', so a CRLF after the opening is dropped like a
        // plain line break.
        if (Peek() == '\n') {
            ++pos_;
            skipIndent();
        }
        std::string out;
        while (true) {
            if (AtEnd()) FailAt(start, "unterminated ''' string");
            const char c = Peek();
            if (c == '\'' && Peek(1) == '\'' && Peek(2) == '\'') {
                pos_ += 3;
                // skipIndent has already removed the white space before a closing ''' that is
                // indented no deeper than the opening, which leaves the line break last. A deeper
                // one leaves its extra spaces in the text, and then the break stays too.
                if (!out.empty() && out.back() == '\n') out.pop_back();
                return out;
            }
            ++pos_;
            if (c == '\n') {
                out.push_back('\n');
                skipIndent();
            } else if (c != '\r') {
                out.push_back(c);
            }
        }
    }

    // A quoteless string runs to the end of its line. When what was read before a ',', '}', ']',
    // '#', '//', '/*' or the line's end is exactly true, false, null or a number, it is that value.
    Json QuotelessOrScalar() {
        const std::size_t start = pos_;
        if (IsPunctuator(Peek()))
            Fail("unexpected " + Describe(Peek()) + " where a value was expected (quote strings that begin with it)");
        bool mayBeScalar = true;
        while (true) {
            ++pos_;
            const char c = Peek();
            const bool eol = AtEnd() || c == '\n' || c == '\r';
            const bool delimiter = eol || c == ',' || c == '}' || c == ']' || c == '#' ||
                                   (c == '/' && (Peek(1) == '/' || Peek(1) == '*'));
            if (!delimiter) continue;
            const std::string_view read = utf8::Trim(text_.substr(start, pos_ - start));
            // The first delimiter decides. In "a: 5 # five" the text before the '#' is "5", so the
            // number returns and the cursor stays at the '#' for the caller's SkipWhite. In "a: 5
            // apples # ripe" it is no scalar, and the string becomes "5 apples # ripe".
            if (mayBeScalar) {
                if (read == "true") return Json(true);
                if (read == "false") return Json(false);
                if (read == "null") return Json(nullptr);
                if (!read.empty() && (read.front() == '-' || (read.front() >= '0' && read.front() <= '9'))) {
                    if (auto number = ParseNumber(read)) return *std::move(number);
                }
                // The delimiter now joins the text, and no scalar holds one of those.
                mayBeScalar = false;
            }
            if (eol) return Json(std::string(read));
        }
    }

    std::string_view text_;
    std::size_t maxDepth_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
};

std::string WithPosition(const std::string& what, std::int64_t line, std::int64_t column) {
    return what + " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// The base class gets the message with the position; reason_ keeps the text without it.
ParseError::ParseError(const std::string& what, std::int64_t line, std::int64_t column)
    : FormatError(WithPosition(what, line, column), line), reason_(what), line_(line), column_(column) {}

// The mark is gone before parsing, so columns on the first line count from the character after it.
nlohmann::ordered_json Parse(std::string_view text, std::size_t maxDepth) {
    return Parser(utf8::StripBom(text), maxDepth).Root();
}

}  // namespace bramble::platform::hjson
