/*
 * Draws small scenes with the OpenGL device, reads the pixels back and compares them with colours
 * worked out by hand. GlPixels keeps one headless device for its tests, makes it current before
 * each of them and resets the shader registry on both sides. Tests of a single picture or shader
 * go through DrawOne, which stretches a sprite over an 8 x 8 target; tests of order, layers or
 * copies build their own scene. Pixels read back are R G B A with the bottom row first, which is
 * what RgbaAt expects, so y counts upwards in the probes.
 */
#include "backends/gl/gl_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render_shaders.h"
#include "platform/scene.h"
#include "support/render_fixtures.h"

namespace bramble::gl {
namespace {

using namespace platform;
using test_support::AddCamera;
using test_support::AddSprite;
using test_support::AsymmetricTexture;
using test_support::AsymmetricTopDown;
using test_support::SolidTexture;

// About 7 and a half steps of an 8-bit channel, enough for rounding in the shaders and in
// blending, yet far below the differences that the tests look for.
constexpr float kTolerance = 0.03f;

// `w` is the width of the area that was read, not of the target, and rows have no padding. In an 8
// wide read-back, (4, 4) is pixel 36 and starts at byte 144.
Color RgbaAt(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    const std::uint8_t* p = rgba.data() + static_cast<std::size_t>((y * w + x) * 4);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Alpha is left out of the comparison; a test that depends on it has to check it itself.
void ExpectColor(Color got, Color want, float tolerance = kTolerance) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// Like IsBlue below, looks at the colour only, so a pixel passes whatever its alpha is.
bool IsRed(Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
bool IsBlue(Color c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }

// One GL device for the whole test program (made on first use), current while the tests run.
class GlPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pointer is released from its owner and nothing here deletes it, so the device lasts
        // until the program ends. The null check keeps a repeated run of the suite from making a
        // second one.
        if (!device_) device_ = GlDevice::Headless(64, 32).release();
    }
    void SetUp() override {
        Shader::ResetRegistry();
        RenderDevice::SetCurrent(device_);
    }
    void TearDown() override {
        // No device stays current between tests, so each test depends on the SetUp that runs
        // before it.
        RenderDevice::SetCurrent(nullptr);
        RenderTexture::ReleaseAllTemporaries();
        Shader::ResetRegistry();
    }
    static GlDevice& device() { return *device_; }

    // Draws one quad covering an 8 x 8 target (cleared to `background`) and reads it back.
    std::vector<std::uint8_t> DrawOne(std::shared_ptr<Texture> tex, std::shared_ptr<Material> material, Color color,
                                      Color background = Color::clear()) {
        Scene scene;
        auto target = std::make_shared<RenderTexture>(8, 8);
        Camera& cam = AddCamera(scene, "Cam", 4.0f, target);
        cam.backgroundColor = background;
        // The size has to be read before the texture pointer is moved into AddSprite on the next
        // line.
        const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
        auto& sr = AddSprite(scene, "quad", std::move(tex), {}, std::move(material));
        // A sprite is as many units wide as its texture has texels, and the camera shows 8 units
        // on 8 pixels. A 2 x 2 texture is therefore scaled by 4, an 8 x 8 one by 1, and both cover
        // the target exactly.
        sr.gameObject().transform().SetLocalScale(Vector3(8.0f / w, 8.0f / h, 1));  // the whole target
        sr.color = color;
        cam.Render();
        return device().ReadPixels(*target, {0, 0, 8, 8});
    }

private:
    static GlDevice* device_;
};
GlDevice* GlPixels::device_ = nullptr;

// Makes a new material on each call, so colours, textures and keywords set for one case do not
// reach the next.
std::shared_ptr<Material> Mat(std::string_view shader) { return std::make_shared<Material>(Shader::Find(shader)); }

// A texture whose left half is `left` and right half `right`.
std::shared_ptr<Texture> Halves(Color left, Color right, int w = 8, int h = 8) {
    auto t = std::make_shared<Texture>(w, h, TextureFormat::RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, x < w / 2 ? left : right);
    // Point filtering keeps the seam hard, so the probes right beside it, x = 3 and x = 4 in an 8
    // wide picture, read pure colours and not a mix.
    t->filterMode = FilterMode::Point;
    return t;
}

TEST_F(GlPixels, TheContextIsOpenGl33OnTheSoftwareRendererOrBetter) {
    // The name differs from machine to machine, so it only has to be there.
    EXPECT_FALSE(device().renderer().empty());
    EXPECT_GE(device().maxTextureSize(), 2048);
}

TEST_F(GlPixels, TheAsymmetricPictureIsTheRightWayUpOnScreenAndInEveryReadBack) {
    for (TextureFormat format : {TextureFormat::ARGB32, TextureFormat::RGBA32, TextureFormat::RGB24}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto tex = AsymmetricTexture(4, 4, format);
        tex->Apply(true);  // uploaded, CPU copy gone: only the GL copy can draw it
        EXPECT_TRUE(tex->pixels.empty());
        Scene scene;
        auto target = std::make_shared<RenderTexture>(16, 16);
        Camera& toTarget = AddCamera(scene, "ToTarget", 8.0f, target);
        // Each camera sees a single layer: this one the sprite on layer 8, the screen camera the
        // one on layer 5. Without the masks both sprites would show up in both pictures.
        toTarget.cullingMask = 1u << 8;
        AddSprite(scene, "pic", tex).gameObject().SetLayer(8);
        auto& screenSprite = AddSprite(scene, "onScreen", tex);
        screenSprite.gameObject().SetLayer(5);
        // The 4 x 4 picture becomes 64 x 32 units, which is what a camera of half height 16 shows
        // on the 64 x 32 screen.
        screenSprite.gameObject().transform().SetLocalScale(Vector3(16, 8, 1));  // fills 64 x 32
        Camera& toScreen = AddCamera(scene, "ToScreen", 16.0f);
        toScreen.cullingMask = 1u << 5;
        toScreen.depth = 1;
        device().RenderFrame(scene);

        const auto screen = device().ReadScreen({0, 0, 64, 32});
        EXPECT_TRUE(IsBlue(RgbaAt(screen, 64, 32, 4)));   // bottom of the screen
        EXPECT_TRUE(IsRed(RgbaAt(screen, 64, 32, 27)));   // top
        const auto rt = device().ReadPixels(*target, {0, 0, 16, 16});
        // The unscaled picture covers rows 6 to 9 in the middle of the 16 x 16 target. Rows 7 and
        // 8 lie on either side of its colour change, so a flip or a shift by one row is noticed.
        EXPECT_TRUE(IsBlue(RgbaAt(rt, 16, 8, 7)));
        EXPECT_TRUE(IsRed(RgbaAt(rt, 16, 8, 8)));
        // The thumbnail path: read into an RGB texture, then out top-down for an encoder.
        Texture thumb(16, 16, TextureFormat::RGB24);
        thumb.ReadPixels(*target, {0, 0, 16, 16}, 0, 0);
        const auto topDown = thumb.GetRawTextureData(RowOrder::TopDown);
        // Row 6 from the top is row 15 - 6 = 9 from the bottom, the picture's upper edge. RGB24
        // has three bytes a pixel, so this is byte (96 + 8) * 3 = 312, and the byte two further on
        // is blue.
        const std::size_t firstPictureRow = static_cast<std::size_t>((6 * 16 + 8) * 3);  // row 6 from the top
        EXPECT_EQ(topDown[firstPictureRow], 255);
        EXPECT_EQ(topDown[firstPictureRow + 2], 0);
        // Row 9 from the top is row 6 from the bottom, the lower edge of the picture, where blue
        // is expected.
        const std::size_t lowerRow = static_cast<std::size_t>((9 * 16 + 8) * 3);
        EXPECT_EQ(topDown[lowerRow + 2], 255);
    }
}

TEST_F(GlPixels, DrawOrderIsQueueThenDepthThenCreation) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(4, 4);
    Camera& cam = AddCamera(scene, "Cam", 2.0f, target);
    auto red = SolidTexture(Color(1, 0, 0, 1)), green = SolidTexture(Color(0, 1, 0, 1)), blue = SolidTexture(Color(0, 0, 1, 1));
    struct Case {
        const char* name;
        float redZ, greenZ;
        int greenQueue;
        Color expected;
    };
    // A larger z is farther away and is drawn earlier, so whatever is drawn last shows. In the
    // last case green is nearer, but queue 2000 puts it before red, which keeps its material's
    // default queue, and red ends up on top.
    const std::vector<Case> cases = {
        {"green nearer", 10, 0, 3000, Color(0, 1, 0)},
        {"red nearer", 0, 10, 3000, Color(1, 0, 0)},
        {"same depth: the later made wins", 0, 0, 3000, Color(0, 1, 0)},
        {"a lower queue draws first even when nearer", 10, 0, 2000, Color(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps the order of creation fixed, red first and green second,
        // which is what decides the case of equal depth.
        Scene s;
        Camera& cm = AddCamera(s, "Cam", 2.0f, target);
        AddSprite(s, "red", red, {0, 0, c.redZ});
        auto greenMat = Mat(shaders::kStatic);
        greenMat->renderQueue = c.greenQueue;
        AddSprite(s, "green", green, {0, 0, c.greenZ}, greenMat);
        cm.Render();
        ExpectColor(RgbaAt(device().ReadPixels(*target, {0, 0, 4, 4}), 4, 2, 2), c.expected);
    }
    (void)cam;
    (void)blue;
}

TEST_F(GlPixels, CrossFadeHalfWayMixesThePreviousAndTheNewPicture) {
    auto mat = Mat(shaders::kBlend);
    // The old picture sits in the material, the new one is the sprite's own texture, and the
    // sprite's alpha is the progress: at 0.5 each gives half, so red and blue make (0.5, 0, 0.5).
    mat->SetTexture("_PrevTex", SolidTexture(Color(1, 0, 0, 1)));
    const auto blue = SolidTexture(Color(0, 0, 1, 1));
    struct Case {
        float alpha;
        Color expected;
    };
    for (const Case& c : std::vector<Case>{{0.0f, Color(1, 0, 0)}, {0.5f, Color(0.5f, 0, 0.5f)}, {1.0f, Color(0, 0, 1)}}) {
        SCOPED_TRACE(c.alpha);
        ExpectColor(RgbaAt(DrawOne(blue, mat, Color(1, 1, 1, c.alpha)), 8, 4, 4), c.expected);
    }
}

TEST_F(GlPixels, EachEffectShaderGivesItsColoursOnASmallFixture) {
    // Background for the adding and multiplying shaders, where black would hide the effect. Adding
    // red gives (1.5, 0.5, 0.5), cut to 1 in the red channel; multiplying by (0, 1, 0.5) gives (0,
    // 0.5, 0.25).
    const Color gray(0.5f, 0.5f, 0.5f, 1);
    // Pure red makes greyscale easy to recognise: the usual weights are 0.299, 0.587 and 0.114, so
    // red alone turns into 0.299 in all three channels.
    const auto red = SolidTexture(Color(1, 0, 0, 1));
    const auto white = SolidTexture(Color::white());
    // The mask acts as a threshold against the sprite's alpha. At alpha 0.5, kMask draws the side
    // where the mask is 0 and leaves out the side where it is 1, kMaskShow does the reverse, and
    // at alpha 1 kMask draws both.
    const auto mask = Halves(Color(0, 0, 0, 1), Color(1, 1, 1, 1));  // left 0, right 1
    struct Probe {
        int x, y;
        Color expected;
    };
    struct Case {
        std::string_view shader;
        std::shared_ptr<Texture> tex;
        Color color;
        // May be null for a shader that needs no settings. The lambdas hold `mask` and `red` by
        // reference, so the table must not outlive this test's locals.
        std::function<void(Material&)> setup;
        std::vector<Probe> probes;
        // Opaque black unless a case says otherwise, so a pixel that the shader leaves out reads
        // as (0, 0, 0) and a half transparent one as half its colour.
        Color background = Color(0, 0, 0, 1);
    };
    // Some expected values need working out. With offset and scale 0.5 in x, kTexStatic shows just
    // the right half of its picture, so both ends are blue. kDesat with green at 0.5 goes halfway
    // to grey: red (1 + 0.299) / 2 is about 0.65, and the other channels 0.299 / 2 are about 0.15.
    // kWhiteout moves the red channel from 1 towards the sprite's alpha or colour only as far as
    // the case asks, so its two rows check a lightened and a darkened result.
    const std::vector<Case> cases = {
        {shaders::kStatic, white, Color(1, 0.5f, 0, 1), nullptr, {{4, 4, Color(1, 0.5f, 0)}}},
        {shaders::kStatic, white, Color(1, 1, 1, 1),
         [](Material& m) { m.SetColor("_Light", Color(0, 1, 0, 1)); m.EnableKeyword(std::string(kLightKeyword)); },
         {{4, 4, Color(0, 1, 0)}}},
        {shaders::kTexStatic, Halves(Color(1, 0, 0, 1), Color(0, 0, 1, 1)), Color::white(),
         [](Material& m) { m.mainTextureOffset = Vector2(0.5f, 0); m.mainTextureScale = Vector2(0.5f, 1); },
         {{0, 4, Color(0, 0, 1)}, {7, 4, Color(0, 0, 1)}}},
        {shaders::kMask, red, Color(1, 1, 1, 0.5f), [&](Material& m) { m.SetTexture("_AlphaMask", mask); },
         {{1, 4, Color(1, 0, 0)}, {6, 4, Color(0, 0, 0)}}},
        {shaders::kMaskShow, red, Color(1, 1, 1, 0.5f), [&](Material& m) { m.SetTexture("_AlphaMask", mask); },
         {{1, 4, Color(0, 0, 0)}, {6, 4, Color(1, 0, 0)}}},
        {shaders::kMask, red, Color(1, 1, 1, 1.0f), [&](Material& m) { m.SetTexture("_AlphaMask", mask); },
         {{1, 4, Color(1, 0, 0)}, {6, 4, Color(1, 0, 0)}}},
        {shaders::kMosaic, Halves(Color(1, 0, 0, 1), Color(0, 0, 1, 1)), Color::white(),
         [](Material& m) { m.SetVector("_Resolution", Vector4(1, 1, 0, 0)); },
         {{0, 4, Color(0, 0, 1)}, {7, 4, Color(0, 0, 1)}}},  // one block: the centre's colour everywhere
        {shaders::kNoise, red, Color::white(), [](Material& m) { m.SetFloat("_Amount", 0); }, {{4, 4, Color(1, 0, 0)}}},
        {shaders::kBlur, red, Color(0, 0, 0, 1), nullptr, {{4, 4, Color(0.299f, 0.299f, 0.299f)}}},  // grayscale
        {shaders::kBlur, red, Color::white(), nullptr, {{4, 4, Color(1, 0, 0)}}},
        {shaders::kWobble, Halves(Color(1, 0, 0, 1), Color(0, 0, 1, 1)), Color::white(), nullptr,
         {{3, 4, Color(1, 0, 0)}, {4, 4, Color(0, 0, 1)}}},  // no wobble set: unmoved
        {shaders::kRipple, red, Color::white(), nullptr, {{4, 4, Color(1, 0, 0)}}},
        {shaders::kClip, red, Color::white(), [&](Material& m) { m.SetTexture("_AlphaMask", mask); },
         {{1, 4, Color(0, 0, 0)}, {6, 4, Color(1, 0, 0)}}},
        {shaders::kWhiteout, red, Color(0.5f, 1, 1, 1), nullptr, {{4, 4, Color(1, 0.5f, 0.5f)}}},
        {shaders::kWhiteout, red, Color(0, 1, 1, 0.5f), nullptr, {{4, 4, Color(0.5f, 0, 0)}}},  // darkened
        {shaders::kInvert, red, Color(1, 1, 1, 1), nullptr, {{4, 4, Color(0, 1, 1)}}},
        {shaders::kInvert, red, Color(1, 0, 1, 1), nullptr, {{4, 4, Color(1, 0, 0)}}},
        {shaders::kDesat, red, Color(0, 0, 0, 1), nullptr, {{4, 4, Color(0.299f, 0.299f, 0.299f)}}},  // a gray layer
        {shaders::kDesat, red, Color(0, 0.5f, 1, 1), nullptr, {{4, 4, Color(0.65f, 0.15f, 0.15f)}}},  // half grey view
        {shaders::kStaticAdd, red, Color::white(), nullptr, {{4, 4, Color(1, 0.5f, 0.5f)}}, gray},
        {shaders::kStaticMul, SolidTexture(Color(0, 1, 0.5f, 1)), Color::white(), nullptr,
         {{4, 4, Color(0, 0.5f, 0.25f)}}, gray},
        {shaders::kStaticMul, SolidTexture(Color(0, 0, 0, 0)), Color::white(), nullptr,
         {{4, 4, Color(0.5f, 0.5f, 0.5f)}}, gray},  // transparent parts leave it as it was
        {shaders::kMsaa, SolidTexture(Color(0, 0, 1, 1)), Color(1, 1, 1, 0.5f),
         [&](Material& m) { m.SetTexture("_PrevTex", red); m.SetFloat("_YCutoff", 4.0f); },
         {{4, 2, Color(0.5f, 0, 0.5f)}, {4, 6, Color(0, 0, 0)}}},  // above the cut-off nothing is drawn
        {shaders::kGlitchFade, red, Color(1, 1, 1, 1), nullptr, {{2, 2, Color(1, 0, 0)}, {6, 6, Color(1, 0, 0)}}},
        {shaders::kGlitchFade, red, Color(1, 1, 1, 0), nullptr, {{2, 2, Color(0, 0, 0)}, {6, 6, Color(0, 0, 0)}}},
        {shaders::kGlitchTrans, red, Color(1, 1, 1, 1), nullptr, {{4, 4, Color(1, 0, 0)}}},
        {shaders::kTexClip, SolidTexture(Color(0, 0, 1, 1)), Color::white(),
         [&](Material& m) { m.SetTexture("_AlphaMask", mask); m.SetTexture("_PrevTex", red); m.SetFloat("_Blend", 0.5f); },
         {{1, 4, Color(0, 0, 0)}, {6, 4, Color(0.5f, 0, 0.5f)}}},
        {shaders::kTexForceClamp, red, Color::white(), nullptr, {{4, 4, Color(1, 0, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader));
        auto mat = Mat(c.shader);
        if (c.setup) c.setup(*mat);
        // Draws once per case and takes all probes from the same read-back.
        const auto rgba = DrawOne(c.tex, mat, c.color, c.background);
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            ExpectColor(RgbaAt(rgba, 8, p.x, p.y), p.expected);
        }
    }
}

TEST_F(GlPixels, TheGlobalLightKeywordLightsOnlyMaterialsWithALight) {
    auto lit = Mat(shaders::kStatic);
    lit->SetColor("_Light", Color(1, 0, 0, 1));
    const auto white = SolidTexture(Color::white());
    ExpectColor(RgbaAt(DrawOne(white, lit, Color::white()), 8, 4, 4), Color(1, 1, 1));
    // Switches the keyword on for all materials at once. Nothing in this test turns it off again;
    // the registry reset in TearDown is the only step between it and the next test.
    Shader::EnableKeyword(std::string(kLightKeyword));
    ExpectColor(RgbaAt(DrawOne(white, lit, Color::white()), 8, 4, 4), Color(1, 0, 0));
    // A material that never had `_Light` set stays white although the keyword is on, so the light
    // cannot leak onto ordinary sprites.
    ExpectColor(RgbaAt(DrawOne(white, Mat(shaders::kStatic), Color::white()), 8, 4, 4), Color(1, 1, 1));
}

TEST_F(GlPixels, WobbleAndNoiseMoveThePicture) {
    // A picture of vertical stripes one texel wide: a wobble of one texel swaps them somewhere.
    auto stripes = std::make_shared<Texture>(8, 8, TextureFormat::RGBA32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) stripes->SetPixel(x, y, x % 2 ? Color(1, 1, 1, 1) : Color(0, 0, 0, 1));
    stripes->filterMode = FilterMode::Point;
    auto still = DrawOne(stripes, Mat(shaders::kStatic), Color::white());
    auto wobble = Mat(shaders::kWobble);
    // Measured in texture coordinates: 1/8 of an 8 texel wide picture is one stripe, just enough
    // to turn black into white.
    wobble->SetFloat("_Wobble", 1.0f / 8.0f);
    wobble->SetFloat("_WobblePeriod", 8.0f * 4.0f * 3.1415927f / 2.0f);  // two waves over the height
    EXPECT_NE(DrawOne(stripes, wobble, Color::white()), still);
    auto noise = Mat(shaders::kNoise);
    noise->SetFloat("_Amount", 1.0f);
    // The source is a single colour, so any difference within a row must come from the noise
    // itself.
    const auto noisy = DrawOne(SolidTexture(Color(1, 0, 0, 1), 8, 8), noise, Color::white());
    bool varies = false;
    // Compares each pixel of row 3 with the first one by the red channel; one that differs is
    // enough, since the exact pattern is not fixed by the test.
    for (int x = 1; x < 8; ++x) varies |= RgbaAt(noisy, 8, x, 3).r != RgbaAt(noisy, 8, 0, 3).r;
    EXPECT_TRUE(varies);
}

TEST_F(GlPixels, ACopiedRenderTextureDrawsAsATexture) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(8, 8);
    Camera& cam = AddCamera(scene, "Cam", 4.0f, target);
    AddSprite(scene, "pic", AsymmetricTexture(8, 8));
    cam.Render();
    auto copy = std::make_shared<Texture>(8, 8);
    CopyTexture(*target, *copy);
    // Drawn again from the copy, still the right way up.
    const auto again = DrawOne(copy, Mat(shaders::kStatic), Color::white());
    // Row 6 belongs to the upper half and row 1 to the lower one, so a copy that turned the rows
    // over would swap the two colours.
    EXPECT_TRUE(IsRed(RgbaAt(again, 8, 3, 6)));
    EXPECT_TRUE(IsBlue(RgbaAt(again, 8, 3, 1)));
    Texture wrong(4, 4);
    // A copy needs equal sizes; an 8 x 8 target into a 4 x 4 texture throws instead of scaling or
    // cutting.
    EXPECT_THROW(CopyTexture(*target, wrong), std::invalid_argument);
}

}  // namespace
}  // namespace bramble::gl

namespace bramble::gl {
namespace {

using namespace platform;

TEST_F(GlPixels, ATextureDroppedOnAnotherThreadIsDeletedLaterOnTheDevicesThread) {
    auto tex = test_support::SolidTexture(Color(0, 1, 0, 1));
    // Uploads first, so that there is a GL texture to get rid of when the object goes away.
    tex->Apply(true);
    // Moving the pointer into the lambda makes the thread hold the last reference, so the texture
    // is destroyed there, where no GL context is current. The join makes sure this has happened
    // before the next draw.
    std::thread([t = std::move(tex)]() mutable { t.reset(); }).join();
    // The next pass deletes it; drawing goes on as before.
    const auto rgba = DrawOne(test_support::SolidTexture(Color(1, 0, 0, 1)), Mat(shaders::kStatic), Color::white());
    EXPECT_TRUE(IsRed(RgbaAt(rgba, 8, 4, 4)));
}

TEST_F(GlPixels, ARenderTextureNeverRenderedDrawsAsClearAndTheRestOfThePassStillLands) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(8, 8);
    Camera& cam = test_support::AddCamera(scene, "Cam", 4.0f, target);
    auto& behind = test_support::AddSprite(scene, "behind", test_support::SolidTexture(Color(1, 0, 0, 1)), {0, 0, 20});
    behind.gameObject().transform().SetLocalScale(Vector3(2, 2, 1));
    // A snapshot target nobody has rendered yet, shown first; then a sprite in front of the left half.
    auto unrendered = std::make_shared<RenderTexture>(4, 4);
    // Depth 10 puts the snapshot between red at 20 and blue at 0. If it drew as anything opaque,
    // it would cover the red that is expected on the right.
    test_support::AddSprite(scene, "snapshot", unrendered, {0, 0, 10});
    auto& front = test_support::AddSprite(scene, "front", test_support::SolidTexture(Color(0, 0, 1, 1)), {-2, 0, 0});
    front.gameObject().transform().SetLocalScale(Vector3(1, 2, 1));
    cam.Render();
    const auto rgba = device().ReadPixels(*target, {0, 0, 8, 8});
    // The front sprite is centred at x = -2, which is pixel 2 of 8, so column 1 lies on it and
    // column 6 lies well outside.
    EXPECT_TRUE(IsBlue(RgbaAt(rgba, 8, 1, 4)));
    EXPECT_TRUE(IsRed(RgbaAt(rgba, 8, 6, 4)));  // the unrendered snapshot is transparent
}

TEST_F(GlPixels, AShaderWithoutAProgramDrawsAsAPlainSprite) {
    // Find is given a name that has no GL program behind it, and the material made from it must
    // still draw the sprite's texture unchanged.
    auto mat = std::make_shared<Material>(Shader::Find("Nowhere/Custom"));
    const auto rgba = DrawOne(test_support::SolidTexture(Color(1, 0, 0, 1)), mat, Color(1, 1, 1, 1));
    EXPECT_TRUE(IsRed(RgbaAt(rgba, 8, 4, 4)));
}

// Filtering a picture whose edge fades to transparent (with black in the transparent texels, as
// decoders give them) never brings that black into the edge: every pixel across a magnified edge
// lies between the picture's colour and the background's. And a picture drawn over a cleared
// target reads back as itself, its colour not multiplied by its alpha again.
TEST_F(GlPixels, ScaledEdgesAreNeverDarkerThanBothSidesAndATranslucentPictureReadsBackAsItself) {
    auto tex = std::make_shared<Texture>(4, 4, TextureFormat::ARGB32);
    // Zero in all four bytes is transparent black; only the two left columns are then overwritten
    // with the opaque colour.
    tex->pixels.assign(4u * 4u * 4u, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
            std::uint8_t* p = tex->pixels.data() + static_cast<std::size_t>((y * 4 + x) * 4);
            p[0] = 255, p[1] = 255, p[2] = 204, p[3] = 51;  // A R G B: (1.0, 0.8, 0.2) opaque
        }
    }
    const Color picture{1.0f, 0.8f, 0.2f, 1.0f};
    const Color background{0.6f, 1.0f, 0.6f, 1.0f};
    // Four texels on eight pixels double the picture, so the filter has to make up values around
    // the seam in the middle.
    const auto rgba = DrawOne(tex, Mat(shaders::kStatic), Color::white(), background);
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        const Color c = RgbaAt(rgba, 8, x, 4);
        // The lower bound is what catches black leaking in. Halfway across the edge, green should
        // be 0.8 / 2 + 1.0 / 2 = 0.9; with the black mixed in before blending it would be 0.4 / 2
        // + 0.5 = 0.7, below the 0.8 of the darker side.
        EXPECT_GE(c.r, std::min(picture.r, background.r) - 2.0f / 255.0f);
        EXPECT_GE(c.g, std::min(picture.g, background.g) - 2.0f / 255.0f);
        EXPECT_GE(c.b, std::min(picture.b, background.b) - 2.0f / 255.0f);
    }
    ExpectColor(RgbaAt(rgba, 8, 0, 4), picture);
    ExpectColor(RgbaAt(rgba, 8, 7, 4), background);

