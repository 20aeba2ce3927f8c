// The sample story's scene drawn by the OpenGL device: the engine runs the sample game headless
// while the GL device (EGL, no window) draws its cameras; chosen points of the game view are read
// back and compared with the colours the sample pictures are drawn with.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/screen_effects.h"
#include "platform/render_device.h"
#include "support/sample_gl_session.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    float r, g, b;
};

Rgb Of(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

bool Near(Rgb got, Rgb want, float tol = 0.04f) {
    return std::fabs(got.r - want.r) <= tol && std::fabs(got.g - want.g) <= tol && std::fabs(got.b - want.b) <= tol;
}

void ExpectNear(Rgb got, Rgb want, float tol = 0.04f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

class ScenePixels : public test_support::SampleGlTest {
protected:
    ScenePixels() : SampleGlTest(192, 108, "scene_pixels") {}

    EngineMain& engine() { return session_->engine(); }

    // The game view at pixel (x, y from the top) after drawing the frame.
    Rgb View(int x, int y) {
        device_->RenderFrame(session_->scene());
        auto* rt = dynamic_cast<platform::RenderTexture*>(engine().viewimg->texture.get());
        const int h = rt->height();
        const auto px = device_->ReadPixels(*rt, platform::PixelRect{x, h - 1 - y, 1, 1});
        return Of(px[0], px[1], px[2]);
    }
    Rgb Screen(int x, int y) {
        device_->RenderFrame(session_->scene());
        const auto px = device_->ReadScreen(platform::PixelRect{x, device_->screenHeight() - 1 - y, 1, 1});
        return Of(px[0], px[1], px[2]);
    }
    bool Showing(const ImageObj& layer, std::string_view id) {
        return layer.group.activeInHierarchy() && layer.image && layer.image->fn.find(id) != std::string::npos;
    }
    bool Idle(std::string_view id) { return !engine().AnimatorExists(id); }
};

TEST_F(ScenePixels, BackgroundBustShotsCrossFadeAndExposure) {
    ImageObj& bg = *engine().bgIObj;
    ImageObj& mina = *engine().chars[0];
    ImageObj& tomas = *engine().chars[1];

    // The greenhouse once its transition is over: a glass bar, the sky and the bench.
    ASSERT_TRUE(StepUntil([&] { return Showing(bg, "greenhouse") && Idle("foXBG") && Idle("deXBG"); }));
    ExpectNear(View(5, 300), Of(40, 70, 52));
    const Rgb bench = Of(92, 68, 48);
    ExpectNear(View(300, 900), bench);
    ExpectNear(View(1110, 811), bench);

    // The two bust shots placed by their position arguments once both stand still (pictures are
    // decoded on worker threads, so the frame that first draws them may come a little later):
    // Mina at X:-450, her clothes' centre at (960 - 450, 1080 - 900 + 0.72 x 900); Tomas at X:450
    // after his walk, his coat's centre at (960 + 450, 1080 - 960 + 0.72 x 960).
    const Rgb clothes = Of(64, 140, 150);
    const Rgb coat = Of(110, 110, 118);
    ASSERT_TRUE(StepUntil([&] {
        return Showing(tomas, "tomas") && Idle("mv_ch1") && Idle("fi_ch1") && Idle("fi_ch0") &&
               std::abs(tomas.curpos.x - 450.0f) < 0.01f && Showing(mina, "mina") && Near(View(1410, 811), coat) &&
               Near(View(510, 828), clothes);
    }, 900));
    EXPECT_NEAR(mina.curlegacypos.x, -450.0f, 1e-3);
    EXPECT_NEAR(tomas.curlegacypos.x, 450.0f, 1e-3);
    ExpectNear(View(1110, 811), bench);  // between the two

    // A cross-fade of the background to red, half way (the animators alone are stepped, so the
    // story stands still): the bench is half bench, half red; a bust in front is untouched.
    auto red = engine().imaging->ImgCacheGrabFile("#ff0000");
    ASSERT_NE(red, nullptr);
    bg.SetImageData_XFade(red, 1.0f, 0.0f);
    EXPECT_EQ(bg.curshader, 1);
    for (int i = 0; i < 32 && bg.sr->color.a < 0.5f; ++i) engine().anim->Process(1.0f / 60.0f);
    const float a = bg.sr->color.a;
    ASSERT_GT(a, 0.4f);
    ASSERT_LT(a, 0.6f);
    // The bench is read between the two busts: the speaker's thumbnail now sits in the lower left
    // corner beside the text window, (960 - 700, ...) for a 1920-wide UI area, in front of it.
    EXPECT_NEAR(engine().speakerThumb->group.transform().localPosition().x, (-510.0f - 960.0f) / 2.0f + 35.0f, 1e-3);
    ExpectNear(View(1110, 811), {a + (1 - a) * bench.r, (1 - a) * bench.g, (1 - a) * bench.b}, 0.05f);
    ExpectNear(View(1410, 811), coat);

    // Exposure half way to black: the view image is drawn at half alpha with the whiteout material.
    ASSERT_NE(ScreenExpose::inst, nullptr);
    ScreenExpose::inst->SetExpose(-0.5f);
    session_->Step();
    EXPECT_FLOAT_EQ(engine().viewimg->color.a, 0.5f);
    EXPECT_EQ(engine().viewimg->material, engine().matinst.whiteout);
    ScreenExpose::inst->SetExpose(0.0f);
}

}  // namespace
}  // namespace bramble
