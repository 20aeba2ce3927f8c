#pragma once

// A story played the way the `bramble` command plays it headless: a game folder written by the
// fixture builder, the real engine on headless devices, the reader clicking each shown line and
// starting the new game at the title. Gives the printed lines and the errors logged beside them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "engine_harness.h"
#include "fixtures/game_folder_builder.h"

namespace bramble::testing {

struct StoryRun {
    int code = -1;
    std::vector<std::string> lines;
    std::string errors;   // every error logged, one a line
    std::string message;  // the session's own message ("" when the story ended)

    bool logged(std::string_view needle) const { return errors.find(needle) != std::string::npos; }
};

// Errors logged while it lives (warnings and below are dropped).
class ErrorLog {
  public:
    explicit ErrorLog(std::string& into) {
        log::SetSink([&into](log::Level level, std::string_view m) {
            if (level < log::Level::Error)
                return;
            into.append(m);
            into.push_back('\n');
        });
    }
    ~ErrorLog() { log::SetSink({}); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
};

inline StoryRun PlayStory(const fixtures::GameFolderBuilder& game, std::int64_t maxFrames = 3000,
                          std::vector<int> choices = {}) {
    ResetEngineStatics();
    const std::filesystem::path root = FreshFolder("story");
    game.Write(root / "game");
    RunOptions options;
    options.gameDir = (root / "game").string();
    options.headless = true;
    options.lang = 0;
    options.saveDir = (root / "save").string();
    options.maxFrames = maxFrames;
    options.choices = std::move(choices);
    StoryRun run;
    {
        ErrorLog errors(run.errors);
        HeadlessSession session(options, [&run](const std::string& line) { run.lines.push_back(line); });
        run.code = session.Run();
        run.message = session.message();
    }
    ResetEngineStatics();
    PrefContainer::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return run;
}

// A game whose "main" is the given script text, with further scripts by name.
inline fixtures::GameFolderBuilder Story(const std::string& mainScript,
                                         const std::vector<std::pair<std::string, std::string>>& others = {}) {
    fixtures::GameFolderBuilder game = GameWithMain(mainScript);
    for (const auto& [name, text] : others) game.System("scripts/" + name + ".bs5", text);
    return game;
}

}  // namespace bramble::testing
