#pragma once

// The composite renderer (up to six layers drawn into one texture) and the pool of textures of
// recent composite sizes.

#include <cstdint>
#include <mutex>

namespace bramble {

class ImageComposite {
public:
    ImageComposite() = default;
    ImageComposite(const ImageComposite&) = delete;
    ImageComposite& operator=(const ImageComposite&) = delete;

    // Empties every layer. Nothing to empty until composites are built.
    void Reset() { activelayers = 0; }
    // Locks (true) or unlocks (false) the renderer while a composite is made.
    void Using(bool locking);

    std::int32_t activelayers = 0;

private:
    std::mutex mutex_;
};

// Kept textures of recent composite sizes (static store).
class CompositeTexturePool {
public:
    // Frees every kept texture. Nothing is kept until composites are built.
    static void Clear() { ++clearCount_; }
    static std::int32_t clearCount() { return clearCount_; }
    static void ResetForTests() { clearCount_ = 0; }

private:
    static inline std::int32_t clearCount_ = 0;
};

}  // namespace bramble
