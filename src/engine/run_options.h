#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// What the `bramble` command line asks for.
struct RunOptions {
    std::string gameDir;                    // --game DIR: the game folder (packaged assets)
    bool headless = false;                  // --headless: no window, no audio device
    std::optional<int> lang;                // --lang en|jp|cn|tc as an EngineMain::Language value
    std::string saveDir;                    // --save-dir DIR: the persistent data folder
    std::vector<int> choices;               // --choices LIST: option numbers (1 = first), in order
    std::optional<std::int64_t> maxFrames;  // --max-frames N
    std::optional<double> quitAfterSeconds;  // --quit-after SECONDS: a quit request, as the close button
    bool continueStory = false;             // --continue: at the title, go on from the newest save
    bool help = false;                      // --help
};

// The result of reading the command line: the options, or a one-line error.
struct ParsedRunOptions {
    RunOptions options;
    std::string error;  // empty when the command line was understood
};

ParsedRunOptions ParseRunOptions(const std::vector<std::string>& args);
ParsedRunOptions ParseRunOptions(int argc, const char* const* argv);

// The text --help prints.
std::string RunOptionsUsage();

// "en" -> 0, "jp" -> 1, "cn" -> 2, "tc" -> 3; anything else gives no language.
std::optional<int> LanguageFromName(std::string_view name);

}  // namespace bramble
