// The asset cache: filing by first use line and freeing passed lines, the picture budget, the
// background decodes and what GetImage does with them, tracks read whole one at a time, and the
// character animations lent to the layers.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/error.h"
#include "image_test_support.h"
#include "media/assets/asset_cache.h"
#include "media/image/asset_cache_image.h"
#include "platform/anim_kit.h"
#include "platform/async.h"

namespace bramble {
namespace {

using test::SolidPng;
using Image = AssetCache::Image;
using Track = AssetCache::Track;
using CharAnim = AssetCache::CharacterAnimation;

std::shared_ptr<AssetCache::Asset> MakeTrack(AssetCache&, const std::string& n) { return std::make_shared<Track>(n); }
std::shared_ptr<AssetCache::Asset> MakeAnim(AssetCache& c, const std::string& n) {
    return std::make_shared<CharAnim>(c, n);
}

// A decoder whose decodes can be held back; it counts its calls.
struct GatedDecoder {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = true;
    std::atomic<int> calls{0};
    std::optional<ImageData::ImageBuffer> operator()(const std::string& id) {
        ++calls;
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return open; });
        if (id.starts_with("missing")) return std::nullopt;
        if (id.starts_with("broken")) throw FormatError("damaged picture data");
        ImageData::ImageBuffer b;
        b.width = 64;
        b.height = 32;
        b.scalever = id.starts_with("hi") ? 2 : 1;
        b.Data.assign(static_cast<std::size_t>(b.width * b.height * 4), 0x80);
        return b;
    }
    void Close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

class AssetCacheTest : public ::testing::Test {
protected:
    AssetCacheTest()
        : game({{"bg/room.webp", SolidPng(40, 20, 0, 200, 0)}, {"bg/broken.webp", test::Text("not a picture")}}) {
        AssetCache::ResetStatics();
        Image::ResetStatics();
        saved_ = Image::decoder();
        Image::decoder() = [this](const std::string& id) { return (*gate)(id); };
        Image::pool = &pool;
        cache = std::make_unique<AssetCache>(&game.scene);
    }
    ~AssetCacheTest() override {
        gate->Open();
        cache.reset();
        pool.Stop();
        Image::decoder() = saved_;
        Image::ResetStatics();
        AssetCache::ResetStatics();
    }
    std::shared_ptr<Image> Picture(const std::string& name, std::int32_t line) {
        return std::static_pointer_cast<Image>(cache->AddAssetUseLine(name, line, &Image::Make));
    }
    // Polls until every decode has ended (bounded: a hang fails the test instead).
    void Settle() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Image::InFlightCount() > 0 && std::chrono::steady_clock::now() < until) {
            Image::PollDecodes();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(Image::InFlightCount(), 0u) << "a decode never ended";
    }

    test::PictureGame game;
    std::shared_ptr<GatedDecoder> gate = std::make_shared<GatedDecoder>();
    platform::WorkerPool pool{2};
    std::unique_ptr<AssetCache> cache;
    Image::Decoder saved_;
};

TEST_F(AssetCacheTest, AssetsAreFiledUnderTheirFirstUseLineAndFreedOnceTheLastHasPassed) {
    Picture("bg01", 40);
    Picture("bg01", 10);  // registered later, used earlier: filed under the earlier line
    EXPECT_EQ(cache->FiledLines(), (std::vector<std::pair<std::int32_t, std::string>>{{10, "bg01"}}));

    struct Step {
        std::int32_t endLine;
        bool freed;
        std::vector<std::pair<std::int32_t, std::string>> filed;
    };
    const Step steps[] = {
        {5, false, {{10, "bg01"}}},
        {20, false, {{40, "bg01"}}},
        {40, false, {{40, "bg01"}}},
        {41, true, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.endLine);
        EXPECT_EQ(cache->RemoveUnneededAssets(0, s.endLine), s.freed);
        EXPECT_EQ(cache->FiledLines(), s.filed);
    }
    EXPECT_FALSE(cache->Contains("bg01"));
}

