// Composites: their sizes and placement, face-part cells, what they draw, and the texture pool.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "platform/recording_device.h"

namespace bramble {
namespace {

using test::Files;
using test::PictureGame;
using test::PixelAt;
using test::SolidPng;

// Made once: the large pictures take a while to encode.
const Files& CompositeFiles() {
    static const Files files = {
        {"bg/tall.webp", SolidPng(800, 1000, 0, 0, 255)},
        {"bg/small.webp", SolidPng(100, 50, 255, 0, 0)},
        {"bg/full.webp", SolidPng(1920, 1080, 0, 255, 0)},
        {"bg/veil.webp", SolidPng(20, 10, 255, 255, 255, 128)},
        {"bg/glass.webp", SolidPng(20, 10, 40, 160, 220, 64)},
        {"sprites/faces.webp", [] {
             // A 4 x 2 sheet of 10 x 10 cells; cell n has red = 10 * n.
             fixtures::Pixels p = fixtures::Pixels::Solid(40, 20, 0, 0, 0);
             for (int cell = 0; cell < 8; ++cell) {
                 for (int y = 0; y < 10; ++y) {
                     for (int x = 0; x < 10; ++x) {
                         p.SetTop((cell % 4) * 10 + x, (cell / 4) * 10 + y, static_cast<std::uint8_t>(10 * cell + 10), 0, 0);
                     }
                 }
             }
             return test::Png(p);
         }()},
        {"sprites/defs.txt", test::Text(">faces,100,60,20,10,10,10\nf0\nf1\nf2\nf3\nf4\nf5\nlow_only\n")},
        {"sprites_hi/defs.txt", test::Text(">faces,100,60,20,10,10,10\nf0\nf1\nf2\nf3\nf4\nf5hi\n")},
    };
    return files;
}

TEST(ImageComposite, SizesFollowTheBoxThatAlwaysHoldsTheOrigin) {
    PictureGame game(CompositeFiles());
    struct Case {
        std::vector<std::pair<const char*, platform::Vector2>> layers;
        bool allowpad;
        std::int32_t width, height, pad;
        float cameraX;
    };
    const Case cases[] = {
        {{{"tall", {0, 0}}}, false, 800, 1000, 0, 0.0f},
        {{{"tall", {500, 0}}}, false, 900, 1000, 0, 450.0f},
        {{{"tall", {0, 0}}, {"small", {-500, 600}}}, false, 950, 1125, 0, -75.0f},
        {{{"tall", {0, 0}}}, true, 804, 1004, 4, 0.0f},
        {{{"full", {0, 0}}}, true, 1920, 1080, 0, 0.0f},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        const Case& c = cases[n];
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            game.compositor->AddLayer(c.layers[i].first, static_cast<std::int32_t>(i), c.layers[i].second);
        }
        std::int32_t pad = -1, scalever = -1;
        std::shared_ptr<platform::RenderTexture> comprt = std::make_shared<platform::RenderTexture>(1, 1);
        const auto tex = game.compositor->CreateTex(c.allowpad, pad, scalever, comprt);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->width(), c.width);
        EXPECT_EQ(tex->height(), c.height);
        EXPECT_EQ(pad, c.pad);
        EXPECT_EQ(scalever, 1);
        EXPECT_FALSE(comprt);
        EXPECT_EQ(tex->filterMode, platform::FilterMode::Bilinear);
        EXPECT_FLOAT_EQ(game.camera->gameObject().transform().localPosition().x, c.cameraX);
        EXPECT_FLOAT_EQ(game.camera->orthographicSize, static_cast<float>(c.height) / 2.0f);
        EXPECT_FALSE(game.camera->gameObject().activeSelf());
        EXPECT_EQ(game.camera->targetTexture, nullptr);  // restored
        // Every layer is empty again and the box is back at the origin.
        for (int i = 0; i < ImageComposite::kLayers; ++i) {
            EXPECT_FALSE(game.compositor->layer(i).image());
            EXPECT_FALSE(game.compositor->layer(i).layerobj->activeSelf());
        }
        EXPECT_EQ(game.compositor->areaMax().x, 0.0f);
    }
}

TEST(ImageComposite, DrawsLayersInFrontOfEachOtherAtTheirOffsets) {
    PictureGame game(CompositeFiles());
    game.compositor->AddLayer("tall", 0, {0, 0});
    game.compositor->AddLayer("small", 1, {0, 300});  // y upwards: above the middle
    std::int32_t pad = 0, scalever = 0;
    std::shared_ptr<platform::RenderTexture> comprt;
    const auto tex = game.compositor->CreateTex(false, pad, scalever, comprt);
    ASSERT_TRUE(tex);
    EXPECT_EQ(PixelAt(*tex, 400, 800), 0xFF0000FFu);  // 500 + 300 from the bottom: the small one
    EXPECT_EQ(PixelAt(*tex, 400, 200), 0x0000FFFFu);
    EXPECT_EQ(PixelAt(*tex, 10, 800), 0x0000FFFFu);   // outside the small one
}

