// The sample game's pictures, drawn at build time by bramble-pictures, read through the running
// engine's image store: backgrounds, a character with a face part, and the gallery archive.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/assets/asset_io.h"
#include "media/image/imaging.h"
#include "platform/render.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// 0xRRGGBBAA of pixel (x, y from the top) of a texture of either byte order.
std::uint32_t TopPixel(const platform::Texture& t, std::int32_t x, std::int32_t yFromTop) {
    const std::int32_t y = t.height() - 1 - yFromTop;
    const std::uint8_t* p = t.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4u;
    if (t.format() == platform::TextureFormat::ARGB32) {
        return (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 8) | p[0];
    }
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

class SamplePictures : public testing::Test {
protected:
    void SetUp() override {
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-pictures-" + std::to_string(::getpid()))).string();
        options.maxFrames = 5000;
        session = std::make_unique<HeadlessSession>(options, [](const std::string&) {});
        // The bundled packages open a few frames after start-up.
        for (int i = 0; i < 300 && !AssetIO::FileRead("bg/greenhouse.webp", AssetIO::SubDir::img); ++i) session->Step();
        ASSERT_TRUE(AssetIO::FileRead("bg/greenhouse.webp", AssetIO::SubDir::img));
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(options.saveDir);
    }
    Imaging& imaging() { return *session->engine().imaging; }

    RunOptions options;
    std::unique_ptr<HeadlessSession> session;
};

TEST_F(SamplePictures, BackgroundsAndTheEventPictureLoad) {
    for (const char* id : {"greenhouse", "shed", "evening", "ev_seedlings"}) {
        SCOPED_TRACE(id);
        auto image = imaging().ImgCacheGrabFile(id);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 1920);
        EXPECT_EQ(image->height(), 1080);
        EXPECT_NE(TopPixel(*image->tx, 960, 540), 0x646464FFu);  // not the missing-picture gray
    }
    // The greenhouse: sky at the top, the brown bench at the bottom.
    auto greenhouse = imaging().ImgCacheGrabFile("greenhouse");
    EXPECT_EQ(TopPixel(*greenhouse->tx, 100, 1000), 0x5C4430FFu);
    EXPECT_EQ(TopPixel(*greenhouse->tx, 100, 50) & 0xFF, 0xFFu);
}

TEST_F(SamplePictures, CharacterWithAFacePartFromTheSheet) {
    EXPECT_TRUE(imaging().faceidx.count("mina_smile"));
    EXPECT_TRUE(imaging().faceidx.count("tomas_closed"));
    auto plain = imaging().ImgCacheGrabFile("mina");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width(), 500);
    EXPECT_EQ(TopPixel(*plain->tx, 2, 2) & 0xFF, 0u);  // transparent around the figure
    auto smiling = imaging().ImgCacheGrabFile("mina+mina_smile");
    ASSERT_TRUE(smiling);
    EXPECT_TRUE(smiling->isComposite);
    EXPECT_EQ(smiling->width(), 500);
    EXPECT_EQ(smiling->height(), 900);
    // An eye of the face cell (cell x 0.3, y 0.35 of 160 x 120 at 170, 140): dark ink on the skin.
    EXPECT_EQ(TopPixel(*smiling->tx, 170 + 48, 140 + 42), 0x32241EFFu);
    EXPECT_EQ(TopPixel(*plain->tx, 170 + 48, 140 + 42), 0xEECCB0FFu);
    smiling->RefUp();
    smiling->RefDown();  // back to the composite pool
    EXPECT_TRUE(smiling->disposed);
}

TEST_F(SamplePictures, TheGalleryArchiveOpensAndGivesItsImages) {
    imaging().LoadArchive("gallery", false);
    EXPECT_EQ(imaging().GetOpenArchives(), "gallery");
    EXPECT_TRUE(imaging().IsInArchive("thumb_frame"));
    auto frame = imaging().ImgCacheGrabFile("thumb_frame");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 340);
    EXPECT_EQ(frame->offsetX, -10);
    EXPECT_EQ(frame->offsetY, 110);
    auto thumb = imaging().ImgCacheGrabFile("thumb_seedlings");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 320);
    imaging().CloseAllArchives();
    EXPECT_FALSE(imaging().IsInArchive("thumb_frame"));
}

}  // namespace
}  // namespace bramble
