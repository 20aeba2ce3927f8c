/*
 * Sends log lines to a replaceable sink or to standard error. One mutex guards the sink and the
 * minimum level, and Write holds it through the output, so lines from several threads do not
 * interleave.
 */
#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace bramble::log {
namespace {
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
// A function-local static is built on first use, so logging works even during static
// initialization elsewhere.
Sink& CurrentSink() {
    static Sink s;
    return s;
}
Level& CurrentLevel() {
    static Level l = Level::Info;
    return l;
}
const char* Name(Level l) {
    switch (l) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}
}  // namespace

void Write(Level level, std::string_view message) {
    std::lock_guard lock(Mutex());
    if (level < CurrentLevel()) return;
    if (CurrentSink()) {
        // Runs with the mutex held, so a sink must not call back into this log: the mutex is not
        // recursive.
        CurrentSink()(level, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", Name(level), static_cast<int>(message.size()), message.data());
}

void InfoOnce(std::string_view message) {
    {
        static std::mutex onceMutex;
        static std::unordered_set<std::string> said;
        std::lock_guard lock(onceMutex);
        // The text counts as said even if Write then drops it for its level.
        if (!said.emplace(message).second) return;
    }
    Write(Level::Info, message);
}

void SetMinLevel(Level level) {
    std::lock_guard lock(Mutex());
    CurrentLevel() = level;
}

Level MinLevel() {
    std::lock_guard lock(Mutex());
    return CurrentLevel();
}

void SetSink(Sink sink) {
    std::lock_guard lock(Mutex());
    CurrentSink() = std::move(sink);
}

Capture::Capture() {
    std::lock_guard lock(Mutex());
    previous_ = CurrentSink();
    previousLevel_ = CurrentLevel();
    CurrentLevel() = Level::Debug;
    // The lambda holds this object's address, so captures must end in reverse order of creation
    // for each to restore the right sink.
    CurrentSink() = [this](Level, std::string_view m) {
        text_.append(m);
        text_.push_back('\n');
    };
}

Capture::~Capture() {
    std::lock_guard lock(Mutex());
    CurrentSink() = std::move(previous_);
    CurrentLevel() = previousLevel_;
}

}  // namespace bramble::log
