/*
 * Exercises the picture path from CPU bytes to finished pixels: textures are filled and uploaded,
 * materials bind them to shaders, cameras turn a scene into ordered draw items, and a recording
 * device executes these so that pixels can be read back. Colours are checked with red-above-blue
 * pictures, so a vertical flip anywhere on the way shows up. The shader registry, the current
 * device and the pool of temporary render textures are process-wide, so tests that depend on them
 * reset them at the start, at the end or both. Tests needing real pixels run in the device
 * fixture; the others stop at the CPU data or at the built render pass.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "platform/recording_device.h"
#include "platform/render_device.h"
#include "platform/render_shaders.h"
#include "support/render_fixtures.h"

namespace bramble::platform {
namespace {

using test_support::AddCamera;
using test_support::AddSprite;
using test_support::AsymmetricTexture;
using test_support::AsymmetricTopDown;
using test_support::SolidTexture;

// Strict thresholds rather than equality, because colours come back from bytes and may have been
// through blending. White fails both tests since its other channels are 1, and alpha is ignored.
bool IsRed(Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
bool IsBlue(Color c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }

// RGBA bytes of the pixel (x, y), bottom row first.
Color RgbaAt(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    // Four bytes a pixel without row padding: pixel (3, 2) of an 8 wide picture starts at byte (2
    // * 8 + 3) * 4 = 76. Nothing is range checked, and w must be the width of the rectangle that
    // was read, not that of the texture it came from.
    const std::uint8_t* p = rgba.data() + static_cast<std::size_t>((y * w + x) * 4);
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Makes a device current for one test and undoes it.
class WithDevice : public ::testing::Test {
protected:
    // The registry is reset before the device goes in, so a shader, keyword or global left by an
    // earlier test cannot change what this one draws.
    void SetUp() override {
        Shader::ResetRegistry();
        RenderDevice::SetCurrent(&device);
    }
    void TearDown() override {
        // The current device is a plain pointer to the member below, which dies with the fixture,
        // so it is cleared before anything else. Pooled temporaries are static and would otherwise
        // be carried into the next test.
        RenderDevice::SetCurrent(nullptr);
        RenderTexture::ReleaseAllTemporaries();
        Shader::ResetRegistry();
    }
    // 64 x 32 is the size of the screen that ReadScreen sees; cameras with a target render at the
    // size of that target instead.
    RecordingDevice device{64, 32};
};

TEST(Texture, RawBytesAreStoredBottomUpWhateverOrderTheyCameIn) {
    // Covers both four-byte layouts and the three-byte one. The picture is 2 wide and 4 high, so
    // mixing up width and height would also be noticed.
    for (TextureFormat format : {TextureFormat::ARGB32, TextureFormat::RGBA32, TextureFormat::RGB24}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto topDown = AsymmetricTopDown(format, 2, 4);
        Texture fromTop(2, 4, format);
        fromTop.LoadRawTextureData(topDown, RowOrder::TopDown);
        EXPECT_TRUE(IsBlue(fromTop.GetPixel(0, 0)));  // row 0 is the bottom
        // With four rows the top one is y = 3, which is where the first row of top-down data has
        // to land.
        EXPECT_TRUE(IsRed(fromTop.GetPixel(1, 3)));
        // The same picture given bottom-up lands the same way, and leaves in either order.
        const auto bottomUp = fromTop.GetRawTextureData(RowOrder::BottomUp);
        Texture fromBottom(2, 4, format);
        fromBottom.LoadRawTextureData(bottomUp, RowOrder::BottomUp);
        EXPECT_TRUE(IsBlue(fromBottom.GetPixel(1, 0)));
        EXPECT_EQ(fromBottom.GetRawTextureData(RowOrder::TopDown), topDown);
        // Guards the test itself: if the two orders gave equal bytes, the picture would be
        // symmetric and a missing flip would pass unseen.
        EXPECT_NE(bottomUp, topDown);
    }
}

TEST(Texture, BadRawDataAndReadsOffThePictureAreRefused) {
    Texture t(3, 2, TextureFormat::RGB24);
    // 17 bytes, one less than the 3 * 2 pixels of 3 bytes need, so the size check is tried right
    // at its edge.
    const std::vector<std::uint8_t> tooShort(3 * 2 * 3 - 1);
    EXPECT_THROW(t.LoadRawTextureData(tooShort, RowOrder::TopDown), std::invalid_argument);
    // Columns run from 0 to 2, so 3 is the first one past the right edge; the -1 below is the
    // first row under the bottom. Both must throw instead of touching a neighbouring pixel.
    EXPECT_THROW(t.GetPixel(3, 0), std::out_of_range);
    EXPECT_THROW(t.SetPixel(0, -1, Color::white()), std::out_of_range);
    // Never written: transparent black, all of it.
    EXPECT_EQ(t.GetRawTextureData(RowOrder::TopDown), std::vector<std::uint8_t>(18, 0));
}

TEST(Texture, FillGivesEveryPixelTheColourInTheFormatsByteLayout) {
    Texture argb(2, 2, TextureFormat::ARGB32);
    // In ARGB32 the alpha byte comes first. Channels are rounded, not cut off: 0.25 * 255 = 63.75
    // becomes 64 and 0.5 * 255 = 127.5 becomes 128.
    argb.Fill(Color(1.0f, 0.0f, 0.5f, 0.25f));
    EXPECT_EQ((std::vector<std::uint8_t>(argb.pixels.begin(), argb.pixels.begin() + 4)),
              (std::vector<std::uint8_t>{64, 255, 0, 128}));
    Texture rgb(2, 2, TextureFormat::RGB24);
    rgb.Fill(Color(0.0f, 1.0f, 0.0f));
    // 2 * 2 pixels of 3 bytes make 12, so rows are packed without padding. The format stores no
    // alpha, which is why the pixel below reads back with alpha 1.
    EXPECT_EQ(rgb.pixels.size(), 12u);
    EXPECT_EQ(rgb.GetPixel(1, 1), Color(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(WithDevice, AnUploadMadeNonReadableDropsTheCpuCopyButTheDeviceKeepsIt) {
    auto tex = AsymmetricTexture(2, 2);
    // The true argument gives up CPU access once the pixels are uploaded. From then on the pixel
    // vector is empty and both ways of reading throw InvalidOperation, a different error from the
    // out_of_range of a bad coordinate.
    tex->Apply(true);
    EXPECT_FALSE(tex->isReadable());
    EXPECT_TRUE(tex->pixels.empty());
    EXPECT_THROW(tex->GetPixel(0, 0), InvalidOperation);
    EXPECT_THROW(tex->GetRawTextureData(RowOrder::TopDown), InvalidOperation);
    const auto kept = device.Contents(*tex);
    // Stops the test on a wrong size, because RgbaAt would then read past the end. 16 is 2 * 2
    // pixels of four RGBA bytes.
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_TRUE(IsBlue(RgbaAt(kept, 2, 0, 0)));
    EXPECT_TRUE(IsRed(RgbaAt(kept, 2, 0, 1)));
    // A readable upload keeps the CPU copy.
    auto readable = AsymmetricTexture(2, 2);
    readable->Apply(false);
    EXPECT_TRUE(readable->isReadable());
    EXPECT_FALSE(readable->pixels.empty());
}

TEST(Texture, WithoutADeviceANonReadableTextureKeepsItsBytesForTheFirstDeviceThatDrawsIt) {
    // This test has no fixture, so it makes sure itself that no device is current. Apply then has
    // nowhere to upload to, and dropping the bytes would lose the picture for good; reads are
    // refused all the same, so the texture behaves alike with and without a device.
    RenderDevice::SetCurrent(nullptr);
    auto tex = AsymmetricTexture(2, 2);
    tex->Apply(true);
    EXPECT_THROW(tex->GetPixel(0, 0), InvalidOperation);
    EXPECT_FALSE(tex->pixels.empty());
}

TEST(RenderTexture, TemporariesOfTheSameSizeAreReusedOthersAreMade) {
    // The pool is shared by the whole process, so it is emptied first; the counts below are
    // absolute and would be off with leftovers from another test.
    RenderTexture::ReleaseAllTemporaries();
    auto a = RenderTexture::GetTemporary(322, 181);
    EXPECT_TRUE(a->created());
    RenderTexture::ReleaseTemporary(a);
    // Releasing the same texture twice must not put it in the pool twice, or two later callers
    // would be handed one and the same texture. A null release is accepted and adds nothing.
    RenderTexture::ReleaseTemporary(a);  // twice is once
    RenderTexture::ReleaseTemporary(nullptr);
    EXPECT_EQ(RenderTexture::pooledTemporaryCount(), 1u);
    // The third argument takes part in the match, so the pooled texture of equal width and height
    // is passed over and a new one is made.
    auto other = RenderTexture::GetTemporary(322, 181, 24);
    EXPECT_NE(other, a);
    auto again = RenderTexture::GetTemporary(322, 181);
    // The test still holds the first texture through a, so equal pointers prove real reuse and not
    // a new object at a freed address.
    EXPECT_EQ(again, a);
    EXPECT_EQ(RenderTexture::pooledTemporaryCount(), 0u);
    // Sizes below 1 are raised to 1 in each direction, so 0 x -5 gives a 1 x 1 texture instead of
    // an error.
    auto tiny = RenderTexture::GetTemporary(0, -5);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
    RenderTexture::ReleaseAllTemporaries();
}

TEST(Shaders, TheCatalogueDeclaresThePropertiesTheImageCodeWrites) {
    Shader::ResetRegistry();
    // One row of the table: a shader, properties it must at least declare, and its blend mode. A
    // shader may declare more than the row lists, since the check only looks for those named.
    struct Case {
        std::string_view shader;
        std::vector<std::string> properties;
        BlendMode blend;
    };
    const std::vector<Case> cases = {
        {shaders::kBlend, {"_MainTex", "_PrevTex", "_Light", "_Brightness", "_Contrast"}, BlendMode::Alpha},
        {shaders::kStatic, {"_MainTex", "_Light"}, BlendMode::Alpha},
        {shaders::kMask, {"_AlphaMask"}, BlendMode::Alpha},
        {shaders::kMaskShow, {"_AlphaMask"}, BlendMode::Alpha},
        {shaders::kMosaic, {"_Resolution"}, BlendMode::Alpha},
        {shaders::kWobble, {"_Wobble", "_WobbleSpeed", "_WobblePeriod"}, BlendMode::Alpha},
        {shaders::kRipple, {"_Ripple"}, BlendMode::Alpha},
        {shaders::kGlitchFade, {"_Resolution", "_MaxOffset", "_Whiten"}, BlendMode::Alpha},
        {shaders::kStaticAdd, {"_MainTex"}, BlendMode::Additive},
        {shaders::kStaticMul, {"_MainTex"}, BlendMode::Multiply},
        {shaders::kMsaa, {"_PrevTex", "_YCutoff"}, BlendMode::Alpha},
        {shaders::kTexClip, {"_AlphaMask", "_PrevTex", "_Blend", "_Light"}, BlendMode::Alpha},
        {shaders::kTexStatic, {"_MainTex"}, BlendMode::Alpha},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader));
        // Must come before Find, which makes an empty shader for an unknown name and would hide a
        // missing declaration. The assertion ends the test here, so no such shader gets registered
        // by the loop.
        ASSERT_TRUE(Shader::IsRegistered(c.shader));
        auto shader = Shader::Find(c.shader);
        for (const std::string& p : c.properties) EXPECT_TRUE(shader->HasProperty(p)) << p;
        EXPECT_EQ(shader->blend(), c.blend);
    }
    // The wobble is the only one of these with wobble values; a plain sprite has none.
    EXPECT_FALSE(Shader::Find(shaders::kStatic)->HasProperty("_Wobble"));
    // Every effect holder of the scene finds a declared shader.
    for (std::string_view holder : {"Blend", "Static", "Mask", "MaskShow", "Mosaic", "Noise", "Blur", "Wobble", "Ripple",
                                    "Clip", "Whiteout", "Invert", "Desat", "StaticAdd", "StaticMul", "Msaa",
                                    "GlitchFade", "GlitchTrans"}) {
        SCOPED_TRACE(std::string(holder));
        // Holder names map to shaders by the "Effect/" prefix alone. Registration is again checked
        // ahead of Find, and each must take the picture through "_MainTex".
        EXPECT_TRUE(Shader::IsRegistered("Effect/" + std::string(holder)));
        EXPECT_TRUE(Shader::Find("Effect/" + std::string(holder))->HasProperty("_MainTex"));
    }
}

TEST(Shaders, UnknownNamesAreMadeOnceAndResetGoesBackToTheCatalogue) {
    Shader::ResetRegistry();
    // An unknown name gives a shader without properties instead of null or an exception. It is
    // registered under that name, so asking again returns the same object.
    auto made = Shader::Find("Nowhere/Custom");
    EXPECT_TRUE(made->properties().empty());
    EXPECT_EQ(Shader::Find("Nowhere/Custom"), made);
    Shader::EnableKeyword("MORVE_LIGHT");
    Shader::SetGlobalFloat("_Time", 3.0f);
    // The reset covers more than shaders: enabled keywords and global values go too, and a global
    // float that is not set reads 0. The catalogue's own shaders are there again right away.
    Shader::ResetRegistry();
    EXPECT_FALSE(Shader::IsRegistered("Nowhere/Custom"));
    EXPECT_TRUE(Shader::IsRegistered(shaders::kTexClip));
    EXPECT_FALSE(Shader::IsKeywordEnabled("MORVE_LIGHT"));
    EXPECT_EQ(Shader::GetGlobalFloat("_Time"), 0.0f);
}

TEST(Material, InstanceIsACopyOnFirstUseAndShaderSwapsKeepEveryValue) {
    Shader::ResetRegistry();
    auto shared = std::make_shared<Material>(Shader::Find(shaders::kStatic), "zzStatic");
    // The static shader does not declare "_Wobble", yet the material stores the value. That is
    // what lets it still be there once a shader that does use it is swapped in.
    shared->SetFloat("_Wobble", 0.5f);
    Scene scene;
    auto& sr = scene.CreateObject("body").AddComponent<SpriteRenderer>();
    sr.SetSharedMaterial(shared);
    // Before the first call of material() the renderer draws with the shared material itself; that
    // call makes the private copy.
    EXPECT_EQ(sr.drawnMaterial(), shared);
    auto own = sr.material();
    ASSERT_NE(own, shared);
    EXPECT_EQ(sr.material(), own);  // made once
    EXPECT_EQ(own->name(), "zzStatic (Instance)");
    own->SetTexture("_PrevTex", SolidTexture(Color::white()));
    own->SetColor("_Light", Color(1, 0.5f, 0.5f));
    // Swapping the shader leaves the value table alone: the 0.5 copied from the shared material
    // and the texture and colour set on the instance all survive, while HasProperty now answers
    // for the new shader.
    own->SetShader(Shader::Find(shaders::kWobble));
    EXPECT_EQ(own->GetFloat("_Wobble"), 0.5f);
    EXPECT_NE(own->GetTexture("_PrevTex"), nullptr);
    EXPECT_EQ(own->GetColor("_Light"), Color(1, 0.5f, 0.5f));
    EXPECT_TRUE(own->HasProperty("_WobblePeriod"));
    EXPECT_EQ(shared->shader()->name(), shaders::kStatic);  // the shared one is untouched
    EXPECT_FALSE(shared->GetTexture("_PrevTex"));
    // A null shader is refused with an exception, so a material cannot lose its shader through a
    // swap.
    EXPECT_THROW(own->SetShader(nullptr), std::invalid_argument);
    // Setting a shared material drops the instance.
    sr.SetSharedMaterial(shared);
    EXPECT_FALSE(sr.hasOwnMaterial());
}

TEST(Material, UnsetFloatsReadTheShadersDefaultAndKeywordsMayBeGlobal) {
    Shader::ResetRegistry();
    Material clip(Shader::Find(shaders::kTexClip));
    // A float is looked up in the material first, then in the shader's defaults, and is 0 if
    // neither has it. Here \"_Blend\" goes from the default 1 to the material's own 0.25, and
    // \"_Nothing\" ends at 0.
    EXPECT_EQ(clip.GetFloat("_Blend"), 1.0f);
    clip.SetFloat("_Blend", 0.25f);
    EXPECT_EQ(clip.GetFloat("_Blend"), 0.25f);
    EXPECT_EQ(clip.GetFloat("_Nothing"), 0.0f);
    EXPECT_FALSE(clip.IsKeywordActive(std::string(kLightKeyword)));
    Shader::EnableKeyword(std::string(kLightKeyword));
    // Active means enabled globally or on the material, whereas IsKeywordEnabled asks about the
    // material alone. So a global keyword makes the first true and leaves the second false.
    EXPECT_TRUE(clip.IsKeywordActive(std::string(kLightKeyword)));
    EXPECT_FALSE(clip.IsKeywordEnabled(std::string(kLightKeyword)));
    Shader::DisableKeyword(std::string(kLightKeyword));
    clip.EnableKeyword("LOCAL");
    EXPECT_TRUE(clip.IsKeywordActive("LOCAL"));
    // There is no fixture to clean up here, so the test takes its changes to the registry back
    // itself.
    Shader::ResetRegistry();
}

TEST(DrawOrder, QueueThenDepthBackToFrontThenCreationOrder) {
    Shader::ResetRegistry();
    Scene scene;
    Camera& cam = AddCamera(scene, "Cam", 540.0f);
    auto tex = SolidTexture(Color::white());
    auto late = std::make_shared<Material>(Shader::Find(shaders::kStatic), "late");
    // One more than the queue the other sprites are expected to have at most, so this one goes
    // last whatever its depth.
    late->renderQueue = 3001;
    // Made in this order; expected drawing order in the comments.
    AddSprite(scene, "queued", tex, {0, 0, -50}, late);  // 5: a later queue draws last, even in front
    AddSprite(scene, "far", tex, {0, 0, 100});           // 1: farthest first
    AddSprite(scene, "tieA", tex, {0, 0, 10});           // 3: a depth tie goes by creation
    AddSprite(scene, "near", tex, {0, 0, -10});          // 4
    GameObject& tieB = AddSprite(scene, "tieB", tex, {0, 0, 10}).gameObject();  // inactive at first
    AddSprite(scene, "mid", tex, {0, 0, 50});            // 2
    // Switched off only after creation, so it keeps its place in the creation order between "near"
    // and "mid".
    tieB.SetActive(false);
    // The camera looks along +z, so a greater z is farther away: 100, 50, 10 and -10 are drawn in
    // that order. The "queued" sprite at -50 is nearest of all but sorts by its queue first.
    const RenderPass pass = BuildRenderPass(cam, 1920, 1080);
    std::vector<std::string> names;
    for (const DrawItem& d : pass.draws) names.push_back(d.objectName);
    EXPECT_EQ(names, (std::vector<std::string>{"far", "mid", "tieA", "near", "queued"}));
    // The order stored in a draw item must equal its final position in the list, not the position
    // it had before sorting.
    for (std::size_t i = 0; i < pass.draws.size(); ++i) EXPECT_EQ(pass.draws[i].order, i);
    // Once active, the later of the two tied in depth draws after the earlier.
    tieB.SetActive(true);
    const RenderPass again = BuildRenderPass(cam, 1920, 1080);
    // Five items before plus the reactivated one. The assertion also protects the indexing below.
    ASSERT_EQ(again.draws.size(), 6u);
    EXPECT_EQ(again.draws[2].objectName, "tieA");
    EXPECT_EQ(again.draws[3].objectName, "tieB");
}

TEST(DrawOrder, CamerasSeeOnlyTheirLayersAndPlaceQuadsInDeviceCoordinates) {
    Shader::ResetRegistry();
    Scene scene;
    Camera& cam = AddCamera(scene, "Cam", 540.0f);
    cam.cullingMask = 1u << 8;
    auto tex = SolidTexture(Color::white(), 192, 108);
    // With a half height of 540 on a 1920 x 1080 picture the half width is 960. The sprite is 192
    // wide and centred at 864, so it spans 768 to 960, which is 0.8 to 1 in device coordinates;
    // its half height gives 54 / 540 = 0.1.
    auto& shown = AddSprite(scene, "shown", tex, {960 - 96, 0, 0});
    shown.gameObject().SetLayer(8);
    // From here on come three candidates that must be left out: one on a layer missing from the
    // mask, one with its renderer disabled, and one without a sprite. The last two are on the
    // visible layer, so the mask cannot be what drops them.
    AddSprite(scene, "otherLayer", tex).gameObject().SetLayer(5);
    auto& disabled = AddSprite(scene, "disabled", tex);
    disabled.gameObject().SetLayer(8);
    disabled.SetEnabled(false);
    auto& noSprite = scene.CreateObject("noSprite").AddComponent<SpriteRenderer>();
    noSprite.gameObject().SetLayer(8);
    const RenderPass pass = BuildRenderPass(cam, 1920, 1080);
    ASSERT_EQ(pass.draws.size(), 1u);
    const DrawItem& d = pass.draws[0];
    EXPECT_EQ(d.objectName, "shown");
    EXPECT_EQ(d.shaderName(), kDefaultSpriteShader);  // no material: the default one
    // The right edge of the quad touches the right edge of the picture; it spans 1/10 of it.
    EXPECT_NEAR(d.ndc[2].x, 1.0f, 1e-5f);
    EXPECT_NEAR(d.ndc[0].x, 0.8f, 1e-5f);
    EXPECT_NEAR(d.ndc[1].y, 0.1f, 1e-5f);
    EXPECT_NEAR(d.ndc[0].y, -0.1f, 1e-5f);
    EXPECT_EQ(d.uv[0], Vector2(0, 0));
    EXPECT_EQ(d.uv[2], Vector2(1, 1));
    EXPECT_TRUE(d.frontFacing());
    EXPECT_EQ(d.transform.translation(), Vector3(960 - 96, 0, 0));
}

TEST_F(WithDevice, ACameraRendersIntoItsTargetTheRightWayUpAndReadBackKeepsIt) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(8, 8);
    // A half height of 4 on an 8 x 8 target makes one unit one pixel, so the 4 x 4 picture covers
    // pixels 2 to 5 both ways. Rows 2 and 5 below are therefore its very bottom and top rows.
    Camera& cam = AddCamera(scene, "Cam", 4.0f, target);
    cam.backgroundColor = Color(0, 1, 0, 1);
    AddSprite(scene, "pic", AsymmetricTexture(4, 4));  // 4 x 4 units in the middle of 8 x 8
    cam.Render();
    EXPECT_EQ(cam.renderCount(), 1);
    const auto rgba = device.ReadPixels(*target, {0, 0, 8, 8});
    EXPECT_TRUE(IsBlue(RgbaAt(rgba, 8, 3, 2)));  // bottom half of the picture
    EXPECT_TRUE(IsRed(RgbaAt(rgba, 8, 3, 5)));
    EXPECT_EQ(RgbaAt(rgba, 8, 0, 0), Color(0, 1, 0, 1));  // cleared around it
    // Into a texture by read-back (bottom rows first) and by device copy.
    Texture read(8, 8, TextureFormat::RGB24);
    read.ReadPixels(*target, {0, 0, 8, 8}, 0, 0);
    EXPECT_TRUE(IsBlue(read.GetPixel(3, 2)));
    EXPECT_TRUE(IsRed(read.GetPixel(3, 5)));
    const auto topDown = read.GetRawTextureData(RowOrder::TopDown);
    // Row 2 from the top is y = 5 counted from the bottom, the top row of the picture. Its pixel 3
    // starts at byte (2 * 8 + 3) * 3 = 57, where RGB24 keeps red.
    EXPECT_EQ(topDown[static_cast<std::size_t>((2 * 8 + 3) * 3)], 255);  // row 2 from the top: red
    Texture copy(8, 8);
    // The device copy needs equal sizes and throws for the 4 x 4 texture below, unlike a
    // read-back, which clips.
    CopyTexture(*target, copy);
    EXPECT_EQ(device.Contents(copy), rgba);
    Texture wrongSize(4, 4);
    EXPECT_THROW(CopyTexture(*target, wrongSize), std::invalid_argument);
    // A read-back rectangle partly outside is clipped, not overrun.
    Texture small(2, 2);
    // The rectangle runs from 6 to 10 but the target ends at 8, so just 2 x 2 pixels remain. Pixel
    // (1, 1) comes from (7, 7), outside the sprite, hence the green background.
    small.ReadPixels(*target, {6, 6, 4, 4}, 0, 0);
    EXPECT_EQ(small.GetPixel(1, 1), Color(0, 1, 0, 1));
}

TEST_F(WithDevice, TheFrameDrawsCamerasByDepthAndKeepsTheLastFramesDrawList) {
    Scene scene;
    auto view = std::make_shared<RenderTexture>(16, 9);
    // A half height of 4.5 on 16 x 9 shows exactly 16 x 9 units, so the background sprite fills
    // the view without a border.
    Camera& sceneCam = AddCamera(scene, "SceneCam", 4.5f, view);
    sceneCam.cullingMask = 1u << 8;
    Camera& top = AddCamera(scene, "TopCam", 540.0f);
    // The greater depth draws later. The order matters because this camera shows the texture that
    // the scene camera fills in the same frame.
    top.depth = 10;
    top.cullingMask = 1u << 5;
    AddSprite(scene, "bg", AsymmetricTexture(16, 9)).gameObject().SetLayer(8);
    // The game view: a canvas of the top camera with a raw image showing the scene camera's picture.
    GameObject& canvasObj = scene.CreateUIObject("GameView");
    canvasObj.SetLayer(5);
    canvasObj.rectTransform()->SetSizeDelta(Vector2(1920, 1080));
    auto& canvas = canvasObj.AddComponent<Canvas>();
    canvas.worldCamera = &top;
    GameObject& img = scene.CreateUIObject("ViewImg", &canvasObj);
    img.SetLayer(5);
    // Anchors at opposite corners with a zero size delta stretch the image over its parent canvas,
    // which is why its corners end up at -1 and 1 in device coordinates.
    img.rectTransform()->SetAnchorMin(Vector2(0, 0));
    img.rectTransform()->SetAnchorMax(Vector2(1, 1));
    img.rectTransform()->SetSizeDelta(Vector2(0, 0));
    img.AddComponent<RawImage>().texture = view;
    auto& group = canvasObj.AddComponent<CanvasGroup>();
    // The group sits on the canvas object, yet its alpha has to reach the draw colour of the child
    // image.
    group.alpha = 0.5f;
    scene.Find("TopCam")->transform().SetLocalPosition(Vector3(0, 0, -100));

    device.RenderFrame(scene);
    ASSERT_EQ(device.lastFrame().size(), 2u);
    EXPECT_EQ(device.lastFrame()[0].cameraName, "SceneCam");
    EXPECT_EQ(device.lastFrame()[1].cameraName, "TopCam");
    // The list runs over both passes in drawing order: the background from the scene camera at 0,
    // the image from the top camera at 1.
    const auto draws = device.lastDrawList();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].objectName, "ViewImg");
    EXPECT_TRUE(draws[1].ui);
    EXPECT_FLOAT_EQ(draws[1].color.a, 0.5f);
    EXPECT_NEAR(draws[1].ndc[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(draws[1].ndc[2].y, 1.0f, 1e-5f);
    EXPECT_EQ(device.presentCount(), 1);
    // On the screen: the picture at half alpha over black, still the right way up.
    const auto screen = device.ReadScreen({0, 0, 64, 32});
    // The screen is 32 rows high, so rows 4 and 28 lie well inside the lower and upper half, away
    // from the seam between the colours. Half alpha over black gives 0.5 * 1 + 0.5 * 0 = 0.5, with
    // the tolerance taking up byte rounding.
    const Color bottom = RgbaAt(screen, 64, 32, 4), upper = RgbaAt(screen, 64, 32, 28);
    EXPECT_NEAR(bottom.b, 0.5f, 0.02f);
    EXPECT_NEAR(upper.r, 0.5f, 0.02f);
    EXPECT_LT(bottom.r, 0.02f);
}

TEST_F(WithDevice, AdditiveAndMultiplyBlendWithWhatIsBelow) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(4, 4);
    Camera& cam = AddCamera(scene, "Cam", 2.0f, target);
    cam.backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    struct Case {
        std::string_view shader;
        Color source;
        Color expected;
    };
    // Everything is drawn over grey 0.5. Alpha: red 1 * 0.5 + 0.5 * 0.5 = 0.75 and green 0 + 0.25.
    // Additive: 0.25 + 0.5 = 0.75 and 0.5 + 0.5 = 1. Multiply: 0.5 * 1 = 0.5 and 0.5 * 0.5 = 0.25.
    const std::vector<Case> cases = {
        {shaders::kStatic, Color(1, 0, 0, 0.5f), Color(0.75f, 0.25f, 0.25f, 1)},
        {shaders::kStaticAdd, Color(0.25f, 0.5f, 0, 1), Color(0.75f, 1.0f, 0.5f, 1)},
        {shaders::kStaticMul, Color(0, 1, 0.5f, 1), Color(0, 0.5f, 0.25f, 1)},
    };
    auto& sr = AddSprite(scene, "quad", SolidTexture(Color::white(), 4, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader));
        sr.SetSharedMaterial(std::make_shared<Material>(Shader::Find(c.shader)));
        sr.color = c.source;
        // Rendering clears the target to grey first, so the cases do not build on each other
        // although they share one sprite.
        cam.Render();
        // A 1 x 1 rectangle is read, so the result is one pixel wide and the wanted pixel is at
        // (0, 0) in it.
        const Color got = RgbaAt(device.ReadPixels(*target, {1, 1, 1, 1}), 1, 0, 0);
        EXPECT_NEAR(got.r, c.expected.r, 0.02f);
        EXPECT_NEAR(got.g, c.expected.g, 0.02f);
        EXPECT_NEAR(got.b, c.expected.b, 0.02f);
    }
}

TEST_F(WithDevice, BackFacesOfCullingShadersAreNotDrawn) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(4, 4);
    Camera& cam = AddCamera(scene, "Cam", 2.0f, target);
    auto tex = SolidTexture(Color(1, 0, 0, 1));
    auto quadMat = std::make_shared<Material>(Shader::Find(shaders::kQuad));
    quadMat->SetTexture("_MainTex", tex);
    GameObject& q = scene.CreateObject("tile");
    q.transform().SetLocalScale(Vector3(4, 4, 1));
    q.AddComponent<MeshRenderer>().SetSharedMaterial(quadMat);
    cam.Render();
    EXPECT_TRUE(IsRed(RgbaAt(device.ReadPixels(*target, {2, 2, 1, 1}), 1, 0, 0)));
    // Half a turn about the diagonal maps the square onto itself with its back to the camera. It
    // still covers the same pixels, so an empty target can only come from culling.
    q.transform().SetLocalRotation(Quaternion::AngleAxis(180.0f, Vector3(-1, 1, 0)));
    cam.Render();
    EXPECT_EQ(RgbaAt(device.ReadPixels(*target, {2, 2, 1, 1}), 1, 0, 0), Color::clear());
    // The item remains in the recorded pass, marked as back facing: culling happens when the
    // device draws, not when the pass is built.
    EXPECT_FALSE(device.LastPassOf("Cam")->draws.at(0).frontFacing());
}

}  // namespace
}  // namespace bramble::platform

namespace bramble::platform {
namespace {

// The colour picker's triangle shader on the headless device, as on the GL one: red of the
// picture weighs the hue of "_Hue" (0..12 around the circle), green weighs white.
TEST_F(WithDevice, TheHueShaderPaintsShadesOfItsHue) {
    Scene scene;
    auto target = std::make_shared<RenderTexture>(4, 4);
    Camera& cam = AddCamera(scene, "Cam", 2.0f, target);
    cam.backgroundColor = Color(0, 0, 0, 1);
    struct Case {
        Color texel;
        float hue;
        Color expected;
    };
    // The result is red weight * hue colour + green weight * white. One unit of hue is 30 degrees,
    // so 8 is 240 degrees, blue; with both weights at 0.5 that gives 0.5 * (0, 0, 1) + 0.5 * (1,
    // 1, 1) = (0.5, 0.5, 1).
    const std::vector<Case> cases = {
        {Color(1, 0, 0, 1), 0.0f, Color(1, 0, 0, 1)},        // the full hue: red
        {Color(1, 0, 0, 1), 4.0f, Color(0, 1, 0, 1)},        // a third round: green
        {Color(1, 0, 0, 1), 6.0f, Color(0, 1, 1, 1)},        // half round: cyan
        {Color(0, 1, 0, 1), 4.0f, Color(1, 1, 1, 1)},        // all white
        {Color(0.5f, 0.5f, 0, 1), 8.0f, Color(0.5f, 0.5f, 1, 1)},  // half blue, half white
        {Color(0, 0, 0, 1), 8.0f, Color(0, 0, 0, 1)},        // black
    };
    for (const Case& c : cases) {
        auto& sr = AddSprite(scene, "tri", SolidTexture(c.texel, 4, 4));
        auto material = std::make_shared<Material>(Shader::Find(shaders::kUIHue));
        material->SetFloat("_Hue", c.hue);
        sr.SetSharedMaterial(material);
        cam.Render();
        const Color got = RgbaAt(device.ReadPixels(*target, {1, 1, 1, 1}), 1, 0, 0);
        EXPECT_NEAR(got.r, c.expected.r, 0.02f) << c.hue;
        EXPECT_NEAR(got.g, c.expected.g, 0.02f) << c.hue;
        EXPECT_NEAR(got.b, c.expected.b, 0.02f) << c.hue;
        // A new sprite is made for each case at the same place, so the old one is switched off and
        // cannot show through or cover the next.
        sr.gameObject().SetActive(false);
    }
}

}  // namespace
}  // namespace bramble::platform
