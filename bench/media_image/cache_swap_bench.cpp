// A background swap through the asset cache: prefetched (decoded on the worker pool ahead of
// time, so the main thread only makes the texture and shows it) and not prefetched (decoded on
// the main thread when shown), beside decode + upload alone in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/stream_utils.h"
#include "fixtures/media_builder.h"
#include "media/assets/asset_cache.h"
#include "media/image/asset_cache_image.h"
#include "media/image/image_data.h"
#include "platform/async.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace {

using namespace bramble;

const std::vector<std::uint8_t>& Picture() {
    static const std::vector<std::uint8_t> webp = [] {
        fixtures::Pixels p = fixtures::Pixels::Solid(1920, 1080, 0, 0, 0);
        for (std::int32_t y = 0; y < 1080; ++y) {
            for (std::int32_t x = 0; x < 1920; ++x) {
                p.SetTop(x, y, static_cast<std::uint8_t>(x / 8), static_cast<std::uint8_t>(y / 5),
                         static_cast<std::uint8_t>(((x * 7) ^ (y * 13)) & 0xFF));
            }
        }
        return *fixtures::EncodePicture(p, fixtures::PictureFile::Webp);
    }();
    return webp;
}

// The cache decodes the benchmark's picture for every id.
struct CacheSetup {
    CacheSetup() {
        AssetCache::ResetStatics();
        AssetCache::Image::ResetStatics();
        AssetCache::Image::decoder() = [](const std::string&) {
            return ImageData::DecodeToBuffer(std::make_unique<MemoryStream>(Picture()));
        };
        AssetCache::Image::pool = &pool;
        bg = &scene.CreateObject("bg").AddComponent<platform::SpriteRenderer>();
    }
    ~CacheSetup() {
        cache.Clear();
        pool.Stop();
        AssetCache::Image::ResetStatics();
    }
    // Shows the picture on the background renderer in place of the previous one.
    void Show(const std::shared_ptr<ImageData>& image) {
        image->RefUp();
        bg->sprite = image->sprite;
        if (shown) ImageData::Release(shown);
        shown = image;
    }
    platform::WorkerPool pool{2};
    platform::Scene scene;
    AssetCache cache;
    platform::SpriteRenderer* bg = nullptr;
    std::shared_ptr<ImageData> shown;
};

// The next background's asset (untimed): registered at the next line, decoded on the pool ahead
// when `prefetched`, its texture made too when `textureReady`; the previous line has passed.
std::shared_ptr<AssetCache::Image> NextBackground(CacheSetup& s, std::int32_t& line, bool prefetched, bool textureReady) {
    auto asset = std::static_pointer_cast<AssetCache::Image>(
        s.cache.AddAssetUseLine("bg" + std::to_string(line), line, &AssetCache::Image::Make));
    if (prefetched) {
        asset->StartLoad();
        while (!asset->decodeFinished()) std::this_thread::yield();
        if (textureReady) AssetCache::Image::CreateTexturesForLoadedImages();
    }
    s.cache.RemoveUnneededAssets(0, line);
    ++line;
    return asset;
}

// Prefetched: the main thread's share of the swap is taking the decode in, making the texture
// and showing it. With the texture ready (the idle long look-ahead made it), only showing it.
// Not prefetched: the picture is decoded on the main thread when the line shows it.
void BM_Swap(benchmark::State& state, bool prefetched, bool textureReady) {
    CacheSetup s;
    std::int32_t line = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto asset = NextBackground(s, line, prefetched, textureReady);
        state.ResumeTiming();
        AssetCache::Image::PollDecodes();
        s.Show(asset->GetImage());
    }
}
// A fixed count for the prefetched swaps: each one's untimed decode takes far longer than the timed
// share, so a count chosen by timed seconds would run for many minutes.
constexpr int kPrefetchedSwaps = 300;
BENCHMARK_CAPTURE(BM_Swap, Prefetched, true, false)
    ->Name("BM_PrefetchedSwap")
    ->Iterations(kPrefetchedSwaps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Swap, PrefetchedTextureReady, true, true)
    ->Name("BM_PrefetchedSwapTextureReady")
    ->Iterations(kPrefetchedSwaps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Swap, Unprefetched, false, false)->Name("BM_UnprefetchedSwap")->Unit(benchmark::kMillisecond);

// The floor: decode and make the texture, nothing else.
void BM_SwapFloorDecodeUpload(benchmark::State& state) {
    for (auto _ : state) {
        auto buffer = ImageData::DecodeToBuffer(std::make_unique<MemoryStream>(Picture()));
        auto image = std::make_shared<ImageData>();
        image->ImageFromBuffer("bg", std::move(*buffer));
        benchmark::DoNotOptimize(image->tx.get());
    }
}
BENCHMARK(BM_SwapFloorDecodeUpload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
