#include "platform/codecs/picture_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bramble::platform {

namespace {

constexpr std::int32_t kMaxSide = 16384;

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

void CheckPixels(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        throw std::invalid_argument("Picture size out of range");
    }
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        throw std::invalid_argument("Pixel buffer does not match the picture size");
    }
}

struct TjHandle {
    tjhandle h;
    ~TjHandle() {
        if (h != nullptr) tjDestroy(h);
    }
};

std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> bytes, std::string* error) {
    TjHandle tj{tjInitDecompress()};
    if (tj.h == nullptr) {
        SetError(error, "JPEG decoder unavailable");
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    int subsamp = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height, &subsamp,
                            &colorspace) != 0) {
        SetError(error, std::string("damaged JPEG: ") + tjGetErrorStr2(tj.h));
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        SetError(error, "JPEG size out of range");
        return std::nullopt;
    }
    DecodedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    if (tjDecompress2(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), picture.pixels.data(), width,
                      width * 4, height, TJPF_RGBA, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT) != 0 &&
        tjGetErrorCode(tj.h) == TJERR_FATAL) {
        SetError(error, std::string("damaged JPEG: ") + tjGetErrorStr2(tj.h));
        return std::nullopt;
    }
    return picture;
}

std::optional<DecodedPicture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        SetError(error, std::string("damaged PNG: ") + image.message);
        return std::nullopt;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        SetError(error, "PNG size out of range");
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    DecodedPicture picture;
    picture.width = static_cast<std::int32_t>(image.width);
    picture.height = static_cast<std::int32_t>(image.height);
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // A negative stride stores the file's first row last: rows come out bottom first.
    const auto stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), stride, nullptr) == 0) {
        SetError(error, std::string("damaged PNG: ") + image.message);
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

}  // namespace

PictureFileKind SniffPicture(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin())) return PictureFileKind::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFileKind::Jpeg;
    return PictureFileKind::Unknown;
}

std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error) {
    switch (SniffPicture(bytes)) {
        case PictureFileKind::Png: return DecodePng(bytes, error);
        case PictureFileKind::Jpeg: return DecodeJpeg(bytes, error);
        case PictureFileKind::Unknown: break;
    }
    SetError(error, "not a PNG or JPEG file");
    return std::nullopt;
}

std::vector<std::uint8_t> EncodeJpeg(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height,
                                     std::int32_t quality) {
    CheckPixels(rgba, width, height);
    TjHandle tj{tjInitCompress()};
    if (tj.h == nullptr) throw std::runtime_error("JPEG encoder unavailable");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj.h, rgba.data(), width, width * 4, height, TJPF_RGBA, &out, &size, TJSAMP_420,
                               std::clamp(quality, 1, 100), TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, &tjFree);
    if (rc != 0) throw std::runtime_error(std::string("JPEG encoding failed: ") + tjGetErrorStr2(tj.h));
    return std::vector<std::uint8_t>(out, out + size);
}

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
    CheckPixels(rgba, width, height);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;  // quicker to write, a little larger
    const auto stride = -static_cast<png_int_32>(width * 4);
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), stride, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), stride, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    out.resize(size);
    return out;
}

}  // namespace bramble::platform
