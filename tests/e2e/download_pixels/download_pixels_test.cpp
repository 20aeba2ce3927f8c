// The sample's download screen over the story: its box, its bar filled as far as the needed
// bytes have come, the texts of its progress; and the ring over the text window while downloads
// run in the background, gone at 100 %.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/engine_main.h"
#include "media/assets/downloader.h"
#include "menus/ui_download.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

constexpr int kW = 960, kH = 540;  // half the 1920 x 1080 frame

class DownloadPixels : public test_support::SampleGlTest {
protected:
    DownloadPixels() : SampleGlTest(kW, kH, "download_pixels") {}

    std::vector<std::uint8_t> Frame() {
        device_->RenderFrame(session_->scene());
        auto f = device_->ReadScreen(platform::PixelRect{0, 0, kW, kH});
        if (const char* dump = std::getenv("BRAMBLE_DUMP_FRAME")) {
            FILE* out = std::fopen(dump, "wb");
            std::fprintf(out, "P6 %d %d 255\n", kW, kH);
            for (int y = kH - 1; y >= 0; --y)
                for (int x = 0; x < kW; ++x) std::fwrite(&f[(static_cast<std::size_t>(y) * kW + x) * 4], 1, 3, out);
            std::fclose(out);
        }
        return f;
    }
    // The pixel at (x, y) of the 1920 x 1080 frame, y from the top: R, G, B.
    static std::array<int, 3> At(const std::vector<std::uint8_t>& f, int x, int y) {
        const int px = x / 2, py = kH - 1 - y / 2;
        const std::size_t i = (static_cast<std::size_t>(py) * kW + px) * 4;
        return {f[i], f[i + 1], f[i + 2]};
    }
    static bool Near(std::array<int, 3> a, std::array<int, 3> b, int tolerance = 12) {
        return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
    }
};

TEST_F(DownloadPixels, TheScreenShowsItsBoxBarAndProgress) {
    ASSERT_TRUE(StepUntil([&] { return !lines_.empty(); })) << session_->message();
    UIFlow& flow = *session_->objects().uiflow;
    DownloadableAsset& ep1 = *DownloadableAsset::GetEpisode(1);
    DownloadableAsset& ep2 = *DownloadableAsset::GetEpisode(2);
    DownloadableAsset& ep3 = *DownloadableAsset::GetEpisode(3);
    for (DownloadableAsset* a : {&ep1, &ep2, &ep3}) a->Size = std::int64_t{100} << 20;
    flow.OpenDownload(ep1, false);
    ASSERT_TRUE(StepUntil([&] { return flow.download->activeInHierarchy(); }));
    auto& screen = *flow.download->GetComponent<UIDownload>();
    // Three assets of 100 MB, the needed one second: 150 MB done is 75 % of the 200 MB needed.
    screen.UpdateProgress(150.0 * 1048576.0, {&ep2, &ep1, &ep3});
    EXPECT_EQ(screen.progressMegabytes()->text(), "(150MB/200MB)");
    EXPECT_EQ(screen.progressPercents()->text(), "75%");
    EXPECT_FLOAT_EQ(screen.fill()->fillAmount, 0.75f);
    for (int i = 0; i < 30; ++i) session_->Step();  // the screen's cross-fade
    const auto f = Frame();
    // The bar (460..1460 at 630..674): filled to 75 %, its groove beyond.
    EXPECT_TRUE(Near(At(f, 800, 652), {90, 150, 200})) << At(f, 800, 652)[0];
    EXPECT_TRUE(Near(At(f, 1400, 652), {200, 200, 205})) << At(f, 1400, 652)[0];
    // The box behind the texts, the dimmed story around it.
    EXPECT_TRUE(Near(At(f, 400, 320), {238, 234, 224}));
    const auto around = At(f, 100, 100);
    EXPECT_LT(around[0] + around[1] + around[2], 3 * 200);
    // Nothing is known of the sizes: 0 %, an empty bar, never a NaN.
    screen.UpdateProgress(10.0, {&ep3});
    EXPECT_EQ(screen.progressPercents()->text(), "0%");
    EXPECT_FLOAT_EQ(screen.fill()->fillAmount, 0.0f);
}

TEST_F(DownloadPixels, TheRingShowsOverTheTextWindowAndGoesAtTheEnd) {
    ASSERT_TRUE(StepUntil([&] { return !lines_.empty() && session_->objects().advmain->shown(); })) << session_->message();
    ASSERT_NE(UIDownloadProgress::inst, nullptr);
    UIDownloadProgress& ring = *UIDownloadProgress::inst;
    const auto before = Frame();
    ring.DoSetProgress(0.5f);
    for (int i = 0; i < 20; ++i) session_->Step();
    EXPECT_TRUE(ring.visible());
    EXPECT_EQ(ring.text()->text(), "50%");
    const auto shown = Frame();
    // The ring's disc in the top-right corner (1760..1880 x 40..160): its lit half.
    int changed = 0;
    for (int y = 40; y < 160; y += 4)
        for (int x = 1760; x < 1880; x += 4)
            if (!Near(At(before, x, y), At(shown, x, y), 24)) ++changed;
    EXPECT_GT(changed, 100);
    ring.DoSetProgress(1.0f);
    for (int i = 0; i < 20; ++i) session_->Step();
    EXPECT_FALSE(ring.visible());
    // Hidden text window: the ring never shows.
    session_->objects().advmain->AdvGrp_Hide(true, false);
    ring.DoSetProgress(0.3f);
    for (int i = 0; i < 20; ++i) session_->Step();
    EXPECT_FALSE(ring.visible());
}

}  // namespace
}  // namespace bramble
