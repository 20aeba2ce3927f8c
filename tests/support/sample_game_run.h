#pragma once

// The sample game played by the real engine on headless devices, in a save folder of its own, up
// to a given line: the set-up of benchmarks that need a running story.

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"

namespace bramble::testing {

struct SampleGameRun {
    std::filesystem::path dir;
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;

    // Reads up to line `upTo` (the headless reader clicks each line); with `holdLine` nobody
    // clicks but the caller, so the story then stays on that line.
    SampleGameRun(const std::string& gameDir, const std::string& name, std::size_t upTo, bool holdLine) {
        dir = std::filesystem::temp_directory_path() / ("bramble-bench-" + name + "-" + std::to_string(::getpid()));
        log::SetMinLevel(log::Level::Error);
        std::filesystem::remove_all(dir);
        RunOptions o;
        o.gameDir = gameDir;
        o.headless = true;
        o.lang = 0;
        o.saveDir = dir.string();
        o.maxFrames = 200000;
        o.choices = {1};
        SessionDevices devices;
        devices.interactive = holdLine;
        session = std::make_unique<HeadlessSession>(o, [this](const std::string& l) { lines.push_back(l); },
                                                    std::move(devices));
        // A held run's reader presses the title's "continue" itself (a new game).
        while (lines.size() < upTo && !session->Step()) {
            if (holdLine) session->PressOnTitle("continue");
        }
        for (int i = 0; i < (holdLine ? 30 : 1); ++i) session->Step();
    }
    ~SampleGameRun() {
        session.reset();
        std::filesystem::remove_all(dir);
    }
    SampleGameRun(const SampleGameRun&) = delete;
    SampleGameRun& operator=(const SampleGameRun&) = delete;

    EngineMain& e() { return session->engine(); }
};

}  // namespace bramble::testing
