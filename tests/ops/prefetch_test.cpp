// The prefetcher of the lines ahead: which lines a gather scans and records, what each command
// registers under which line, the stops, and when textures are made.

#include <gtest/gtest.h>

#include "media/assets/asset_cache.h"
#include "media/image/asset_cache_image.h"
#include "media/image/imaging.h"
#include "ops/prefetch.h"
#include "script/script_fakes.h"

namespace bramble {
namespace {

using Filed = std::vector<std::pair<std::int32_t, std::string>>;

// Each test lays out script lines, moves the reader and lets a gather run, then checks which line
// ranges were scanned and which assets the cache holds for which lines. GatherAt also advances a
// frame counter, because a gather within its interval does nothing. Hooks hand the prefetcher that
// counter and the episode and movie states as plain fields. Decoder and cache statics are shared
// by the whole process, so the constructor swaps or resets them and the destructor puts them back.
class PrefetchTest : public ::testing::Test {
protected:
    PrefetchTest() {
        AssetCache::ResetStatics();
        AssetCache::Image::ResetStatics();
        // Saved before the next statement overwrites it, as decoder() hands out the shared object
        // itself.
        saved_ = AssetCache::Image::decoder();
        AssetCache::Image::decoder() = [this](const std::string& id) -> std::optional<ImageData::ImageBuffer> {
            ++decodes;
            ImageData::ImageBuffer b;
            b.width = b.height = 4;
            // 4 by 4 pixels at four bytes each make 64 bytes.
            b.Data.assign(64, 0xff);
            (void)id;
            return b;
        };
        Prefetchable::Hooks hooks;
        hooks.frameCount = [this] { return frame; };
        // Episode 0 always counts as owned, the others by the test's flag.
        hooks.episodeOwned = [this](std::int32_t n) { return n == 0 || owned; };
        hooks.movieLoading = [this] { return movieLoading; };
        auto pf = std::make_unique<Prefetchable>(*env.scr, cache, &imaging, std::move(hooks));
        // Ownership moves to the script in the next line, so the plain pointer has to be taken
        // here. It is valid as long as the script keeps this prefetcher.
        prefetch = pf.get();
        env.scr->SetPrefetcher(std::move(pf));
    }
    ~PrefetchTest() override {
        // The images are released while the test's decoder and statics are still in place.
        cache.Clear();
        AssetCache::Image::decoder() = saved_;
        AssetCache::Image::ResetStatics();
        AssetCache::ResetStatics();
    }
    void Script(std::vector<std::string> lines) {
        env.scr->lines = std::move(lines);
        env.scr->scrCurLine = 0;
        // Recorded ranges are line numbers of the old script, so without a reset the new lines
        // could pass for already scanned. The cache itself is not emptied by this.
        prefetch->Reset();
    }
    static std::vector<std::string> Plain(std::size_t n) { return std::vector<std::string>(n, "lwrk[0] = 1"); }
    void GatherAt(std::int32_t line, std::int32_t dist) {
        env.scr->scrCurLine = line;
        // Two frames match the interval of 2 passed below, so each call is allowed to run.
        frame += 2;
        prefetch->Gather(dist, 2);
    }