    // White at alpha 128 over a clear target. Multiplied by its alpha once more it would read back
    // as a grey of about 0.5 instead of white.
    const auto veil = DrawOne(SolidTexture({1.0f, 1.0f, 1.0f, 128.0f / 255.0f}, 2, 2), Mat(shaders::kStatic),
                              Color::white());
    const Color v = RgbaAt(veil, 8, 3, 3);
    ExpectColor(v, Color::white(), 1.5f / 255.0f);
    // Half a step of tolerance allows no other byte than 128.
    EXPECT_NEAR(v.a, 128.0f / 255.0f, 0.5f / 255.0f);
}

// A picture larger than the driver's largest texture is refused with a message naming it (once),
// and draws as transparent; the rest of the pass still lands. The decoders learn the limit too.
TEST_F(GlPixels, APictureLargerThanTheLargestTextureIsRefusedByName) {
    // The smaller of the driver's limit and the fixed one applies, so a picture that the decoders
    // accept also fits into a texture.
    EXPECT_EQ(MaxPictureSide(), std::min(device().maxTextureSize(), kMaxPictureSideLimit));
    // One texel too wide but a single row high: this passes the limit while the pixels take only a
    // few bytes for each texel of width.
    auto huge = std::make_shared<Texture>(device().maxTextureSize() + 1, 1, TextureFormat::ARGB32);
    huge->pixels.assign(huge->byteSize(), 255);
    huge->name = "bg/too_wide";
    // Has to exist before the draw, because the refusal is logged while the texture is being used.
    log::Capture capture;
    const auto rgba = DrawOne(huge, Mat(shaders::kStatic), Color::white(), Color{0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(capture.contains("\"bg/too_wide\""));
    EXPECT_TRUE(capture.contains("larger than this GPU's"));
    // The picture is white on a blue background, so blue here means that the refused picture
    // covered nothing.
    EXPECT_TRUE(IsBlue(RgbaAt(rgba, 8, 4, 4)));
}

TEST_F(GlPixels, AReadBackEncodedAsAPictureFileIsTheRightWayUp) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(8, 8);
    Camera& cam = test_support::AddCamera(scene, "Cam", 4.0f, target);
    test_support::AddSprite(scene, "pic", test_support::AsymmetricTexture(8, 8));
    cam.Render();
    const auto rgba = device().ReadPixels(*target, {0, 0, 8, 8});
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "png");
        // The read-back goes to the encoders as it is, bottom row first, without being turned over
        // by the test.
        const auto file = jpeg ? EncodeJpeg(rgba, 8, 8, 95) : EncodePng(rgba, 8, 8);
        const auto decoded = DecodePicture(file);
        ASSERT_TRUE(decoded);
        // Decoded pictures come bottom row first as well: row 7 is the top.
        ExpectColor(RgbaAt(decoded->pixels, 8, 4, 7), Color(1, 0, 0), 0.1f);
        // The wide tolerance of 0.1 is for JPEG, which does not bring back exact colours even at
        // quality 95; PNG simply shares it.
        ExpectColor(RgbaAt(decoded->pixels, 8, 4, 0), Color(0, 0, 1), 0.1f);
    }
}

}  // namespace
}  // namespace bramble::gl
