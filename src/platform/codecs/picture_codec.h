#pragma once

// PNG and JPEG files to and from pixels. Pixels are 4 bytes each, R G B A, rows bottom first (the
// texture layout); files are written and read top row first, so the one flip happens here.

#include <cstdint>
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

enum class PictureFileKind { Unknown, Png, Jpeg };

// The kind told by the first bytes of a file.
PictureFileKind SniffPicture(std::span<const std::uint8_t> bytes);

// Decodes a PNG or JPEG file; nothing (with the reason in `error` when given) when the bytes are
// not one or are damaged, or the picture is larger than 16384 on a side.
std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Encodes RGBA pixels (bottom row first, width x height x 4 bytes) as a JPEG of the given quality
// (1..100; alpha is dropped) or as a PNG with alpha. std::invalid_argument for a wrong size.
std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                                     std::int32_t quality = 85);
std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);

}  // namespace bramble::platform
