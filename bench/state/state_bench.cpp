// Saves and restores through the real engine over the sample game: a slot save with a backlog of
// 500 full entries and its thumbnail beside the floor of the same work (the same bytes through
// zstd level 6, the JPEG encode, the synced write and rename), restoring a backlog entry, and
// "Continue" choosing the newest of 36 slots.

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
#include "media/image/screen_effects.h"
#include "platform/codecs/picture_codec.h"
#include "saves/save_fixtures.h"
#include "state/backlog.h"
#include "state/save_container.h"
#include "state/save_data_file.h"
#include "store/atomic_file.h"

namespace {

namespace fs = std::filesystem;
using namespace bramble;

#ifdef BRAMBLE_SAMPLE_GAME
struct Game : testing::SampleGameRun {
    explicit Game(std::size_t upTo) : SampleGameRun(BRAMBLE_SAMPLE_GAME, "saves", upTo, false) {}
};

void BM_SlotSave500(benchmark::State& state) {
    Game g(5);
    Backlog& log = *g.e().backlog;
    log.Clear();
    fixtures::FillBacklog(log, 500);
    for (auto _ : state) {
        if (!g.e().savedata->SaveFile(5)) {
            state.SkipWithError(g.e().savedata->lastError().c_str());
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(g.dir / "SaveData" / "Vestory 000005.dat"));
}
BENCHMARK(BM_SlotSave500)->Unit(benchmark::kMillisecond);

// The slot file alone, without the system file that every slot save writes after it.
void BM_SlotFileOnly500(benchmark::State& state) {
    Game g(5);
    Backlog& log = *g.e().backlog;
    log.Clear();
    fixtures::FillBacklog(log, 500);
    SaveDataFile& f = *g.e().savedata;
    for (auto _ : state) {
        ScreenCap::TakePic();
        std::vector<std::uint8_t> thumb;
        thumb.swap(ScreenCap::pngdata);
        MemoryStream data(f.BuildSlotFile(std::move(thumb)));
        f.io().WriteFile("Vestory 000005.dat", data);
    }
}
BENCHMARK(BM_SlotFileOnly500)->Unit(benchmark::kMillisecond);

// The floor: the same content bytes (prepared once) through zstd level 6, the thumbnail's JPEG
// encode, the synced write and the rename.
void BM_SlotSaveFloor500(benchmark::State& state) {
    Game g(5);
    Backlog& log = *g.e().backlog;
    log.Clear();
    fixtures::FillBacklog(log, 500);
    const std::string logs = log.Export();
    const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(ScreenCap::kWidth) * ScreenCap::kHeight * 4, 40);
    const fs::path target = g.dir / "SaveData" / "floor.dat";
    for (auto _ : state) {
        const auto jpeg = platform::EncodeJpeg(rgba, ScreenCap::kWidth, ScreenCap::kHeight, ScreenCap::kJpegQuality);
        std::vector<std::uint8_t> content(100 + logs.size() + jpeg.size() + 64);
        std::copy(logs.begin(), logs.end(), content.begin() + 100);
        std::copy(jpeg.begin(), jpeg.end(), content.begin() + 100 + static_cast<std::ptrdiff_t>(logs.size()));
        WriteFileAtomic(target, CompressSave(content));
    }
}
BENCHMARK(BM_SlotSaveFloor500)->Unit(benchmark::kMillisecond);

// Restoring the newest entry again: state only (the same background and music stay).
void BM_RestoreEntryState(benchmark::State& state) {
    Game g(5);
    Backlog& log = *g.e().backlog;
    for (auto _ : state) log.ExecEntry(-1);
    state.counters["entries"] = static_cast<double>(log.entries.size());
}
BENCHMARK(BM_RestoreEntryState)->Unit(benchmark::kMicrosecond);

// Restoring two entries in turn whose backgrounds differ.
void BM_RestoreEntryBackgroundSwap(benchmark::State& state) {
    Game g(14);
    Backlog& log = *g.e().backlog;
    std::int32_t a = -1, b = -1;
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        for (std::size_t j = i + 1; j < log.entries.size(); ++j)
            if (log.entries[i].bg.fn != log.entries[j].bg.fn && a < 0) {
                a = static_cast<std::int32_t>(i);
                b = static_cast<std::int32_t>(j);
            }
    }
    if (a < 0) {
        state.SkipWithError("the sample shows one background only");
        return;
    }
    const std::deque<BacklogEntry> keep = log.entries;
    bool flip = false;
    for (auto _ : state) {
        // A restore of an older entry drops the later ones; keep both each time.
        state.PauseTiming();
        log.entries = keep;
        state.ResumeTiming();
        log.ExecEntry(flip ? a : b);
        flip = !flip;
    }
}
BENCHMARK(BM_RestoreEntryBackgroundSwap)->Unit(benchmark::kMicrosecond);

void BM_LoadNewestOf36(benchmark::State& state) {
    Game g(5);
    Backlog& log = *g.e().backlog;
    // 500 entries of the sample's own lines, so that the restore meets real pictures and sounds.
    const std::deque<BacklogEntry> own = log.entries;
    while (log.entries.size() < 500) log.AddEntrySnapshot(own[log.entries.size() % own.size()]);
    log.entries.back() = own.back();
    SaveDataFile& f = *g.e().savedata;
    for (std::int32_t slot = 0; slot < 36; ++slot) f.SaveFile(slot);
    for (auto _ : state) {
        if (!f.LoadNewestFile()) {
            state.SkipWithError(f.lastError().c_str());
            break;
        }
    }
}
BENCHMARK(BM_LoadNewestOf36)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
