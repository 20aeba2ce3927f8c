// The sample played with the asset cache on: pictures the prefetcher saw coming in time are never
// missed, the animated character shows, and a long run of scene changes keeps the cache's
// memory, the live textures and the process's resident memory flat.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "engine/engine_harness.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "state/backlog.h"
#include "fixtures/media_builder.h"
#include "media/assets/asset_cache.h"
#include "media/image/asset_cache_image.h"
#include "media/image/character_animation.h"
#include "media/image/image_obj.h"
#include "platform/render.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// Frames a picture must have been known to the cache before its use for a miss to count. The
// run steps frames far faster than 60 a second, so the lead is also asked in real time: as many
// sixtieths of a second as frames, what the player in a window gives a decode.
constexpr std::int64_t kLeadFrames = 5;
constexpr double kLeadSeconds = kLeadFrames / 60.0;

std::size_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024u;
}

TEST(SampleCache, PicturesSeenInTimeAreNeverMissedAndTheCharacterShows) {
    const fs::path save = fs::temp_directory_path() / ("bramble_cache_e2e_" + std::to_string(::getpid()));
    fs::remove_all(save);
    RunOptions options;
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.headless = true;
    options.lang = 0;
    options.saveDir = save.string();
    options.maxFrames = 20000;
    options.choices = {1};
    std::vector<std::string> lines;
    HeadlessSession session(options, [&](const std::string& l) { lines.push_back(l); });

    std::map<std::string, std::int64_t> firstSeen;
    std::map<std::string, std::chrono::steady_clock::time_point> firstSeenAt;
    std::map<std::string, std::int32_t> missCounts;
    std::vector<std::string> lateMisses;
    std::int64_t misses = 0;
    bool characterShown = false;
    std::optional<int> code;
    for (std::int64_t frame = 0; !code && frame < 20000; ++frame) {
        code = session.Step();
        AssetCache* cache = session.engine().assetCache.get();
        ASSERT_NE(cache, nullptr);
        // Known since the frame it came and stayed (a picture freed and registered again is new).
        const std::vector<std::string> names = cache->Names();
        std::erase_if(firstSeen, [&](const auto& entry) {
            return std::find(names.begin(), names.end(), entry.first) == names.end();
        });
        for (const std::string& name : names) {
            if (firstSeen.emplace(name, frame).second) firstSeenAt[name] = std::chrono::steady_clock::now();
        }
        for (const auto& [name, count] : cache->misses) {
            std::int32_t& seen = missCounts[name];
            if (count == seen) continue;
            misses += count - seen;
            seen = count;
            const auto known = firstSeen.find(name);
            const double lead = known == firstSeen.end()
                                    ? 0.0
                                    : std::chrono::duration<double>(std::chrono::steady_clock::now() - firstSeenAt[name]).count();
            if (known != firstSeen.end() && frame - known->second >= kLeadFrames && lead >= kLeadSeconds)
                lateMisses.push_back(name + " (known " + std::to_string(frame - known->second) + " frames, " +
                                     std::to_string(lead) + " s ahead)");
        }
        for (const auto& layer : session.engine().chars) {
            if (layer && layer->anim && layer->anim->player() && layer->anim->player()->loaded()) characterShown = true;
        }
    }
    ASSERT_EQ(code, 0) << session.message();
    for (const auto& [name, count] : missCounts) std::cout << "cache miss: " << name << " x" << count << '\n';
    EXPECT_TRUE(lateMisses.empty()) << "missed although known " << kLeadFrames << " frames ahead: " << lateMisses.front();
    EXPECT_TRUE(characterShown);
    EXPECT_FALSE(CharacterAnimation::WaitForLoad());
    EXPECT_EQ(lines.back(), "— End of the first chapter —");
    fs::remove_all(save);
}

TEST(SampleCache, AThousandSceneChangesKeepMemoryFlat) {
    // Five small backgrounds shown in turn, one line each, in a loop (so the 10th and the
    // 1,000th change rest at the same place of it).
    fixtures::GameFolderBuilder game = testing::GameWithMain(
        "top:\n"
        "scene room0 TIME:0\n【A】zero\n"
        "scene room1 TIME:0\n【A】one\n"
        "scene room2 TIME:0\n【A】two\n"
        "scene room3 TIME:0\n【A】three\n"
        "scene room4 TIME:0\n【A】four\n"
        "jump :top\n");
    const std::uint8_t shades[5][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}};
    for (int i = 0; i < 5; ++i) {
        const auto bytes = *fixtures::EncodePicture(fixtures::Pixels::Solid(192, 108, shades[i][0], shades[i][1], shades[i][2]),
                                                    fixtures::PictureFile::Png);
        game.System("bg/room" + std::to_string(i) + ".webp", std::string(bytes.begin(), bytes.end()));
    }
    testing::EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());

    struct Sample {
        std::int32_t cacheMem;
        std::size_t textures;
        std::size_t rss;
    };
    // Measured once the reader has rested on a line: the decodes in flight have ended (each is
    // charged while it runs) and the long look-ahead has made the textures.
    // The backlog grows by design up to its 500 entries; it is emptied before each measure, and
    // the freed heap handed back, so the resident size shows what the pictures leave behind.
    const auto sample = [&h] {
        h.Frames(30);
        h.engine->backlog->Clear();
        ::malloc_trim(0);
        for (int i = 0; i < 5000 && AssetCache::Image::InFlightCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            AssetCache::Image::PollDecodes();
        }
        h.Frames(5);
        return Sample{AssetCache::Image::CacheMem(), platform::Texture::liveCount(), ResidentKiB()};
    };
    // Both measures are taken on the same line of the loop, so the pictures ahead are the same.
    std::size_t changes = 0;
    std::string last;
    // The resident size settles over the first few hundred changes (heap arenas of the worker
    // threads, the read tracker, the backlog's first entries) and stays flat after: its baseline
    // is taken once that has passed.
    std::optional<Sample> at10, at250, at1000;
    while (!at1000 && changes < 1100) {
        ASSERT_TRUE(h.RevealLine());
        if (h.text() != last) {
            last = h.text();
            ++changes;
            if (last.ends_with("two") && changes >= 10 && !at10) at10 = sample();
            if (last.ends_with("two") && changes >= 250 && !at250) at250 = sample();
            if (last.ends_with("two") && changes >= 1000) at1000 = sample();
        }
        e.ClickADV(true);
        h.Frames(3);
    }
    ASSERT_TRUE(at10 && at250 && at1000);
    const auto within = [](double later, double early) { return later <= early * 1.10 + 1.0; };
    EXPECT_TRUE(within(at1000->cacheMem, at10->cacheMem)) << at10->cacheMem << " KiB -> " << at1000->cacheMem << " KiB";
    EXPECT_TRUE(within(static_cast<double>(at1000->textures), static_cast<double>(at10->textures)))
        << at10->textures << " -> " << at1000->textures << " textures";
    EXPECT_TRUE(within(static_cast<double>(at1000->rss), static_cast<double>(at250->rss)))
        << at250->rss << " KiB -> " << at1000->rss << " KiB resident";
    EXPECT_GT(at10->cacheMem, 0);  // the cache was in use
}

}  // namespace
}  // namespace bramble
