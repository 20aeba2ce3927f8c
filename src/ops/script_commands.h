#pragma once

// The command vocabularies of the operations layer as two tables: plain command words and '@'
// command names, each mapped to its handler. Each vocabulary registers its own words from a file
// of its own (scene and sprites, effects / audio / movies / choices / control flow, '@' commands),
// so the dispatch itself never grows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/ports.h"

namespace bramble {

class CommandHost;
class ScriptOps;

class ScriptCommands : public ScriptCommandsPort {
public:
    // A plain command: its result (1 goes on, 0 or less stops).
    using PlainHandler = std::function<std::int32_t(const ScriptCommand&)>;
    // An '@' command: its result (false stops).
    using AtHandler = std::function<bool(const std::vector<std::string>&)>;

    explicit ScriptCommands(ScriptOps& ops);

    // Registers a plain command word (without the leading "." and the slot digit).
    void AddPlain(const std::string& word, PlainHandler handler);
    // Registers an '@' command taking from `minArgs` to `maxArgs` arguments; with any other
    // count the line does nothing (the loop goes on).
    void AddAt(const std::string& name, std::size_t minArgs, std::size_t maxArgs, AtHandler handler);
    void AddAt(const std::string& name, std::size_t args, AtHandler handler) { AddAt(name, args, args, std::move(handler)); }

    bool HasPlain(const std::string& word) const { return plain_.count(word) != 0; }
    bool HasAt(const std::string& name) const { return at_.count(name) != 0; }

    std::optional<std::int32_t> DoCmd2(const ScriptCommand& cmd) override;
    std::optional<bool> DoCmd(const std::string& func, const std::vector<std::string>& args) override;

    ScriptOps& ops() { return ops_; }

    // What the commands reach beyond the operations layer (not owned). Without one, a stand-in
    // in which no engine part exists.
    void SetHost(CommandHost* host) { host_ = host; }
    CommandHost& host();

private:
    struct AtEntry {
        std::size_t minArgs = 0;
        std::size_t maxArgs = 0;
        AtHandler handler;
    };

    ScriptOps& ops_;
    CommandHost* host_ = nullptr;
    std::unordered_map<std::string, PlainHandler> plain_;
    std::unordered_map<std::string, AtEntry> at_;
};

// The vocabularies. Each lives in its own file and adds its words to the tables.
void RegisterSceneCommands(ScriptCommands& commands);   // scene, background, bust shot, sprite
void RegisterFlowCommands(ScriptCommands& commands);    // effects, audio, movies, choices, control
void RegisterAtCommands(ScriptCommands& commands);      // the '@' vocabulary

}  // namespace bramble
