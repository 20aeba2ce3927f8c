// The sample's animated character in the running player, drawn by the OpenGL device: the clipped
// character is drawn into its texture, and the game view shows it through that texture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "media/image/character_animation.h"
#include "media/image/image_obj.h"
#include "platform/anim_kit.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/transform.h"
#include "support/sample_gl_session.h"

namespace bramble {
namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Pixel(const std::vector<std::uint8_t>& px) { return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f}; }

// The character's body colour, at the rig's origin.
constexpr Rgba kBody{63 / 255.0f, 111 / 255.0f, 181 / 255.0f, 1.0f};

bool NearBody(Rgba c, float tol = 0.05f) {
    return std::fabs(c.r - kBody.r) <= tol && std::fabs(c.g - kBody.g) <= tol && std::fabs(c.b - kBody.b) <= tol;
}

class CharacterPixels : public test_support::SampleGlTest {
protected:
    CharacterPixels() : SampleGlTest(192, 108, "character_pixels") {}

    // The game view's pixel under the player's origin (the scene camera looks at the origin,
    // one unit to a pixel of the view).
    Rgba ViewAtCharacter(const platform::AnimPlayer& player) {
        device_->RenderFrame(session_->scene());
        auto* view = dynamic_cast<platform::RenderTexture*>(session_->engine().viewimg->texture.get());
        const platform::Vector3 p = player.gameObject().transform().position();
        const int x = static_cast<int>(std::lround(view->width() / 2.0f + p.x));
        const int y = static_cast<int>(std::lround(view->height() / 2.0f + p.y));
        return Pixel(device_->ReadPixels(*view, platform::PixelRect{x, y, 1, 1}));
    }
};

TEST_F(CharacterPixels, TheClippedCharacterIsShownThroughItsTexture) {
    ImageObj& layer = *session_->engine().chars[5];
    platform::AnimPlayer* player = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        player = layer.anim ? layer.anim->player() : nullptr;
        if (!player || !player->loaded() || !player->textureQuad() || !layer.group.activeInHierarchy()) return false;
        const auto* quad = player->textureQuad()->GetComponent<platform::SpriteRenderer>();
        return quad->enabled() && player->vertexColor().a > 0.99f;
    }));
    // Drawn into a 2048 x 1024 texture: the body at its centre, in its own colour.
    const auto& texture = player->renderTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 2048);
    EXPECT_EQ(texture->height(), 1024);
    const Rgba centre = Pixel(device_->ReadPixels(*texture, platform::PixelRect{1024, 512, 1, 1}));
    EXPECT_TRUE(NearBody(centre)) << centre.r << " " << centre.g << " " << centre.b;
    EXPECT_NEAR(centre.a, 1.0f, 0.02f);
    // The game view shows the body where the character stands, through the texture's quad only:
    // without the quad the parts themselves draw nothing there.
    const Rgba shown = ViewAtCharacter(*player);
    EXPECT_TRUE(NearBody(shown)) << shown.r << " " << shown.g << " " << shown.b;
    auto* quad = player->textureQuad()->GetComponent<platform::SpriteRenderer>();
    quad->SetEnabled(false);
    EXPECT_FALSE(NearBody(ViewAtCharacter(*player)));
    quad->SetEnabled(true);
}

}  // namespace
}  // namespace bramble
