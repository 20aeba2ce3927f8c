// The game view on screens that are not 16:9, drawn by the OpenGL device: "Fit" shows the whole
// 16:9 view with black bars, "Crop" covers the screen with it; either way the picture keeps its
// proportions (each screen pixel shows the view point a uniform scale puts there), and the text
// window follows the area the interface is laid out in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "media/image/image_obj.h"
#include "platform/app_services.h"
#include "platform/render_device.h"
#include "prefs/engine_prefs.h"
#include "support/sample_gl_session.h"

namespace bramble {
namespace {

struct Rgb {
    int r, g, b;
};

bool Near(Rgb a, Rgb b, int tol) { return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol; }

struct ViewCase {
    int width, height;
    int sceneview;  // 0 Fit, 1 Crop
};

class SceneViewPixels : public test_support::SampleGlTest, public ::testing::WithParamInterface<ViewCase> {
protected:
    SceneViewPixels() : SampleGlTest(GetParam().width, GetParam().height, "scene_view_pixels") {}

    Rgb ScreenAt(int x, int y) {  // y from the top
        const auto px = device_->ReadScreen(platform::PixelRect{x, device_->screenHeight() - 1 - y, 1, 1});
        return {px[0], px[1], px[2]};
    }
    Rgb ViewAt(const platform::RenderTexture& rt, int x, int y) {
        const auto px = device_->ReadPixels(rt, platform::PixelRect{x, rt.height() - 1 - y, 1, 1});
        return {px[0], px[1], px[2]};
    }
};

TEST_P(SceneViewPixels, TheViewKeepsItsProportions) {
    const ViewCase c = GetParam();
    session_->app().SetScreenSize(c.width, c.height);
    EngineMain& engine = session_->engine();
    ImageObj& bg = *engine.bgIObj;
    // The story runs to its first scene undrawn (the large screens are slow to draw in software).
    platform::RenderDevice::SetCurrent(nullptr);
    const bool shown = StepUntil([&] {
        return bg.group.activeInHierarchy() && bg.image && bg.image->fn.find("greenhouse") != std::string::npos &&
               !engine.AnimatorExists("foXBG") && !engine.AnimatorExists("deXBG");
    });
    platform::RenderDevice::SetCurrent(device_.get());
    ASSERT_TRUE(shown);
    engine.prefs->screenScaleMode.value = c.sceneview;
    engine.ResizeGameWindow();
    // The game view alone (the interface over it, tips and the text window, is put aside here).
    session_->objects().uiArea->SetActive(false);
    device_->RenderFrame(session_->scene());
    session_->objects().uiArea->SetActive(true);
    const auto& rt = dynamic_cast<const platform::RenderTexture&>(*engine.viewimg->texture);

    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    const float s = c.sceneview == 0 ? std::min(w / 1920.0f, h / 1080.0f) : std::max(w / 1920.0f, h / 1080.0f);
    const float left = w / 2.0f - 960.0f * s, top = h / 2.0f - 540.0f * s;  // the view's corner on screen
    // Points of the upper part of the reference frame.
    int compared = 0, matched = 0, lit = 0;
    for (int ry = 60; ry <= 600; ry += 90) {
        for (int rx = 40; rx <= 1880; rx += 120) {
            const int sx = static_cast<int>(left + (static_cast<float>(rx) + 0.5f) * s);
            const int sy = static_cast<int>(top + (static_cast<float>(ry) + 0.5f) * s);
            if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
            const int vx = rx * rt.width() / 1920, vy = ry * rt.height() / 1080;
            ++compared;
            const Rgb view = ViewAt(rt, vx, vy);
            if (!Near(view, Rgb{0, 0, 0}, 8)) ++lit;
            if (Near(ScreenAt(sx, sy), view, 12)) ++matched;
        }
    }
    ASSERT_GT(compared, 40);
    ASSERT_GT(lit, compared / 2) << "the scene is not drawn";
    // One point may fall on an edge of the picture, where filtering differs by a pixel.
    EXPECT_GE(matched, compared - 1) << matched << " of " << compared;

    if (c.sceneview == 0) {
        // Black bars beside or above and below the view.
        const Rgb black{0, 0, 0};
        if (left >= 2.0f) {
            for (int y : {5, c.height / 2, c.height - 5}) {
                EXPECT_TRUE(Near(ScreenAt(1, y), black, 2)) << "left bar at y " << y;
                EXPECT_TRUE(Near(ScreenAt(c.width - 2, y), black, 2)) << "right bar at y " << y;
            }
        }
        if (top >= 2.0f) {
            for (int x : {5, c.width / 2, c.width - 5}) EXPECT_TRUE(Near(ScreenAt(x, 1), black, 2)) << "top bar at x " << x;
        }
    }

    // The text window's band is drawn at the bottom of the area the interface is laid out in: the
    // view's bottom edge with Fit, the screen's with Crop.
    const platform::RenderPass pass = platform::BuildRenderPass(*session_->objects().topCamera, c.width, c.height);
    bool found = false;
    for (const platform::DrawItem& item : pass.draws) {
        if (item.objectName != "bg" || item.source->gameObject().parent()->name() != "window") continue;
        found = true;
        float lowest = -1e9f, x0 = 1e9f, x1 = -1e9f;  // screen pixels, y from the top
        for (const platform::Vector2 p : item.ndc) {
            lowest = std::max(lowest, (1.0f - p.y) / 2.0f * h);
            x0 = std::min(x0, (p.x + 1.0f) / 2.0f * w);
            x1 = std::max(x1, (p.x + 1.0f) / 2.0f * w);
        }
        const float wantBottom = c.sceneview == 0 ? std::min(h, top + 1080.0f * s) : h;
        EXPECT_NEAR(lowest, wantBottom, 1.5f);
        const float wantWidth = c.sceneview == 0 ? 1920.0f * s : w;
        EXPECT_NEAR(x1 - x0, wantWidth, 1.5f);
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneViewPixels,
                         ::testing::Values(ViewCase{1024, 768, 0}, ViewCase{1024, 768, 1}, ViewCase{2560, 1080, 0},
                                           ViewCase{2560, 1080, 1}),
                         [](const ::testing::TestParamInfo<ViewCase>& p) {
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height) +
                                    (p.param.sceneview == 0 ? "Fit" : "Crop");
                         });

}  // namespace
}  // namespace bramble
