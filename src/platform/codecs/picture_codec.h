#pragma once

// PNG, JPEG and WebP files to pixels, and PNG and JPEG files from them. Pixels are 4 bytes each,
// R G B A unless said otherwise, rows bottom first (the texture layout); files are written and
// read top row first, so the one flip happens here.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bramble::platform {

struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, bottom row first
};

enum class PictureFileKind { Unknown, Png, Jpeg, Webp };

// The order of a decoded pixel's 4 bytes.
enum class PixelLayout { Rgba, Argb };

// The largest picture any part of the player makes: one limit for the decoders (these and the
// media decoder's), checked from a file's header before any pixel buffer exists, and kept at or
// below the render device's largest texture once a device has told it.
inline constexpr std::int64_t kMaxPicturePixels = 4096LL * 4096LL;  // 64 MiB at 4 bytes a pixel
inline constexpr std::int32_t kMaxPictureSideLimit = 16384;
// The longest side allowed: 16384, or the device's largest texture when that is smaller.
std::int32_t MaxPictureSide();
// Called by a render device with its largest texture side (0 or less: no device).
void SetDeviceMaxTextureSide(std::int32_t side);
// Nothing when a picture of that size is allowed, else the reason.
std::optional<std::string> PictureSizeRefusal(std::int64_t width, std::int64_t height);

// The kind told by the first bytes of a file.
PictureFileKind SniffPicture(std::span<const std::uint8_t> bytes);

// Decodes a PNG (any bit depth: 16-bit samples are cut to 8 bits, with no gamma change), JPEG or
// WebP file into a buffer that `allocate` gives for the byte count (width x height x 4), called
// once the header is read and the size allowed, and written whole (it need not be cleared):
// 4 bytes a pixel in `layout`, rows bottom first. False (with the reason in `error` when given)
// when the bytes are not such a file, are damaged, or the picture is too large.
bool DecodePictureInto(std::span<const std::uint8_t> bytes, PixelLayout layout,
                       const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate,
                       std::string* error = nullptr);

// The same into an RGBA vector; nothing when it does not decode.
std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Encodes RGBA pixels (bottom row first, width x height x 4 bytes) as a JPEG of the given quality
// (1..100; alpha is dropped) or as a PNG with alpha. std::invalid_argument for a wrong size.
std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                                     std::int32_t quality = 85);
std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);

}  // namespace bramble::platform
