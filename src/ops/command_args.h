#pragma once

// The arguments of a command line, as every vocabulary reads them.
//
// A plain command line (already split into words by the interpreter): words 1 and later are its
// arguments; a word that splits at ":" into exactly two parts is a keyed argument KEY:value (keys
// compared exactly; a repeated key: the last one wins), any other word is an unkeyed argument.
// An '@' command's arguments are positional texts; the same number and boolean readers apply.
//
// Numbers are decimal integers or floats with "." whatever the locale; booleans are "true" or
// "false" in any case. A value of the wrong form throws FormatError, which leaves the
// interpreter's loop with the line's error logged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bramble {

struct ScriptCommand;

namespace command_args {

// The readers shared by plain and '@' commands. `what` names the argument in the error.
std::int32_t ToInt(std::string_view text, std::string_view what);
float ToFloat(std::string_view text, std::string_view what);
bool ToBool(std::string_view text, std::string_view what);

}  // namespace command_args

class CommandArgs {
public:
    // The arguments of `cmd` (its words from index 1).
    explicit CommandArgs(const ScriptCommand& cmd);
    // The arguments among `words` from index `first`.
    explicit CommandArgs(const std::vector<std::string>& words, std::size_t first = 1);

    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // The value of KEY (the last one when repeated), or nothing.
    std::optional<std::string> Get(std::string_view key) const;
    std::string Str(std::string_view key, std::string_view fallback) const;
    std::int32_t Int(std::string_view key, std::int32_t fallback) const;
    std::optional<std::int32_t> OptInt(std::string_view key) const;
    float Float(std::string_view key, float fallback) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::optional<bool> OptBool(std::string_view key) const;

    // The unkeyed words in order.
    const std::vector<std::string>& unkeyed() const { return unkeyed_; }
    // Unkeyed word `i`, or nothing.
    std::optional<std::string> Unkeyed(std::size_t i = 0) const;
    // Every keyed argument in the order written (repeats kept).
    const std::vector<std::pair<std::string, std::string>>& keyed() const { return keyed_; }

private:
    const std::string* Find(std::string_view key) const;

    std::vector<std::pair<std::string, std::string>> keyed_;
    std::vector<std::string> unkeyed_;
};

}  // namespace bramble