    test::ScriptEnv env;
    AssetCache cache;
    Imaging imaging;
    Prefetchable* prefetch = nullptr;
    std::int64_t frame = 0;
    bool owned = false;
    bool movieLoading = false;
    int decodes = 0;
    AssetCache::Image::Decoder saved_;
};

TEST_F(PrefetchTest, AGatherScansOnlyLinesNotYetScannedAndRecordsOnlyThose) {
    Script(Plain(400));
    struct Step {
        std::int32_t line, dist;
        IntegerRange scanned, recorded;
    };
    // Ranges exclude their end, so {111, 111} is empty. A window runs from the line to line + dist
    // and is cut at the script's 400 lines. From 120 it reaches 170, and as 100 to 150 is known,
    // the scan starts at 150. A window that begins outside the recorded range replaces it, as at
    // 390 and again at 50.
    const Step steps[] = {
        {100, 50, {100, 150}, {100, 150}},
        {101, 10, {111, 111}, {100, 150}},  // a shorter window inside: nothing new
        {120, 50, {150, 170}, {100, 170}},  // the reader moved on: only the new lines
        {390, 200, {390, 400}, {390, 400}}, // a jump far ahead: a range of its own
        {50, 200, {50, 250}, {50, 250}},    // a jump back: everything ahead afresh
        {60, 200, {250, 260}, {50, 260}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        GatherAt(s.line, s.dist);
        EXPECT_EQ(prefetch->lastScanned(), s.scanned);
        EXPECT_EQ(prefetch->alreadyprefetched(), s.recorded);
    }
    // Fewer frames than the interval: nothing happens.
    env.scr->scrCurLine = 0;
    // The frame counter has not moved since the last gather, so the interval of 50 is not reached
    // and the record stays as it was.
    prefetch->Gather(200, 50);
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(50, 260));
}

TEST_F(PrefetchTest, ALoopBackRegistersItsPicturesAgain) {
    Script({"top:", "bg bg01", "lwrk[0] = 1", "bg bg02", "lwrk[0] = 1", "jump :top"});
    GatherAt(0, 50);
    GatherAt(4, 50);  // past bg01's line: freed
    EXPECT_FALSE(cache.Contains("bg01"));
    GatherAt(0, 50);  // the jump back
    EXPECT_EQ(cache.FiledLines(), (Filed{{1, "bg01"}, {3, "bg02"}}));
}

TEST_F(PrefetchTest, AtLine100OfA150LineScriptTheWholeRestIsScanned) {
    Script(Plain(150));
    GatherAt(100, 200);
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(100, 150));
    GatherAt(101, 10);
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(100, 150));
}

TEST_F(PrefetchTest, WhatEachLineRegisters) {
    struct Case {
        std::vector<std::string> lines;
        Filed filed;
    };
    const Case cases[] = {
        {{"bg bg01 MASK:rule05"}, {{0, "bg01"}, {0, "rule05"}}},
        {{"scene bg02 fade:1000"}, {{0, "bg02"}}},
        {{".scene2 bg03"}, {{0, "bg03"}}},
        {{"bg enlarge 100 200"}, {}},
        {{"bg ev01"}, {}},
        {{"//bg bg04"}, {}},
        {{"", "sprite1 ch01+face>10,20 100"}, {{1, "ch01"}, {1, "face"}}},
        {{"bustshot0 _move 100"}, {}},
        {{"bustshot0 erase"}, {}},
        {{"bustshot0 change ch02+f1 ch03", "lwrk[0] = 1", "\xE3\x81\x82 text"},
         {{2, "ch02"}, {2, "f1"}, {2, "ch03"}}},
        {{"bgm song1 1000"}, {{0, "song1.opus"}}},
        {{"bgm stop"}, {}},
        {{"@ShowAnimation 0,sd_girl,1,0,0,100 // shown"}, {{0, "sd_girl"}}},
        {{"@ShowAnimation 0,girl"}, {}},
        {{"@ShowCutin 0,cut01,0,0,0,0,0,0,0,0"}, {{0, "cut01"}}},
        {{"@Wait"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // Script does not empty the cache, so the assets of the case before have to be removed
        // here.
        cache.Clear();
        Script(c.lines);
        GatherAt(0, 50);
        EXPECT_EQ(cache.FiledLines(), c.filed);
    }
}

TEST_F(PrefetchTest, AnEpisodeNotDownloadedStopsTheScanThereUntilItIs) {
    Script({"bg bg01", "@CheckEpisodeOwn 2", "bg bg02"});
    GatherAt(0, 50);
    // The range ends at the blocking line without including it, so the next gather tries that line
    // again instead of taking it as done.
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(0, 1));
    GatherAt(0, 50);
    EXPECT_EQ(prefetch->lastScanned(), IntegerRange(1, 1));
    EXPECT_FALSE(cache.Contains("bg02"));
    owned = true;
    GatherAt(0, 50);
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(0, 3));
    EXPECT_TRUE(cache.Contains("bg02"));
}

