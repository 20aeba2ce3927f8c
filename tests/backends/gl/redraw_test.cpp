// The GL device draws again only what changed since the screen's last pass: the same frame draws
// nothing (and is not shown again), a moved sprite its old and new place only, and what it keeps
// equals a whole redraw. A render texture that seems unchanged is drawn whole again, and what reads
// it is told nothing changed.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backends/gl/gl_device.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "support/render_fixtures.h"

namespace bramble {
namespace {

using namespace platform;
using test_support::AddCamera;
using test_support::AddSprite;

std::shared_ptr<Texture> Solid(Color c, int w, int h) {
    auto t = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
    return t;
}

TEST(GlRedraw, OnlyWhatChangedIsDrawnAndTheResultIsTheWholeRedraw) {
    std::unique_ptr<gl::GlDevice> device;
    try {
        device = gl::GlDevice::Headless(128, 64);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no EGL / OpenGL 3.3 here: " << e.what();
    }
    RenderDevice::SetCurrent(device.get());
    {
        Scene scene;
        Camera& cam = AddCamera(scene, "Cam", 32.0f);
        cam.backgroundColor = Color(0, 0, 0, 1);
        auto& back = AddSprite(scene, "back", Solid(Color(0.2f, 0.4f, 0.6f, 1), 4, 4), Vector3(0, 0, 1));
        back.gameObject().transform().SetLocalScale(Vector3(32, 16, 1));  // the whole target
        auto& dot = AddSprite(scene, "dot", Solid(Color(1, 1, 0, 0.5f), 8, 8), Vector3(-40, 0, 0));
        // A still sprite at alpha 0 draws nothing, and costs nothing.
        AddSprite(scene, "gone", Solid(Color(1, 0, 0, 1), 8, 8), Vector3(40, 0, 0)).color.a = 0.0f;

        auto render = [&] {
            const std::int64_t before = device->pixelsDrawn();
            device->RenderFrame(scene);
            return device->pixelsDrawn() - before;
        };
        EXPECT_EQ(render(), 128 * 64);  // the first frame: all of it
        EXPECT_EQ(render(), 0);         // the same frame again: nothing
        dot.gameObject().transform().SetLocalPosition(Vector3(-30, 0, 0));
        const std::int64_t moved = render();
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, 128 * 64 / 4);  // the old and new place of an 8 x 8 sprite
        const std::vector<std::uint8_t> kept = device->ReadScreen({0, 0, 128, 64});
        device->Invalidate();
        EXPECT_EQ(render(), 128 * 64);
        EXPECT_EQ(device->ReadScreen({0, 0, 128, 64}), kept);
        // A new picture at the same place is a change too.
        dot.sprite = Sprite::Whole(Solid(Color(0, 1, 0, 1), 8, 8));
        EXPECT_GT(render(), 0);
        EXPECT_LT(moved, 128 * 64 / 4);

        // Into a render texture shown by a second camera on the screen.
        auto target = std::make_shared<RenderTexture>(128, 64);
        cam.targetTexture = target;
        Camera& top = AddCamera(scene, "Top", 32.0f);
        top.depth = 1.0f;
        top.cullingMask = 1u << 7;
        auto& shown = AddSprite(scene, "shown", target);
        shown.gameObject().SetLayer(7);
        shown.gameObject().transform().SetLocalScale(Vector3(0.5f, 0.5f, 1));  // 128 x 64 texels at 1/2
        cam.cullingMask = ~(1u << 7);
        render();
        const std::int64_t still = render();
        EXPECT_EQ(still, 128 * 64);  // the texture again, the screen not
        dot.gameObject().transform().SetLocalPosition(Vector3(-20, 0, 0));
        EXPECT_LT(render(), 2 * 128 * 64);  // the texture's change reaches part of the screen only
        const std::vector<std::uint8_t> part = device->ReadScreen({0, 0, 128, 64});
        device->Invalidate();
        render();
        EXPECT_EQ(device->ReadScreen({0, 0, 128, 64}), part);
    }
    RenderDevice::SetCurrent(nullptr);
}

}  // namespace
}  // namespace bramble
