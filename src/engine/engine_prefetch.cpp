/*
 * Creates the asset cache and joins it to other parts through callbacks. When a layer wants a
 * picture, the image store calls cacheGrab, which answers from the cache or with null. The
 * callbacks hold the engine by reference or the cache by raw pointer, so they must not be called
 * once those are gone; UnwireAssetCache therefore empties the shared ones. The image store and the
 * interpreter must exist before WireAssetCache runs, as both are used untested.
 */
#include "engine/engine_prefetch.h"

#include <memory>
#include <string>

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/assets/asset_cache.h"
#include "media/assets/asset_io.h"
#include "media/assets/downloader.h"
#include "media/image/asset_cache_image.h"
#include "media/image/character_animation.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/video/video.h"
#include "ops/prefetch.h"
#include "platform/anim_kit.h"
#include "script/read_tracker.h"
#include "script/script_bramble.h"

namespace bramble {

void WireAssetCache(EngineMain& e) {
    e.assetCache = std::make_unique<AssetCache>(&e.scene());
    AssetCache* cache = e.assetCache.get();
    // The whole file is copied into memory before it is handed over; a file that cannot be opened
    // gives nullopt.
    platform::AnimKit::SetReader([](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        std::unique_ptr<Stream> stream = AssetIO::FileRead(path, AssetIO::SubDir::ext);
        if (!stream) return std::nullopt;
        MemoryStream memory;
        StreamUtils::Copy(*stream, memory);
        return memory.TakeData();
    });
    // A layer asking for a picture takes the preloaded one; a preloadable picture that is not
    // ready yet is counted as a miss under its name.
    e.imaging->hooks.cacheGrab = [cache](std::string_view id) -> std::shared_ptr<ImageData> {
        std::shared_ptr<AssetCache::Image> image;
        if (!cache->TryGetAsset(id, image)) {
            // Empty ids, "black", and ids that start with '#' or contain '+' return null without
            // being counted. A missing "a+b" leaves no trace, while a missing "a" counts as a
            // miss.
            if (!id.empty() && id.front() != '#' && id != "black" && id.find('+') == std::string_view::npos) {
                cache->CountMiss(id);
                log::Debug("Asset cache miss: \"" + std::string(id) + "\"");
            }
            return nullptr;
        }
        if (!image->shouldCache()) return nullptr;
        // An entry that is not ready is counted, yet the call goes on to GetImage instead of
        // returning null.
        if (!image->ready()) {
            cache->CountMiss(id);
            log::Debug("Asset cache miss (not decoded yet): \"" + std::string(id) + "\"");
        }
        return image->GetImage();
    };
    Prefetchable::Hooks hooks;
    hooks.frameCount = [&e] { return e.scene().clock().frameCount(); };
    hooks.episodeOwned = [](std::int32_t n) {
        // Episode 0 needs no download; another number must have a known asset that is already
        // downloaded.
        if (n == 0) return true;
        const auto asset = DownloadableAsset::GetEpisode(n);
        return asset && asset->Downloaded();
    };
    hooks.movieLoading = [&e] { return e.video != nullptr && e.video->loading(); };
    hooks.prepareMovie = [&e](const std::string& file) {
        if (e.video != nullptr) (void)e.video->Load(file);
    };
    CharacterAnimation::Hooks& anim = CharacterAnimation::hooks();
    anim.currentLine = [&e] { return e.actscr ? e.actscr->scrCurLine : 0; };
    anim.language = [] { return static_cast<std::int32_t>(EngineMain::lang); };
    anim.unlock = [&e](std::string_view name) {
        if (e.imgtrack) e.imgtrack->ItemUnlock(name);
    };
    anim.clickADV = [&e] { (void)e.ClickADV(true); };
    // Comes last because the filled hooks are moved into the prefetcher, which the interpreter
    // then owns.
    e.actscr->SetPrefetcher(std::make_unique<Prefetchable>(*e.actscr, *cache, e.imaging.get(), std::move(hooks)));
}

void UnwireAssetCache(EngineMain& e) noexcept {
    // The characters go first, while the hooks they were given are still in place.
    for (auto& layer : e.chars) {
        if (layer) layer->anim.reset();
    }
    CharacterAnimation::hooks() = {};
    CharacterAnimation::SetWaitForLoad(false);
    platform::AnimKit::SetReader({});
    if (e.imaging) e.imaging->hooks.cacheGrab = nullptr;
}

}  // namespace bramble
