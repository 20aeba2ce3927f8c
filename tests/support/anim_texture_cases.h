#pragma once

// The character animation kit's render-to-texture, checked in pixels on whichever render device a
// test makes current (the headless one and the OpenGL one run the same cases). The stage is a
// 32 x 32 target seen by a camera one unit to a pixel, the rig's origin at its centre.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/anim_kit.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "support/render_fixtures.h"

namespace bramble::test_support {

inline platform::AnimPicture SolidPicture(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    platform::AnimPicture p;
    p.width = w;
    p.height = h;
    for (std::int32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

// A red block (x -10..2) under a blue one (x -2..10), both y -4..4: they overlap over x -2..2.
inline platform::AnimRigData OverlappingBlocksRig() {
    platform::AnimRigData rig;
    rig.pictures = {SolidPicture(12, 8, 255, 0, 0), SolidPicture(12, 8, 0, 0, 255)};
    rig.parts.push_back({"back", 0, -1, 0.5f, 0.5f, "", 0, {{0, -4, 0, 0, 1, 1, 1}}});
    rig.parts.push_back({"front", 1, -1, 0.5f, 0.5f, "", 0, {{0, 4, 0, 0, 1, 1, 1}}});
    return rig;
}

class AnimTextureStage {
public:
    // `neutral`: the vertex colour that draws the pictures as they are on the device.
    AnimTextureStage(platform::RenderDevice& device, float neutral) : device_(device), neutral_(neutral) {
        target_ = std::make_shared<platform::RenderTexture>(32, 32);
        camera_ = &AddCamera(scene, "Cam", 16.0f, target_);
        player = &scene.CreateObject("mira").AddComponent<platform::AnimPlayer>();
        player->LoadData(std::make_shared<const platform::AnimRigData>(OverlappingBlocksRig()));
        SetAlpha(1.0f);
    }

    void SetAlpha(float alpha) { player->SetVertexColor(platform::Color(neutral_, neutral_, neutral_, alpha)); }

    // Into a 32 x 32 texture (optionally clipped), drawn now as the late phase would.
    void UseTexture(bool on, bool clip = false, platform::Rect clipRect = {}) {
        player->renderToTexture = on;
        player->textureWidth = 32;
        player->textureHeight = 32;
        player->clip = clip;
        player->clipRect = clipRect;
        player->Pose();
        player->RenderToTexture();
    }

    // The straight-alpha colour at rig unit (x, y) of the camera's picture.
    platform::Color At(int x, int y) {
        camera_->Render();
        const auto rgba = device_.ReadPixels(*target_, {0, 0, 32, 32});
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(((y + 16) * 32 + (x + 16)) * 4);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }

    platform::Scene scene;
    platform::AnimPlayer* player = nullptr;

private:
    platform::RenderDevice& device_;
    float neutral_;
    std::shared_ptr<platform::RenderTexture> target_;
    platform::Camera* camera_ = nullptr;
};

inline void ExpectColor(platform::Color got, platform::Color want, const char* where) {
    SCOPED_TRACE(where);
    constexpr float kTolerance = 0.04f;
    EXPECT_NEAR(got.r, want.r, kTolerance);
    EXPECT_NEAR(got.g, want.g, kTolerance);
    EXPECT_NEAR(got.b, want.b, kTolerance);
    EXPECT_NEAR(got.a, want.a, kTolerance);
}

// Opaque, the character drawn through its texture looks as it does drawn directly.
inline void CheckTextureShowsTheCharacterInPlace(AnimTextureStage& stage) {
    const platform::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, none{0, 0, 0, 0};
    for (const bool inTexture : {false, true}) {
        SCOPED_TRACE(inTexture ? "in a texture" : "drawn directly");
        stage.UseTexture(inTexture);
        ExpectColor(stage.At(-8, 0), red, "back");
        ExpectColor(stage.At(0, 0), blue, "front over back");
        ExpectColor(stage.At(8, 0), blue, "front");
        ExpectColor(stage.At(0, 8), none, "above");
        ExpectColor(stage.At(12, 0), none, "right of it");
    }
    stage.UseTexture(true);
    ASSERT_NE(stage.player->renderTexture(), nullptr);
    ASSERT_NE(stage.player->textureQuad(), nullptr);
    // The parts themselves are drawn into the texture only.
    for (const auto* renderer : stage.player->gameObject().GetComponentsInChildren<platform::SpriteRenderer>()) {
        if (&renderer->gameObject() != stage.player->textureQuad()) {
            EXPECT_FALSE(renderer->enabled());
        }
    }
}

// Faded, the whole character fades through its texture: the back part no longer shows through
// the front one, as it does when each part fades on its own.
inline void CheckFadeInATextureHidesWhatIsBehind(AnimTextureStage& stage) {
    stage.SetAlpha(0.5f);
    stage.UseTexture(false);
    const platform::Color direct = stage.At(0, 0);
    EXPECT_GT(direct.r, 0.2f);  // red through blue
    stage.UseTexture(true);
    ExpectColor(stage.At(0, 0), {0, 0, 1, 0.5f}, "overlap in a texture");
    ExpectColor(stage.At(-8, 0), {1, 0, 0, 0.5f}, "back in a texture");
}

// The clip rectangle cuts the shown texture at its edges, through a part.
inline void CheckClipCutsTheTexture(AnimTextureStage& stage) {
    stage.UseTexture(true, true, platform::Rect(-6.0f, -16.0f, 12.0f, 32.0f));
    ExpectColor(stage.At(-8, 0), {0, 0, 0, 0}, "left of the clip");
    ExpectColor(stage.At(-5, 0), {1, 0, 0, 1}, "just inside its left edge");
    ExpectColor(stage.At(5, 0), {0, 0, 1, 1}, "just inside its right edge");
    ExpectColor(stage.At(7, 0), {0, 0, 0, 0}, "right of the clip");
    // Turned off again: the parts are drawn directly and the texture goes.
    stage.UseTexture(false);
    EXPECT_EQ(stage.player->renderTexture(), nullptr);
    ExpectColor(stage.At(-8, 0), {1, 0, 0, 1}, "back, drawn directly");
    ExpectColor(stage.At(8, 0), {0, 0, 1, 1}, "front, drawn directly");
}

}  // namespace bramble::test_support
