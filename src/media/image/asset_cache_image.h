#pragma once

// The picture assets of the asset cache: decoded on the worker pool, made textures on the main
// thread, charged against the image store's cache budget.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/assets/asset_cache.h"
#include "media/image/image_data.h"

namespace bramble {

namespace platform {
class WorkerPool;
}

class Imaging;

class AssetCache::Image final : public AssetCache::Asset {
public:
    // Decodes one picture by image id (any thread): the buffer, nothing when the file is missing,
    // or an exception carrying the decoder's error for damaged data.
    using Decoder = std::function<std::optional<ImageData::ImageBuffer>(const std::string& id)>;

    // KiB charged for every decode in flight.
    static constexpr std::int32_t kDecodeChargeKB = 16384;

    Image(std::string id, Imaging* imaging);
    ~Image() override;

    // The way the cache makes a picture asset: "black" is "#000000"; a colour is not preloaded;
    // a composite ("+" in the id, or a listed virtual CG) is made of part assets and not
    // preloaded itself; a picture in an open image archive is not preloaded.
    static std::shared_ptr<Asset> Make(AssetCache& cache, const std::string& id);

    bool Loaded() const override { return m_image != nullptr; }
    // The free decode slots of the budget.
    std::int32_t NumLoadable() override;
    void StartLoad() override;
    void Dispose() override;

    // The picture: the cached one (made now from the decode when needed, waiting for a running
    // decode); a new one on every call for a picture that is not preloaded, or whose decode
    // failed (the gray placeholder for a missing file).
    std::shared_ptr<ImageData> GetImage();
    bool shouldCache() const { return m_shouldCache; }
    bool hasStartedLoad() const { return m_hasStartedLoad; }
    // The decode has ended (stored or failed).
    bool decodeFinished() const;
    // The picture can be shown without waiting for a decode: its texture is made, or its
    // decoded pixels are at hand.
    bool ready() const { return m_image != nullptr || m_buffer.has_value() || decodeFinished(); }

    // Main thread: takes in the decodes that have ended (finished ones wait for their texture,
    // failed ones are dropped) and returns their charges.
    static void PollDecodes();
    // Makes the textures of the decoded pictures, one CPU boost scope each.
    static void CreateTexturesForLoadedImages();
    // KiB charged to the cache: made textures plus the decodes in flight.
    static std::int32_t CacheMem() { return m_cacheMem; }
    static std::size_t ReadyCount() { return readyImages().size(); }
    static std::size_t InFlightCount() { return inFlight().size(); }
    // The budget in KiB (the image store's cache size; 200 x 1024 without a store).
    static std::int32_t Budget();

    // The decoder used by the loads (the lookup and the media decoder by default).
    static Decoder& decoder();
    // The pool the decodes run on: this one when set, else the engine's worker pool, else none
    // (then a load decodes at once on the calling thread).
    static inline platform::WorkerPool* pool = nullptr;
    // Back to an empty budget and no pending work (tests).
    static void ResetStatics();

private:
    struct DecodeState {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::optional<ImageData::ImageBuffer> buffer;
        std::string error;
        void Finish(std::optional<ImageData::ImageBuffer> result, std::string failure);
        void Wait();
        bool Done();
    };

    static std::vector<std::shared_ptr<Image>>& readyImages();
    static std::vector<std::shared_ptr<Image>>& inFlight();
    // Ends the main-thread side of this picture's decode (charge returned once).
    void TakeDecode();
    void MakeTexture();
    std::shared_ptr<ImageData> Fallback();

    std::shared_ptr<ImageData> m_image;
    Imaging* m_imaging;
    std::optional<ImageData::ImageBuffer> m_buffer;
    std::shared_ptr<DecodeState> m_bufferEvent;
    bool m_shouldCache = true;
    bool m_hasStartedLoad = false;
    bool m_chargeHeld = false;
    bool m_failed = false;
    std::int32_t m_charge = 0;

    static inline std::int32_t m_cacheMem = 0;
};

}  // namespace bramble
