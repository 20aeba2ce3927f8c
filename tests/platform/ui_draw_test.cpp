// The draw items of interface widgets, as the recording device receives them: a control's state
// sprite and tint, a canvas group's alpha, a fill's part of the quad and texture, and rect masks.
#include <gtest/gtest.h>

#include "platform/recording_device.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"

namespace bramble::platform {
namespace {

// A 200 by 100 canvas drawn by one camera into a recording device of the same size, so one canvas
// unit is 1/100 in device x and 1/50 in device y.
class UiDrawTest : public ::testing::Test {
protected:
    UiDrawTest() {
        RenderDevice::SetCurrent(&device);
        GameObject& cam = scene.CreateObject("UICam");
        camera = &cam.AddComponent<Camera>();
        GameObject& c = scene.CreateUIObject("Canvas");
        c.AddComponent<Canvas>().worldCamera = camera;
        c.rectTransform()->SetSizeDelta({200, 100});
        canvas = &c;
    }
    // Runs before the members are destroyed, so the current device is already null when the scene
    // and then the device go.
    ~UiDrawTest() override { RenderDevice::SetCurrent(nullptr); }

    // Places an image by its top-left corner with y down, relative to the parent or, without one,
    // to the canvas. Each image gets a texture of its own, used whole, so uv runs from 0 to 1
    // before any cut.
    Image& Add(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        GameObject& o = scene.CreateUIObject(name, parent ? parent : canvas);
        RectTransform& rt = *o.rectTransform();
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({w, h});
        rt.SetAnchoredPosition({x, -y});
        auto& im = o.AddComponent<Image>();
        im.sprite = Sprite::Whole(std::make_shared<Texture>(4, 4));
        return im;
    }
    // Renders the camera once and returns a copy of the items its last pass recorded. The pass is
    // looked up by the name of the camera's object, so that name and the string here must agree.
    std::vector<DrawItem> Draws() {
        device.RenderCamera(*camera);
        return device.LastPassOf("UICam")->draws;
    }
    // Returns the first item of that name, or null when the widget drew nothing. The pointer goes
    // into the given vector, so keep the vector in a variable and look the item up again after
    // reassigning it.
    const DrawItem* Item(const std::vector<DrawItem>& draws, const std::string& name) {
        for (const DrawItem& d : draws) {
            if (d.objectName == name) return &d;
        }
        return nullptr;
    }

