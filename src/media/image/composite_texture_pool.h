#pragma once

// Kept render textures and textures of recent composite sizes (a static store), so a change of
// expression reuses them instead of allocating. At most four sizes are kept; the least recently
// used one goes first (ties: the one added first).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bramble {

namespace platform {
class Texture;
class RenderTexture;
}  // namespace platform

class CompositeTexturePool {
public:
    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
        friend bool operator==(Size, Size) = default;
    };
    struct Entry {
        std::shared_ptr<platform::RenderTexture> rt;
        std::shared_ptr<platform::Texture> tex1;
        std::shared_ptr<platform::Texture> tex2;
        std::int64_t lastUsed = 0;
        // Destroys the three objects when present.
        void Free();
    };
    static constexpr std::size_t kMaxSizes = 4;

    // The entry's render texture (taken out), else a new ARGB32 one without depth. Adds no entry.
    static std::shared_ptr<platform::RenderTexture> GetRT(Size size);
    // The entry's tex2, else tex1 (taken out), else a new RGBA32 texture without mipmaps.
    static std::shared_ptr<platform::Texture> GetTex(Size size);
    static bool TryGetTex(Size size, std::shared_ptr<platform::Texture>& tex);
    // Keeps the texture in the entry of its size (made when missing) when a place is free, else
    // destroys it.
    static void Put(std::shared_ptr<platform::Texture> tex);
    // Discards the render texture's contents and keeps it the same way.
    static void Put(std::shared_ptr<platform::RenderTexture> rt);
    static Entry& GetOrCreateEntry(std::int32_t width, std::int32_t height);
    static void FreeOldestEntry();
    // Frees every entry and empties the pool (scene changes, low memory).
    static void Clear();

    // Where the frame number comes from (the engine's clock); without a source it is 0.
    static void SetFrameSource(std::function<std::int64_t()> source);
    static std::size_t sizeCount();
    static const Entry* Find(Size size);
    static std::int32_t clearCount() { return clearCount_; }
    static void ResetForTests();

private:
    struct Slot {
        Size size;
        Entry entry;
    };
    static Entry* FindEntry(Size size);
    static std::int64_t Frame();

    static inline std::vector<Slot> pool_;  // in insertion order
    static inline std::function<std::int64_t()> frameSource_;
    static inline std::int32_t clearCount_ = 0;
};

}  // namespace bramble
