#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace bramble::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Writes one line to the current sink (standard error by default). Thread-safe.
void Write(Level level, std::string_view message);

inline void Debug(std::string_view m) { Write(Level::Debug, m); }
inline void Info(std::string_view m) { Write(Level::Info, m); }
inline void Warning(std::string_view m) { Write(Level::Warning, m); }
inline void Error(std::string_view m) { Write(Level::Error, m); }

// Writes the line at Info level the first time this exact text is written through it, and never
// again in this process (for "not built yet" notices that would otherwise repeat every frame).
void InfoOnce(std::string_view message);

// Lines below this level are dropped. Default: Info.
void SetMinLevel(Level level);
Level MinLevel();

// Replaces the sink (tests capture lines with it); an empty function restores standard error.
using Sink = std::function<void(Level, std::string_view)>;
void SetSink(Sink sink);

// Captures every line written while it lives (for tests); restores the previous sink after.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::string& text() const { return text_; }
    bool contains(std::string_view needle) const { return text_.find(needle) != std::string::npos; }

private:
    std::string text_;
    Sink previous_;
    Level previousLevel_;
};

}  // namespace bramble::log
