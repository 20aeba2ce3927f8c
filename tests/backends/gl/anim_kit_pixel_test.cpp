// The character animation kit drawn to pixels by the OpenGL device: the parts of the current
// expression, the kit's neutral grey vertex colour, grayscale, and keyframed motion.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backends/gl/gl_device.h"
#include "platform/anim_kit.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "support/anim_texture_cases.h"
#include "support/render_fixtures.h"

namespace bramble::gl {
namespace {

using namespace platform;

AnimPicture Solid(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    AnimPicture p;
    p.width = w;
    p.height = h;
    for (std::int32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

// A red block for expression 0 on the left, a blue one for expression 1 on the right, and a
// green block that moves from the bottom to the top over the loop.
AnimRigData TestRig() {
    AnimRigData rig;
    rig.loopLength = 2.0f;
    rig.pictures = {Solid(8, 8, 255, 0, 0), Solid(8, 8, 0, 0, 255), Solid(4, 4, 0, 255, 0)};
    rig.parts.push_back({"red", 0, -1, 0.5f, 0.5f, "diff", 0, {{0, -8, 0, 0, 1, 1, 1}}});
    rig.parts.push_back({"blue", 1, -1, 0.5f, 0.5f, "diff", 1, {{0, 8, 0, 0, 1, 1, 1}}});
    rig.parts.push_back({"green", 2, -1, 0.5f, 0.5f, "", 0, {{0, 0, -12, 0, 1, 1, 1}, {1, 0, 12, 0, 1, 1, 1}}});
    return rig;
}

class AnimKitPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            if (!device_) device_ = GlDevice::Headless(32, 32).release();
        } catch (const std::exception&) {
            device_ = nullptr;
        }
    }
    void SetUp() override {
        if (!device_) GTEST_SKIP() << "no EGL / OpenGL 3.3 here";
        Shader::ResetRegistry();
        RenderDevice::SetCurrent(device_);
        target = std::make_shared<RenderTexture>(32, 32);
        camera = &test_support::AddCamera(scene, "Cam", 16.0f, target);
        player = &scene.CreateObject("mira").AddComponent<AnimPlayer>();
        player->LoadData(std::make_shared<const AnimRigData>(TestRig()));
    }
    void TearDown() override {
        RenderDevice::SetCurrent(nullptr);
        RenderTexture::ReleaseAllTemporaries();
        Shader::ResetRegistry();
    }
    // The colour at (x, y) of the picture (y from the bottom, the rig's centre at 16, 16).
    Color At(int x, int y) {
        camera->Render();
        const auto rgba = device_->ReadPixels(*target, {0, 0, 32, 32});
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>((y * 32 + x) * 4);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }

    static GlDevice* device_;
    Scene scene;
    std::shared_ptr<RenderTexture> target;
    Camera* camera = nullptr;
    AnimPlayer* player = nullptr;
};
GlDevice* AnimKitPixels::device_ = nullptr;

TEST_F(AnimKitPixels, TheCurrentExpressionsPartsAreDrawnInTheirOwnColours) {
    struct Case {
        float diff;
        Color left, right;
    };
    const Case cases[] = {{0, {1, 0, 0, 1}, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}, {0, 0, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diff);
        player->SetVariable("diff", c.diff, 0, 0);
        const Color left = At(8, 16), right = At(24, 16);
        EXPECT_NEAR(left.r, c.left.r, 0.03f);
        EXPECT_NEAR(left.b, c.left.b, 0.03f);
        EXPECT_NEAR(right.r, c.right.r, 0.03f);
        EXPECT_NEAR(right.b, c.right.b, 0.03f);
    }
}

TEST_F(AnimKitPixels, ColourAndGrayscaleChangeThePixels) {
    player->SetVertexColor(Color(0.25f, 0.25f, 0.25f, 1.0f));  // half of neutral
    EXPECT_NEAR(At(8, 16).r, 0.5f, 0.04f);
    player->SetVertexColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    player->SetGrayscale(1.0f);
    const Color gray = At(8, 16);
    EXPECT_NEAR(gray.r, 0.299f, 0.03f);
    EXPECT_NEAR(gray.g, 0.299f, 0.03f);
    EXPECT_NEAR(gray.b, 0.299f, 0.03f);
}

TEST_F(AnimKitPixels, KeyframesMoveAPartOverTheLoop) {
    EXPECT_GT(At(16, 4).g, 0.9f);   // the bottom at time 0
    EXPECT_LT(At(16, 28).g, 0.1f);
    player->Advance(1.0f);
    EXPECT_GT(At(16, 28).g, 0.9f);  // the top at time 1
    EXPECT_LT(At(16, 4).g, 0.1f);
}

// Render-to-texture: the same cases as on the headless device.
class AnimKitTexturePixels : public AnimKitPixels {
protected:
    void SetUp() override {
        AnimKitPixels::SetUp();
        if (IsSkipped()) return;
        stage = std::make_unique<test_support::AnimTextureStage>(*device_, 0.5f);
    }
    void TearDown() override {
        stage.reset();
        AnimKitPixels::TearDown();
    }
    std::unique_ptr<test_support::AnimTextureStage> stage;
};

TEST_F(AnimKitTexturePixels, TheCharacterIsDrawnIntoItsTextureAndShownInPlace) {
    test_support::CheckTextureShowsTheCharacterInPlace(*stage);
}

TEST_F(AnimKitTexturePixels, AFadeInATextureHidesThePartsBehind) {
    test_support::CheckFadeInATextureHidesWhatIsBehind(*stage);
}

TEST_F(AnimKitTexturePixels, TheClipRectangleCutsTheShownTexture) { test_support::CheckClipCutsTheTexture(*stage); }

}  // namespace
}  // namespace bramble::gl
