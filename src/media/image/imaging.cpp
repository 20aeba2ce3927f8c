#include "media/image/imaging.h"

#include <utility>

#include "core/log.h"
#include "media/assets/util_text.h"

namespace bramble {

Imaging::Imaging(std::int32_t systemMemoryMB) : cachesize_(systemMemoryMB < 2560 ? 150 * 1024 : 200 * 1024) {}

std::shared_ptr<ImageData> Imaging::ImgCacheGrabFile(std::string_view fname) {
    log::InfoOnce("The image store is not built yet; no image is loaded.");
    (void)fname;
    return nullptr;
}

std::shared_ptr<ImageData> Imaging::ImgCacheGrab(std::string_view id) {
    (void)id;
    return nullptr;
}

ImageData::Mode Imaging::GetLayerMode(std::string_view fname) const {
    return multiplylayers.count(fname) != 0 ? ImageData::Mode::Multiply : ImageData::Mode::Normal;
}

bool Imaging::ReadMultiplyLayers() {
    const std::optional<UtilText::LineList> lines = UtilText::TxtToList("fgimage/multiplylayers.txt", AssetIO::SubDir::img);
    if (!lines) {
        // The game ships this list; without it every layer draws normally.
        log::Warning("fgimage/multiplylayers.txt is missing: no layer is drawn in multiply mode.");
        return false;
    }
    for (const std::string& line : *lines) {
        if (!line.empty()) multiplylayers.insert(line);
    }
    return true;
}

void Imaging::DestroyablesAdd(std::function<void()> destroy) {
    if (!destroy) return;
    std::lock_guard lock(mutex_);
    destroyables_.push_back(std::move(destroy));
}

void Imaging::DestroyablesAddRT(std::shared_ptr<void> renderTexture) {
    if (!renderTexture) return;
    std::lock_guard lock(mutex_);
    destroyrt_.push_back(std::move(renderTexture));
}

std::size_t Imaging::DestroyablesCleanup() {
    std::vector<std::function<void()>> destroyables;
    std::vector<std::shared_ptr<void>> renderTextures;
    {
        std::lock_guard lock(mutex_);
        destroyables.swap(destroyables_);
        renderTextures.swap(destroyrt_);
    }
    for (auto& destroy : destroyables) {
        try {
            destroy();
        } catch (const std::exception& e) {
            log::Error(std::string("Destroying a handed-over object failed: ") + e.what());
        }
    }
    return destroyables.size() + renderTextures.size();
}

}  // namespace bramble
