// The backlog screen over the sample's first lines, drawn by the OpenGL device from the sample's
// backlog.csv: the frames' plates where the lines are and the veil where none is, the voice
// button only on voiced lines, the lines' text, the scrollbar's knob at the top of a short list
// and the close button.

#include <gtest/gtest.h>

#include <algorithm>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "menus/ui_backlog.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"
#include "support/sample_gl_session.h"
#include "ui/ui_flow.h"
#include "uisample/backlog_screen.h"

namespace bramble {
namespace {

using test_support::ExpectNear;
using test_support::Rgb;

Rgb Of(const std::uint8_t* c) { return test_support::Of(c[0], c[1], c[2]); }

class BacklogPixels : public test_support::SampleGlTest {
protected:
    BacklogPixels() : SampleGlTest(960, 540, "backlog_pixels") {}

    // The brightest pixel in a box of the frame (y from the top).
    float Brightest(float x0, float y0, float x1, float y1) {
        const int px = static_cast<int>(x0 / 2), py = static_cast<int>(y1 / 2);
        const int w = static_cast<int>((x1 - x0) / 2), h = static_cast<int>((y1 - y0) / 2);
        const auto p = device_->ReadScreen(platform::PixelRect{px, device_->screenHeight() - py, w, h});
        float best = 0.0f;
        for (std::size_t i = 0; i + 2 < p.size(); i += 4) best = std::max(best, std::min({p[i], p[i + 1], p[i + 2]}) / 255.0f);
        return best;
    }
};

// A colour of the definition's pictures at `alpha` over `under`.
Rgb Over(const std::uint8_t* c, float alpha, Rgb under) {
    const Rgb top = Of(c);
    return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha), top.b * alpha + under.b * (1 - alpha)};
}

TEST_F(BacklogPixels, TheFramesOfTheSamplesFirstLines) {
    ASSERT_TRUE(StepUntil([&] { return lines_.size() >= 4; })) << session_->message();
    UIFlow& flow = *session_->objects().uiflow;
    session_->objects().advmain->AdvOpenBacklog();
    for (int i = 0; i < 30; ++i) ASSERT_FALSE(session_->Step().has_value());
    ASSERT_EQ(flow.top(), flow.backlog);
    ASSERT_EQ(session_->engine().backlog->entries.size(), 4u);
    device_->RenderFrame(session_->scene());

    // The frames step 190 down from y 20, each 180 tall, from x 150 to 1650.
    const auto frameTop = [](int i) { return 20.0f + 190.0f * static_cast<float>(i); };
    const std::uint8_t veil[3] = {8, 12, 22};
    const Rgb plate = Over(uisample::kBacklogPlate, 235.0f / 255.0f, Over(veil, 215.0f / 255.0f, {0.1f, 0.1f, 0.1f}));
    for (int i = 0; i < 4; ++i) ExpectNear(At(175.0f, frameTop(i) + 150.0f), plate, "a line's plate", 0.06f);
    // Below the fourth line the veil: the game dimly through it, darker than a plate.
    EXPECT_LT(At(175.0f, frameTop(4) + 150.0f).b, plate.b - 0.06f);
    // The voice button beside Mina's and Tomas's lines, not beside the narration after them (the
    // first line has one: the title's system voice played as it showed).
    const Rgb voice = Of(uisample::kBacklogVoice);
    ExpectNear(At(1475.0f, frameTop(1) + 90.0f), voice, "Mina's voice button");
    ExpectNear(At(1475.0f, frameTop(2) + 90.0f), voice, "Tomas's voice button");
    ExpectNear(At(1475.0f, frameTop(3) + 90.0f), plate, "no voice on the narration", 0.06f);
    // The lines' text: light glyphs in the message box, none in a hidden frame.
    EXPECT_GT(Brightest(500.0f, frameTop(0) + 10.0f, 1200.0f, frameTop(0) + 70.0f), 0.8f);
    EXPECT_LT(Brightest(500.0f, frameTop(4) + 10.0f, 1200.0f, frameTop(4) + 70.0f), 0.5f);
    // Four lines: the knob stands at the top; the close button at the bottom right.
    ExpectNear(At(uisample::kBacklogBarX + 20.0f, uisample::kBacklogBarY + 40.0f), Of(uisample::kBacklogKnob), "knob");
    const std::uint8_t close[3] = {52, 84, 128};
    ExpectNear(At(uisample::kBacklogCloseX + 12.0f, uisample::kBacklogCloseY + 36.0f), Of(close), "close button", 0.06f);
}

}  // namespace
}  // namespace bramble
