/*
 * Drives single picture layers of a LayerStage through their own calls and compares the scene
 * objects, materials and reference counts left behind. A typical test starts a change, looks at
 * the state right after the call, then lets the stage run with RunOut or Frames and looks at the
 * outcome. The stage hands out the same picture object for the same name, so a test can ask for a
 * picture again to read its count or compare it with the layer's image.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "media/image/cutin.h"
#include "media/image/image_obj.h"
#include "media/image/layer_fixture.h"

namespace bramble {
namespace {

using testing::LayerStage;

TEST(ImageObj, ZtoScaleTable) {
    struct Case {
        float z, scale, tol;
    };
    // The negative rows lie on a straight line, 1 - 0.001555 * z: -100 gives 1.1555 and -1000
    // gives 2.555. The positive rows must not: 100 loses about 0.12, and ten times that would push
    // the scale below zero, while 1000 still expects 0.401026.
    const Case cases[] = {{0.0f, 1.0f, 0.0f}, {-100.0f, 1.1555f, 1e-6f}, {100.0f, 0.87923f, 1e-5f},
                          {-1000.0f, 2.555f, 1e-5f}, {1000.0f, 0.401026f, 1e-5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_NEAR(ImageObj::ZtoScale(c.z), c.scale, c.tol);
    }
}

TEST(ImageObj, CrossFadeMachineWithReferenceCountsBackToStart) {
    LayerStage st;
    ImageObj& c = st.Slot(4);
    auto a = st.Picture("a");
    auto b = st.Picture("b");
    // Baselines, because the fixture may hold counts of its own; the later checks look only at the
    // difference.
    const int a0 = a->refCount, b0 = b->refCount;

    // A hidden layer shows the new image at once.
    c.SetImageData_XFade(a, 0.5f, 0.0f);
    EXPECT_EQ(c.image, a);
    EXPECT_EQ(c.curshader, 0);
    EXPECT_TRUE(st.anim.empty());

    c.SetActive(true);
    // On a visible layer the old image stays on as previmage and as _PrevTex, so both pictures
    // keep a count until the fade is over.
    c.SetImageData_XFade(b, 0.5f, 0.0f);
    EXPECT_EQ(c.curshader, 1);
    EXPECT_EQ(c.previmage, a);
    EXPECT_EQ(c.mat()->GetTexture("_PrevTex"), a->tx);
    EXPECT_FLOAT_EQ(c.sr->color.a, 0.0f);
    EXPECT_TRUE(st.anim.Exists("fi_ch4"));
    EXPECT_EQ(a->refCount, a0 + 1);
    EXPECT_EQ(b->refCount, b0 + 1);
    st.RunOut();
    EXPECT_FLOAT_EQ(c.sr->color.a, 1.0f);
    // Running out the tween brings alpha to 1. The checks for shader 0 and for the returned count
    // of the old image come after this call, so it has to stay between the two groups.
    c.IdleCheck();
    EXPECT_EQ(c.curshader, 0);
    EXPECT_EQ(c.previmage, nullptr);
    EXPECT_EQ(a->refCount, a0);

    // The same image again: nothing at all.
    c.SetImageData_XFade(b, 0.5f, 0.0f);
    EXPECT_TRUE(st.anim.empty());

    // A fade-out: "fo_" and "de_", then hidden with both images released.
    c.SetImageData_XFade(nullptr, 0.3f, 0.0f);
    EXPECT_TRUE(st.anim.Exists("fo_ch4"));
    EXPECT_TRUE(st.anim.Exists("de_ch4"));
    // No IdleCheck follows here: the end of the fade-out must itself hide the layer and give the
    // image back.
    st.RunOut();
    EXPECT_FALSE(c.group.activeSelf());
    EXPECT_EQ(c.image, nullptr);
    EXPECT_EQ(a->refCount, a0);
    EXPECT_EQ(b->refCount, b0);
}

TEST(ImageObj, CrossFadeToNothingWithoutTimeHidesTheLayer) {
    LayerStage st;
    ImageObj& c = st.Slot(5);
    c.SetActive(true);
    c.SetImageData(st.Picture("a"));
    // With a duration of zero the layer must be hidden within the call, as nothing runs the stage
    // afterwards.
    c.SetImageData_XFade(nullptr, 0.0f, 0.0f);
    EXPECT_FALSE(c.group.activeSelf());
    EXPECT_EQ(c.image, nullptr);
}

TEST(ImageObj, ShaderSwapsKeepPerLayerPropertiesUnlessTheMaterialChanges) {
    LayerStage st;
    ImageObj& c = st.Slot(6);
    c.SetActive(true);
    c.SwapShader(0, true);
    // Written through the renderer's material so that the value belongs to this layer. A swap with
    // false keeps it, and a swap with true loses it because the shared material takes the place of
    // the layer's own.
    c.sr->material()->SetFloat("_Light", 0.7f);
    c.SwapShader(6, false);  // shader only
    EXPECT_EQ(c.mat()->shader(), LayerContext::Get().Material(EffectMaterial::desat)->shader());
    EXPECT_FLOAT_EQ(c.mat()->GetFloat("_Light"), 0.7f);
    EXPECT_EQ(LayerContext::Get().Material(EffectMaterial::desat)->HasFloat("_Light"), false);
    c.SwapShader(5, true);  // the shared material
    EXPECT_EQ(c.mat(), LayerContext::Get().Material(EffectMaterial::blur));
    EXPECT_FALSE(c.mat()->HasFloat("_Light"));
    EXPECT_THROW(c.SwapShader(9, true), std::invalid_argument);
    try {
        c.SwapShader(-1, true);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown shader -1");
    }
}

TEST(ImageObj, GrayscaleNeedsAGrayShaderAndADarkColour) {
    LayerStage st;
    ImageObj& c = st.Slot(7);
    struct Case {
        int mode;
        float green;
        bool gray;
    };
    // Red and blue stay 0, so green decides: 0.2 still counts as dark and 1.0 does not. Modes 0
    // and 1 stay false even for black.
    for (const Case k : {Case{5, 0.0f, true}, Case{6, 0.0f, true}, Case{7, 0.2f, true}, Case{6, 1.0f, false},
                         Case{0, 0.0f, false}, Case{1, 0.0f, false}}) {
        SCOPED_TRACE(k.mode);
        c.SwapShader(k.mode, true);
        c.SetColor(platform::Color(0.0f, k.green, 0.0f, 1.0f));
        EXPECT_EQ(c.grayscale(), k.gray);
    }
}

TEST(ImageObj, HidingResetsRotationScaleShaderClipAndAnimation) {
    LayerStage st;
    ImageObj& c = st.Slot(11);
    c.SetActive(true);
    c.SetImageData(st.Picture("p"));
    c.SetRotate(30.0f);
    c.targetrotate = 30.0f;
    c.body.transform().SetLocalScale(platform::Vector3(2.0f, 2.0f, 1.0f));
    c.SwapShader(3, true);
    Cutin::Create(c).Activate(1.0f, st.Picture("mask"));
    c.anim = std::make_unique<CharacterAnimation>();
    // Read after Activate, so the clip's own reference is included and hiding must lower the
    // number by exactly one.
    const int maskRefs = st.Picture("mask")->refCount;
    c.SetActive(false);
    EXPECT_FLOAT_EQ(c.rotate, 0.0f);
    EXPECT_FLOAT_EQ(c.targetrotate, -5400.0f);
    EXPECT_EQ(c.body.transform().localScale(), c.defaultscale);
    EXPECT_EQ(c.curshader, 0);
    EXPECT_EQ(c.clip, nullptr);
    EXPECT_EQ(c.anim, nullptr);
    EXPECT_EQ(st.Picture("mask")->refCount, maskRefs - 1);
}

TEST(ImageObj, PositionPivotAndOrder) {
    LayerStage st;
    ImageObj& c = st.Slot(3);
    auto p = st.Picture("p@200x400");
    p->pad = 6;
    c.SetImageData(p);
    c.offsetpos = platform::Vector3(5.0f, 7.0f, 0.0f);
    // x is 100 + 5. y adds half the pad, the offset and the argument, then changes sign: 6 / 2 + 7
    // + 50 = 60 gives -60.
    c.SetPosAndScale(100.0f, 50.0f, 2.0f);
    EXPECT_EQ(c.group.transform().localPosition().x, 105.0f);
    EXPECT_EQ(c.group.transform().localPosition().y, -(3.0f + 7.0f + 50.0f));
    EXPECT_EQ(c.group.transform().localScale(), platform::Vector3(2.0f, 2.0f, 2.0f));
    c.offsetpos = {};
    // A z of -100 scales by 1.1555 and the position is scaled along with it: 100 * 1.1555 =
    // 115.55. The offset was cleared so that it does not enter the sum.
    c.SetPos(100.0f, 0.0f, -100.0f);
    EXPECT_NEAR(c.curpos.x, 115.55f, 1e-3);
    EXPECT_NEAR(c.m_scale, 1.1555f, 1e-6);

    c.SetPivotAbs(100.0f, 400.0f);  // bottom centre of a bust
    // Pivot y counts from the top, so the body is lifted by 400 - 400 / 2 = 200; x gives 100 - 200
    // / 2 = 0.
    EXPECT_EQ(c.body.transform().localPosition(), platform::Vector3(0.0f, 200.0f, 0.0f));
    EXPECT_EQ(c.rbase.transform().localPosition(), platform::Vector3(0.0f, -540.0f, 0.0f));
    st.Slot(13).SetImageData(p);
    st.Slot(13).SetPivotAbs(100.0f, 200.0f);
    EXPECT_EQ(st.Slot(13).rbase.transform().localPosition(), platform::Vector3(0.0f, 0.0f, 0.0f));

    // Depth is minus the order, less 0.01 per slot index unless the flag is true: slot 3 gives -2
    // - 0.03. This keeps layers of equal order apart. For the background the index of -1 turns the
    // same sum into +0.01.
    c.SetOrder(2, false);
    EXPECT_NEAR(c.group.transform().localPosition().z, -2.03f, 1e-6);
    c.SetOrder(2, true);
    EXPECT_FLOAT_EQ(c.group.transform().localPosition().z, -2.0f);
    st.bg->SetOrder(0, false);
    EXPECT_NEAR(st.bg->group.transform().localPosition().z, 0.01f, 1e-6);  // no slot: index -1
}

TEST(ImageObj, AClipTakesPositionsAndCrossFades) {
    LayerStage st;
    ImageObj& c = st.Slot(14);
    c.SetActive(true);
    c.SetImageData(st.Picture("wide@3840x1080"));
    Cutin::Create(c).Activate(1.0f, st.Picture("mask"));
    const platform::Vector3 before = c.group.transform().localPosition();
    c.SetPosAndScale(300.0f, 300.0f, 3.0f);
    EXPECT_EQ(c.group.transform().localPosition(), before);
    c.SetImageData_XFade(st.Picture("other@3840x1080"), 0.4f, 0.0f);
    EXPECT_EQ(c.image, st.Picture("other@3840x1080"));
    EXPECT_TRUE(st.anim.Exists("fi_ch14"));
    EXPECT_EQ(c.curshader, 0);  // the clip's own material, not the layer's cross-fade
}

TEST(ImageObj, SnapshotTargetsOfARunningMove) {
    LayerStage st;
    ImageObj& c = st.Slot(2);
    c.SetActive(true);
    c.AnimPos(100.0f, 0.0f, -100.0f, 1.0f, 1.7f, 0, 0.0f);
    st.Frames(3);
    // Three frames in, the target is already the end point scaled by its depth, not the place the
    // move has reached.
    EXPECT_NEAR(c.targetpos.x, 115.55f, 1e-3);
    EXPECT_NEAR(c.targetscale, 1.1555f, 1e-6);
    st.RunOut();
    EXPECT_FLOAT_EQ(c.targetpos.x, -5555.0f);  // ended: no target any more
}

}  // namespace
}  // namespace bramble
