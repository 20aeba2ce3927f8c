// PNG and JPEG through the platform codecs: pixels go in bottom row first and come back the same
// way, while the files themselves hold the top row first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/codecs/picture_codec.h"

namespace bramble::platform {
namespace {

// Top half red, bottom half blue, bottom row first; the top-left pixel is green.
std::vector<std::uint8_t> Asymmetric(std::int32_t w, std::int32_t h) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h * 4));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* px = p.data() + static_cast<std::size_t>((y * w + x) * 4);
            const bool top = y >= h / 2;
            px[0] = top ? 255 : 0;
            px[1] = 0;
            px[2] = top ? 0 : 255;
            px[3] = 255;
        }
    }
    std::uint8_t* corner = p.data() + static_cast<std::size_t>(((h - 1) * w) * 4);
    corner[0] = 0;
    corner[1] = 255;
    corner[2] = 0;
    return p;
}

TEST(PictureCodec, RoundTripsKeepTheRowOrder) {
    const std::int32_t w = 16, h = 16;
    const auto pixels = Asymmetric(w, h);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        PictureFileKind kind;
        int tolerance;
    };
    const Case cases[] = {{"png", EncodePng(pixels, w, h), PictureFileKind::Png, 0},
                          {"jpeg", EncodeJpeg(pixels, w, h, 95), PictureFileKind::Jpeg, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SniffPicture(c.file), c.kind);
        auto decoded = DecodePicture(c.file);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width, w);
        ASSERT_EQ(decoded->height, h);
        ASSERT_EQ(decoded->pixels.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::int32_t row = static_cast<std::int32_t>(i / 4) / w;
            const std::int32_t col = static_cast<std::int32_t>(i / 4) % w;
            // A JPEG blurs colour edges: it is held to the pixels away from them.
            const bool nearEdge = std::abs(row - h / 2) <= 2 || (row >= h - 3 && col <= 2);
            if (c.tolerance > 0 && nearEdge) continue;
            ASSERT_LE(std::abs(int{decoded->pixels[i]} - int{pixels[i]}), c.tolerance) << "byte " << i;
        }
    }
    // The file's first row is the picture's top: a PNG's first pixel is the green corner.
    const auto png = DecodePicture(EncodePng(pixels, w, h));
    EXPECT_EQ(png->pixels[static_cast<std::size_t>(((h - 1) * w) * 4 + 1)], 255);
}

TEST(PictureCodec, BadInputGivesNothingOrAClearError) {
    const auto good = EncodePng(Asymmetric(8, 8), 8, 8);
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    std::vector<std::uint8_t> jpegHead = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
    for (const auto& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}, cut, jpegHead}) {
        std::string error;
        EXPECT_FALSE(DecodePicture(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    const std::vector<std::uint8_t> three(12, 0);
    EXPECT_THROW(EncodePng(three, 2, 2), std::invalid_argument);
    EXPECT_THROW(EncodeJpeg(three, 0, 3), std::invalid_argument);
}

}  // namespace
}  // namespace bramble::platform
