/*
 * Reads and writes the "[a,b)" text form and cuts one range by another. Parse finds the delimiters
 * first and then hands the text between them to ParseBound.
 */
#include "core/integer_range.h"

#include <algorithm>

#include "core/error.h"
#include "core/number.h"

namespace bramble {
namespace {

std::int32_t ParseBound(std::string_view text, std::size_t where) {
    // An overflowing bound gives no value either, so it ends in the same FormatError as malformed
    // text.
    if (auto v = number::TryParseInt(text)) return *v;
    throw FormatError("Input string was not in a correct format.", static_cast<std::int64_t>(where));
}

}  // namespace

IntegerRange IntegerRange::Parse(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '[') throw InvalidOperation("Range text must begin with '['");
    // The first number takes at least one character, and so does the second.
    const std::size_t comma = text.find(',', pos + 2);
    // Without a comma the search is skipped, since npos + 2 would wrap round to a small offset.
    const std::size_t close = comma == std::string_view::npos ? comma : text.find(')', comma + 2);
    if (comma == std::string_view::npos || close == std::string_view::npos)
        throw InvalidOperation("Range text is not closed");
    const IntegerRange range(ParseBound(text.substr(pos + 1, comma - pos - 1), pos + 1),
                             ParseBound(text.substr(comma + 1, close - comma - 1), comma + 1));
    // Set last, so a throw leaves pos unmoved. On "[3,7)[9,12)" successive calls move it from 0 to
    // 5 to 11.
    pos = close + 1;
    return range;
}

std::string IntegerRange::ToString() const {
    return "[" + std::to_string(Start) + "," + std::to_string(End) + ")";
}

IntegerRange IntegerRange::Intersect(const IntegerRange& other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    const std::int32_t s = Start, e = End, os = other.Start, oe = other.End;
    // For [0,10), other [3,5) gives [0,3) and other [0,4) gives [4,10).
    const std::int32_t end = (s < os && os < e) ? os : e;
    // Capped at this range's end, so full cover gives an empty range: [0,10) against [-5,20)
    // becomes [10,10).
    const std::int32_t coverEnd = std::min(oe, e);
    const std::int32_t start = (os <= s && s < coverEnd) ? coverEnd : s;
    return IntegerRange(start, end);
}

}  // namespace bramble
