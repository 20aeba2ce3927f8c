/*
 * Keeps two hash tables of handlers, filled by the three vocabularies at construction, and looks
 * parsed commands up in them. An empty optional tells the caller that the word is not in the
 * table; otherwise it gets a result, normally the handler's own.
 */
#include "ops/script_commands.h"

#include <utility>

#include "ops/command_host.h"

namespace bramble {

ScriptCommands::ScriptCommands(ScriptOps& ops) : ops_(ops) {
    RegisterSceneCommands(*this);
    RegisterFlowCommands(*this);
    RegisterAtCommands(*this);
}

CommandHost& ScriptCommands::host() { return host_ ? *host_ : NullCommandHost(); }

// Registering a word again replaces its handler, so the last registration wins.
void ScriptCommands::AddPlain(const std::string& word, PlainHandler handler) {
    plain_[word] = std::move(handler);
}

void ScriptCommands::AddAt(const std::string& name, std::size_t minArgs, std::size_t maxArgs, AtHandler handler) {
    at_[name] = AtEntry{minArgs, maxArgs, std::move(handler)};
}

std::optional<std::int32_t> ScriptCommands::DoCmd2(const ScriptCommand& cmd) {
    auto it = plain_.find(cmd.command);
    if (it == plain_.end()) return std::nullopt;
    return it->second(cmd);
}

std::optional<bool> ScriptCommands::DoCmd(const std::string& func, const std::vector<std::string>& args) {
    auto it = at_.find(func);
    if (it == at_.end()) return std::nullopt;
    // A known name with another argument count does nothing; the loop goes on.
    if (args.size() < it->second.minArgs || args.size() > it->second.maxArgs) return true;
    return it->second.handler(args);
}

}  // namespace bramble
