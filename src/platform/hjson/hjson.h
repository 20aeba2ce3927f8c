#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"

// A reader of Hjson, the human-friendly superset of JSON used by the settings file: comments
// (#, //, /* */), quoteless keys and strings, optional and trailing commas, '''multi-line''' strings,
// and a root object without braces. Every JSON text reads to the same value as the JSON parser
// gives it.
namespace bramble::platform::hjson {

// Objects and arrays nested deeper than this are refused.
inline constexpr std::size_t kMaxDepth = 256;

// Malformed text. The message ends with " at line L, column C" (both from 1; columns count code
// points); where() is the line.
class ParseError : public FormatError {
public:
    ParseError(const std::string& what, std::int64_t line, std::int64_t column);
    std::int64_t line() const { return line_; }
    std::int64_t column() const { return column_; }
    // The description without the position.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    std::int64_t line_;
    std::int64_t column_;
};

// Reads one Hjson text (UTF-8, an optional byte-order mark). Throws ParseError.
nlohmann::ordered_json Parse(std::string_view text, std::size_t maxDepth = kMaxDepth);

}  // namespace bramble::platform::hjson
