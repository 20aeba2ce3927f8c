// Opening the CG gallery through the engine over a list of 200 items, every one unlocked: the
// list read and filtered, nine thumbnails (320 x 180 pictures) decoded and laid out in their slots.

#include <benchmark/benchmark.h>

#include <string>

#include "core/log.h"
#include "engine/engine_harness.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"
#include "media/image/image_data.h"
#include "menus/ui_gallery.h"
#include "ui/ui_flow.h"

namespace {

using bramble::testing::EngineHarness;

bramble::fixtures::GameFolderBuilder GalleryGame() {
    auto game = bramble::testing::GameWithMain("【A】one\n");
    std::string list = "; 200 pictures under the first tab, nine thumbnails\n";
    for (int i = 0; i < 200; ++i) list += "thumb" + std::to_string(i % 9) + " 1 ev" + std::to_string(i) + "\n";
    game.System("def/cglist.csv", list);
    game.System("def/extoption.txt", "UnlockGallery\n");
    for (int i = 0; i < 9; ++i) {
        auto pixels = bramble::fixtures::Pixels::Solid(320, 180, static_cast<std::uint8_t>(20 * i), 120, 80, 255);
        const auto file = bramble::fixtures::EncodeScreenPicture(pixels, "thumb");
        game.System("thumbnails/thumb" + std::to_string(i) + ".webp", std::string(file.begin(), file.end()));
    }
    return game;
}

void BM_OpenCgGallery200Items(benchmark::State& state) {
    bramble::log::SetMinLevel(bramble::log::Level::Error);
    EngineHarness h(GalleryGame());
    h.Create();
    if (!h.ReachTitle()) {
        state.SkipWithError("the title did not show");
        return;
    }
    bramble::UIFlow& flow = *h.objects.uiflow;
    auto* gallery = flow.galleryCg->GetComponent<bramble::UIGallery>();
    for (auto _ : state) {
        // The list is read once per run: read here again so that every opening pays for it.
        gallery->ReadItemList();
        flow.OpenGalleryCG(false, true);
        state.PauseTiming();
        if (gallery->defs().size() != 200 || !gallery->items()[8].unlock || !gallery->items()[8].pic->sprite) {
            state.SkipWithError("the gallery did not show nine unlocked thumbnails");
            break;
        }
        if (gallery->items()[8].pic->sprite->texture->width() != 320) {
            state.SkipWithError("the thumbnails were not found");
            break;
        }
        flow.ReturnScreen(false);
        h.clock.Advance(1.0 / 60.0);
        h.driver->RunFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCgGallery200Items)->Unit(benchmark::kMillisecond);

}  // namespace
