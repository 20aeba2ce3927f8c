/*
 * Checks the layer and screen effects by running them on a staged set of layers and comparing the
 * animators, materials and offsets they leave behind. An effect's Run puts an animator in the
 * stage's list under an id such as "fl_ch3", often with a state text as its meta; the tests look
 * it up by that id, advance frames or finish it, and read the layer again. State texts are fed
 * back through Again or Import to show that they restore the same effect. Screen exposure and blur
 * are components on a view object, and the last test draws through a recording device and decodes
 * the resulting thumbnail.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/random.h"
#include "media/image/animator.h"
#include "media/image/cutin.h"
#include "media/image/frame_seq.h"
#include "media/image/image_obj.h"
#include "media/image/layer_effects.h"
#include "media/image/layer_fixture.h"
#include "media/image/screen_effects.h"
#include "platform/codecs/picture_codec.h"
#include "platform/recording_device.h"
#include "platform/render_device.h"

namespace bramble {
namespace {

using testing::LayerStage;

// A decimal comma for the whole test: C++ streams get a comma facet, C functions the de_DE
// locale when the machine has one. State texts must not notice.
class CommaLocale {
public:
    struct Punct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The C locale's name is copied into a string because setlocale returns a pointer that a later
    // call may overwrite. It is read before the C++ locale changes, as previousC_ is declared
    // first. The new locale owns the Punct facet and deletes it.
    CommaLocale() : previousC_(std::setlocale(LC_ALL, nullptr)), previous_(std::locale::global(std::locale(std::locale::classic(), new Punct))) {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~CommaLocale() {
        // Setting a named C++ locale also sets the C locale, so the C locale is restored second.
        std::locale::global(previous_);
        std::setlocale(LC_ALL, previousC_.c_str());
    }

private:
    std::string previousC_;
    std::locale previous_;
};

// Gives null both for a missing animator and for one without a state text. The pointer leads into
// the animator, so copy the text before the list is cleared.
const std::string* MetaOf(AnimatorList& list, std::string_view id) {
    Animator* a = list.FindFirst(id);
    return a && a->meta ? &*a->meta : nullptr;
}

TEST(StateTexts, RoundTripsUnderADecimalComma) {
    CommaLocale comma;
    LayerStage st;
    for (int i : {3, 4, 5, 12}) {
        st.Slot(i).SetActive(true);
        st.Slot(i).SetImageData(st.Picture("strip@400x100"));
    }
    FloatAnim(3).Run(1.5f, 4.25f);
    ShakeAnim(4).Run(-1.0f, 2, 4, 0.0f);
    // The ids are joined with '|' and come last in the text, so commas inside them do no harm:
    // after "fseq,5,5," the rest "a,10,20|b" splits into two ids.
    Frameseq(5).Run({"a,10,20", "b"}, 5, true);  // ids with commas of their own
    FrameseqSprite(st.Slot(12), 4, 100, {1.0f, 0.0f}, true);
    struct Case {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {"fl_ch3", "float,3,1.500,4.250"},
        {"qk_ch4", "shake,4,-1,2,4"},
        {"fs_ch5", "fseq,5,5,a,10,20|b"},
        {"fs_ch12", "fspr,12,4,100,1,0,True"},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string* meta = MetaOf(st.anim, c.id);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(*meta, c.text);
        // Copied, because Clear below destroys the animators that hold the originals.
        texts.push_back(*meta);
    }
    // Restarted from their texts they write the same texts again.
    st.anim.Clear();
    FloatAnim::Again(texts[0]);
    ShakeAnim::Again(texts[1]);
    Frameseq::Again(texts[2]);
    FrameseqSprite::Again(texts[3]);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].id);
        const std::string* meta = MetaOf(st.anim, cases[i].id);
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(*meta, texts[i]);
    }

    // The fields are initialised as amplitude, period, speed, but the text has the speed before
    // the period: 12, 2.5, 3.
    Wobble w{12, 3, 2.5f};
    EXPECT_EQ(w.Export(), "\x0F" "12\x0E" "2.5\x0E" "3");
    const Wobble back = Wobble::Import(w.Export());
    EXPECT_EQ(back.Amplitude, 12);
    EXPECT_FLOAT_EQ(back.Speed, 2.5f);
    EXPECT_EQ(back.Period, 3);
}

TEST(StateTexts, MalformedTextsAreRefusedCleanly) {
    LayerStage st;
    // The layer is active, so a refusal comes from the text and not from a hidden target.
    st.Slot(3).SetActive(true);
    // In turn: too few fields, a field that is not a number, and a wrong effect name.
    for (const char* bad : {"float,3", "float,x,1,1", "flaot,3,1,1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FloatAnim::Again(bad), FormatError);
    }
    for (const char* bad : {"shake,3,1", "shake,3,a,1,1"}) EXPECT_THROW(ShakeAnim::Again(bad), FormatError);
    for (const char* bad : {"fseq,3", "fseq,x,5,a", "fseq,3,5"}) EXPECT_THROW(Frameseq::Again(bad), FormatError);
    // In turn: no loop flag, a flag that is neither True nor False, a layer number out of range,
    // and a strip of zero frames.
    for (const char* bad : {"fspr,3,4,100,1,0", "fspr,3,4,100,1,0,maybe", "fspr,30,4,100,1,0,True", "fspr,3,0,100,1,0,True"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FrameseqSprite::Again(bad), FormatError);
    }
    EXPECT_THROW(ScrollSprite::Again("scrollspr,3"), FormatError);
    EXPECT_THROW(Wobble::Import("1\x0E" "2"), FormatError);
    EXPECT_THROW(Wobble::Import("1\x0E" "x\x0E" "2"), FormatError);
    // The texts are refused before anything is started, so no half-built animator stays in the
    // list.
    EXPECT_TRUE(st.anim.empty());
}

TEST(Cutin, ExportImportKeepsMaskZoomEndAlphaAndLight) {
    CommaLocale comma;
    LayerStage st;
    ImageObj& c = st.Slot(15);
    c.SetActive(true);
    c.SetImageData(st.Picture("cut@3840x2160"));
    Cutin& cut = Cutin::Create(c);
    cut.HonorLight = true;
    cut.Activate(1.5f, st.Picture("maskA"));
    // The fractions are there to be lost: the text keeps whole numbers cut towards zero, 120 and
    // -40.
    cut.EndPos = {120.9f, -40.2f};
    c.sr->color.a = 0.5f;  // saved half way through a fade
    const std::string text = cut.Export();
    // After the prefix come mask, zoom, end x, end y, alpha as a byte and the light flag. The
    // alpha 0.5 x 255 = 127.5 is rounded up to 128.
    EXPECT_EQ(text, "clp,maskA\x0E" "1.5\x0E" "120\x0E" "-40\x0E" "128\x0E" "True");

    ImageObj& d = st.Slot(16);
    d.SetActive(true);
    d.SetImageData(st.Picture("cut@3840x2160"));
    Cutin& again = Cutin::Create(d);
    again.Import(text);
    // HonorLight was not set on this cutin, so an equal text also shows that the flag was read.
    EXPECT_EQ(again.Export(), text);
    EXPECT_EQ(again.mask, st.Picture("maskA"));
    EXPECT_EQ(again.EndPos, (platform::Vector2{120.0f, -40.0f}));
    // The alpha comes back from its byte, 128 / 255 or about 0.502, not as the exact 0.5.
    EXPECT_NEAR(d.sr->color.a, 128.0f / 255.0f, 1e-6);

    EXPECT_THROW(again.Import("cl,maskA"), std::invalid_argument);
    EXPECT_THROW(again.Import("clp,maskA\x0E" "1.5"), FormatError);
    EXPECT_THROW(again.Import("clp,maskA\x0E" "z\x0E" "1\x0E" "1\x0E" "1\x0E" "True"), FormatError);
}

TEST(Cutin, TexturePositionCoversTheScreenAndZeroZoomIsRefused) {
    LayerStage st;
    ImageObj& c = st.Slot(15);
    c.SetActive(true);
    c.SetImageData(st.Picture("cut@3840x1080"));
    Cutin& cut = Cutin::Create(c);
    cut.Activate(1.0f, nullptr);
    // The picture is twice as wide as the 1920 x 1080 screen, so the body shrinks to half its
    // width and the texture window shows half the picture.
    EXPECT_EQ(c.body.transform().localScale(), platform::Vector3(0.5f, 1.0f, 1.0f));
    EXPECT_EQ(cut.mat->mainTextureScale, (platform::Vector2{0.5f, 1.0f}));
    // The left edge of the picture: the window starts at texture x 0.
    cut.StartPos = cut.EndPos = {960.0f, 0.0f};
    cut.LerpPos(1.0f);
    EXPECT_NEAR(cut.mat->mainTextureOffset.x, 0.0f, 1e-6);
    cut.RunZoom(0.0f);
    st.RunOut();
    EXPECT_GT(cut.Zoom, 0.0f);
}

TEST(FrameSequence, TimingAndTheLastImageWhenCutShort) {
    LayerStage st;
    ImageObj& c = st.Slot(6);
    c.SetActive(true);
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back("f" + std::to_string(i));
    Frameseq(6).Run(ids, 5, true);
    // Ten images at 5 a second take 2 s.
    EXPECT_FLOAT_EQ(st.anim.FindFirst("fs_ch6")->timer->te, 2.0f);
    EXPECT_TRUE(st.anim.FindFirst("fs_ch6")->loop);
    st.anim.Clear();
    Frameseq(6).Run({"x0", "x1", "x2"}, 10, false);
    st.Frames(2);
    // Finishing early must still leave the layer on the last image, not on the one showing at the
    // time.
    st.anim.FinishAll(false);  // a click
    EXPECT_EQ(c.image, st.Picture("x2"));
}

TEST(SpriteStrip, DirectionsScalesOffsetsAndFloatingTimes) {
    LayerStage st;
    ImageObj& c = st.Slot(13);
    c.SetActive(true);
    c.SetImageData(st.Picture("strip@100x400"));
    // Four frames of 100 ms, read down the picture: each frame is a quarter of its height, and the
    // direction (0, -1) moves the texture by -0.25 a frame.
    FrameseqSprite strip(c, 4, 100, {0.0f, -1.0f}, false);
    EXPECT_EQ(strip.GetScale(), (platform::Vector2{1.0f, 0.25f}));
    EXPECT_EQ(c.body.transform().localScale(), platform::Vector3(1.0f, 0.25f, 1.0f));
    Animator* a = st.anim.FindFirst("fs_ch13");
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->timer->te, 0.4f, 1e-6);
    std::vector<float> offsets;
    for (int f = 0; f < 4; ++f) {
        strip.SetUV(f);
        offsets.push_back(strip.mat->mainTextureOffset.y);
    }
    EXPECT_EQ(offsets, (std::vector<float>{0.0f, -0.25f, -0.5f, -0.75f}));
    // Cleared first, as both strips use the id "fs_ch13" and the lookup must find the second one.
    st.anim.Clear();
    FrameseqSprite(c, 3, 100, {1.0f, 0.0f}, false);
    // Three frames of 100 ms are 0.3 s; whole-number division by 1000 would give 0.
    EXPECT_NEAR(st.anim.FindFirst("fs_ch13")->timer->te, 0.3f, 1e-6);  // not 0 s
    // A vertical strip restored takes a quarter of the height as its frame for the pivot.
    st.anim.Clear();
    c.pivdif = {50.0f, 100.0f};
    FrameseqSprite::Again("fspr,13,4,100,0,-1,False");
    EXPECT_EQ(c.body.transform().localPosition(), platform::Vector3(0.0f, 50.0f, 0.0f));
}

TEST(TextureScroll, PeriodOffsetAndSpeedZero) {
    LayerStage st;
    ImageObj& c = st.Slot(14);
    c.SetActive(true);
    c.SetImageData(st.Picture("sky@1920x1080"));
    ScrollSprite s(c);
    s.Run(-120);
    Animator* a = st.anim.FindFirst("sr_ch14");
    ASSERT_NE(a, nullptr);
    // The period is the time to cross one picture width: 1920 / 120 = 16 s. The sign of the speed
    // sets only the direction, seen in the final offset of -1, one whole width.
    EXPECT_FLOAT_EQ(a->timer->te, 16.0f);
    EXPECT_EQ(*a->meta, "scrollspr,14,-120");
    a->Finish(true);
    EXPECT_FLOAT_EQ(s.mat->mainTextureOffset.x, -1.0f);
    st.anim.Clear();
    // A speed of zero has no period, so no animator is made.
    ScrollSprite(c).Run(0);
    EXPECT_TRUE(st.anim.empty());
    // A layer without a picture has no width to scroll over: refused the same way.
    ImageObj& empty = st.Slot(15);
    empty.SetActive(true);
    ScrollSprite(empty).Run(120);
    EXPECT_TRUE(st.anim.empty());
}

TEST(Wobble, ApplyReadBackRoundingAndNoPicture) {
    LayerStage st;
    ImageObj& c = st.Slot(8);
    c.SetActive(true);
    c.SetImageData(st.Picture("w@333x777"));
    c.SwapShader(7, true);
    // The period is given as 0 on purpose: Apply raises it to 1 in this object as well as in the
    // material.
    Wobble w{7, 0, 30.0f};
    w.Apply(c);
    EXPECT_EQ(w.Period, 1);  // 0 is written back as 1
    EXPECT_FALSE(LayerContext::Get().Material(EffectMaterial::wobble)->HasFloat("_Wobble"));  // the layer's own copy
    const Wobble back = Wobble::ImportFromMaterial(c);
    EXPECT_EQ(back.Amplitude, 7);
    EXPECT_EQ(back.Period, 1);
    EXPECT_NEAR(back.Speed, 30.0f, 1e-3);
    ImageObj& empty = st.Slot(9);
    empty.SetActive(true);
    empty.SwapShader(7, true);
    // Without a picture Apply writes nothing to the material, and reading it back gives an
    // amplitude of 0.
    Wobble{5, 2, 1.0f}.Apply(empty);
    EXPECT_FALSE(empty.mat()->HasFloat("_Wobble"));
    EXPECT_EQ(Wobble::ImportFromMaterial(empty).Amplitude, 0);
}

TEST(FloatAndShake, AmplitudesPeriodsAndOffsetOwnership) {
    LayerStage st;
    // A fixed seed makes the random part of the motion the same on every run.
    random::Seed(7);
    ImageObj& c = st.Slot(2);
    c.SetActive(true);
    FloatAnim f(2);
    f.Run(1.0f, 4.0f);
    EXPECT_NEAR(st.anim.FindFirst("fl_ch2")->timer->te, 31.415928f, 1e-4);
    float lo = 0.0f, hi = 0.0f;
    // 700 frames of 0.05 s are 35 s, longer than the 31.4 s period, so both the highest and the
    // lowest point are passed.
    for (int i = 0; i < 700; ++i) {
        st.Frames(1, 0.05f);
        lo = std::min(lo, c.offsetpos.y);
        hi = std::max(hi, c.offsetpos.y);
    }
    // The amplitude 4 swings 6 units either way, one and a half times the number given.
    EXPECT_NEAR(hi, 6.0f, 0.05f);
    EXPECT_NEAR(lo, -6.0f, 0.05f);

    // A shake takes the offset over; the float going later leaves the shake's offset alone.
    ShakeAnim layerShake(2);
    layerShake.Run(-1.0f, 0, 4, 0.0f);
    EXPECT_FLOAT_EQ(layerShake.xamp, 6.0f);
    EXPECT_FLOAT_EQ(layerShake.yamp, 0.0f);
    st.Frames(3);
    const platform::Vector3 shaken = c.offsetpos;
    // The checks below would prove nothing if the shake happened to stand at zero here.
    ASSERT_NE(shaken.x, 0.0f);
    st.anim.CancelName("fl_ch2");
    EXPECT_EQ(c.offsetpos, shaken);
    // The shake owns the offset now, so cancelling it puts the layer back in its place.
    st.anim.CancelName("qk_ch2");
    EXPECT_EQ(c.offsetpos, platform::Vector3(0.0f, 0.0f, 0.0f));

    platform::GameObject& view = st.scene.CreateObject("ViewImg");
    // The whole-view shake takes its target from the context, so the view is set before Run.
    LayerContext::Get().gameView = &view;
    ShakeAnim whole(ShakeAnim::kWholeView);
    whole.Run(-1.0f, 4, 4, 0.0f);
    // For the whole view the factor is 0.75 instead of 1.5: 4 gives 3.
    EXPECT_FLOAT_EQ(whole.xamp, 3.0f);
    EXPECT_EQ(*st.anim.FindFirst("qk_ViewImg")->meta, "shake,ewImg,-1,4,4");
    // An inactive target is not shaken.
    ShakeAnim hidden(7);
    hidden.Run(1.0f, 4, 4, 0.0f);
    EXPECT_FALSE(st.anim.Exists("qk_ch7"));
}

TEST(PageTurn, DiagonalsAndTheEnd) {
    // The arguments are the progress of the turn and the number of a diagonal. The turn sweeps
    // from diagonal 45 down to 0 in a band 15 wide: half way, those up to 15 still lie flat at 0
    // degrees, 16 to 29 are turning and those from 30 on are over at 180. Diagonal 0 starts only
    // at 0.75 and is over at 1.
    EXPECT_FLOAT_EQ(TurnEffect::DiagonalAngle(0.0f, 45), 0.0f);
    EXPECT_FLOAT_EQ(TurnEffect::DiagonalAngle(0.5f, 15), 0.0f);
    EXPECT_GT(TurnEffect::DiagonalAngle(0.5f, 16), 0.0f);
    EXPECT_FLOAT_EQ(TurnEffect::DiagonalAngle(0.5f, 30), 180.0f);
    EXPECT_LT(TurnEffect::DiagonalAngle(0.5f, 29), 180.0f);
    EXPECT_FLOAT_EQ(TurnEffect::DiagonalAngle(0.75f, 0), 0.0f);
    EXPECT_FLOAT_EQ(TurnEffect::DiagonalAngle(1.0f, 0), 180.0f);

    LayerStage st;
    auto img = st.Picture("next@1920x1080");
    // Counted before the turn, to show below that its pieces give back what they hold.
    const int refs = img->refCount;
    TurnEffect().Show(*st.bg, img, 0.5f);
    platform::GameObject* parent = st.bgGroup->Find("TurnEffect");
    ASSERT_NE(parent, nullptr);
    // One piece for each diagonal, 0 to 45.
    EXPECT_EQ(parent->childCount(), 46u);
    st.RunOut();
    // Objects are destroyed only when the pending ones are flushed, so the lookup below needs this
    // call.
    st.scene.DestroyPending();
    EXPECT_EQ(st.bgGroup->Find("TurnEffect"), nullptr);
    EXPECT_EQ(st.bg->image, img);
    EXPECT_EQ(img->refCount, refs + 1);  // held by the layer only
}

TEST(ScreenExpose, ColourAndMaterialTable) {
    LayerStage st;
    platform::GameObject& view = st.scene.CreateObject("ViewImg");
    view.AddComponent<platform::RawImage>();
    ScreenExpose& e = view.AddComponent<ScreenExpose>();
    const auto& ctx = LayerContext::Get();
    struct Case {
        float exposure, desat, invert;
        platform::Color color;
        EffectMaterial mat;
    };
    // Red holds a positive exposure, and alpha falls with a negative one: -0.25 gives red 0 and
    // alpha 0.75. Green is 1 less the desaturation, or the inversion when there is one. The
    // material follows the same choice: inversion first, then desaturation, otherwise whiteout.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, {0, 1, 1, 1}, EffectMaterial::whiteout},
        {0.5f, 0.0f, 0.0f, {0.5f, 1, 1, 1}, EffectMaterial::whiteout},
        {-1.0f, 0.0f, 0.0f, {0, 1, 1, 0}, EffectMaterial::whiteout},
        {-0.25f, 0.5f, 0.0f, {0, 0.5f, 1, 0.75f}, EffectMaterial::desat},
        {1.0f, 0.0f, 0.3f, {1, 0.3f, 1, 1}, EffectMaterial::invert},  // inversion wins over exposure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposure);
        e.exposure = c.exposure;
        e.desat = c.desat;
        e.invert = c.invert;
        EXPECT_EQ(e.ViewColor(platform::Color::white()), c.color);
        EXPECT_EQ(e.ViewMaterial(), ctx.Material(c.mat));
    }
}

TEST(ScreenExpose, TimedChangesAndTimesAtOrBelowZero) {
    LayerStage st;
    platform::GameObject& view = st.scene.CreateObject("ViewImg");
    ScreenExpose& e = view.AddComponent<ScreenExpose>();
    ScreenBlur& b = view.AddComponent<ScreenBlur>();
    e.Blackout(0.0f);
    EXPECT_FLOAT_EQ(e.exposure, -1.0f);
    e.Reveal(0.5f);
    EXPECT_TRUE(st.anim.Exists("camxp"));
    st.Frames(4, 0.125f);
    EXPECT_NEAR(e.exposure, -0.5f, 1e-5);
    st.RunOut();
    EXPECT_FLOAT_EQ(e.exposure, 0.0f);
    // A time of zero or below sets the value at once instead of dividing by it or starting an
    // animator.
    for (float t : {0.0f, -1.0f}) {
        SCOPED_TRACE(t);
        e.SetExpose(0.7f, t);
        EXPECT_FLOAT_EQ(e.exposure, 0.7f);
        b.SetBlur(0.4f, t);
        EXPECT_FLOAT_EQ(b.blur, 0.4f);
        EXPECT_FLOAT_EQ(b.targetv(), 0.4f);
    }
    EXPECT_FALSE(st.anim.Exists("camblur"));
    e.SetInvert(1.0f, 0.2f);
    // The immediate desaturation must not stop the timed inversion still running: both reach 1.
    e.SetDesat(1.0f, 0.0f);
    st.RunOut();
    EXPECT_FLOAT_EQ(e.invert, 1.0f);
    EXPECT_FLOAT_EQ(e.desat, 1.0f);
}

TEST(FlashAnim, PulsesAfterTheDelay) {
    // Two pulses of 0.3 s make the 0.6 s run. Each pulse has three parts of 0.1 s: up to white,
    // back down, and rest. ExposureAt takes a fraction of the whole run, hence the divisions by
    // 0.6 below.
    const FlashAnim f(0.2f, 2);
    EXPECT_NEAR(f.ft, 0.6f, 1e-6);
    // White peaks a third into each pulse: 0.1 s and 0.4 s into the run.
    EXPECT_NEAR(f.ExposureAt(0.1f / 0.6f), 1.0f, 1e-4);
    EXPECT_NEAR(f.ExposureAt(0.4f / 0.6f), 1.0f, 1e-4);
    // 0.25 s lies in the rest of the first pulse, which lasts from 0.2 to 0.3 s.
    EXPECT_NEAR(f.ExposureAt(0.25f / 0.6f), 0.0f, 1e-4);  // the last third of a pulse is normal
    EXPECT_FLOAT_EQ(f.ExposureAt(1.0f), 0.0f);
    LayerStage st;
    f.Run();
    Animator* a = st.anim.FindFirst("flash");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->delay, 0.1f);
}

TEST(ScreenCap, ThumbnailsAreTheRightWayUp) {
    platform::RecordingDevice device(1920, 1080);
    platform::RenderDevice::SetCurrent(&device);
    platform::Scene scene;
    // A picture red in its top half and blue in its bottom half, over the whole view.
    auto tex = std::make_shared<platform::Texture>(2, 2, platform::TextureFormat::RGBA32);
    // Rows are given bottom first: two blue pixels, then two red ones, so red is on top when
    // shown.
    tex->LoadRawTextureData(std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255},
                            platform::RowOrder::BottomUp);
    tex->Apply();
    platform::GameObject& pic = scene.CreateObject("pic");
    pic.AddComponent<platform::SpriteRenderer>().sprite = platform::Sprite::Whole(tex);
    pic.transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, 10.0f));
    // The 2 x 2 picture scaled by 960 and 540 covers 1920 x 1080, the size of the device.
    pic.transform().SetLocalScale(platform::Vector3(960.0f, 540.0f, 1.0f));
    platform::GameObject& o = scene.CreateObject("ScreenCap");
    ScreenCap& cap = o.AddComponent<ScreenCap>();
    cap.minicam->transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, -100.0f));
    ASSERT_TRUE(cap.TakePicRT());
    // The device is detached before the checks; the second capture below relies on there being
    // none.
    platform::RenderDevice::SetCurrent(nullptr);
    const auto picture = platform::DecodePicture(cap.picture());
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(platform::SniffPicture(cap.picture()), platform::PictureFileKind::Jpeg);
    EXPECT_EQ(picture->width, 322);
    EXPECT_EQ(picture->height, 181);
    // Turns a row counted from the top into one counted from the bottom: y 10 in 181 rows is row
    // 170. Without this the test could not tell an upside-down thumbnail from a right one.
    const auto at = [&](int x, int yFromTop) {
        const std::size_t row = static_cast<std::size_t>(picture->height - 1 - yFromTop);  // rows bottom first
        return &picture->pixels[(row * static_cast<std::size_t>(picture->width) + static_cast<std::size_t>(x)) * 4];
    };
    // JPEG does not keep colours exactly, so the channels are compared with limits instead of 255
    // and 0.
    EXPECT_GT(at(10, 10)[0], 200);  // top: red
    EXPECT_LT(at(10, 10)[2], 60);
    EXPECT_GT(at(10, 170)[2], 200);  // bottom: blue
    EXPECT_LT(at(10, 170)[0], 60);

    // Without a device the thumbnail is black but still a picture of the right size.
    ASSERT_TRUE(cap.TakePicRT());
    const auto black = platform::DecodePicture(cap.picture());
    ASSERT_TRUE(black.has_value());
    EXPECT_EQ(black->width, 322);
    EXPECT_LT(black->pixels[0], 10);
}

}  // namespace
}  // namespace bramble
