/*
 * Drives ScriptOps on a small layer stage and checks what an operation leaves behind: picture,
 * position, shader, running animations and slot state. The SceneOps tests call the operations
 * directly; the SceneCommands tests mostly send script lines through OpsStage::Cmd, which splits a
 * line and hands it to DoCmd2. A timed operation starts named animations, so a test looks for them
 * with Has while they run and calls RunOut before it checks the end state. Each test builds its
 * own OpsStage, but Animator's move list and ScreenExpose::inst are static and have to be left
 * empty for the next test.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "core/obj_timing.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_effects.h"
#include "media/image/layer_fixture.h"
#include "media/image/screen_effects.h"
#include "ops/commands_scene.h"
#include "ops/script_ops.h"
#include "platform/render.h"
#include "script/script_bramble.h"

namespace bramble {
namespace {

// A host without a text window or audio channels, so only the layers react. SetScriptWait takes
// ownership of the wait and drops it on return, so no test is ever held up by one. Setting
// skipping reaches the paths taken while the player skips.
class NoHost : public ScriptOps::Host {
public:
    UIAdv* TextWindow() override { return nullptr; }
    void AddBacklogSnapshot() override {}
    void SetScriptWait(std::unique_ptr<ObjTiming>) override {}
    AudioChannel* Channel(std::int32_t) override { return nullptr; }
    bool Skipping() const override { return skipping; }
    bool skipping = false;
};

// The layer stage with the operations attached to it.
struct OpsStage : testing::LayerStage {
    // The layers belong to the LayerStage base, which is built before ops and destroyed after it,
    // so the raw pointers handed over here stay valid for the whole life of ops.
    OpsStage() : ops(host) {
        SceneStage s;
        // Character slots run from 0 to 17; the tests use 18 and -1 as the first numbers outside.
        for (int i = 0; i < 18; ++i) s.chars[static_cast<std::size_t>(i)] = &Slot(i);
        s.bg = bg.get();
        s.speakerThumb = thumb.get();
        s.xbg = xbg;
        s.scenecam = &scene.CreateObject("Camera").AddComponent<platform::Camera>();
        // These callbacks capture this, so an OpsStage must stay where it was built and not be
        // copied or moved.
        s.grabImage = [this](std::string_view id) { return Picture(id); };
        s.hideTextWindow = [this] { ++textHides; };
        s.clearCompositePool = [this] { ++poolClears; };
        ops.AttachScene(std::move(s));
        // The cross-fade layer shows the last frame in a texture of its own.
        xbg->GetComponent<platform::SpriteRenderer>()->sprite =
            platform::Sprite::Whole(std::make_shared<platform::Texture>(1920, 1080));
        // Hidden at the start, so that finding it active later shows that an operation turned it
        // on.
        xbg->SetActive(false);
    }
    // Gives the command's own result, or -99 when DoCmd2 returns an empty optional, which cannot
    // be mistaken for the 0 and 1 expected below. Exceptions pass through; the fault test depends
    // on that.
    std::int32_t Cmd(const std::string& line) {
        const ScriptCommand cmd = ScriptBramble::SplitCommand(line, ScriptBramble::CmdClean(line));
        return ops.DoCmd2(cmd).value_or(-99);
    }
    bool Has(std::string_view id) { return anim.Exists(id); }

    // Declared before ops because ops is constructed from it and reads its skipping flag during
    // later calls.
    NoHost host;
    ScriptOps ops;
    int textHides = 0;
    int poolClears = 0;
};

TEST(SceneOps, OpCharChoosesBetweenLayerAndWholeScreenCrossFades) {
    OpsStage st;
    ImageObj& c = st.Slot(2);
    st.ops.Op_char("a@300x600", 2, 100.0f, 0.0f, 0.0f, 0, 0, false, true);
    EXPECT_TRUE(c.group.activeSelf());
    EXPECT_EQ(c.image, st.Picture("a@300x600"));
    EXPECT_EQ(c.curpos.x, 100.0f);
    EXPECT_EQ(st.ops.sceneSpriteValid[2], 1);

    // The same file at the same place: no cross-fade of any kind.
    st.ops.Op_char("a@300x600", 2, 100.0f, 0.0f, 0.0f, 400, 0, false, true);
    EXPECT_FALSE(st.Has("fi_ch2"));
    EXPECT_FALSE(st.Has("foXBG"));
    EXPECT_EQ(c.curshader, 0);
    // Ends whatever still runs, so the Has checks of the next step see only the animations which
    // that step started.
    st.RunOut();

    // Another face of the same size, position kept: a cross-fade of the layer.
    st.ops.Op_char("b@300x600", 2, -5555.0f, 0.0f, 0.0f, 400, 0, false, true);
    EXPECT_TRUE(st.Has("fi_ch2"));
    EXPECT_EQ(c.curshader, 1);
    // The x of -5555 is a marker for "keep", not a coordinate: the layer is still at the 100 of
    // the first call.
    EXPECT_EQ(c.curpos.x, 100.0f);
    st.RunOut();

    // Another size: a whole-screen cross-fade through the snapshot layer.
    st.ops.Op_char("c@500x700", 2, -5555.0f, 0.0f, 0.0f, 400, 0, false, true);
    EXPECT_TRUE(st.Has("foXBG"));
    EXPECT_TRUE(st.Has("deXBG"));
    EXPECT_FALSE(st.Has("fi_ch2"));
    EXPECT_TRUE(st.xbg->activeSelf());
    // The layer holds the new picture from the start, while the snapshot layer fades over it; once
    // the animations have run out the snapshot layer is hidden again.
    EXPECT_EQ(c.image, st.Picture("c@500x700"));
    st.RunOut();
    EXPECT_FALSE(st.xbg->activeSelf());

    // No name with a fade while skipping: hidden at once.
    st.host.skipping = true;
    st.ops.Op_char(std::nullopt, 2, 0, 0, 0, 400, 0, false, true);
    EXPECT_FALSE(c.group.activeSelf());
    // The 400 given as the fade time is dropped while skipping, so no animation may be left
    // behind.
    EXPECT_TRUE(st.anim.empty());
    // 18 and -1 lie just past either end of the slots. Nothing is asserted afterwards: the calls
    // pass by returning.
    st.ops.Op_char("a", 18, 0, 0, 0, 0, 0, false, true);  // no such slot: nothing
    st.ops.Op_char("a", -1, 0, 0, 0, 0, 0, false, true);
}

TEST(SceneOps, OpCharUpdatesTheSpeakerThumbnailByHeight) {
    OpsStage st;
    st.ops.Op_char("a@300x600", 0, 0, 0, 0, 300, 0, true, true);
    EXPECT_EQ(st.thumb->image, st.Picture("a@300x600"));
    EXPECT_EQ(st.thumb->curshader, 8);
    EXPECT_FLOAT_EQ(st.ops.SpeakerThumbHeight, 600.0f);
    // With a height of 600 the y is -300 - 175 = -475; a taller picture sits lower by half of the
    // extra height.
    EXPECT_FLOAT_EQ(st.thumb->group.transform().localPosition().y, -0.5f * 600.0f - 175.0f);
    // Activated by hand so that the next call meets a visible thumbnail whose recorded height,
    // 600, equals that of the new picture.
    st.thumb->group.SetActive(true);
    st.ops.Op_char("b@300x600", 0, -5555.0f, 0, 0, 300, 0, true, true);
    EXPECT_TRUE(st.Has("fi_SpeakerThumb"));  // same height: the thumbnail cross-fades
}

TEST(SceneOps, SceneChangesResetTheBackgroundAndKeepGrayscale) {
    OpsStage st;
    // Moves and enlarges the background first, as the reset to (0, 0) and scale 1 could not be
    // seen on an untouched layer.
    st.bg->SetPosAndScale(300.0f, 40.0f, 2.0f);
    st.ops.Op_scene_grayscale(true, std::nullopt, 0);
    // Leaves an entry in the static move list; the scene change has to throw it away, or the next
    // move list would start with a step of the old scene.
    Animator::AddMove(1, 1, 0, 0, -1, 1);
    // A sprite to watch: it survives the change to a named picture below and goes with the change
    // to none.
    st.Slot(4).SetActive(true);
    st.ops.Op_scene(std::string("room"), std::nullopt, 500, true);
    EXPECT_EQ(st.bg->image, st.Picture("room"));
    EXPECT_EQ(st.bg->curpos, (platform::Vector2{0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(st.bg->m_scale, 1.0f);
    EXPECT_TRUE(st.bg->grayscale());
    EXPECT_EQ(st.bg->curshader, 6);
    EXPECT_TRUE(st.Has("foXBG"));
    EXPECT_TRUE(Animator::MoveList().empty());
    EXPECT_EQ(st.poolClears, 1);
    EXPECT_EQ(st.textHides, 2);  // the grayscale change and the timed scene change
    EXPECT_TRUE(st.Slot(4).group.activeSelf());

    // A name that finds no picture differs from no name at all: the first leaves the stage
    // untouched, the second asks for black.
    st.ops.Op_scene(std::string("missing"), std::nullopt, 0, false);  // nothing found: nothing done
    EXPECT_EQ(st.bg->image, st.Picture("room"));
    st.ops.Op_scene(std::nullopt, std::nullopt, 0, false);  // none: black, sprites cleared
    EXPECT_EQ(st.bg->image, st.Picture("black"));
    EXPECT_FALSE(st.Slot(4).group.activeSelf());
}

TEST(SceneOps, MosaicBlocksAtTheMidpointAndGlitchSetUp) {
    OpsStage st;
    st.ops.Op_scene_mosaic("next@1920x1080", 1000, true);
    platform::SpriteRenderer* xsr = st.xbg->GetComponent<platform::SpriteRenderer>();
    st.Frames(7);  // the seventh frame applies r = 0.5
    const platform::Vector4 res = xsr->material()->GetVector("_Resolution");
    // The two fractions make square blocks: 1920 / 64 and 1080 / 36 are both 30 pixels.
    EXPECT_NEAR(res.x, 1.0f / 64.0f, 1e-6);
    EXPECT_NEAR(res.y, 1.0f / 36.0f, 1e-6);
    st.RunOut();
    EXPECT_FALSE(st.xbg->activeSelf());
    // The background has to be back on its plain material, or it would go on being drawn with the
    // effect after the change is over.
    EXPECT_EQ(st.bg->sr->drawnMaterial(), LayerContext::Get().Material(EffectMaterial::static_));
    st.ops.Op_scene_glitch_fade(true, false);
    // Read straight after the call, with no frame run, so these are the values the operation
    // itself sets and not those of an animation step.
    EXPECT_NEAR(xsr->material()->GetFloat("_MaxOffset"), 1.0f / 60.0f, 1e-7);
    EXPECT_FLOAT_EQ(xsr->material()->GetFloat("_Whiten"), 0.0f);
}

TEST(SceneOps, MaskedChangesUseTheNextSlotAndRefuseTheLastOne) {
    OpsStage st;
    st.ops.Op_char("old", 16, 0, 0, 0, 0, 0, false, true);
    st.ops.Op_char_mask(std::string("new"), 16, "rule", 300);
    // The new picture takes the slot itself and the old one moves to the slot above, where it
    // fades out. Slot 17 is therefore refused: there is no slot 18 to take its old picture.
    EXPECT_EQ(st.Slot(16).image, st.Picture("new"));
    EXPECT_EQ(st.Slot(17).image, st.Picture("old"));
    EXPECT_TRUE(st.Has("foXsprite"));
    st.RunOut();
    EXPECT_FALSE(st.Slot(17).group.activeSelf());

    log::Capture cap;
    // All three numbers are refused; the log is searched for two of them, the last slot and a
    // negative one.
    for (int bad : {17, -1, 30}) st.ops.Op_char_mask(std::string("x"), bad, "rule", 300);
    EXPECT_NE(cap.text().find("slot 17 refused"), std::string::npos);
    EXPECT_NE(cap.text().find("slot -1 refused"), std::string::npos);
    // Slot 17 carried the old picture a moment ago. Null here means that this picture is gone and
    // that the refused call put nothing in its place.
    EXPECT_EQ(st.Slot(17).image, nullptr);

    // An empty slot: the masked show.
    st.ops.Op_char_mask(std::string("fresh"), 5, "rule", 300);
    EXPECT_TRUE(st.Has("fisprite"));
    // The rule picture serves as the alpha mask of the layer's material; it is not shown itself.
    EXPECT_EQ(st.Slot(5).mat()->GetTexture("_AlphaMask"), st.Picture("rule")->tx);
}

TEST(SceneOps, CameraZoomMoveAndExposure) {
    OpsStage st;
    platform::Camera& cam = *st.ops.stage().scenecam;
    st.ops.Op_cameraZoom(500, 2.0f);
    st.RunOut();
    // The orthographic size is half the visible height: 540 for a 1080 high view, and 540 / 2 =
    // 270 at zoom 2.
    EXPECT_FLOAT_EQ(cam.orthographicSize, 270.0f);
    // The size is divided by the zoom, so 0 has no meaningful result; no animation may start.
    st.ops.Op_cameraZoom(500, 0.0f);  // refused
    EXPECT_TRUE(st.anim.empty());
    st.ops.MoveCam({100.0f, -50.0f}, 0.5f);
    st.RunOut();
    // The move gives x and y only. The z is compared too, so a move that disturbed the camera's
    // depth would fail here.
    EXPECT_EQ(cam.gameObject().transform().localPosition(), platform::Vector3(100.0f, -50.0f, 1.0f));

    platform::GameObject& view = st.scene.CreateObject("ViewImg");
    ScreenExpose& e = view.AddComponent<ScreenExpose>();
    // A static pointer to a component owned by this test's scene. It is set back to null at the
    // end, or later tests would find a pointer to a destroyed object.
    ScreenExpose::inst = &e;
    st.ops.Op_cameraExp(0, 1, 0.3f);
    // With 1 as the second argument the given 0.3 is ignored and the exposure is 1; with 7, below,
    // the 0.3 is used.
    EXPECT_FLOAT_EQ(e.exposure, 1.0f);
    st.ops.Op_cameraExp(0, 7, 0.3f);
    EXPECT_FLOAT_EQ(e.exposure, 0.3f);
    ScreenExpose::inst = nullptr;
}

TEST(SceneOps, FlushHidesSpritesNotSetSinceTheLastClick) {
    OpsStage st;
    st.ops.Op_char("a", 1, 0, 0, 0, 0, 0, false, true);
    st.ops.Op_char("b", 3, 0, 0, 0, 0, 0, false, true);
    // Marks the slots as not set without hiding them. Showing slot 3 again marks it as set, so the
    // flush that follows finds only slot 1 to hide among the two shown.
    st.ops.InvalidateSprites();
    st.ops.Op_char("b", 3, 0, 0, 0, 0, 0, false, true);
    // Written by hand so that the flush has a value to reset; neither sprite above was shown with
    // a thumbnail.
    st.ops.SpeakerThumbHeight = 500.0f;
    st.ops.FlushInactiveSprites(false);
    EXPECT_FALSE(st.Slot(1).group.activeSelf());
    EXPECT_TRUE(st.Slot(3).group.activeSelf());
    EXPECT_FLOAT_EQ(st.ops.SpeakerThumbHeight, 0.0f);
    // With true the flush also takes slots set since the last click, so slot 3 goes as well.
    st.ops.FlushInactiveSprites(true);
    EXPECT_FALSE(st.Slot(3).group.activeSelf());

    // The speaker thumbnail goes with every flush, even one that finds every slot set.
    for (int i = 0; i < 18; ++i) st.ops.Op_char("c", i, 0, 0, 0, 0, 0, i == 1, true);
    // Makes sure that slot 1 really gave the thumbnail a picture; otherwise the null check after
    // the flush would prove nothing.
    ASSERT_NE(st.thumb->image, nullptr);
    st.ops.FlushInactiveSprites(false);
    EXPECT_TRUE(st.Slot(1).group.activeSelf());
    EXPECT_EQ(st.thumb->image, nullptr);
    EXPECT_FALSE(st.thumb->group.activeSelf());
    EXPECT_FLOAT_EQ(st.ops.SpeakerThumbHeight, 0.0f);
}

TEST(SceneOps, RippleTurnAndSceneShaders) {
    OpsStage st;
    st.ops.Op_char_ripple(std::string("p"), 12, 400);
    EXPECT_TRUE(st.Has("addripple"));
    EXPECT_TRUE(st.Has("removeripple"));
    EXPECT_TRUE(st.Has("fisprite"));
    st.RunOut();
    // The ripple has to be back at zero once both of its animations are over, or the layer would
    // stay distorted.
    EXPECT_NEAR(st.Slot(12).mat()->GetFloat("_Ripple"), 0.0f, 1e-6);
    // Without a picture the ripple takes the layer away, and the slot is hidden at the end.
    st.ops.Op_char_ripple(std::nullopt, 12, 400);
    st.RunOut();
    EXPECT_FALSE(st.Slot(12).group.activeSelf());

    st.ops.Op_char_turn(std::string("q@1920x1080"), 13, 0, 0, 0, 300);
    EXPECT_TRUE(st.Has("turn"));
    st.RunOut();
    EXPECT_EQ(st.Slot(13).image, st.Picture("q@1920x1080"));

    // Puts a picture on the background directly, without an operation, so the zoom calls start
    // from shader and wobble settings no scene change has touched.
    st.bg->SetImageData(st.Picture("room@1920x1080"));
    st.ops.Op_scene_zoom(platform::Vector2(10.0f, 0.0f), 1.5f, false, Wobble{8, 2, 1.0f}, 0);
    EXPECT_EQ(st.bg->curshader, 7);
    EXPECT_EQ(Wobble::ImportFromMaterial(*st.bg).Amplitude, 8);
    // No wobble given: the layer's own is read back and kept.
    st.ops.Op_scene_zoom(platform::Vector2(0.0f, 0.0f), 1.0f, false, std::nullopt, 0);
    EXPECT_EQ(st.bg->curshader, 7);
    EXPECT_EQ(Wobble::ImportFromMaterial(*st.bg).Amplitude, 8);
    // Wobble::None() switches the wobble off, whereas the nullopt above means "leave it as it is";
    // a caller must not swap the two.
    st.ops.Op_scene_zoom(platform::Vector2(0.0f, 0.0f), 1.0f, true, Wobble::None(), 0);
    EXPECT_EQ(st.bg->curshader, 5);
}

// --- Commands ------------------------------------------------------------------------------------

TEST(SceneCommands, PositionArguments) {
    OpsStage st;
    ImageObj& c = st.Slot(2);
    // The starting values that "@" counts from: x 100, y 20, z 10 and rotation 15, for axes 0 to
    // 3.
    c.SetPos(100.0f, 20.0f, 10.0f);
    c.SetRotate(15.0f);
    struct Case {
        int axis;
        const char* text;
        float value;
    };
    // A sign character gives the direction, "<" and "^" negative, ">" and "_" positive, and "@"
    // adds the layer's present value. So "<@50" on x is 100 - 50 = 50 while "<30" is plainly -30,
    // and "_@5" on y is 20 + 5 = 25.
    const Case cases[] = {
        {0, "@50", 150.0f}, {0, "<@50", 50.0f}, {0, ">30", 30.0f}, {0, "<30", -30.0f}, {1, "^100", -100.0f},
        {1, "_@5", 25.0f},  {2, "@-10", 0.0f},  {2, "40", 40.0f},  {3, "@10", 25.0f},  {3, "-90", -90.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The layer is the same for all cases and the expected values all count from its first
        // position, so parsing must not move it.
        EXPECT_FLOAT_EQ(scene_commands::ParsePositionArg(c, k.axis, k.text), k.value);
    }
    // Text that is not a number throws; it is not read as 0, which would quietly leave the layer
    // in place.
    EXPECT_THROW(scene_commands::ParsePositionArg(c, 0, "@x"), FormatError);
}

TEST(SceneCommands, BackgroundCommands) {
    OpsStage st;
    EXPECT_EQ(st.Cmd("bg wait"), 1);
    // The word wait is taken as a keyword here and not looked up as a picture name.
    EXPECT_EQ(st.bg->image, nullptr);
    EXPECT_EQ(st.Cmd(".bg room TIME:500"), 1);
    EXPECT_EQ(st.bg->image, st.Picture("room"));
    EXPECT_TRUE(st.Has("foXBG"));
    EXPECT_EQ(st.Cmd("bg enlarge MAG:512 X:100 Y:50"), 1);
    // MAG counts in 256ths: 512 / 256 = 2. X and Y are divided by that scale, which turns 100 and
    // 50 into 50 and 25.
    EXPECT_FLOAT_EQ(st.bg->m_scale, 2.0f);
    EXPECT_EQ(st.bg->curpos, (platform::Vector2{50.0f, 25.0f}));
    EXPECT_EQ(st.Cmd(".bg scroll X:300 TIME:100"), 1);
    st.RunOut();
    EXPECT_NEAR(st.bg->curpos.x, 300.0f, 1e-3);
    EXPECT_FLOAT_EQ(st.bg->m_scale, 1.0f);  // a scroll goes to depth 0
    EXPECT_EQ(st.Cmd("scene hall STYLE:8 TIME:200"), 1);
    EXPECT_TRUE(st.Has("mosaicOld"));
    EXPECT_EQ(st.Cmd("bg erase"), 1);
    // Erasing does not leave the background empty; it shows the black picture.
    EXPECT_EQ(st.bg->image, st.Picture("black"));
}

// A faulty line throws with its message: the interpreter reports it (script and line) and passes
// the line over, as for every other command.
TEST(SceneCommands, FaultsReachTheInterpreterWithTheirMessage) {
    OpsStage st;
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"scene room STYLE:5", "Unrecognized scene change style 5"},
        {"bg enlarge X:10", "needs MAG"},
        {"bg enlarge MAG:0", "needs MAG"},
        {"bustshot face", "needs a slot digit"},
        {"sprite face", "needs a slot digit"},
        {"bustshot1 face TIME:abc", "TIME"},
        {"bustshot1 face WAIT:maybe", "WAIT"},
        {"bustshot1 face METHOD:Spin", "Unknown METHOD"},
        {"bustshot1 face DELAYNAME:hello", "DELAYNAME"},
        {"bustshot1 face WOBBLE:1|x|2", "format"},
        {"bustshot1 @4", "level,ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string message;
        // Caught by hand because the text matters and the exception type may differ. If nothing is
        // thrown the message stays empty, the search fails and so does the case.
        try {
            st.Cmd(c.line);
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // All lines ran on one stage, so this covers every one of them: a faulty argument must be
    // found before the layer is touched, or a line that is passed over would still have shown its
    // picture.
    EXPECT_FALSE(st.Slot(1).group.activeSelf());
    EXPECT_FALSE(st.Slot(9).group.activeSelf());
}

TEST(SceneCommands, BustShotAndSpriteArguments) {
    OpsStage st;
    // A bust command without TP on an empty layer fades it in from 0 to 1.
    EXPECT_EQ(st.Cmd("bustshot0 face@400x800 X:100 Y:0 Z:0 TIME:300 WAIT:false"), 1);
    ImageObj& b = st.Slot(0);
    // Looked up and read while the fade is running; RunOut below ends it.
    Animator* fi = st.anim.FindFirst("fi_ch0");
    ASSERT_NE(fi, nullptr);
    // TIME is given in milliseconds, the timer counts in seconds.
    EXPECT_NEAR(fi->timer->te, 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(fi->st.x, 0.0f);
    // dv is the distance from start to end, not the end itself: 0 + 1 gives full opacity.
    EXPECT_FLOAT_EQ(fi->st.x + fi->dv.x, 1.0f);
    EXPECT_EQ(b.piv(), (platform::Vector2{200.0f, 800.0f}));  // a bust's pivot: bottom centre
    EXPECT_EQ(b.body.layer(), 8);
    st.RunOut();

    // sprite1 is slot 11; its pivot is the centre, OX/OY override it; TP sets the alpha at once.
    EXPECT_EQ(st.Cmd("sprite1 ball@100x60 X:10 Y:20 TP:128 ORDER:3 WAIT:false"), 1);
    ImageObj& s = st.Slot(11);
    EXPECT_EQ(s.image, st.Picture("ball@100x60"));
    // Half of 100 by 60. A bust of the same size would have its pivot at (50, 60).
    EXPECT_EQ(s.piv(), (platform::Vector2{50.0f, 30.0f}));
    // TP is transparency in 256ths, so it runs against alpha: 1 - 128 / 256 = 0.5.
    EXPECT_NEAR(s.color().a, 0.5f, 1e-6);
    EXPECT_EQ(s.order, 3);
    // The keyed arguments stand before the picture name here; their order on the line does not
    // matter.
    EXPECT_EQ(st.Cmd("sprite1 OX:0 OY:0 ball@100x60 WAIT:false THUMBONLY:true"), 1);
    EXPECT_EQ(s.piv(), (platform::Vector2{0.0f, 0.0f}));
    EXPECT_EQ(s.body.layer(), 9);

    // Keyed only: a move of the shown picture; quake; short moves stop the loop when waiting.
    EXPECT_EQ(st.Cmd("bustshot0 X:@50 TIME:200 WAIT:false"), 1);
    EXPECT_TRUE(st.Has("mv_ch0"));
    st.RunOut();
    // The relative move counts from the X:100 of the first line: 100 + 50 = 150.
    EXPECT_NEAR(b.curlegacypos.x, 150.0f, 1e-4);
    EXPECT_EQ(st.Cmd("bustshot0 quake LEVEL:4 WAIT:false"), 1);
    // No TIME is given, so this is the quake's default length of half a second.
    EXPECT_NEAR(st.anim.FindFirst("qk_ch0")->timer->te, 0.5f, 1e-6);
    EXPECT_EQ(st.Cmd("bustshot0 quakestop"), 1);
    EXPECT_FALSE(st.Has("qk_ch0"));
    // A result of 0 stops the interpreter's loop until the move is over, 1 lets it go on. The
    // leading dot asks for the form that does not wait.
    EXPECT_EQ(st.Cmd("bustshot0 <20 TIME:100"), 0);
    EXPECT_EQ(st.Cmd(".bustshot0 >20 TIME:100"), 1);
    EXPECT_EQ(st.Cmd("bustshot0 mono"), 1);
    EXPECT_TRUE(b.grayscale());
    EXPECT_EQ(st.Cmd("bustshot0 face@400x800 BLUR:0 WOBBLE:4|2.5|3 WAIT:false"), 1);
    EXPECT_EQ(b.curshader, 7);
    // The first of the three numbers is the amplitude.
    EXPECT_EQ(Wobble::ImportFromMaterial(b).Amplitude, 4);
    EXPECT_EQ(st.Cmd("bustshot0 face@400x800 BANK:30 WAIT:false"), 1);
    EXPECT_FLOAT_EQ(b.rotate, 30.0f);
    EXPECT_EQ(st.Cmd("bustshot0 erase TIME:200 WAIT:false"), 1);
    // The layer stays active while it fades; it is hidden only when the 200 ms are over.
    st.RunOut();
    EXPECT_FALSE(b.group.activeSelf());
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

// Where a layer is after moves of every kind: the next line without a position keeps it there and
// a relative position counts from it; a fade queued behind another still changes the alpha.
TEST(SceneCommands, PositionsAndFadesAfterEveryKindOfMove) {
    struct Case {
        const char* what;
        std::function<void(OpsStage&)> moves;
        float x, y;  // where slot 2 ends (reference frame)
    };
    // Fills the static list first and then starts it on slot 2. The carrier is a local and is gone
    // before RunOut runs the frames, so nothing in the running moves may depend on it.
    const auto moveList = [](OpsStage& st, std::vector<std::array<float, 3>> steps) {
        for (const auto& s : steps) Animator::AddMove(s[0], s[1], s[2], 0.0f, -1.0f, 0.1f);
        Animator carrier(st.Slot(2), "ml_ch2");
        carrier.ExecMoveList();
    };
    // The steps add up from the first position (100, 0). Two list steps of 100 across and 40 down
    // end at (200, 40). ">60,noret" ends at 160, while without noret the layer returns to 100.
    // After a jump to (300, 10), "_30" ends at y = 40.
    const Case cases[] = {
        {"a move list", [&](OpsStage& st) { moveList(st, {{100.0f, 0.0f, 0.0f}, {0.0f, 40.0f, 0.0f}}); }, 200.0f, 40.0f},
        {"a move list that scales", [&](OpsStage& st) { moveList(st, {{100.0f, 0.0f, 0.5f}}); }, 200.0f, 0.0f},
        {"a short move that stays", [](OpsStage& st) { st.Cmd(".bustshot2 >60,noret TIME:100"); }, 160.0f, 0.0f},
        {"a short move that comes back", [](OpsStage& st) { st.Cmd(".bustshot2 >60 TIME:100"); }, 100.0f, 0.0f},
        {"a position at once, then a short move",
         [](OpsStage& st) {
             st.Cmd(".bustshot2 X:300 Y:10");
             st.Cmd(".bustshot2 _30,noret TIME:100");
         },
         300.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case, so that no position or scale is carried over from the case
        // before.
        OpsStage st;
        ImageObj& layer = st.Slot(2);
        ASSERT_EQ(st.Cmd("bustshot2 ball@100x60 X:100 Y:0 WAIT:false"), 1);
        st.RunOut();
        c.moves(st);
        st.RunOut();
        // Kept before the next command, which gives no scale and must therefore not change it.
        const float scale = layer.m_scale;
        EXPECT_NEAR(layer.curpos.x, c.x, 0.5f);
        EXPECT_NEAR(layer.curpos.y, c.y, 0.5f);
        // A line without a position leaves it where it is.
        ASSERT_EQ(st.Cmd("bustshot2 TP:64 WAIT:false"), 1);
        st.RunOut();
        EXPECT_NEAR(layer.curpos.x, c.x, 1.0f);
        EXPECT_NEAR(layer.curpos.y, c.y, 1.0f);
        EXPECT_NEAR(layer.m_scale, scale, 2e-3f);
        // A relative position counts from there.
        ASSERT_EQ(st.Cmd("bustshot2 X:@50 WAIT:false"), 1);
        st.RunOut();
        // The offset is scaled along with the layer: 50 counts in full at scale 1 and as 25 at
        // scale 0.5.
        EXPECT_NEAR(layer.curpos.x, c.x + 50.0f * layer.m_scale, 1.0f);
        // The list is static and outlives the stage, so it is emptied before the next case.
        Animator::ClearMoveList();
    }

    // A second transparency fade queued while the first runs still reaches its own alpha.
    OpsStage st;
    ImageObj& layer = st.Slot(2);
    ASSERT_EQ(st.Cmd("bustshot2 ball@100x60 WAIT:false"), 1);
    st.RunOut();
    ASSERT_EQ(st.Cmd("bustshot2 TP:128 TIME:1000 WAIT:false"), 1);
    // One short frame of 0.05 s, so the 1000 ms fade is still running when the next line arrives.
    st.Frames(1, 0.05f);
    ASSERT_EQ(st.Cmd("bustshot2 TP:0 TIME:200 WAIT:false"), 1);
    st.RunOut();
    // TP:0 is full opacity. An alpha of 0.5 here would mean that the second fade was lost or had
    // worked out its change from the wrong start.
    EXPECT_FLOAT_EQ(layer.alpha(), 1.0f);
    // One asking for the end the running fade already goes to changes nothing.
    ASSERT_EQ(st.Cmd("bustshot2 TP:128 TIME:1000 WAIT:false"), 1);
    st.Frames(1, 0.05f);
    ASSERT_EQ(st.Cmd("bustshot2 TP:128 TIME:1000 WAIT:false"), 1);
    st.RunOut();
    // The repeated fade must not be applied on top of the first one: the alpha ends at 0.5 and no
    // lower.
    EXPECT_FLOAT_EQ(layer.alpha(), 0.5f);
}

}  // namespace
}  // namespace bramble
