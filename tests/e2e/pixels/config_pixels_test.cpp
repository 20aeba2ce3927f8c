// The sample's configuration page drawn by the OpenGL device: the hue ring's band shows the hue of
// its angle around a see-through hole, and the triangle's shader paints the selected hue at its
// apex, black and white at its top corners, following the ring at once.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/scene_builder.h"
#include "menus/color_picker.h"
#include "menus/ui_config.h"
#include "platform/ui/scroll_rect.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

struct Rgb {
    float r, g, b;
};

void ExpectNear(Rgb got, Rgb want, const char* what, float tol = 0.06f) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

class ConfigPixels : public test_support::SampleGlTest {
protected:
    ConfigPixels() : SampleGlTest(960, 540, "config_pixels") {}

    // The screen at a point of the 1920 x 1080 frame (y from the top).
    Rgb At(float x, float y) {
        const int px = static_cast<int>(x / 2.0f), py = static_cast<int>(y / 2.0f);
        const auto p = device_->ReadScreen(platform::PixelRect{px, device_->screenHeight() - 1 - py, 1, 1});
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

    // The top-left corner in the frame of a widget of the options' content (anchored at the
    // content's top, centred across), with the content scrolled as it is now.
    platform::Vector2 TopLeft(UIConfig& page, std::string_view name) {
        const platform::RectTransform& content = *page.optionsView()->content();
        const platform::RectTransform& rt = *page.Element(name)->rectTransform();
        const float contentTop = 150.0f - content.anchoredPosition().y;
        return {960.0f + rt.anchoredPosition().x - rt.rect().width * rt.pivot().x, contentTop - rt.anchoredPosition().y};
    }
};

Rgb Hue(float radians) {
    const colorpicker::Rgb c = colorpicker::HslToRgb({radians, 1.0f, 0.5f});
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

TEST_F(ConfigPixels, TheRingShowsEveryHueAndTheTriangleTheSelectedOne) {
    ASSERT_TRUE(StepUntil([&] { return session_->engine().lateLoadDone(); })) << session_->message();
    UIFlow& flow = *session_->objects().uiflow;
    flow.OpenOptions();
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(session_->Step().has_value());
    UIConfig& page = *session_->objects().config;
    ASSERT_NE(page.definition(), nullptr) << "the sample's config.csv";
    page.optionsView()->SetVerticalNormalizedPosition(0.0f);  // the picker at the bottom of the options
    ASSERT_FALSE(session_->Step().has_value());
    device_->RenderFrame(session_->scene());

    // The page covers the title; the sample text's swatch shows the normal window colour at the
    // window's opacity (191 of 255) over it.
    const Rgb backdrop{0.05f, 0.07f, 0.1f};
    ExpectNear(At(20.0f, 20.0f), backdrop, "the backdrop", 0.02f);
    const float a = 191.0f / 255.0f;
    ExpectNear(At(176.0f, 1000.0f), {0x19 / 255.0f * a + backdrop.r * (1 - a), 0x7E / 255.0f * a + backdrop.g * (1 - a),
                                      0x85 / 255.0f * a + backdrop.b * (1 - a)},
               "the window swatch", 0.03f);

    const platform::Vector2 ring = TopLeft(page, "ColorRing");
    const float cx = ring.x + 200.0f, cy = ring.y + 200.0f;
    // Angles with y up; the selected colour's marker sits at radius 175 on the left (a teal), so
    // that side is read inside it.
    const float pi = std::numbers::pi_v<float>;
    const struct {
        float angle, radius;
        const char* what;
    } band[] = {{0.0f, 175.0f, "right: red"}, {pi / 2.0f, 175.0f, "top"}, {pi, 156.0f, "left: cyan"},
                {-pi / 2.0f, 175.0f, "bottom"}, {pi / 4.0f, 185.0f, "upper right"}};
    for (const auto& p : band)
        ExpectNear(At(cx + p.radius * std::cos(p.angle), cy - p.radius * std::sin(p.angle)), Hue(p.angle), p.what);
    const Rgb hole = At(cx, cy);
    const Rgb background = At(cx - 290.0f, cy);
    ExpectNear(hole, background, "the hole shows the page behind");

    // The triangle (225 x 193, apex down) in the selected window colour's hue.
    const platform::Vector2 tri = TopLeft(page, "ColorTriangle");
    const float selected = page.color().H;
    ExpectNear(At(tri.x + 112.5f, tri.y + 184.0f), Hue(selected), "apex: the full hue");
    ExpectNear(At(tri.x + 6.0f, tri.y + 3.0f), {0.0f, 0.0f, 0.0f}, "top left: black", 0.08f);
    ExpectNear(At(tri.x + 219.0f, tri.y + 3.0f), {1.0f, 1.0f, 1.0f}, "top right: white", 0.08f);
    ExpectNear(At(tri.x + 112.5f, tri.y + 3.0f), {0.5f, 0.5f, 0.5f}, "top middle: grey", 0.08f);

    // A hue picked on the ring reaches the triangle in the next frame drawn.
    page.SetHue(2.0f * pi / 3.0f);
    device_->RenderFrame(session_->scene());
    ExpectNear(At(tri.x + 112.5f, tri.y + 184.0f), {0.0f, 1.0f, 0.0f}, "apex: green");
    ExpectNear(At(tri.x + 6.0f, tri.y + 3.0f), {0.0f, 0.0f, 0.0f}, "still black", 0.08f);
}

}  // namespace
}  // namespace bramble
