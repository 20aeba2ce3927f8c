#pragma once

// One loaded picture: a texture with a sprite over it, shared by the layers that show it and
// counted by them. GPU objects are only ever let go on the main thread: a picture dropped
// elsewhere without being disposed hands them to the image store's destroy lists.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"
#include "platform/math.h"

namespace bramble {

namespace platform {
class Texture;
class RenderTexture;
struct Sprite;
}  // namespace platform

class ImageData {
public:
    enum class Mode : std::int32_t { Normal = 0, Multiply = 1 };
    // The outcome of loading one single file.
    enum class LoadResult { Loaded, NotFound };

    // A decoded picture not yet on the GPU (what the asset cache's workers make): 4 bytes a
    // pixel, A R G B, bottom row first. It keeps the scale of the folder it was found in.
    struct ImageBuffer {
        std::vector<std::uint8_t> Data;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t scalever = 1;
    };

    ImageData();
    ~ImageData();
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // Loads by the image id grammar (colour fills, virtual CGs, composites, single files); a
    // single file that is missing gives the gray placeholder, one that does not decode throws
    // DecoderError.
    void ImageFromFile(std::string_view fname);
    // Loads one single file from the open archives or the lookup lists. A non-null rawstream
    // throws std::invalid_argument; a file found that does not decode throws DecoderError.
    LoadResult ImageFromFile2(std::string_view fname, Stream* rawstream);
    // A blank (transparent) picture of the given size.
    void ImageFromBlank(std::string_view imgid, std::int32_t width, std::int32_t height);
    // A sprite over the texture already set in `tx`; marks a composite.
    void ImageFromTex(std::string_view imgid);
    // A texture from a decoded buffer (an empty buffer leaves no texture).
    void ImageFromBuffer(std::string_view name, const ImageBuffer& buffer);
    // The same, taking the buffer's bytes over instead of copying them.
    void ImageFromBuffer(std::string_view name, ImageBuffer&& buffer);
    // A picture of one colour (alpha 255), 1920 x 1080.
    void ImageFromColor(std::string_view imgid, std::uint8_t r, std::uint8_t g, std::uint8_t b);

    // The stream of a single file by the search order, with the scale of the folder it was
    // found in; null when none is found.
    static std::unique_ptr<Stream> FindImagePath(std::string_view fname, std::int32_t& scalever);
    // The same, with the path where it was found.
    static std::unique_ptr<Stream> FindImageFile(std::string_view fname, std::int32_t& scalever,
                                                 std::string* foundPath);
    // Decodes a picture file through the media decoder (any thread); nothing without a stream.
    // A file that does not decode throws DecoderError naming `file`.
    static std::optional<ImageBuffer> DecodeToBuffer(std::unique_ptr<Stream> stream, std::int32_t scalever = 1,
                                                     std::string_view file = {});

    // One more user; stamps the time of use.
    void RefUp(float now = 0.0f);
    // One user less. At 0 an image not owned by the asset cache is disposed (a composite goes
    // back to the composite texture pool). Throws std::out_of_range when the count is already
    // 0 or less.
    void RefDown();
    // RefDown when set, then clears the reference.
    static void Release(std::shared_ptr<ImageData>& image);
    void Dispose();
    // A composite's sprite is dropped and its texture returned to the pool.
    void SendToCompositePool();

    std::int32_t width() const;   // texture size
    std::int32_t height() const;
    platform::Vector2 size() const;
    std::int32_t memorysize() const;  // KiB
    std::int32_t logicalwidth() const;
    std::int32_t logicalheight() const;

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
    // The gray stand-in of a single file that is missing or does not decode.
    bool placeholder = false;

private:
    void DropTexture();
    void FinishSprite();
};

}  // namespace bramble
