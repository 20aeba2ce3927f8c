// The sprite gallery over the sample, drawn by the OpenGL device: its option rows and buttons from
// "exchview.csv", the character composed in its outfit over the chosen place, and the whole
// interface hidden so that only the composition shows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/scene_builder.h"
#include "menus/sprite_gallery.h"
#include "platform/codecs/picture_codec.h"
#include "support/sample_gl_session.h"
#include "support/open_over_title.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using test_support::ExpectNear;
using test_support::Of;
using test_support::Rgb;

class SpriteGalleryPixels : public test_support::SampleGlTest {
protected:
    SpriteGalleryPixels() : SampleGlTest(960, 540, "sprite_gallery_pixels") {}

    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session_->Step().has_value()) << session_->message();
    }
    // BRAMBLE_SHOT=<file> keeps the frame as a PNG to look at.
    void Keep(const char* suffix) {
        const char* shot = std::getenv("BRAMBLE_SHOT");
        if (!shot) return;
        const int w = device_->screenWidth(), h = device_->screenHeight();
        const auto rgba = device_->ReadScreen(platform::PixelRect{0, 0, w, h});
        const auto png = platform::EncodePng(rgba, w, h);
        std::ofstream(std::string(shot) + suffix + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
};

TEST_F(SpriteGalleryPixels, TheCharacterOverThePlaceAndTheInterfaceHidden) {
    auto& opener = test_support::AddOpenOverTitle(*session_->objects().game, session_->engine(),
                                                  [](UIFlow& flow) { flow.OpenSpriteGallery(); });
    ASSERT_TRUE(StepUntil([&] { return opener.opened; })) << session_->message();
    UIFlow& flow = *session_->objects().uiflow;
    UIGallerySprite& g = *flow.galleryChar->GetComponent<UIGallerySprite>();
    ASSERT_TRUE(g.Press("chselect_mina"));
    ASSERT_TRUE(g.Press("bt_style_bg/bt_next"));  // the casual clothes
    Frames(40);                                   // past the fades
    device_->RenderFrame(session_->scene());
    Keep("_shown");
    // The character in the middle: her casual clothes below her head, her skin above.
    ExpectNear(At(960, 800), Of(70, 140, 90), "casual clothes");
    ExpectNear(At(920, 560), Of(236, 200, 170), "her face");
    // The option rows on the right: the caption plate of the first row, the number field's
    // paper with its digits; the character column's current button on the left.
    ExpectNear(At(1340, 210), Of(30, 40, 56), "outfit row plate", 0.12f);
    ExpectNear(At(1706, 222), Of(240, 236, 224), "the number field's paper", 0.08f);
    ExpectNear(At(50, 190), Of(200, 120, 60), "the current character's button", 0.12f);

    // Hidden: the rows give way to the place behind them, the character stays.
    const Rgb place = At(1340, 210);
    g.HideUI(false);
    Frames(30);
    device_->RenderFrame(session_->scene());
    Keep("_hidden");
    ExpectNear(At(960, 800), Of(70, 140, 90), "casual clothes, hidden interface");
    const Rgb behind = At(1340, 210);
    EXPECT_GT(std::abs(behind.r - place.r) + std::abs(behind.g - place.g) + std::abs(behind.b - place.b), 0.1f)
        << "the row plate still shows";

    // Shown again, a line and a name tag over the text window's picture.
    g.HideUI(false);
    g.EditNametag();
    g.usertext()->SetText("WELCOME TO THE GREENHOUSE");
    g.nametext()->SetText("MINA");
    g.EditTextDone();
    Frames(30);
    device_->RenderFrame(session_->scene());
    Keep("_text");
    ExpectNear(At(400, 793), Of(200, 190, 150), "the text window's upper edge", 0.08f);
}

}  // namespace
}  // namespace bramble
