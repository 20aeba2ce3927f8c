/*
 * Renders a label on a recording device and checks the result at three levels: the draw items of a
 * camera pass, the final pixels, and the items after clipping. Text becomes one quad per visible
 * glyph, textured from the font's atlas, with alpha combined from tags and canvas group. The first
 * two tests go through a full draw, while the clipping test calls AppendTextDrawItems directly to
 * compare whole and cut quads.
 */
#include "platform/text/text_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/recording_device.h"
#include "support/text_scene.h"

namespace bramble::platform {
namespace {

class TextDrawTest : public ::testing::Test {
protected:
    RecordingDevice device{64, 40};
    // Takes the address of device, so it must be declared after it: members are built in this
    // order and destroyed in reverse.
    test_support::CurrentDevice current{&device};
};

TEST_F(TextDrawTest, GlyphsAreUiQuadsOnTheAtlasWithTheirOwnAlpha) {
    test_support::TextScene s(96, 40);
    // A font with an atlas of its own, so its glyphs start on page 0 whatever other tests have
    // drawn.
    auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);
    s.text->SetFont(font);
    s.text->SetFontSize(24);
    s.text->SetText("日<alpha=#40>本 語");
    s.canvasObject->AddComponent<CanvasGroup>().alpha = 0.5f;
    s.camera->Render();
    const RenderPass* pass = device.LastPassOf("TextCam");
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->draws.size(), 3u);  // the space has no quad
    // The group's 0.5 multiplies the tag's alpha. 日 stands before the tag and keeps 0.5; the other
    // two get 0.5 * 64 / 255, about 0.125.
    const float alphas[] = {0.5f, 0.5f * 0x40 / 255.0f, 0.5f * 0x40 / 255.0f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DrawItem& d = pass->draws[i];
        EXPECT_TRUE(d.ui);
        EXPECT_EQ(d.objectName, "Label");
        EXPECT_EQ(d.mainTexture, font->atlas().page(0));
        EXPECT_EQ(d.material, font->material());
        EXPECT_NEAR(d.color.a, alphas[i], 1e-6);
        for (const Vector2& p : d.ndc) {
            EXPECT_GE(p.x, -1.0f);
            EXPECT_LE(p.x, 1.0f);
            EXPECT_GE(p.y, -1.0f);
            EXPECT_LE(p.y, 1.0f);
        }
        if (i > 0) {
            // Corner 0 is on the left and corner 2 on the right; the 0.05 lets neighbouring quads
            // overlap slightly.
            EXPECT_GT(d.ndc[0].x, pass->draws[i - 1].ndc[2].x - 0.05f);  // left to right
        }
    }
    // A material of its own replaces the font's.
    s.text->material = std::make_shared<Material>(Shader::Find("UI/Default"), "mine");
    s.camera->Render();
    EXPECT_EQ(device.LastPassOf("TextCam")->draws[0].materialName(), "mine");
    // Hidden or empty text draws nothing.
    s.text->SetText("");
    s.camera->Render();
    // The pass itself is still recorded, only without draws.
    EXPECT_TRUE(device.LastPassOf("TextCam")->draws.empty());
}

TEST_F(TextDrawTest, TheRecordingDeviceDrawsEachGlyphsCoverageAtItsPlace) {
    test_support::TextScene s(64, 40);
    s.text->SetFont(Font::ForLanguage(FontLanguage::Japanese));
    s.text->SetFontSize(24);
    s.text->SetText("日本");
    const std::vector<float> got = s.Draw();
    const std::vector<float> want = s.Expected();
    int ink = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Pixels are stored row by row, 64 to a row, so index 130 is reported as pixel 2, 2.
        EXPECT_NEAR(got[i], want[i], 0.02f) << "pixel " << i % 64 << ", " << i / 64;
        ink += want[i] > 0.5f;
    }
    // Without a minimum of inked pixels, two blank images would pass the comparison.
    EXPECT_GT(ink, 60);
    // The atlas grew while drawing; the device took the page at its new revision.
    const std::uint64_t revision = s.text->EffectiveFont()->atlas().page(0)->revision();
    s.text->SetText("日本語");
    s.Draw();
    // 日 and 本 were drawn above, so 語 is the new glyph that must raise the revision. A device still
    // holding the old page would lack it in the next comparison.
    EXPECT_GT(s.text->EffectiveFont()->atlas().page(0)->revision(), revision);
    EXPECT_EQ(s.Draw(), s.Expected());
}

// Under a rect mask the quads are cut to the mask, their texture rectangles alike.
TEST_F(TextDrawTest, AClipCutsGlyphQuadsAndTheirTextureRectangles) {
    test_support::TextScene s(96, 40);
    s.text->SetFont(Font::ForLanguage(FontLanguage::Japanese));
    s.text->SetFontSize(24);
    s.text->SetText("日本語");
    const Rect canvas = s.canvasObject->rectTransform()->rect();
    std::vector<DrawItem> whole;
    AppendTextDrawItems(*s.text, *s.canvasObject, canvas, 1.0f, whole);
    ASSERT_EQ(whole.size(), 3u);
    // the clip: from the canvas's left edge to the middle of the first glyph
    const float mid = (whole[0].world[0].x + whole[0].world[2].x) / 2;
    // The clip keeps the canvas's full height, so only the horizontal cut is tested.
    const Rect clip(canvas.xMin(), canvas.yMin(), mid - canvas.xMin(), canvas.height);
    std::vector<DrawItem> cut;
    AppendTextDrawItems(*s.text, *s.canvasObject, canvas, 1.0f, cut, clip);
    // The second and third glyphs lie wholly beyond the clip and must be dropped, not kept as
    // quads of no width.
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NEAR(cut[0].world[2].x, mid, 1e-3);
    EXPECT_EQ(cut[0].world[0], whole[0].world[0]);
    // Half the quad must show half the texture: a uv width of 0.2 becomes 0.1. Left uncut, the
    // whole glyph would be squeezed into the remaining space.
    EXPECT_NEAR(cut[0].uv[2].x - cut[0].uv[0].x, (whole[0].uv[2].x - whole[0].uv[0].x) / 2, 1e-6);
    EXPECT_EQ(cut[0].uv[0], whole[0].uv[0]);
    // a clip beside the text leaves nothing
    std::vector<DrawItem> none;
    AppendTextDrawItems(*s.text, *s.canvasObject, canvas, 1.0f, none, Rect(canvas.xMax() + 1, 0, 10, 10));
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace bramble::platform
