#pragma once

// One loaded picture: a texture with a sprite over it, shared by the layers that show it and
// counted by them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

class Stream;

namespace platform {
class Texture;
class RenderTexture;
struct Sprite;
}  // namespace platform

class ImageData {
public:
    enum class Mode : std::int32_t { Normal = 0, Multiply = 1 };

    ImageData() = default;
    ~ImageData() = default;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Loads by the image id grammar. Picture decoding is not built yet: fails (returns true)
    // and says so once.
    bool ImageFromFile(std::string_view fname);
    // Loads one single file; returns true on failure (nothing found or nothing decoded).
    // A non-null rawstream throws std::invalid_argument.
    bool ImageFromFile2(std::string_view fname, Stream* rawstream);
    // A blank (transparent) picture of the given size.
    void ImageFromBlank(std::string_view imgid, std::int32_t width, std::int32_t height);
    // A sprite over the texture already set in `tx`; marks a composite.
    void ImageFromTex(std::string_view imgid);

    // One more user; stamps the time of use.
    void RefUp(float now = 0.0f);
    // One user less; at 0 an image not owned by the asset cache is disposed. Throws
    // std::out_of_range when the count is already 0 or less.
    void RefDown();
    // RefDown when set, then clears the reference.
    static void Release(std::shared_ptr<ImageData>& image);
    void Dispose();

    // Logical size (texture size divided by scalever); 0 without a texture.
    std::int32_t width() const;
    std::int32_t height() const;

    std::shared_ptr<platform::Sprite> sprite;
    std::shared_ptr<platform::Texture> tx;
    std::shared_ptr<platform::RenderTexture> comprt;
    std::int32_t pad = 0;
    std::int32_t scalever = 1;
    bool vmemonly = true;
    bool sizechecked = false;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    Mode layermode = Mode::Normal;
    bool inCache = false;
    std::string fn;
    std::int32_t refCount = 0;
    float usedRecent = 0.0f;
    bool disposed = false;
    bool isComposite = false;
};

}  // namespace bramble
