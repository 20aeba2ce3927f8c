#pragma once

// The image store: turns image ids into pictures (colour fills, virtual CGs, composites, single
// files from open image archives or the lookup lists, with hi-res variants), reads the face-part
// and multiply-layer definitions, holds the character light and the list of open archives, and
// destroys on the main thread the objects other threads hand over.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "media/image/image_data.h"
#include "media/image/light_entry.h"
#include "media/image/pida_archive.h"

namespace bramble {

class ImageComposite;

class Imaging {
public:
    struct FaceDef {
        std::string id;
        std::uint16_t scalever = 1;
        std::uint16_t sw = 0;
        std::uint16_t sh = 0;
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::uint16_t w = 0;
        std::uint16_t h = 0;
    };

    // What the store asks of the layers above it; every hook may be left empty.
    struct Hooks {
        // The layer list of a virtual CG id (from the virtual CG list), or nothing when unlisted.
        std::function<std::optional<std::string>(std::string_view)> virtualCg;
        // Marks an image as seen (the unlock library).
        std::function<void(std::string_view)> unlock;
        // The asset cache's prefetched picture for an id, or null.
        std::function<std::shared_ptr<ImageData>(std::string_view)> cacheGrab;
        // Game time, stamped on pictures as they are made and used.
        std::function<float()> now;
        // Refreshes the material of every sprite slot (the light went off).
        std::function<void()> refreshSlotMaterials;
        // Asks every sprite slot to drop a finished cross-fade shader.
        std::function<void()> idleSlots;
    };

    static constexpr std::int32_t kFillWidth = 1920;
    static constexpr std::int32_t kFillHeight = 1080;

    // `systemMemoryMB` sets the image cache budget (less memory, a smaller budget). Reads the
    // face-part definitions. The newest store is the current one (Current()).
    explicit Imaging(std::int32_t systemMemoryMB = 4096);
    ~Imaging();
    Imaging(const Imaging&) = delete;
    Imaging& operator=(const Imaging&) = delete;

    // The store the pictures hand their GPU objects to; null when none exists.
    static Imaging* Current();

    void SetCompositor(ImageComposite* compositor) { compositor_ = compositor; }
    ImageComposite* compositor() const { return compositor_; }

    // The picture for an image id: the asset cache's when prefetched, else a new load; null when
    // the result has no texture. The count is not raised (the layer that takes it does that).
    std::shared_ptr<ImageData> ImgCacheGrabFile(std::string_view fname);
    std::shared_ptr<ImageData> ImgCacheGrab(std::string_view id);
    // The first open archive's picture of that id.
    std::optional<PidaArchive::ImageDelta> TryLoadFromArchive(std::string_view fname);
    ImageData::Mode GetLayerMode(std::string_view fname) const;
    // Adds the names listed in "fgimage/multiplylayers.txt" (picture lookup) to multiplylayers.
    // A missing list means no multiply layers (logged); gives false then.
    bool ReadMultiplyLayers();
    // Reads "sprites/defs.txt" and "sprites_hi/defs.txt" into facedef and faceidx. Malformed and
    // repeated lines are logged and skipped.
    void InitFaceDef();
    // Reads one definition text (already split into lines) as the given scale.
    void ReadFaceDefs(const std::vector<std::string>& lines, std::uint16_t scalever, std::string_view source);

    // The character light: a light switches the global light keyword on; none switches it off and
    // refreshes every slot's material. An equal light changes nothing.
    void ChangeLight(std::shared_ptr<const LightEntry> light);
    const std::shared_ptr<const LightEntry>& light() const { return light_; }

    // Open image archives, searched in opening order.
    void LoadArchive(std::string_view fname, bool loading);
    void CloseArchive(std::string_view fname);
    void CloseAllArchives();
    bool IsInArchive(std::string_view fname) const;
    std::string GetOpenArchives() const;
    // Adds an archive already open (tests, screens that open their own).
    void AddOpenArchive(std::unique_ptr<PidaArchive> archive);

    // Objects waiting to be destroyed on the main thread (any thread may add). An object is the
    // last reference to what it holds: destroying it lets that go.
    void DestroyablesAdd(std::shared_ptr<void> item);
    void DestroyablesAddRT(std::shared_ptr<platform::RenderTexture> item);
    // Destroys what was handed over (main thread): render textures released first, oldest first,
    // then every object. Returns how many objects were destroyed.
    std::size_t DestroyablesCleanup();
    // Idle shader upkeep of the sprite slots.
    void ShaderIdle();

    // Image cache budget in KiB.
    std::int32_t cachesize() const { return cachesize_; }
    float now() const { return hooks.now ? hooks.now() : 0.0f; }
    // Logs once per id that an image is missing or does not decode (it shows as gray).
    void WarnMissingOnce(std::string_view id);

    // The folder of a language number (en, jp, cn, tc), or null.
    static const char* LanguageFolder(std::int32_t lang);

    Hooks hooks;
    bool neverHi = true;
    std::set<std::string, std::less<>> multiplylayers;
    std::vector<FaceDef> facedef;
    std::map<std::string, std::uint32_t, std::less<>> faceidx;

private:
    std::int32_t cachesize_;
    std::shared_ptr<const LightEntry> light_;
    ImageComposite* compositor_ = nullptr;
    std::vector<std::unique_ptr<PidaArchive>> openArchives_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<void>> destroyables_;
    std::vector<std::shared_ptr<platform::RenderTexture>> destroyrt_;
    std::set<std::string, std::less<>> warnedMissing_;
};

}  // namespace bramble