TEST_F(PrefetchTest, AMovieLoadingStopsTheScan) {
    movieLoading = true;
    Script({"bg bg01", "movie op", "bg bg02"});
    GatherAt(0, 50);
    // The same kind of stop: bg01 is kept, and the movie's line stays outside the range.
    EXPECT_EQ(prefetch->alreadyprefetched(), IntegerRange(0, 1));
    EXPECT_FALSE(cache.Contains("bg02"));
}

TEST_F(PrefetchTest, TwoFacesOfOneSheetShareOneAsset) {
    Imaging::FaceDef sheet;
    sheet.id = "faces01";
    imaging.facedef.push_back(sheet);
    // The upper 16 bits of the index pick the sheet and the lower bits the face on it. Values 0
    // and 1 are two faces of sheet 0.
    imaging.faceidx["smile"] = 0;
    imaging.faceidx["frown"] = 1;
    imaging.neverHi = true;
    Script({"sprite1 smile", "sprite1 frown"});
    GatherAt(0, 50);
    EXPECT_EQ(cache.FiledLines(), (Filed{{0, "faces01"}}));
    std::shared_ptr<AssetCache::Image> asset;
    ASSERT_TRUE(cache.TryGetAsset("faces01", asset));
    EXPECT_EQ(asset->futureUseLines(), (std::vector<std::int32_t>{0, 1}));

    // With hi-res pictures: the hi-res sheet of a part that has one, the normal one otherwise.
    Imaging::FaceDef hiSheet;
    hiSheet.id = "faces01_hi";
    imaging.facedef.push_back(hiSheet);
    // Sheet 1, face 0. "frown" has no such entry, which is why it falls back to the normal sheet
    // below.
    imaging.faceidx["hi/smile"] = 1u << 16;
    imaging.neverHi = false;
    cache.Clear();
    Script({"sprite1 smile", "sprite1 frown"});
    GatherAt(0, 50);
    EXPECT_EQ(cache.FiledLines(), (Filed{{0, "faces01_hi"}, {1, "faces01"}}));
}

TEST_F(PrefetchTest, OnlyLongGathersMakeTexturesAndPassedLinesAreFreed) {
    Script({"bg bg01", "lwrk[0] = 1", "bg bg02", "lwrk[0] = 1", "lwrk[0] = 1"});
    GatherAt(0, 50);
    std::shared_ptr<AssetCache::Image> bg01, bg02;
    ASSERT_TRUE(cache.TryGetAsset("bg01", bg01));
    // A short gather already decodes both pictures but leaves the textures unmade, so Loaded() is
    // still false.
    EXPECT_EQ(decodes, 2);
    EXPECT_FALSE(bg01->Loaded());
    EXPECT_TRUE(prefetch->boostHeld());
    // The distance decides: 200 lines make textures where 50 did not. It also completes the reset
    // and so ends the boost that was held since then.
    GatherAt(0, 200);
    EXPECT_TRUE(bg01->Loaded());
    EXPECT_TRUE(prefetch->resetComplete());
    EXPECT_FALSE(prefetch->boostHeld());
    // Assets still used on the line before the current one stay.
    GatherAt(1, 50);
    EXPECT_TRUE(cache.Contains("bg01"));
    GatherAt(2, 50);
    EXPECT_FALSE(cache.Contains("bg01"));
    // The test still holds a pointer to the image, so leaving the cache must dispose of it
    // explicitly rather than wait for the last owner.
    EXPECT_TRUE(bg01->disposed());
    EXPECT_TRUE(cache.Contains("bg02"));
    // A new script clears every use line; the next long gather frees what is no longer used.
    Script({"bg bg09"});
    EXPECT_TRUE(cache.Contains("bg02"));
    // bg02 has lost its use lines but stays cached until this gather sweeps it out, so a new
    // script does not drop pictures by itself.
    GatherAt(0, 200);
    EXPECT_FALSE(cache.Contains("bg02"));
    EXPECT_TRUE(cache.Contains("bg09"));
}

}  // namespace
}  // namespace bramble
