/*
 * Turns a map of file names and bytes into a package in a temporary directory, opens it and
 * connects the store and its compositor to it; small helpers encode pictures and read pixels back.
 * AssetIO, the composite texture pool and the language source are shared by the whole process, so
 * construction and destruction both reset them, and a second PictureGame takes them over from the
 * first.
 */
#pragma once

// A game of pictures for the image store's tests: one in-memory package of files made by the
// fixture builders, the package group the lookups use, the store itself, and the composite's
// scene objects.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/media_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/image/composite_texture_pool.h"
#include "media/image/image_composite.h"
#include "media/image/imaging.h"
#include "platform/packaged_assets.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace bramble::test {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Exactly the characters of the view, with no terminating zero.
inline std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> Png(const fixtures::Pixels& pixels) {
    return *fixtures::EncodePicture(pixels, fixtures::PictureFile::Png);
}

inline std::vector<std::uint8_t> SolidPng(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g,
                                          std::uint8_t b, std::uint8_t a = 255) {
    return Png(fixtures::Pixels::Solid(w, h, r, g, b, a));
}

// ARGB32 or RGBA32 pixel (x, y from the bottom) of a texture as 0xRRGGBBAA.
inline std::uint32_t PixelAt(const platform::Texture& t, std::int32_t x, std::int32_t y) {
    // Four bytes per pixel, row after row: in a picture 6 wide, (2, 3) starts at byte (3 * 6 + 2)
    // * 4 = 80.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4u;
    const std::uint8_t* p = t.pixels.data() + i;
    if (t.format() == platform::TextureFormat::ARGB32) {
        // Alpha is byte 0 in this format and moves to the low end. Widening to 32 unsigned bits
        // first keeps 255 << 24 from overflowing a signed int.
        return (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 8) | p[0];
    }
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

class PictureGame {
public:
    explicit PictureGame(const Files& files, std::int32_t language = 1) {
        AssetIO::Reset();
        CompositeTexturePool::ResetForTests();
        UtilText::SetLanguageSource([language] { return language; });
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        for (const auto& [name, bytes] : files) b.Add(name, bytes);
        b.Write(dir.path() / "system.dat");
        group = std::make_unique<PkMain>(
            PkMain::Settings{fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
        group->Open("system.dat", PkMain::PackageType::Bundled);
        // Has to precede the construction of Imaging, because the face definitions are read from
        // the package while this constructor runs.
        AssetIO::SetPackageGroup(group.get());
        imaging = std::make_unique<Imaging>();
        imaging->neverHi = false;
        compgrp = &scene.CreateObject("compgrp");
        for (int i = 0; i < 6; ++i) {
            platform::GameObject& layer = scene.CreateObject(std::to_string(i), compgrp);
            layer.AddComponent<platform::SpriteRenderer>();
        }
        platform::GameObject& cam = scene.CreateObject("CompCam");
        camera = &cam.AddComponent<platform::Camera>();
        cam.SetActive(false);
        compositor = std::make_unique<ImageComposite>(*imaging, scene);
        imaging->SetCompositor(compositor.get());
    }
    ~PictureGame() {
        // The compositor was built on a reference to the store, so it goes first. The pool is
        // emptied after both, since a composite that is disposed hands its texture to the pool.
        compositor.reset();
        imaging.reset();
        CompositeTexturePool::ResetForTests();
        AssetIO::Reset();
        UtilText::SetLanguageSource({});
    }
    PictureGame(const PictureGame&) = delete;
    PictureGame& operator=(const PictureGame&) = delete;

    // Declared first and so destroyed last, after the group that has the package in this directory
    // open.
    test_support::TempDir dir;
    std::unique_ptr<PkMain> group;
    platform::Scene scene;
    platform::GameObject* compgrp = nullptr;
    platform::Camera* camera = nullptr;
    std::unique_ptr<Imaging> imaging;
    std::unique_ptr<ImageComposite> compositor;
};

}  // namespace bramble::test