// With a render device the composite camera draws the layers and the device copies the result:
// the same picture as the headless drawing, and no CPU copy is made.
TEST(ImageComposite, ThroughARenderDeviceTheCameraDrawsTheSamePicture) {
    PictureGame game(CompositeFiles());
    auto headless = [&] {
        game.compositor->AddLayer("small", 0, {0, 0});
        game.compositor->AddLayer("f1", 1, {0, 0});
        std::int32_t pad = 0, scalever = 0;
        std::shared_ptr<platform::RenderTexture> comprt;
        return game.compositor->CreateTex(false, pad, scalever, comprt);
    };
    const auto cpu = headless();
    ASSERT_TRUE(cpu);
    const std::vector<std::uint8_t> expected = platform::ToRgba(*cpu);
    CompositeTexturePool::Clear();

    platform::RecordingDevice device(1920, 1080);
    platform::RenderDevice::SetCurrent(&device);
    const auto drawn = headless();
    platform::RenderDevice::SetCurrent(nullptr);
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn, cpu);
    const platform::RenderPass* pass = device.LastPassOf("CompCam");
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->draws.size(), 2u);  // the two layers, nothing else of the scene
    EXPECT_EQ(pass->draws[0].objectName, "0");
    EXPECT_EQ(pass->draws[1].shaderName(), "TexStatic");
    const std::vector<std::uint8_t> contents = device.Contents(*drawn);
    ASSERT_EQ(contents.size(), expected.size());
    // The face cell (red 20) over the base (red 255), and the base alone.
    const auto at = [&](const std::vector<std::uint8_t>& rgba, int x, int y) {
        return rgba[(static_cast<std::size_t>(y) * 100u + static_cast<std::size_t>(x)) * 4u];
    };
    EXPECT_EQ(at(contents, 25, 40), at(expected, 25, 40));
    EXPECT_EQ(at(contents, 25, 40), 20);
    EXPECT_EQ(at(contents, 90, 5), 255);
}

// A composite of one layer is that layer, alpha and all, whether drawn here or by a device: the
// layer's colour is not multiplied by its alpha a second time.
TEST(ImageComposite, AOneLayerCompositeEqualsItsLayer) {
    PictureGame game(CompositeFiles());
    struct Case {
        const char* layer;
        std::uint32_t rgba;
    };
    const Case cases[] = {{"veil", 0xFFFFFF80u}, {"glass", 0x28A0DC40u}};
    for (bool withDevice : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.layer) + (withDevice ? " through a device" : " headless"));
            CompositeTexturePool::Clear();
            platform::RecordingDevice device(64, 64);
            if (withDevice) platform::RenderDevice::SetCurrent(&device);
            game.compositor->AddLayer(c.layer, 0, {0, 0});
            std::int32_t pad = 0, scalever = 0;
            std::shared_ptr<platform::RenderTexture> comprt;
            const auto tex = game.compositor->CreateTex(false, pad, scalever, comprt);
            platform::RenderDevice::SetCurrent(nullptr);
            ASSERT_TRUE(tex);
            const std::vector<std::uint8_t> rgba = withDevice ? device.Contents(*tex) : platform::ToRgba(*tex);
            ASSERT_EQ(rgba.size(), 20u * 10u * 4u);
            for (std::size_t i = 0; i < rgba.size(); i += 4) {
                // Colours are kept premultiplied in 8 bits on the way: at a low alpha they come back
                // within a step or two.
                for (std::size_t k = 0; k < 3; ++k) {
                    const int want = static_cast<int>((c.rgba >> (24 - 8 * k)) & 0xFFu);
                    ASSERT_NEAR(rgba[i + k], want, 2) << "pixel " << i / 4 << " channel " << k;
                }
                ASSERT_EQ(rgba[i + 3], c.rgba & 0xFFu) << "pixel " << i / 4;
            }
        }
    }
    CompositeTexturePool::Clear();
}

