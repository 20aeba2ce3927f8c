// The sample's music gallery and episode select drawn by the OpenGL device: the backdrops, the
// current track tinted, a track not yet heard dimmed, the play control on while music plays; the
// heading and the two episodes' plates with their English name pictures.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "menus/ui_music_gallery.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

struct Rgb {
    int r, g, b;
};

class ExtrasPixels : public test_support::SampleGlTest {
protected:
    ExtrasPixels() : SampleGlTest(960, 540, "extras_pixels") {}

    void SetUp() override {
        SampleGlTest::SetUp();
        if (!session_) return;  // skipped
        session_->stayAtTitle = true;
        ASSERT_TRUE(StepUntil([&] { return session_->engine().lateLoadDone() && flow().top() == flow().titleMenu; }))
            << session_->message();
        Steps(60);  // the title's music
    }
    UIFlow& flow() { return *session_->objects().uiflow; }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session_->Step().has_value()) << session_->message();
    }
    void Draw() {
        device_->RenderFrame(session_->scene());
        if (const char* dump = std::getenv("BRAMBLE_DUMP_FRAME")) {
            const auto f = device_->ReadScreen(platform::PixelRect{0, 0, 960, 540});
            FILE* out = std::fopen(dump, "wb");
            std::fprintf(out, "P6 960 540 255\n");
            for (int y = 539; y >= 0; --y)
                for (int x = 0; x < 960; ++x) std::fwrite(&f[(static_cast<std::size_t>(y) * 960 + x) * 4], 1, 3, out);
            std::fclose(out);
        }
    }
    // The screen at a point of the 1920 x 1080 frame (y from the top).
    Rgb At(int x, int y) {
        const auto p = device_->ReadScreen(platform::PixelRect{x / 2, device_->screenHeight() - 1 - y / 2, 1, 1});
        return {p[0], p[1], p[2]};
    }
    static void ExpectNear(Rgb got, Rgb want, const char* what, int tolerance = 12) {
        EXPECT_NEAR(got.r, want.r, tolerance) << what;
        EXPECT_NEAR(got.g, want.g, tolerance) << what;
        EXPECT_NEAR(got.b, want.b, tolerance) << what;
    }
};

TEST_F(ExtrasPixels, TheMusicGallery) {
    flow().OpenOptions();
    flow().OpenGalleryMusic();
    Steps(30);
    ASSERT_EQ(flow().top(), flow().galleryMusic);
    Draw();
    ExpectNear(At(100, 200), {24, 44, 64}, "the backdrop");
    // The title music (the second track, right column, first row) is current: tinted blue.
    ExpectNear(At(1000, 330), {128, 128, 255}, "the current track");
    // The greenhouse (left column) has not been heard: dimmed, neither white nor the current tint.
    const Rgb locked = At(200, 330);
    EXPECT_LT(locked.r, 200);
    EXPECT_LT(locked.b, 200);
    // The heading, the play control on (music plays) and the previous button off.
    ExpectNear(At(700, 135), {60, 90, 130}, "the heading");
    ExpectNear(At(600, 920), {210, 170, 70}, "play, on");
    ExpectNear(At(340, 920), {70, 100, 150}, "previous");
}

TEST_F(ExtrasPixels, TheEpisodeSelect) {
    flow().OpenEpisodeSelect();
    Steps(30);
    ASSERT_EQ(flow().top(), flow().episodelist);
    Draw();
    ExpectNear(At(100, 100), {44, 32, 56}, "the backdrop");
    ExpectNear(At(560, 110), {90, 70, 120}, "the heading");
    // The first episode's plate, right of its name, and the names of both episodes.
    ExpectNear(At(1600, 400), {42, 60, 90}, "the first plate");
    ExpectNear(At(540, 420), {200, 150, 60}, "spring's name");
    ExpectNear(At(540, 790), {200, 150, 60}, "harvest's name");
    // Under the second episode the list ends: the backdrop again.
    ExpectNear(At(1600, 1040), {44, 32, 56}, "below the list");
}

}  // namespace
}  // namespace bramble
