// The headless frame loop idling on a shown line, and a whole headless run of the sample game.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/log.h"
#include "engine/engine_harness.h"
#include "engine/headless_runner.h"

namespace {

using bramble::testing::EngineHarness;

void BM_FrameIdleOnShownLine(benchmark::State& state) {
    bramble::log::SetMinLevel(bramble::log::Level::Error);
    EngineHarness h(bramble::testing::GameWithMain(
        "【Mina】A line that stays on the screen while nothing happens.\n"));
    h.Create();
    if (!h.StartNewGame() || h.text().empty()) {
        state.SkipWithError("the story did not reach its line");
        return;
    }
    for (auto _ : state) {
        // The clock is moved by hand, so each iteration is one 60 Hz frame of game time run
        // without waiting for real time.
        h.clock.Advance(1.0 / 60.0);
        h.driver->RunFrame();
    }
    // One entry means the first line was still the only one shown after the timed frames, so they
    // were idle.
    if (h.shown.size() != 1)
        state.SkipWithError("the line did not stay");
}
BENCHMARK(BM_FrameIdleOnShownLine)->Unit(benchmark::kMicrosecond);

#ifdef BRAMBLE_SAMPLE_GAME
void BM_WholeSampleRun(benchmark::State& state) {
    bramble::log::SetMinLevel(bramble::log::Level::Error);
    // One folder serves all iterations, so a later run starts with whatever an earlier one left
    // there; it is removed after the loop.
    const auto save = std::filesystem::temp_directory_path() / "bramble-bench-save";
    std::size_t lines = 0;
    for (auto _ : state) {
        bramble::RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = save.string();
        options.maxFrames = 5000;
        // Set back for each run, so the counter gives the lines of the last run and not a sum.
        lines = 0;
        bramble::HeadlessSession session(options, [&](const std::string&) { ++lines; });
        // Any other exit code means the story was not played to its end, so the benchmark reports
        // the session's message and stops.
        if (session.Run() != bramble::kExitStoryEnded) {
            state.SkipWithError(session.message().c_str());
            break;
        }
        state.counters["frames"] = static_cast<double>(session.frames());
    }
    state.counters["lines"] = static_cast<double>(lines);
    std::filesystem::remove_all(save);
}
BENCHMARK(BM_WholeSampleRun)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