TEST(ImageComposite, FaceCellsTable) {
    PictureGame game(CompositeFiles());
    const Imaging::FaceDef face{"faces", 1, 100, 60, 20, 10, 10, 10};
    auto sheet = game.imaging->ImgCacheGrabFile("faces");
    ASSERT_TRUE(sheet);
    struct Case {
        std::int32_t pos, row, column;
    };
    const Case cases[] = {{0, 0, 0}, {3, 0, 3}, {5, 1, 1}, {7, 1, 3}};
    ImageComposite::ImgLayer& layer = const_cast<ImageComposite::ImgLayer&>(game.compositor->layer(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        layer.SetImageDataSubsect(sheet, face, c.pos);
        const auto material = layer.sr->drawnMaterial();
        ASSERT_TRUE(material);
        EXPECT_EQ(material->shader()->name(), "TexStatic");
        EXPECT_FLOAT_EQ(material->mainTextureOffset.x, 10.0f * static_cast<float>(c.column) / 40.0f);
        EXPECT_FLOAT_EQ(material->mainTextureOffset.y, 1.0f - (10.0f * static_cast<float>(c.row) + 10.0f) / 20.0f);
        EXPECT_FLOAT_EQ(material->mainTextureScale.x, 0.25f);
        EXPECT_FLOAT_EQ(material->mainTextureScale.y, 0.5f);
        const platform::Vector3 p = layer.layerobj->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, (10.0f - 100.0f) / 2.0f + 20.0f);
        EXPECT_FLOAT_EQ(p.y, -10.0f - (10.0f - 60.0f) / 2.0f);
        EXPECT_FLOAT_EQ(p.z, -2.0f);
        EXPECT_FLOAT_EQ(layer.layerobj->transform().localScale().x, 0.25f);
    }
    EXPECT_EQ(sheet->refCount, 1);  // one layer, one count, however often it was set
    layer.SetImageData(nullptr, {0, 0});
    EXPECT_EQ(sheet->refCount, 0);

    // A cell width of 0 has no columns: row and column 0.
    const Imaging::FaceDef flat{"faces", 1, 100, 60, 0, 0, 0, 10};
    layer.SetImageDataSubsect(sheet, flat, 5);
    EXPECT_FLOAT_EQ(layer.sr->drawnMaterial()->mainTextureOffset.x, 0.0f);
    layer.SetImageData(nullptr, {0, 0});
}

TEST(ImageComposite, FacePartsPickTheirHiResTwinOrFallBack) {
    struct Case {
        const char* part;
        bool neverHi;
        std::uint8_t red;  // the cell drawn (10 x (cell + 1)); 0: not a face part
    };
    const Case cases[] = {
        {"f1", false, 20},       // hi twin "hi/f1": cell 1 of the hi sheet
        {"f5", true, 60},        // hi folders off: the normal entry
        {"f5", false, 0},        // no "hi/f5": a picture of that name (here missing: gray)
        {"low_only", false, 0},  // defined only in the normal file: the same
        {"low_only", true, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.neverHi ? " never hi" : ""));
        PictureGame game(CompositeFiles());
        game.imaging->neverHi = c.neverHi;
        game.compositor->AddLayer("small", 0, {0, 0});  // a base of 100 x 50
        game.compositor->AddLayer(c.part, 1, {0, 0});
        ASSERT_TRUE(game.compositor->layer(1).image());
        std::int32_t pad = 0, scalever = 0;
        std::shared_ptr<platform::RenderTexture> comprt;
        if (c.red == 0) {
            EXPECT_EQ(game.compositor->layer(1).image()->fn, c.part);
            const auto tex = game.compositor->CreateTex(false, pad, scalever, comprt);
            ASSERT_TRUE(tex);
            EXPECT_EQ(tex->width(), 1920);  // the placeholder's box
            continue;
        }
        EXPECT_EQ(game.compositor->layer(1).image()->fn, "faces");
        const auto tex = game.compositor->CreateTex(false, pad, scalever, comprt);
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->width(), 100);  // the face part does not grow the box
        // The cell lands with its top-left at (20, 10) on a 100 x 60 base centred on the origin:
        // its middle is at (-25, 15), so at (25, 40) in the 100 x 50 texture (y from the bottom).
        EXPECT_EQ(PixelAt(*tex, 25, 40) >> 24, c.red);
        EXPECT_EQ(PixelAt(*tex, 90, 5), 0xFF0000FFu);  // the base
    }
}

