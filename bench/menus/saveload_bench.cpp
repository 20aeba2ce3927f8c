// Opening the load screen through the real engine over the sample game with 100 slots present:
// listing the save folder, building the rows and decoding every thumbnail (the engine's own
// 322 x 181 captures). The slots hold the sample's own few lines, or 500 full backlog entries each.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/sample_game_run.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "menus/ui_saveload.h"
#include "menus/ui_title.h"
#include "saves/save_fixtures.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "ui/ui_flow.h"

namespace {

namespace fs = std::filesystem;
using namespace bramble;

#ifdef BRAMBLE_SAMPLE_GAME
struct Game : testing::SampleGameRun {
    explicit Game(std::size_t upTo) : SampleGameRun(BRAMBLE_SAMPLE_GAME, "saveload", upTo, true) {}
};

void OpenLoadScreen(benchmark::State& state, std::size_t entries) {
    Game g(1);
    if (entries > 0) {
        Backlog& log = *g.e().backlog;
        log.Clear();
        fixtures::FillBacklog(log, entries);
    }
    for (int n = 0; n < 100; ++n) {
        if (!g.e().savedata->SaveFile(n)) {
            state.SkipWithError(g.e().savedata->lastError().c_str());
            return;
        }
    }
    UIFlow& flow = *g.session->objects().uiflow;
    auto* load = flow.loadui->GetComponent<UILoad>();
    for (auto _ : state) {
        flow.OpenLoadMenu();
        state.PauseTiming();
        if (!load->isActiveAndEnabled() || load->items.size() != 100 || !load->items[99].thumb->sprite) {
            state.SkipWithError("the load screen did not show 100 rows with their thumbnails");
            break;
        }
        flow.ReturnScreen(false);
        g.session->Step();  // the closed rows go at the end of the frame
        state.ResumeTiming();
    }
    std::uintmax_t bytes = 0;
    for (const auto& f : fs::directory_iterator(g.dir / "SaveData"))
        if (f.is_regular_file()) bytes += f.file_size();
    state.counters["folder_bytes"] = static_cast<double>(bytes);
}

void BM_OpenLoadScreen100(benchmark::State& state) { OpenLoadScreen(state, 0); }
BENCHMARK(BM_OpenLoadScreen100)->Unit(benchmark::kMillisecond);

void BM_OpenLoadScreen100Full(benchmark::State& state) { OpenLoadScreen(state, 500); }
BENCHMARK(BM_OpenLoadScreen100Full)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
