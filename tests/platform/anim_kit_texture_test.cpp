// The character animation kit's render-to-texture on the headless device, in pixels.

#include <gtest/gtest.h>

#include "platform/recording_device.h"
#include "platform/render.h"
#include "support/anim_texture_cases.h"

namespace bramble::platform {
namespace {

class AnimKitTexture : public ::testing::Test {
protected:
    void SetUp() override {
        Shader::ResetRegistry();
        RenderDevice::SetCurrent(&device);
        // The headless device does not double the kit's colour: white draws the pictures as they are.
        stage = std::make_unique<test_support::AnimTextureStage>(device, 1.0f);
    }
    void TearDown() override {
        stage.reset();
        RenderDevice::SetCurrent(nullptr);
        Shader::ResetRegistry();
    }
    RecordingDevice device{32, 32};
    std::unique_ptr<test_support::AnimTextureStage> stage;
};

TEST_F(AnimKitTexture, TheCharacterIsDrawnIntoItsTextureAndShownInPlace) {
    test_support::CheckTextureShowsTheCharacterInPlace(*stage);
}

TEST_F(AnimKitTexture, AFadeInATextureHidesThePartsBehind) { test_support::CheckFadeInATextureHidesWhatIsBehind(*stage); }

TEST_F(AnimKitTexture, TheClipRectangleCutsTheShownTexture) { test_support::CheckClipCutsTheTexture(*stage); }

// The late phase of a frame draws the texture: the quad shows only once it holds the parts.
TEST_F(AnimKitTexture, TheLatePhaseDrawsTheTextureBeforeTheQuadShows) {
    stage->player->renderToTexture = true;
    stage->player->textureWidth = 32;
    stage->player->textureHeight = 32;
    stage->player->Pose();
    ASSERT_NE(stage->player->textureQuad(), nullptr);
    const auto* quad = stage->player->textureQuad()->GetComponent<SpriteRenderer>();
    stage->scene.RunUpdates();  // poses; the texture is not drawn yet
    EXPECT_FALSE(quad->enabled());
    stage->scene.RunLateUpdates();
    EXPECT_TRUE(quad->enabled());
    test_support::ExpectColor(stage->At(-8, 0), {1, 0, 0, 1}, "back");
}

}  // namespace
}  // namespace bramble::platform
