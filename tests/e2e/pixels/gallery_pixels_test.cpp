// The CG gallery over the sample's definition file, drawn by the OpenGL device: the backdrop and
// its tab band, the chosen tab lit, an unlocked slot's thumbnail inside its frame, a locked slot's
// frame round the bare backdrop, no slot past the category's items; then the seen picture full
// screen.

#include <gtest/gtest.h>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/scene_builder.h"
#include "menus/ui_gallery.h"
#include "script/read_tracker.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

struct Rgb {
    int r, g, b;
};

class GalleryPixels : public test_support::SampleGlTest {
protected:
    GalleryPixels() : SampleGlTest(960, 540, "gallery_pixels") {}

    // The screen at a point of the 1920 x 1080 frame (y from the top).
    Rgb At(float x, float y) {
        const int px = static_cast<int>(x / 2.0f), py = static_cast<int>(y / 2.0f);
        const auto p = device_->ReadScreen(platform::PixelRect{px, device_->screenHeight() - 1 - py, 1, 1});
        return {p[0], p[1], p[2]};
    }
    static void ExpectNear(Rgb got, Rgb want, const char* what, int tol = 10) {
        EXPECT_NEAR(got.r, want.r, tol) << what;
        EXPECT_NEAR(got.g, want.g, tol) << what;
        EXPECT_NEAR(got.b, want.b, tol) << what;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session_->Step().has_value()) << session_->message();
    }
};

TEST_F(GalleryPixels, TheFirstTabWithOneSeenPictureAndItsView) {
    ASSERT_TRUE(StepUntil([&] { return session_->engine().lateLoadDone(); })) << session_->message();
    // The reader has seen the event picture ev_seedlings, not the greenhouse.
    session_->engine().imgtrack->ItemUnlock("ev_seedlings");
    UIFlow& flow = *session_->objects().uiflow;
    flow.OpenGalleryCG();
    ASSERT_EQ(flow.top(), flow.galleryCg);
    Frames(30);  // past the opening's cross-fade
    device_->RenderFrame(session_->scene());

    ExpectNear(At(1700, 60), {18, 30, 26}, "the tab band");
    ExpectNear(At(1700, 152), {200, 190, 150}, "the band's rule");
    ExpectNear(At(250, 50), {150, 190, 110}, "the first tab, chosen", 24);
    ExpectNear(At(570, 50), {60, 92, 70}, "the second tab", 24);
    // Slot 0 (centred at 480, 300): the thumbnail of ev_seedlings, its gradient's middle, in the frame.
    ExpectNear(At(480, 300), {78, 130, 74}, "the unlocked thumbnail", 14);
    ExpectNear(At(480, 204), {230, 220, 200}, "the unlocked slot's frame");
    // Slot 1 (at 960, 300): the greenhouse item, locked: its frame round the backdrop.
    ExpectNear(At(960, 300), {30, 51, 44}, "the locked slot's middle");
    ExpectNear(At(960, 204), {230, 220, 200}, "the locked slot's frame");
    // Slot 3 (at 480, 580): nothing listed there.
    ExpectNear(At(480, 580), {24, 42, 36}, "no slot");
    ExpectNear(At(480, 484), {24, 42, 36}, "no slot's frame", 12);

    // The thumbnail opens the picture full screen: a seedling's leaf, green over its dark ground.
    UIGallery& g = *flow.galleryCg->GetComponent<UIGallery>();
    g.EntryClick(*g.items()[0].grp);
    ASSERT_EQ(flow.top(), g.imgviewgrp);
    Frames(30);
    device_->RenderFrame(session_->scene());
    const Rgb leaf = At(609, 579), ground = At(960, 200);
    EXPECT_GT(leaf.g, leaf.r + 60) << leaf.r << " " << leaf.g << " " << leaf.b;
    EXPECT_GT(leaf.g, ground.g + 40) << "the leaf is brighter than the ground";
    EXPECT_GT(ground.g, ground.r) << "the picture's ground, not the black of the view";
}

}  // namespace
}  // namespace bramble
