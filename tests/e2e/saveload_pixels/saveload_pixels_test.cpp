// The sample's save and load screens as drawn: the backdrop and the tabs, the autosave row dimmed,
// a row of the reader's own at full strength with its thumbnail (the story's picture) and its
// date, the new-slot button on the save screen only.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine_main.h"
#include "menus/ui_saveload.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "state/save_data_file.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

constexpr int kW = 960, kH = 540;  // half the 1920 x 1080 frame
using Rgb = std::array<int, 3>;

class SaveLoadPixels : public test_support::SampleGlTest {
protected:
    SaveLoadPixels() : SampleGlTest(kW, kH, "saveload_pixels") {}

    std::vector<std::uint8_t> Frame(const char* name) {
        device_->RenderFrame(session_->scene());
        auto f = device_->ReadScreen(platform::PixelRect{0, 0, kW, kH});
        if (const char* dump = std::getenv("BRAMBLE_DUMP_FRAME")) {
            const auto png = platform::EncodePng(f, kW, kH);
            FILE* out = std::fopen((std::string(dump) + "_" + name + ".png").c_str(), "wb");
            std::fwrite(png.data(), 1, png.size(), out);
            std::fclose(out);
        }
        return f;
    }
    // The pixel at (x, y) of the 1920 x 1080 frame, y from the top.
    static Rgb At(const std::vector<std::uint8_t>& f, int x, int y) {
        const int px = x / 2, py = kH - 1 - y / 2;
        const std::size_t i = (static_cast<std::size_t>(py) * kW + px) * 4;
        return {f[i], f[i + 1], f[i + 2]};
    }
    static bool Near(Rgb a, Rgb b, int tolerance = 10) {
        return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
               std::abs(a[2] - b[2]) <= tolerance;
    }
    // Points of the frame's rectangle brighter than 200 in every channel (a text's strokes).
    static int Bright(const std::vector<std::uint8_t>& f, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const Rgb c = At(f, x, y);
                if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++n;
            }
        return n;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) session_->Step();
    }
};

TEST_F(SaveLoadPixels, TheSaveAndLoadScreensShowTheirRows) {
    ASSERT_TRUE(StepUntil([&] { return lines_.size() >= 2; })) << session_->message();
    EngineMain& e = session_->engine();
    ASSERT_TRUE(e.savedata->SaveFile(1)) << e.savedata->lastError();
    const auto rows = e.savedata->EnumerateSaves(SaveDataFile::Type::SaveFile);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[1].picpng.has_value());
    const auto thumb = platform::DecodePicture(*rows[1].picpng);
    ASSERT_TRUE(thumb.has_value());
    UIFlow& flow = *session_->objects().uiflow;
    flow.OpenSaveMenu();
    Steps(30);
    const auto save = Frame("save");

    // The backdrop beside the list, the tabs (the shown screen's lit), the back button.
    const Rgb tab{52, 84, 128}, lit{80, 124, 184};
    EXPECT_TRUE(Near(At(save, 60, 700), {33, 41, 53}, 14)) << At(save, 60, 700)[0];
    EXPECT_TRUE(Near(At(save, 172, 120), lit)) << At(save, 172, 120)[0];
    EXPECT_TRUE(Near(At(save, 472, 120), tab)) << At(save, 472, 120)[0];
    EXPECT_TRUE(Near(At(save, 1572, 120), {70, 78, 92})) << At(save, 1572, 120)[0];
    // Row 0 (no autosave yet: rows existed, so opening made none) at half strength over the
    // backdrop; row 1 whole.
    const Rgb plate{44, 58, 78};
    const Rgb dimmed = At(save, 1000, 210);
    const Rgb whole = At(save, 1000, 530);
    EXPECT_TRUE(Near(whole, plate)) << whole[0] << " " << whole[1] << " " << whole[2];
    EXPECT_FALSE(Near(dimmed, plate, 4)) << dimmed[0];
    EXPECT_LT(dimmed[2], plate[2]);
    // Row 1's thumbnail (x 200..522, y 561..742) is its saved picture: the same mean colour over
    // its left, middle and right thirds.
    const auto thumbMean = [&](int third) {
        Rgb sum{0, 0, 0};
        int n = 0;
        for (int ty = 0; ty < thumb->height; ty += 2)
            for (int tx = third * thumb->width / 3; tx < (third + 1) * thumb->width / 3; tx += 2) {
                const std::size_t i = (static_cast<std::size_t>(ty) * thumb->width + tx) * 4;
                for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += thumb->pixels[i + static_cast<std::size_t>(c)];
                ++n;
            }
        return Rgb{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    const auto shownMean = [&](const std::vector<std::uint8_t>& f, int third) {
        Rgb sum{0, 0, 0};
        int n = 0;
        for (int y = 562; y < 742; y += 2)
            for (int x = 200 + third * 322 / 3; x < 200 + (third + 1) * 322 / 3; x += 2) {
                const Rgb c = At(f, x, y);
                for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += c[static_cast<std::size_t>(k)];
                ++n;
            }
        return Rgb{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    for (int third = 0; third < 3; ++third)
        EXPECT_TRUE(Near(shownMean(save, third), thumbMean(third), 12)) << "third " << third;
    // Its date and text in light strokes.
    EXPECT_GT(Bright(save, 560, 540, 1260, 600), 20);
    EXPECT_GT(Bright(save, 560, 620, 1700, 760), 20);
    // The new-slot button under the rows (only on the save screen).
    const Rgb newSlot{40, 86, 70};
    EXPECT_TRUE(Near(At(save, 300, 960), newSlot)) << At(save, 300, 960)[1];

    flow.OpenLoadMenu(true);
    Steps(30);
    const auto load = Frame("load");
    EXPECT_FALSE(Near(At(load, 300, 960), newSlot));
    EXPECT_TRUE(Near(At(load, 172, 120), tab));
    EXPECT_TRUE(Near(At(load, 472, 120), lit));
    EXPECT_TRUE(Near(At(load, 1000, 530), plate));
    // Row 1 shows the same picture.
    for (int third = 0; third < 3; ++third) EXPECT_TRUE(Near(shownMean(load, third), thumbMean(third), 12));
}

}  // namespace
}  // namespace bramble
