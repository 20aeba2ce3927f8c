#pragma once

// The image store: turns image ids into pictures, reads the multiply-layer list, and destroys on
// the main thread the objects other threads hand over.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "media/image/image_data.h"

namespace bramble {

class Imaging {
public:
    // `systemMemoryMB` sets the image cache budget (less memory, a smaller budget).
    explicit Imaging(std::int32_t systemMemoryMB = 4096);
    Imaging(const Imaging&) = delete;
    Imaging& operator=(const Imaging&) = delete;

    // The picture for an image id: the asset cache's when prefetched, else a new load; null when
    // nothing was loaded. Not built yet: null (said once).
    std::shared_ptr<ImageData> ImgCacheGrabFile(std::string_view fname);
    std::shared_ptr<ImageData> ImgCacheGrab(std::string_view id);
    ImageData::Mode GetLayerMode(std::string_view fname) const;
    // Adds the names listed in "fgimage/multiplylayers.txt" (picture lookup) to multiplylayers.
    // A missing list is logged as a warning and gives false.
    bool ReadMultiplyLayers();

    // Objects waiting to be destroyed on the main thread (any thread may add).
    void DestroyablesAdd(std::function<void()> destroy);
    void DestroyablesAddRT(std::shared_ptr<void> renderTexture);
    // Destroys what was handed over (main thread). Returns how many were destroyed.
    std::size_t DestroyablesCleanup();
    // Idle shader upkeep; nothing to do until the renderer exists.
    void ShaderIdle() {}

    // Image cache budget in KiB.
    std::int32_t cachesize() const { return cachesize_; }

    bool neverHi = true;
    std::set<std::string, std::less<>> multiplylayers;

private:
    std::int32_t cachesize_;
    std::mutex mutex_;
    std::vector<std::function<void()>> destroyables_;
    std::vector<std::shared_ptr<void>> destroyrt_;
};

}  // namespace bramble