TEST(ImageComposite, NothingOfASizeGivesNoPictureAndInvalidModesAreRefused) {
    PictureGame game(CompositeFiles());
    game.compositor->AddLayer("f1", 0, {0, 0});  // a face part alone: an empty box
    std::int32_t pad = 0, scalever = 0;
    std::shared_ptr<platform::RenderTexture> comprt;
    EXPECT_FALSE(game.compositor->CreateTex(false, pad, scalever, comprt));
    EXPECT_EQ(CompositeTexturePool::sizeCount(), 0u);
    EXPECT_FALSE(game.imaging->ImgCacheGrabFile("f1+f2"));

    ImageData odd;
    odd.ImageFromBlank("odd", 2, 2);
    odd.layermode = static_cast<ImageData::Mode>(7);
    ImageComposite::ImgLayer& layer = const_cast<ImageComposite::ImgLayer&>(game.compositor->layer(0));
    EXPECT_THROW(layer.SetShader(odd), std::invalid_argument);
}

TEST(CompositeTexturePool, KeepsTwoTexturesAndOneRenderTexturePerSize) {
    CompositeTexturePool::ResetForTests();
    std::int64_t frame = 1;
    CompositeTexturePool::SetFrameSource([&] { return frame; });
    auto t1 = std::make_shared<platform::Texture>(10, 10);
    auto t2 = std::make_shared<platform::Texture>(10, 10);
    auto t3 = std::make_shared<platform::Texture>(10, 10);
    std::weak_ptr<platform::Texture> third = t3;
    CompositeTexturePool::Put(t1);  // Put makes the missing entry
    CompositeTexturePool::Put(t2);
    CompositeTexturePool::Put(std::move(t3));
    EXPECT_TRUE(third.expired());  // a third texture of one size is destroyed
    EXPECT_EQ(CompositeTexturePool::GetTex({10, 10}), t2);
    EXPECT_EQ(CompositeTexturePool::GetTex({10, 10}), t1);
    std::shared_ptr<platform::Texture> none;
    EXPECT_FALSE(CompositeTexturePool::TryGetTex({10, 10}, none));
    const auto fresh = CompositeTexturePool::GetTex({10, 10});
    EXPECT_EQ(fresh->format(), platform::TextureFormat::RGBA32);

    // GetRT makes a render texture without adding an entry.
    const auto rt = CompositeTexturePool::GetRT({7, 7});
    EXPECT_EQ(rt->depthBits(), 0);
    EXPECT_EQ(CompositeTexturePool::Find({7, 7}), nullptr);
    rt->pixels.assign(7 * 7 * 4, 1);
    CompositeTexturePool::Put(rt);
    EXPECT_TRUE(rt->pixels.empty());  // contents discarded
    EXPECT_EQ(CompositeTexturePool::GetRT({7, 7}), rt);
    CompositeTexturePool::ResetForTests();
}

TEST(CompositeTexturePool, FifthSizeEvictsTheLeastRecentlyUsedFirstAddedOnTies) {
    CompositeTexturePool::ResetForTests();
    std::int64_t frame = 0;
    CompositeTexturePool::SetFrameSource([&] { return frame; });
    // Sizes 1 and 2 share frame 0; size 1 was added first.
    CompositeTexturePool::GetOrCreateEntry(1, 1);
    CompositeTexturePool::GetOrCreateEntry(2, 2);
    frame = 5;
    CompositeTexturePool::GetOrCreateEntry(3, 3);
    CompositeTexturePool::GetOrCreateEntry(4, 4);
    auto kept = std::make_shared<platform::Texture>(1, 1);
    std::weak_ptr<platform::Texture> watch = kept;
    CompositeTexturePool::Find({1, 1});
    const_cast<CompositeTexturePool::Entry*>(CompositeTexturePool::Find({1, 1}))->tex1 = std::move(kept);
    frame = 6;
    CompositeTexturePool::GetOrCreateEntry(5, 5);
    EXPECT_EQ(CompositeTexturePool::sizeCount(), 4u);
    EXPECT_EQ(CompositeTexturePool::Find({1, 1}), nullptr);
    EXPECT_TRUE(watch.expired());  // freed with its entry
    EXPECT_NE(CompositeTexturePool::Find({2, 2}), nullptr);
    frame = 7;
    CompositeTexturePool::GetOrCreateEntry(2, 2);  // used again: now 3 is the oldest
    CompositeTexturePool::GetOrCreateEntry(6, 6);
    EXPECT_EQ(CompositeTexturePool::Find({3, 3}), nullptr);
    EXPECT_NE(CompositeTexturePool::Find({2, 2}), nullptr);

    const std::int32_t clears = CompositeTexturePool::clearCount();
    CompositeTexturePool::Clear();
    EXPECT_EQ(CompositeTexturePool::sizeCount(), 0u);
    EXPECT_EQ(CompositeTexturePool::clearCount(), clears + 1);
    CompositeTexturePool::ResetForTests();
}

}  // namespace
}  // namespace bramble
