/*
 * Turns PNG, JPEG and WebP bytes into 4-byte pixels stored bottom row first, and writes such
 * pixels back out as JPEG or PNG. DecodePictureInto picks a decoder by the leading bytes; each
 * decoder reads the header, passes the size through Allowed, and only then writes straight into
 * the buffer it was given. Decoders report bad data by returning false with a text, while the
 * encoders throw. The one state kept between calls is the device's side limit, read again at every
 * size check.
 */
#include "platform/codecs/picture_codec.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bramble::platform {

namespace {

// 0 stands for no device limit. Relaxed access is enough because the number stands alone and
// publishes no other data.
std::atomic<std::int32_t> deviceMaxSide{0};

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

// Shared gate of both encoders. With each side at most 16384, width * 4 is at most 65536 and fits
// the int strides computed later.
void CheckPixels(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSideLimit || height > kMaxPictureSideLimit) {
        throw std::invalid_argument("Picture size out of range");
    }
    // The match must be exact: a longer buffer is refused as well as a short one.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        throw std::invalid_argument("Pixel buffer does not match the picture size");
    }
}

using Allocate = std::function<std::uint8_t*(std::int32_t, std::int32_t)>;

// The buffer for an allowed size, or null with the reason.
std::uint8_t* Allowed(std::int64_t width, std::int64_t height, const Allocate& allocate, std::string* error) {
    if (auto refusal = PictureSizeRefusal(width, height)) {
        SetError(error, *refusal);
        return nullptr;
    }
    // Narrowing loses nothing here, since the check above has already kept both sides within
    // 16384.
    std::uint8_t* out = allocate(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (out == nullptr) SetError(error, "no buffer for the picture");
    return out;
}

// Frees the TurboJPEG handle on each way out, early returns and throws included; a failed init
// leaves it null, which is skipped.
struct TjHandle {
    tjhandle h;
    ~TjHandle() {
        if (h != nullptr) tjDestroy(h);
    }
};

bool DecodeJpeg(std::span<const std::uint8_t> bytes, PixelLayout layout, const Allocate& allocate, std::string* error) {
    TjHandle tj{tjInitDecompress()};
    if (tj.h == nullptr) {
        SetError(error, "JPEG decoder unavailable");
        return false;
    }
    int width = 0;
    int height = 0;
    int subsamp = 0;
    int colorspace = 0;
    // Reads the header alone, so the size can be judged before a pixel buffer is asked for.
    if (tjDecompressHeader3(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height, &subsamp,
                            &colorspace) != 0) {
        SetError(error, std::string("damaged JPEG: ") + tjGetErrorStr2(tj.h));
        return false;
    }
    std::uint8_t* out = Allowed(width, height, allocate, error);
    if (out == nullptr) return false;
    const int format = layout == PixelLayout::Argb ? TJPF_ARGB : TJPF_RGBA;
    // Subsampled colour is repeated over its pixels rather than blended into the next ones, so a
    // sharp edge keeps its colours (and the decode is quicker).
    if (tjDecompress2(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), out, width, width * 4, height,
                      format, TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE) != 0 &&
        tjGetErrorCode(tj.h) == TJERR_FATAL) {
        SetError(error, std::string("damaged JPEG: ") + tjGetErrorStr2(tj.h));
        return false;
    }
    return true;
}

// libpng reports errors by a long jump back into the function that read: what that function
// needs afterwards lives here, in memory libpng also reaches, never in locals it changes between
// the setjmp and a jump.
struct PngSource {
    std::span<const std::uint8_t> bytes;
    // Never passes bytes.size(), because PngRead checks before advancing; the subtraction there
    // relies on it.
    std::size_t at = 0;
    char message[160] = {};
    // Row pointers into the caller's buffer, not pixels of their own.
    std::vector<png_bytep> rows;
    std::string refusal;
    bool ok = false;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to the position, so a huge count cannot
    // overflow. With 100 bytes and at = 96, a request for 8 exceeds the remaining 4. png_error
    // does not return, so the copy below is not reached.
    if (count > source->bytes.size() - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
}

// libpng requires that an error handler does not return, hence the jump. The text goes into a
// fixed array first, cut to 159 characters if longer, because the message must outlive the jump.
void PngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message != nullptr ? message : "error");
    png_longjmp(png, 1);
}