    RecordingDevice device{200, 100};
    Scene scene;
    Camera* camera = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(UiDrawTest, StateSpritesTintsAndGroupAlpha) {
    Image& im = Add("button", 0, 0, 50, 50);
    auto& b = im.gameObject().AddComponent<Button>();
    b.SetTargetGraphic(&im);
    b.colors.disabledColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
    b.SetInteractable(false);
    auto group = &canvas->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    im.color = Color(1, 0, 0, 1);
    auto draws = Draws();
    const DrawItem* d = Item(draws, "button");
    ASSERT_NE(d, nullptr);
    // Red 1 times the tint's 0.5 gives 0.5; alpha is 1 x 0.5 from the tint x 0.5 from the group.
    EXPECT_EQ(d->color, Color(0.5f, 0, 0, 0.25f));
    EXPECT_EQ(d->mainTexture, im.sprite->texture);

    b.SetInteractable(true);
    b.SetTransition(Selectable::Transition::SpriteSwap);
    auto pressed = Sprite::Whole(std::make_shared<Texture>(2, 2));
    b.spriteState.disabledSprite = pressed;
    b.SetInteractable(false);
    draws = Draws();
    ASSERT_NE(Item(draws, "button"), nullptr);
    EXPECT_EQ(Item(draws, "button")->mainTexture, pressed->texture);
    // Sprite swapping takes the place of the tint: the image's red stays full and only the group's
    // 0.5 acts on the alpha.
    EXPECT_EQ(Item(draws, "button")->color, Color(1, 0, 0, 0.5f));
}

TEST_F(UiDrawTest, FillsAndMasksCutTheQuadAndItsTexture) {
    // One fill setting and the part that should remain. Quad and texture are cut by the same
    // share: a quarter from the right leaves device x -0.25 to 0 and u 0.75 to 1. Origin 0 is left
    // or bottom, origin 1 is right or top.
    struct Case {
        const char* what;
        Image::FillMethod method;
        int origin;
        float amount;
        Rect ndc;  // x min, y min, width, height in device coordinates
        Rect uv;
    };
    // The image covers the canvas's left half: x -1..0, y -1..1.
    const Case cases[] = {
        {"horizontal from the left", Image::FillMethod::Horizontal, 0, 0.25f, {-1, -1, 0.25f, 2}, {0, 0, 0.25f, 1}},
        {"horizontal from the right", Image::FillMethod::Horizontal, 1, 0.25f, {-0.25f, -1, 0.25f, 2}, {0.75f, 0, 0.25f, 1}},
        {"vertical from the bottom", Image::FillMethod::Vertical, 0, 0.5f, {-1, -1, 1, 1}, {0, 0, 1, 0.5f}},
        {"vertical from the top", Image::FillMethod::Vertical, 1, 0.5f, {-1, 0, 1, 1}, {0, 0.5f, 1, 0.5f}},
        {"radial is drawn whole", Image::FillMethod::Radial360, 0, 0.5f, {-1, -1, 1, 2}, {0, 0, 1, 1}},
    };
    Image& im = Add("fill", 0, 0, 100, 100);
    im.type = Image::Type::Filled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        im.fillMethod = c.method;
        im.fillOrigin = c.origin;
        im.SetFillAmount(c.amount);
        const auto draws = Draws();
        const DrawItem* d = Item(draws, "fill");
        ASSERT_NE(d, nullptr);
        // Corner 0 is the minimum and corner 2 the maximum, so these two fix the whole rectangle.
        EXPECT_NEAR(d->ndc[0].x, c.ndc.xMin(), 1e-5f);
        EXPECT_NEAR(d->ndc[0].y, c.ndc.yMin(), 1e-5f);
        EXPECT_NEAR(d->ndc[2].x, c.ndc.xMax(), 1e-5f);
        EXPECT_NEAR(d->ndc[2].y, c.ndc.yMax(), 1e-5f);
        EXPECT_NEAR(d->uv[0].x, c.uv.xMin(), 1e-5f);
        EXPECT_NEAR(d->uv[0].y, c.uv.yMin(), 1e-5f);
        EXPECT_NEAR(d->uv[2].x, c.uv.xMax(), 1e-5f);
        EXPECT_NEAR(d->uv[2].y, c.uv.yMax(), 1e-5f);
    }
    im.fillMethod = Image::FillMethod::Horizontal;
    im.SetFillAmount(0);
    const auto empty = Draws();
    // An empty fill yields no item at all, not a quad of zero width.
    EXPECT_EQ(Item(empty, "fill"), nullptr);

    // A mask over the canvas's right half; a child half inside it, and one wholly outside.
    Image& mask = Add("mask", 100, 0, 100, 100);
    mask.gameObject().AddComponent<RectMask2D>();
    // Lies at canvas x 150 to 250 and is cut at the mask's edge, 200: device x 0.5 to 1, with u
    // ending at 0.5.
    Add("half", 50, 0, 100, 50, &mask.gameObject());
    // Lies at canvas x 0 to 50, left of the mask's start at 100.
    Add("outside", -100, 0, 50, 50, &mask.gameObject());
    const auto draws = Draws();
    const DrawItem* half = Item(draws, "half");
    ASSERT_NE(half, nullptr);
    EXPECT_NEAR(half->ndc[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(half->ndc[2].x, 1.0f, 1e-5f);
    EXPECT_NEAR(half->uv[2].x, 0.5f, 1e-5f);
    EXPECT_EQ(Item(draws, "outside"), nullptr);
}

}  // namespace
}  // namespace bramble::platform
