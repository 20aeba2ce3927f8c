// Interface widgets drawn by the OpenGL device: a button's four states, a faded canvas group, a
// filled image and a rect mask, read back from the target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backends/gl/gl_device.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "support/render_fixtures.h"

namespace bramble::gl {
namespace {

using namespace platform;

// Each texel is four bytes, RGBA, so column x of row y starts at byte (y * w + x) * 4: in a
// 64-wide image, (16, 15) starts at (15 * 64 + 16) * 4 = 3904. Nothing checks the range; x and y
// must lie inside the picture.
Color At(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    const std::uint8_t* p = rgba.data() + static_cast<std::size_t>((y * w + x) * 4);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Alpha is not compared. The default tolerance of 0.03 is about 7 of 255 steps, which leaves room
// for the rounding of a value like 0.5 to eight bits.
void ExpectRgb(Color got, Color want, float tolerance = 0.03f) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// A 64 x 32 canvas drawn by a camera into a 64 x 32 target cleared to opaque black.
class UiPixels : public ::testing::Test {
protected:
    // The device is made once and shared by the tests of this suite. release() gives up ownership,
    // so it outlives each fixture; the scene and target are new for each test.
    static void SetUpTestSuite() {
        if (!device_) device_ = GlDevice::Headless(64, 32).release();
    }
    UiPixels() {
        Shader::ResetRegistry();
        RenderDevice::SetCurrent(device_);
        target = std::make_shared<RenderTexture>(64, 32);
        // The 16 is half the view's height: 32 units over 32 pixels, so one canvas unit is one
        // pixel and the tests can give positions in pixels.
        camera = &test_support::AddCamera(scene, "UICam", 16.0f, target);
        camera->backgroundColor = Color(0, 0, 0, 1);
        GameObject& c = scene.CreateUIObject("Canvas");
        canvas = &c.AddComponent<Canvas>();
        canvas->worldCamera = camera;
        c.rectTransform()->SetSizeDelta({64, 32});
        events = &scene.CreateObject("EventSystem").AddComponent<EventSystem>();
        // The same size as the target, so pointer positions and pixel positions use one scale.
        events->SetScreenSize({64, 32});
    }
    // The scene and target are members, so they are destroyed after this body has run, when no
    // device is current any more.
    ~UiPixels() override {
        RenderDevice::SetCurrent(nullptr);
        Shader::ResetRegistry();
    }

    // An image at (x, y) from the canvas's top-left, w x h, showing a white picture.
    Image& AddImage(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        GameObject& o = scene.CreateUIObject(name, parent ? parent : &canvas->gameObject());
        RectTransform& rt = *o.rectTransform();
        // Anchors and pivot all sit at the parent's top-left corner, and y grows upwards, hence
        // the -y below. An image at (8, 8) of 16 x 16 covers x 8 to 24 and y 8 to 24 counted down
        // from the top of its parent.
        rt.SetAnchorMin({0, 1});
        rt.SetAnchorMax({0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({w, h});
        rt.SetAnchoredPosition({x, -y});
        auto& im = o.AddComponent<Image>();
        // White times the image's colour is that colour, so a test can expect exactly the tint it
        // sets.
        im.sprite = Sprite::Whole(test_support::SolidTexture(Color::white()));
        return im;
    }
    // Colour at (x, y) from the target's top-left.
    Color Pixel(int x, int y) {
        // Rendering on every call lets a test change a widget and look at once. The rows read back
        // start at the bottom, hence the flip: y = 12 from the top is row 31 - 12 = 19.
        camera->Render();
        return At(device_->ReadPixels(*target, {0, 0, 64, 32}), 64, x, 31 - y);
    }

    static GlDevice* device_;
    Scene scene;
    std::shared_ptr<RenderTexture> target;
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
};
GlDevice* UiPixels::device_ = nullptr;

TEST_F(UiPixels, AButtonShowsEachOfItsFourStates) {
    Image& im = AddImage("button", 8, 8, 16, 16);
    auto& b = im.gameObject().AddComponent<Button>();
    b.SetTargetGraphic(&im);
    b.colors.normalColor = Color(1, 0, 0);
    b.colors.highlightedColor = Color(0, 1, 0);
    b.colors.pressedColor = Color(0, 0, 1);
    b.colors.selectedColor = Color(1, 1, 0);
    b.colors.disabledColor = Color(0.5f, 0.5f, 0.5f);
    // The colours were written straight into fields; this call puts the current state's colour on
    // the target graphic.
    b.RefreshState();
    ExpectRgb(Pixel(16, 16), Color(1, 0, 0));
    ExpectRgb(Pixel(40, 16), Color(0, 0, 0));  // outside the button

    // SetPointer only gives the position and whether the button is held; Process turns that into
    // hover or press. (16, 16) is inside the image's 8 to 24 square.
    events->SetPointer({16, 16}, false);
    events->Process();
    ExpectRgb(Pixel(16, 16), Color(0, 1, 0));
    events->SetPointer({16, 16}, true);
    events->Process();
    ExpectRgb(Pixel(16, 16), Color(0, 0, 1));
    // The pointer is still held down here, so this also checks that disabled wins over pressed,
    // without another Process.
    b.SetInteractable(false);
    ExpectRgb(Pixel(16, 16), Color(0.5f, 0.5f, 0.5f));

    // Sprite swap: each state its own picture.
    b.SetInteractable(true);
    // The pointer leaves the button and lets go, and the selection is cleared, so that the next
    // check starts from the normal state and not from one left by the press above.
    events->SetPointer({60, 4}, false);
    events->Process();
    events->SetSelectedGameObject(nullptr);
    b.SetTransition(Selectable::Transition::SpriteSwap);
    im.sprite = Sprite::Whole(test_support::SolidTexture(Color(1, 0, 1)));
    b.spriteState = {Sprite::Whole(test_support::SolidTexture(Color(0, 1, 1))),
                     Sprite::Whole(test_support::SolidTexture(Color(1, 1, 1))), nullptr,
                     Sprite::Whole(test_support::SolidTexture(Color(0.25f, 0.25f, 0.25f)))};
    // The image's own sprite serves as the normal picture. Full magenta also shows that the
    // earlier tint is gone: times the red normal colour it would read (1, 0, 0).
    b.RefreshState();
    ExpectRgb(Pixel(16, 16), Color(1, 0, 1));
    events->SetPointer({16, 16}, false);
    events->Process();
    ExpectRgb(Pixel(16, 16), Color(0, 1, 1));
    events->SetPointer({16, 16}, true);
    events->Process();
    ExpectRgb(Pixel(16, 16), Color(1, 1, 1));
    b.SetInteractable(false);
    ExpectRgb(Pixel(16, 16), Color(0.25f, 0.25f, 0.25f));
}

TEST_F(UiPixels, AFadedCanvasGroupBlendsItsWidgetsOverWhatIsBelow) {
    AddImage("below", 0, 0, 64, 32).color = Color(0, 0, 1);
    GameObject& group = scene.CreateUIObject("group", &canvas->gameObject());
    // Stretched from corner to corner with no extra size, the group equals the canvas, so
    // positions in it are still canvas positions.
    group.rectTransform()->SetAnchorMin({0, 0});
    group.rectTransform()->SetAnchorMax({1, 1});
    group.rectTransform()->SetSizeDelta({0, 0});
    auto& cg = group.AddComponent<CanvasGroup>();
    AddImage("faded", 0, 0, 32, 32, &group).color = Color(1, 0, 0);
    cg.alpha = 0.5f;
    // Half of red over half of blue: 0.5 * (1, 0, 0) + 0.5 * (0, 0, 1) = (0.5, 0, 0.5). The point
    // at x = 48 is beyond the 32-wide faded image and keeps pure blue.
    ExpectRgb(Pixel(16, 16), Color(0.5f, 0, 0.5f), 0.05f);
    ExpectRgb(Pixel(48, 16), Color(0, 0, 1));
    cg.alpha = 0.0f;
    ExpectRgb(Pixel(16, 16), Color(0, 0, 1));
    cg.alpha = 1.0f;
    ExpectRgb(Pixel(16, 16), Color(1, 0, 0));
}

TEST_F(UiPixels, FillsAndMasksCutThePicture) {
    Image& fill = AddImage("fill", 0, 0, 32, 16);
    fill.type = Image::Type::Filled;
    // Half of 32 is 16, so x 0 to 16 is filled: 8 is inside and 24 is not. With the origin on the
    // right the filled part is x 16 to 32 and the two swap.
    fill.SetFillAmount(0.5f);
    ExpectRgb(Pixel(8, 8), Color(1, 1, 1));
    ExpectRgb(Pixel(24, 8), Color(0, 0, 0));
    fill.fillOrigin = 1;  // from the right
    ExpectRgb(Pixel(8, 8), Color(0, 0, 0));
    ExpectRgb(Pixel(24, 8), Color(1, 1, 1));

    Image& maskImage = AddImage("mask", 32, 0, 16, 16);
    maskImage.color = Color(0, 1, 0);
    maskImage.gameObject().AddComponent<RectMask2D>();
    // Its position counts from the mask's corner at (32, 0), so it covers x 40 to 56 and y 8 to
    // 24. The mask ends at x 48 and y 16, which leaves x 40 to 48 and y 8 to 16 visible.
    AddImage("inside", 8, 8, 16, 16, &maskImage.gameObject()).color = Color(1, 0, 0);
    ExpectRgb(Pixel(44, 12), Color(1, 0, 0));  // the child inside the mask
    ExpectRgb(Pixel(36, 4), Color(0, 1, 0));   // the mask's own picture
    ExpectRgb(Pixel(52, 20), Color(0, 0, 0));  // the child's overflow is cut away
}

}  // namespace
}  // namespace bramble::gl
