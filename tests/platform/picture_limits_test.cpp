// The picture codecs' limits and sample depths: headers claiming a huge picture are refused before
// any pixel buffer exists, one limit holds for every kind (and follows the device's largest
// texture), and 16-bit PNG samples come out as the same 8-bit values, not gamma-converted.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fixtures/media_builder.h"
#include "fixtures/png16_builder.h"
#include "platform/codecs/picture_codec.h"

namespace bramble::platform {
namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24), p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8), p[3] = static_cast<std::uint8_t>(v);
}

// A small PNG whose header claims another size (the CRC made right, so only the size is wrong).
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    auto file = *fixtures::EncodePicture(fixtures::Pixels::Solid(4, 4, 1, 2, 3), fixtures::PictureFile::Png);
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
    PutBe32(file.data() + 16, width);
    PutBe32(file.data() + 20, height);
    PutBe32(file.data() + 29, Crc32(file.data() + 12, 17));
    return file;
}

// A small JPEG whose frame header claims another size.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t width, std::uint16_t height) {
    auto file = *fixtures::EncodePicture(fixtures::Pixels::Solid(16, 16, 1, 2, 3), fixtures::PictureFile::Jpeg);
    for (std::size_t i = 2; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = static_cast<std::uint8_t>(height >> 8), file[i + 6] = static_cast<std::uint8_t>(height);
            file[i + 7] = static_cast<std::uint8_t>(width >> 8), file[i + 8] = static_cast<std::uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// A small lossless WebP whose header claims 16384 x 16384.
std::vector<std::uint8_t> WebpClaimingTheMostItCan() {
    auto file = fixtures::EncodePicture(fixtures::Pixels::Solid(4, 4, 1, 2, 3), fixtures::PictureFile::WebpLossless);
    if (!file) return {};
    // RIFF header (12), "VP8L" and its size (8), the signature byte; then 14 bits of width - 1 and
    // 14 of height - 1.
    std::uint32_t bits = 0;
    std::memcpy(&bits, file->data() + 21, 4);
    bits = (bits & 0xF0000000u) | 0x3FFFu | (0x3FFFu << 14);
    std::memcpy(file->data() + 21, &bits, 4);
    return *file;
}

TEST(PictureLimits, HeadersClaimingHugePicturesAreRefusedBeforeAnyBufferIsMade) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    const Case cases[] = {
        {"PNG 100000 x 100000", PngClaiming(100000, 100000)},
        {"PNG 16384 x 16384", PngClaiming(16384, 16384)},
        {"PNG 5000 x 5000", PngClaiming(5000, 5000)},
        {"JPEG 65000 x 65000", JpegClaiming(65000, 65000)},
        {"JPEG 5000 x 5000", JpegClaiming(5000, 5000)},
        {"WebP 16384 x 16384", WebpClaimingTheMostItCan()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) continue;  // no WebP encoder in this FFmpeg build
        int asked = 0;
        std::string error;
        const bool ok = DecodePictureInto(
            c.file, PixelLayout::Argb, [&asked](std::int32_t, std::int32_t) -> std::uint8_t* {
                ++asked;
                return nullptr;
            },
            &error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(DecodePicture(c.file));
    }
}

TEST(PictureLimits, OneLimitForEveryKindFollowsTheDevicesLargestTexture) {
    EXPECT_EQ(PictureSizeRefusal(3840, 2160), std::nullopt);
    EXPECT_EQ(PictureSizeRefusal(4096, 4096), std::nullopt);
    EXPECT_NE(PictureSizeRefusal(4097, 4096), std::nullopt);
    EXPECT_NE(PictureSizeRefusal(16385, 1), std::nullopt);
    EXPECT_NE(PictureSizeRefusal(0, 10), std::nullopt);
    const auto wide = *fixtures::EncodePicture(fixtures::Pixels::Solid(100, 2, 9, 9, 9), fixtures::PictureFile::Png);
    EXPECT_TRUE(DecodePicture(wide));
    SetDeviceMaxTextureSide(64);
    EXPECT_EQ(MaxPictureSide(), 64);
    std::string error;
    EXPECT_FALSE(DecodePicture(wide, &error));
    EXPECT_NE(error.find("64"), std::string::npos) << error;
    SetDeviceMaxTextureSide(0);
    EXPECT_EQ(MaxPictureSide(), kMaxPictureSideLimit);
    EXPECT_TRUE(DecodePicture(wide));
}

TEST(PictureLimits, SixteenBitPngSamplesBecomeTheSameEightBitValues) {
    struct Case {
        const char* name;
        bool gray;
        std::vector<std::uint16_t> samples;  // one pixel
        std::array<std::uint8_t, 4> rgba;
    };
    const Case cases[] = {
        {"50 % gray", true, {0x8080}, {128, 128, 128, 255}},
        {"dark gray", true, {0x1010}, {16, 16, 16, 255}},
        {"colour with alpha", false, {0xFFFF, 0x4040, 0x0000, 0x8080}, {255, 64, 0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint16_t> samples;
        for (int i = 0; i < 4; ++i) samples.insert(samples.end(), c.samples.begin(), c.samples.end());
        const auto picture = DecodePicture(fixtures::EncodePng16(2, 2, c.gray, samples));
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixels.size(), 16u);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(picture->pixels[k], c.rgba[k]) << k;
        // The media decoder's layout: A R G B.
        std::vector<std::uint8_t> argb;
        ASSERT_TRUE(DecodePictureInto(fixtures::EncodePng16(2, 2, c.gray, samples), PixelLayout::Argb,
                                      [&argb](std::int32_t w, std::int32_t h) {
                                          argb.resize(static_cast<std::size_t>(w * h * 4));
                                          return argb.data();
                                      }));
        EXPECT_EQ(argb[0], c.rgba[3]);
        EXPECT_EQ(argb[1], c.rgba[0]);
        EXPECT_EQ(argb[2], c.rgba[1]);
        EXPECT_EQ(argb[3], c.rgba[2]);
    }
}

}  // namespace
}  // namespace bramble::platform
