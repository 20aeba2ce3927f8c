/*
 * Splits a command's words into keyed and unkeyed arguments once, at construction, and converts a
 * value only when a caller asks for it. The typed getters look the key up with Find and hand its
 * text to the throwing readers in command_args. A missing key therefore gives the fallback or
 * nothing, while a key that is present with a malformed value throws FormatError and does not fall
 * back.
 */
#include "ops/command_args.h"

#include "core/error.h"
#include "core/number.h"
#include "script/ports.h"

namespace bramble {

namespace command_args {

std::int32_t ToInt(std::string_view text, std::string_view what) {
    if (const auto v = number::TryParseInt(text)) return *v;
    throw FormatError("Argument " + std::string(what) + ": \"" + std::string(text) + "\" is not an integer");
}

float ToFloat(std::string_view text, std::string_view what) {
    if (const auto v = number::TryParseFloat(text)) return *v;
    throw FormatError("Argument " + std::string(what) + ": \"" + std::string(text) + "\" is not a number");
}

bool ToBool(std::string_view text, std::string_view what) {
    if (const auto v = number::TryParseBool(text)) return *v;
    throw FormatError("Argument " + std::string(what) + ": \"" + std::string(text) + "\" is not true or false");
}

}  // namespace command_args

CommandArgs::CommandArgs(const ScriptCommand& cmd) : CommandArgs(cmd.words, 1) {}

// Copies the text, so `words` may go away afterwards. A `first` at or past the end leaves both
// lists empty.
CommandArgs::CommandArgs(const std::vector<std::string>& words, std::size_t first) {
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string& w = words[i];
        // "a:b" becomes key "a" with value "b", and "a:" is still keyed, with an empty value.
        // "a:b:c" has a second colon and stays whole as an unkeyed word.
        const auto colon = w.find(':');
        // Exactly two parts: one ":" and no second one.
        if (colon != std::string::npos && w.find(':', colon + 1) == std::string::npos) {
            keyed_.emplace_back(w.substr(0, colon), w.substr(colon + 1));
        } else {
            unkeyed_.push_back(w);
        }
    }
}

// Searches from the back so that the last repeat wins: after "t:1 t:2", key "t" finds "2". The
// pointer refers into keyed_, so it must not outlive this object.
const std::string* CommandArgs::Find(std::string_view key) const {
    for (auto it = keyed_.rbegin(); it != keyed_.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

std::optional<std::string> CommandArgs::Get(std::string_view key) const {
    if (const std::string* v = Find(key)) return *v;
    return std::nullopt;
}

std::string CommandArgs::Str(std::string_view key, std::string_view fallback) const {
    const std::string* v = Find(key);
    // An empty value, as in "KEY:", counts as present and is returned in place of the fallback.
    return v ? *v : std::string(fallback);
}

std::int32_t CommandArgs::Int(std::string_view key, std::int32_t fallback) const {
    return OptInt(key).value_or(fallback);
}

std::optional<std::int32_t> CommandArgs::OptInt(std::string_view key) const {
    const std::string* v = Find(key);
    if (!v) return std::nullopt;
    // The key doubles as the argument's name in the error text.
    return command_args::ToInt(*v, key);
}

float CommandArgs::Float(std::string_view key, float fallback) const {
    const std::string* v = Find(key);
    return v ? command_args::ToFloat(*v, key) : fallback;
}

bool CommandArgs::Bool(std::string_view key, bool fallback) const { return OptBool(key).value_or(fallback); }

std::optional<bool> CommandArgs::OptBool(std::string_view key) const {
    const std::string* v = Find(key);
    if (!v) return std::nullopt;
    return command_args::ToBool(*v, key);
}

std::optional<std::string> CommandArgs::Unkeyed(std::size_t i) const {
    if (i < unkeyed_.size()) return unkeyed_[i];
    return std::nullopt;
}

}  // namespace bramble
