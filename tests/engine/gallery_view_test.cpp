// The picture view of the CG gallery through the engine over a picture taller than the frame:
// where it starts, panning by drag, arrow keys and the pad within its overhang, the pad's and the
// keyboard's view clicks, and the pad's X stepping the category.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "fixtures/media_builder.h"
#include "fixtures/picture_shapes.h"
#include "menus/ui_gallery.h"
#include "platform/input_state.h"
#include "platform/transform.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using testing::EngineHarness;

// Joystick buttons: Enter B 1, X 2, the d-pad's down 21.
constexpr std::int32_t kEnter = 1, kX = 2, kDpadDown = PadMap::kDpadDown;

std::string Picture(int w, int h, std::uint8_t g) {
    const auto bytes = fixtures::EncodeScreenPicture(fixtures::Pixels::Solid(w, h, 40, g, 60, 255), "picture");
    return {bytes.begin(), bytes.end()};
}

class GalleryView : public ::testing::Test {
protected:
    GalleryView() : h([] {
          auto game = testing::GameWithMain("【A】one\n");
          game.System("def/extoption.txt", "UnlockGallery\n");
          game.System("def/cglist.csv", "thumb 1 tall wide\nthumb 2 wide\n");
          game.System("thumbnails/thumb.webp", Picture(320, 180, 100));
          game.System("evcg/tall.webp", Picture(1920, 2160, 140));
          game.System("evcg/wide.webp", Picture(1920, 1080, 200));
          return game;
      }()) {}
    ~GalleryView() override {
        InputManager::SetInput(nullptr);
        PadMap::SetJoystickSource(nullptr);
    }
    void SetUp() override {
        h.Create();
        ASSERT_TRUE(h.ReachTitle());
        InputManager::SetInput(&input);
        PadMap::SetJoystickSource([this](std::int32_t b) { return pad.count(b) > 0; });
        flow = h.objects.uiflow;
        flow->OpenGalleryCG();
        g = flow->galleryCg->GetComponent<UIGallery>();
    }
    void Frame(const std::function<void(platform::InputState&)>& feed = nullptr) {
        input.BeginFrame();
        if (feed) feed(input);
        h.Frames(1);
    }
    void TapPad(std::int32_t button) {
        pad.insert(button);
        Frame();
        pad.erase(button);
        for (int i = 0; i < 3; ++i) Frame();
    }
    float Y() const { return g->imgviewobj()->rectTransform()->anchoredPosition().y; }

    EngineHarness h;
    platform::InputState input;
    std::set<std::int32_t> pad;
    UIFlow* flow = nullptr;
    UIGallery* g = nullptr;
};

TEST_F(GalleryView, ATallPicturePansWithinItsOverhang) {
    g->EntryClick(*g->items()[0].grp);
    ASSERT_EQ(flow->top(), g->imgviewgrp);
    ASSERT_TRUE(g->idatacg());
    EXPECT_EQ(g->idatacg()->logicalheight(), 2160);
    EXPECT_FLOAT_EQ(Y(), 540.0f);  // its middle in the frame
    // The picture follows the finger (deltas point up): up by 100 shows more of its bottom; far
    // down it stops at its top, far up at its bottom.
    g->OnDragImage(platform::Vector2(0.0f, 100.0f));
    EXPECT_FLOAT_EQ(Y(), 640.0f);
    g->OnDragImage(platform::Vector2(0.0f, -5000.0f));
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    g->PanImage(-5000.0f);
    EXPECT_FLOAT_EQ(Y(), 1080.0f);
    // The arrow keys at 1000 a second, the pad's d-pad by 40 a frame.
    Frame([](platform::InputState& in) { in.KeyDown("Up"); });
    EXPECT_NEAR(Y(), 1080.0f - 1000.0f / 60.0f, 0.5f);
    Frame([](platform::InputState& in) { in.KeyUp("Up"); });
    const float before = Y();
    g->PanImage(400.0f);
    pad.insert(kDpadDown);
    Frame();
    Frame();
    pad.erase(kDpadDown);
    EXPECT_GT(Y(), before - 400.0f);
    // The drag held a finger: the pad's Enter counts it down, the next one shows the next picture.
    TapPad(kEnter);
    ASSERT_TRUE(g->idatacg());
    EXPECT_EQ(g->idatacg()->logicalheight(), 2160);
    TapPad(kEnter);
    ASSERT_TRUE(g->idatacg());
    EXPECT_EQ(g->idatacg()->logicalheight(), 1080);
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    g->PanImage(300.0f);  // a picture of the frame's height does not pan
    EXPECT_FLOAT_EQ(Y(), 0.0f);
    // Return on the keyboard: no picture left, the view closes.
    Frame([](platform::InputState& in) { in.KeyDown("Return"); });
    EXPECT_EQ(flow->top(), flow->galleryCg);
    EXPECT_FALSE(g->idatacg());
}

TEST_F(GalleryView, ThePadsXStepsTheCategory) {
    EXPECT_EQ(g->category, 1);
    EXPECT_EQ(g->defs().size(), 1u);
    TapPad(kX);
    EXPECT_EQ(g->category, 2);
    EXPECT_EQ(g->defs().size(), 1u);
    EXPECT_TRUE(g->items()[0].unlock);
    EXPECT_FALSE(g->items()[1].grp->activeSelf());
}

}  // namespace
}  // namespace bramble