TEST_F(AssetCacheTest, APartSharedByTwoCompositesStaysUntilTheLastCompositeGoes) {
    Picture("a+b>10,20", 5);
    Picture("a+c", 8);
    std::shared_ptr<Image> a, b, c;
    ASSERT_TRUE(cache->TryGetAsset("a", a));
    ASSERT_TRUE(cache->TryGetAsset("b", b));
    ASSERT_TRUE(cache->TryGetAsset("c", c));
    std::shared_ptr<Image> composite;
    ASSERT_TRUE(cache->TryGetAsset("a+b>10,20", composite));
    EXPECT_FALSE(composite->shouldCache());
    EXPECT_TRUE(a->shouldCache());
    EXPECT_EQ(a->FirstUseLine(), 5);

    cache->RemoveUnneededAssets(0, 6);
    EXPECT_FALSE(cache->Contains("a+b>10,20"));
    EXPECT_FALSE(cache->Contains("b"));
    EXPECT_TRUE(b->disposed());
    EXPECT_TRUE(cache->Contains("a"));
    EXPECT_EQ(a->FirstUseLine(), 8);
    cache->RemoveUnneededAssets(0, 9);
    EXPECT_FALSE(cache->Contains("a"));
    EXPECT_FALSE(cache->Contains("c"));
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(AssetCacheTest, WhatIsPreloaded) {
    game.imaging->hooks.virtualCg = [](std::string_view id) -> std::optional<std::string> {
        if (id == "EV01") return std::string("bg01 ch01");
        return std::nullopt;
    };
    struct Case {
        std::string id;
        bool preloaded;
        std::size_t parts;
    };
    const Case cases[] = {
        {"bg01", true, 0},  {"#102030", false, 0}, {"black", false, 0}, {"a+b", false, 2},
        {"EV01", false, 2}, {"EV02", true, 0},     {"V123", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto image = Picture(c.id, 1);
        EXPECT_EQ(image->shouldCache(), c.preloaded);
        EXPECT_EQ(image->m_children.size(), c.parts);
    }
    // The layers of a listed virtual CG are preloaded as parts.
    std::shared_ptr<Image> part;
    EXPECT_TRUE(cache->TryGetAsset("ch01", part));
}

TEST_F(AssetCacheTest, TheBudgetLetsALineStartOnlyWhenAllItsPicturesFit) {
    ASSERT_EQ(Image::Budget(), 200 * 1024);
    gate->Close();
    for (int i = 0; i < 12; ++i) Picture("p" + std::to_string(i), 10);
    for (int i = 0; i < 13; ++i) Picture("q" + std::to_string(i), 20);
    std::int32_t start = 0;
    EXPECT_TRUE(cache->TryLoadAssets(start));
    EXPECT_EQ(start, 20);  // the 12 of line 10 started; the 13 of line 20 wait
    EXPECT_EQ(Image::CacheMem(), 12 * Image::kDecodeChargeKB);
    EXPECT_EQ(Image::InFlightCount(), 12u);
    gate->Open();
    Settle();
    // The charges of the decodes came back; no texture yet.
    EXPECT_EQ(Image::CacheMem(), 0);
    EXPECT_EQ(Image::ReadyCount(), 12u);
    Image::CreateTexturesForLoadedImages();
    EXPECT_EQ(Image::CacheMem(), 12 * (64 * 32 * 4 / 1024));
    // The 13-picture line can never fit 12 slots: it keeps waiting, and the walk stays there.
    start = 0;
    EXPECT_TRUE(cache->TryLoadAssets(start));
    EXPECT_EQ(start, 20);
    cache->Clear();
    EXPECT_EQ(Image::CacheMem(), 0);
}

TEST_F(AssetCacheTest, TheWalkStopsForTimeAndGoesOnWhereItStopped) {
    double now = 0;
    cache->realClock = [&] { return now; };
    Image::decoder() = [&](const std::string& id) {
        now += 0.1;  // each start costs 0.1 s (the decode runs at once without a pool here)
        return (*gate)(id);
    };
    Image::pool = nullptr;
    for (int line = 1; line <= 5; ++line) Picture("p" + std::to_string(line), line);
    std::int32_t start = 0;
    EXPECT_FALSE(cache->TryLoadAssets(start));
    EXPECT_EQ(start, 4);  // lines 1-3 started (0.3 s), line 4 waits
    EXPECT_TRUE(cache->TryLoadAssets(start));
    EXPECT_EQ(start, 6);
    Image::PollDecodes();
    EXPECT_EQ(Image::ReadyCount(), 5u);
}

TEST_F(AssetCacheTest, GetImageUsesTheRunningDecodeOrDecodesNow) {
    auto started = Picture("bg01", 1);
    auto idle = Picture("bg02", 50);
    gate->Close();
    started->StartLoad();
    auto got = std::async(std::launch::async, [&] { return started->GetImage(); });
    EXPECT_EQ(got.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    gate->Open();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto image = got.get();
    ASSERT_TRUE(image && image->tx);
    EXPECT_TRUE(image->inCache);
    EXPECT_EQ(started->GetImage(), image);  // the same picture again, not decoded twice
    EXPECT_EQ(gate->calls.load(), 1);
    EXPECT_EQ(Image::CacheMem(), 64 * 32 * 4 / 1024);

    ASSERT_TRUE(idle->GetImage()->tx);  // decoded on the calling thread
    EXPECT_EQ(gate->calls.load(), 2);

    // A colour is made anew on every call and charges nothing.
    auto colour = Picture("#112233", 1);
    const auto c1 = colour->GetImage();
    EXPECT_NE(c1, colour->GetImage());
    EXPECT_FALSE(c1->inCache);
    EXPECT_EQ(Image::CacheMem(), 2 * (64 * 32 * 4 / 1024));
}

TEST_F(AssetCacheTest, AHiResPictureKeepsItsScale) {
    auto hi = Picture("hi_pic", 1);
    hi->StartLoad();
    Settle();
    Image::CreateTexturesForLoadedImages();
    ASSERT_TRUE(hi->Loaded());
    EXPECT_EQ(hi->GetImage()->scalever, 2);
}

TEST_F(AssetCacheTest, AFailedDecodeNeverHangsAndReturnsItsCharge) {
    // The real decoder over the test game: a missing file and damaged data.
    Image::decoder() = saved_;
    for (const char* id : {"nothing_here", "broken"}) {
        SCOPED_TRACE(id);
        auto image = Picture(id, 1);
        image->StartLoad();
        EXPECT_EQ(Image::CacheMem(), Image::kDecodeChargeKB);
        auto got = std::async(std::launch::async, [&] { return image->GetImage(); });
        ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "GetImage hung";
        if (std::string_view(id) == "broken") {
            // Damaged data: the decoder's error goes on to the script's error report.
            EXPECT_THROW(got.get(), DecoderError);
        } else {
            const auto shown = got.get();
            ASSERT_TRUE(shown && shown->tx);  // the gray placeholder
            EXPECT_FALSE(shown->inCache);
        }
        EXPECT_FALSE(image->Loaded());
        EXPECT_EQ(Image::CacheMem(), 0);
    }
    // A decode the pool drops before running it ends as failed too.
    gate->Close();
    Image::decoder() = [this](const std::string& id) { return (*gate)(id); };
    auto blocker1 = Picture("b1", 1), blocker2 = Picture("b2", 1), dropped = Picture("room", 1);
    blocker1->StartLoad();
    blocker2->StartLoad();
    dropped->StartLoad();
    std::thread stopper([&] { pool.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate->Open();
    stopper.join();
    Settle();
    EXPECT_EQ(Image::CacheMem(), 0);
    auto got = std::async(std::launch::async, [&] { return dropped->GetImage(); });
    ASSERT_EQ(got.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(got.get()->tx);
}

TEST_F(AssetCacheTest, APictureFreedWhileItsDecodeRunsMakesNoTextureAndLeaksNoCharge) {
    gate->Close();
    Picture("bg01", 1);
    std::int32_t start = 0;
    cache->TryLoadAssets(start);
    EXPECT_EQ(Image::CacheMem(), Image::kDecodeChargeKB);
    EXPECT_TRUE(cache->RemoveUnneededAssets(0, 5));
    gate->Open();
    Settle();
    Image::CreateTexturesForLoadedImages();
    EXPECT_EQ(Image::CacheMem(), 0);
    EXPECT_EQ(Image::ReadyCount(), 0u);
}

TEST_F(AssetCacheTest, OneTrackPreloadsAtATimeAndItsBytesOutliveTheAsset) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
    Track::opener() = [&](std::string_view name) -> std::unique_ptr<Stream> {
        if (name == "gone.opus") return nullptr;
        return std::make_unique<MemoryStream>(bytes);
    };
    auto first = std::static_pointer_cast<Track>(cache->AddAssetUseLine("a.opus", 1, &MakeTrack));
    auto second = std::static_pointer_cast<Track>(cache->AddAssetUseLine("b.opus", 2, &MakeTrack));
    std::int32_t start = 0;
    cache->TryLoadAssets(start);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(second->NumLoadable(), 0);
    auto stream = first->GetStream();
    auto buffer = first->GetBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(*buffer, bytes);
    // Freed while a stream over its bytes is still read: the bytes live on with the stream.
    cache->RemoveUnneededAssets(0, 2);
    EXPECT_EQ(second->NumLoadable(), 1);
    std::vector<std::uint8_t> read(5);
    EXPECT_EQ(stream->Read(read), 5u);
    EXPECT_EQ(read, bytes);

    cache->ClearUsedLines();
    EXPECT_EQ(Track::Next, nullptr);
    // A failed read gives the lookup's own stream (none here) and never a stale buffer.
    auto gone = std::make_shared<Track>("gone.opus");
    gone->StartLoad();
    EXPECT_EQ(gone->GetBuffer(), nullptr);
    EXPECT_EQ(gone->GetStream(), nullptr);
    // Freed in the middle of a read: the thread is stopped and joined.
    auto inFlight = std::make_shared<Track>("c.opus");
    inFlight->StartLoad();
    inFlight->Dispose();
    EXPECT_FALSE(inFlight->Loaded());
    Track::opener() = [](std::string_view name) { return AssetIO::FileRead(name, AssetIO::SubDir::snd); };
}

TEST_F(AssetCacheTest, AnimationsAreLentOutOneAtATimeAndReturnedOrDestroyed) {
    platform::AnimRigData rig;
    rig.parts.push_back(platform::AnimPart{"root", -1, -1, 0.5f, 0.5f, "", 0, {}});
    const auto rigBytes = rig.Write();
    platform::AnimKit::SetReader([&](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        if (path == "anim/sd_girl.bytes" || path == "anim/girl.bytes") return rigBytes;
        return std::nullopt;
    });
    auto early = std::static_pointer_cast<CharAnim>(cache->AddAssetUseLine("sd_girl", 1, &MakeAnim));
    auto late = std::static_pointer_cast<CharAnim>(cache->AddAssetUseLine("girl", 3, &MakeAnim));
    std::int32_t start = 0;
    cache->TryLoadAssets(start);
    EXPECT_EQ(start, 3);  // one animation at a time
    EXPECT_TRUE(early->requestStarted());
    EXPECT_EQ(late->NumLoadable(), 0);

    // Only "sd" names are handed their data early.
    cache->ClearUsedLines();
    late->StartLoad();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(early->Loaded() && late->Loaded()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CharAnim::LoadFinishedAnimations();
    auto record = early->TakeAnimation();
    ASSERT_TRUE(record && record->Player);
    EXPECT_TRUE(record->Player->loaded());
    EXPECT_EQ(record->Request, nullptr);
    auto lateRecord = late->TakeAnimation();
    ASSERT_TRUE(lateRecord && lateRecord->Request);
    EXPECT_FALSE(lateRecord->Player->loaded());

    // No animation preloads while one is lent out.
    CharAnim::Next = nullptr;
    auto third = std::make_shared<CharAnim>(*cache, "third");
    EXPECT_EQ(third->NumLoadable(), 0);

    // Given back while its asset lives: under "AnimationCache" on layer 9 again.
    platform::GameObject* object = &record->Player->gameObject();
    object->SetParent(nullptr);
    object->SetLayer(8);
    CharAnim::ReturnAnimation(*cache, std::move(record));
    EXPECT_EQ(object->parent(), cache->animationRoot());
    EXPECT_EQ(object->layer(), 9);
    EXPECT_TRUE(early->hasRecord());

    // Given back after its asset was freed: its object is destroyed.
    platform::Handle<platform::GameObject> lateObject(&lateRecord->Player->gameObject());
    cache->FreeUnusedAssets();
    EXPECT_FALSE(cache->Contains("girl"));
    CharAnim::ReturnAnimation(*cache, std::move(lateRecord));
    game.scene.DestroyPending();
    EXPECT_FALSE(lateObject.alive());
    EXPECT_EQ(CharAnim::m_animBorrowed, 0);
    EXPECT_EQ(third->NumLoadable(), 1);
    platform::AnimKit::ResetStatics();
}

TEST(CharacterAnimationNames, OnlyPlainNamesBecomeRigPaths) {
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {{"sd_girl", true}, {"girl_01", true}, {"../save", false}, {"/etc/x", false},
                          {"a/b", false},    {"a\\b", false},   {"", false},        {"c:x", false}};
    for (const Case& c : cases) EXPECT_EQ(CharAnim::ValidName(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace bramble