// Having a handler, even an empty one, stops libpng from printing warnings to stderr; a warning
// does not fail the decode.
void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(std::span<const std::uint8_t> bytes, PixelLayout layout, const Allocate& allocate, std::string* error) {
    PngSource source;
    source.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngError, &PngWarning);
    if (png == nullptr) {
        SetError(error, "PNG decoder unavailable");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass and 1 when PngError jumps back, which leads to the else
    // branch that builds the reason from source.message.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, &PngRead);
        // Makes png_read_info itself raise an error for a side above 16384, ahead of the tighter
        // check in Allowed.
        png_set_user_limits(png, kMaxPictureSideLimit, kMaxPictureSideLimit);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const int colour = png_get_color_type(png, info);
        // Everything to 8-bit R G B A: 16-bit samples cut (not gamma-converted), palettes and
        // low bit depths expanded, gray to RGB, an opaque alpha added where there is none.
        png_set_strip_16(png);
        png_set_expand(png);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        // An alpha channel is missing only if the colour type has none and there is no tRNS chunk:
        // png_set_expand already turns tRNS into alpha.
        const bool filler = (colour & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0;
        // For Argb the alpha byte has to lead: either an opaque one is put in front, or the
        // existing one is moved there.
        if (layout == PixelLayout::Argb) {
            if (filler) png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            else png_set_swap_alpha(png);
        } else if (filler) {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        }
        // Requested before png_read_update_info, so libpng is set up to merge the passes of an
        // interlaced file into whole rows.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        std::uint8_t* out = nullptr;
        // Row size after the transforms above, valid only once the info is updated. A width of 100
        // must give 400 bytes; anything else would not fit the rows laid out below.
        if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4u) {
            source.refusal = "damaged PNG: unexpected row size";
        } else {
            out = Allowed(width, height, allocate, &source.refusal);
        }
        if (out != nullptr) {
            source.rows.resize(height);
            // The file's first row is the picture's top: it goes last.
            for (png_uint_32 y = 0; y < height; ++y) {
                // With a height of 3, file row 0 goes to buffer row 2 and file row 2 to buffer row
                // 0.
                source.rows[y] = out + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4u;
            }
            png_read_image(png, source.rows.data());
            // Reached only if png_read_image came back without a jump, so a file damaged midway
            // leaves ok false although some rows may be written.
            source.ok = true;
        }
    } else if (info != nullptr) {
        source.refusal = std::string("damaged PNG: ") + source.message;
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!source.ok) SetError(error, source.refusal.empty() ? std::string("damaged PNG") : source.refusal);
    return source.ok;
}

bool DecodeWebp(std::span<const std::uint8_t> bytes, PixelLayout layout, const Allocate& allocate, std::string* error) {
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) {
        SetError(error, "WebP decoder unavailable");
        return false;
    }
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) {
        SetError(error, "damaged WebP: no picture header");
        return false;
    }
    if (config.input.has_animation != 0) {
        SetError(error, "animated WebP files are not pictures");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    std::uint8_t* out = Allowed(width, height, allocate, error);
    if (out == nullptr) return false;
    config.options.flip = 1;  // bottom row first
    config.output.colorspace = layout == PixelLayout::Argb ? MODE_ARGB : MODE_RGBA;
    // libwebp writes into the caller's buffer and does not own it, so WebPFreeDecBuffer below
    // leaves it alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        SetError(error, status == VP8_STATUS_NOT_ENOUGH_DATA ? "damaged WebP: the file ends early" : "damaged WebP");
        return false;
    }
    return true;
}

}  // namespace

std::int32_t MaxPictureSide() {
    const std::int32_t device = deviceMaxSide.load(std::memory_order_relaxed);
    // A device side of 8192 gives 8192, while 32768 or 0 gives 16384.
    return device > 0 ? std::min(device, kMaxPictureSideLimit) : kMaxPictureSideLimit;
}

// Negative sides are stored as 0, the same as having no device.
void SetDeviceMaxTextureSide(std::int32_t side) { deviceMaxSide.store(std::max(side, 0), std::memory_order_relaxed); }

std::optional<std::string> PictureSizeRefusal(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0) return "picture size " + size + " is empty";
    if (width > MaxPictureSide() || height > MaxPictureSide()) {
        return "picture of " + size + " is larger than " + std::to_string(MaxPictureSide()) + " pixels a side";
    }
    // The side check comes first and keeps this product far from overflow. 16384 x 1024 is exactly
    // 16777216 and passes; 8192 x 4096 is twice that and is refused.
    if (width * height > kMaxPicturePixels) {
        return "picture of " + size + " has more than " + std::to_string(kMaxPicturePixels) + " pixels";
    }
    return std::nullopt;
}

PictureFileKind SniffPicture(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::equal(kPng, kPng + 8, bytes.begin())) return PictureFileKind::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFileKind::Jpeg;
    // Bytes 4 to 7 hold the RIFF length, which varies by file and is not compared.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
        return PictureFileKind::Webp;
    }
    return PictureFileKind::Unknown;
}

// On false the buffer may already be partly written, so its contents must be dropped. Running out
// of memory, in allocate too, becomes an ordinary refusal here.
bool DecodePictureInto(std::span<const std::uint8_t> bytes, PixelLayout layout, const Allocate& allocate,
                       std::string* error) {
    try {
        switch (SniffPicture(bytes)) {
            case PictureFileKind::Png: return DecodePng(bytes, layout, allocate, error);
            case PictureFileKind::Jpeg: return DecodeJpeg(bytes, layout, allocate, error);
            case PictureFileKind::Webp: return DecodeWebp(bytes, layout, allocate, error);
            case PictureFileKind::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        SetError(error, "out of memory for the picture");
        return false;
    }
    SetError(error, "not a PNG, JPEG or WebP file");
    return false;
}

std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> bytes, std::string* error) {
    DecodedPicture picture;
    const bool ok = DecodePictureInto(
        bytes, PixelLayout::Rgba,
        [&picture](std::int32_t width, std::int32_t height) {
            picture.width = width;
            picture.height = height;
            // Sized once, so the pointer handed to the decoder stays valid until it finishes.
            picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
            return picture.pixels.data();
        },
        error);
    if (!ok) return std::nullopt;
    return picture;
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
    // TurboJPEG allocated the output, so tjFree must release it, both after the copy below and
    // when the error is thrown.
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
    // A negative stride tells libpng that the buffer starts with the bottom row, so no flipped
    // copy is needed; a width of 100 gives -400.
    const auto stride = -static_cast<png_int_32>(width * 4);
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size needed; the second call writes the file.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), stride, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), stride, nullptr) == 0) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    // The second call sets size to the bytes really written, so any excess is trimmed.
    out.resize(size);
    return out;
}

}  // namespace bramble::platform
