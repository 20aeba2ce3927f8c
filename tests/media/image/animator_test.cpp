/*
 * Checks the timed animations that change a sprite's alpha or a layer's picture and position, and
 * the list that runs them. The usual path is to set an animation up with an Init call, hand its
 * ownership to the list through Queue, advance frames or force the end, and read the result back
 * from the sprite, the layer or the list. The short-move tests feed command text to a parser that
 * passes each leg to a step object, so a recording step can show the legs without moving anything.
 * The effects switch and the pending move list are static, so tests that touch them leave them
 * restored or empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "media/image/animator.h"
#include "media/image/cutin.h"
#include "media/image/image_obj.h"
#include "media/image/layer_fixture.h"

namespace bramble {
namespace {

using testing::LayerStage;

// The alpha of a fade at the start, half way (by the timer) and at the end.
struct FadeRun {
    float start, mid, end;
};

// Plays one 1 s fade on a fresh scene and samples the sprite three times. The list is declared
// after the scene, so it is destroyed first, while the object its animation refers to still
// exists.
FadeRun RunFade(bool fadeIn, float target, float exponent, float initial, std::int32_t rampType = 0) {
    platform::Scene scene;
    platform::GameObject& o = scene.CreateObject("o");
    auto& sr = o.AddComponent<platform::SpriteRenderer>();
    AnimatorList list;
    auto a = std::make_unique<Animator>(o, "f");
    a->InitFade(1.0f, fadeIn, target, exponent, initial);
    a->rampType = rampType;
    list.Queue(std::move(a), 0.0f, true, false);
    // Read before any frame has run, so the start alpha has to be in place once the fade is set up
    // and queued.
    FadeRun out{sr.color.a, 0.0f, 0.0f};
    // A frame applies the progress the timer showed at its start, which trails by one frame.
    for (int i = 0; i < 4; ++i) list.Process(0.25f);
    // After four frames of 0.25 s the sprite shows progress 0.5, not 1.0; the linear rows of the
    // table below depend on this frame count.
    out.mid = sr.color.a;
    // Forcing the end gives the exact end state, without depending on how many more frames the
    // fade would need.
    list.FinishAll(true);
    out.end = sr.color.a;
    return out;
}

TEST(AnimatorFade, EveryCallerEndsAtTheAlphaItAsksFor) {
    struct Case {
        const char* what;
        bool fadeIn;
        float target, exponent, initial;
        float start, mid, end;
    };
    // A fade in runs from the initial alpha, raised to 0 if below, up to the target. A fade out
    // starts at the initial alpha, or at 1 if that is below 0, and subtracts target times
    // progress: a drop of 0.25 from 1 gives 1 - 0.25 * 0.5 = 0.875 half way and 0.75 at the end.
    // With exponent 2 the progress at half time is 1 - 0.5 * 0.5 = 0.75, which leaves alpha 0.25.
    const Case cases[] = {
        {"fade in from nothing", true, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f},
        {"fade in from below 0 starts at 0", true, 1.0f, 1.0f, -1.0f, 0.0f, 0.5f, 1.0f},
        {"fade in to a transparency", true, 0.5f, 1.0f, 0.0f, 0.0f, 0.25f, 0.5f},
        // A fade out drops by its target: from the current alpha a with target a it reaches 0.
        {"layer fade-out from full alpha", false, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f},
        {"layer fade-out from a part alpha", false, 0.6f, 1.0f, 0.6f, 0.6f, 0.3f, 0.0f},
        {"cross-fade layer 1 to 0 (initial below 0)", false, 1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 0.0f},
        {"text window / card / tip fade out", false, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f},
        {"partial fade-out by a quarter", false, 0.25f, 1.0f, 1.0f, 1.0f, 0.875f, 0.75f},
        {"eased fade-out (slow end, exponent 2)", false, 1.0f, 2.0f, 1.0f, 1.0f, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FadeRun r = RunFade(c.fadeIn, c.target, c.exponent, c.initial);
        EXPECT_NEAR(r.start, c.start, 1e-5);
        EXPECT_NEAR(r.mid, c.mid, 1e-5);
        EXPECT_NEAR(r.end, c.end, 1e-5);
    }
}

TEST(AnimatorFade, EasingRampTypes) {
    // Exponent 2: ramp type 1 is x^2 (slow start), any other 1 - (1 - x)^2 (slow end).
    EXPECT_NEAR(RunFade(true, 1.0f, 2.0f, 0.0f, 1).mid, 0.25f, 1e-5);
    EXPECT_NEAR(RunFade(true, 1.0f, 2.0f, 0.0f, 0).mid, 0.75f, 1e-5);
    // With exponent 1 both formulas reduce to x, so the ramp type makes no difference.
    EXPECT_NEAR(RunFade(true, 1.0f, 1.0f, 0.0f, 1).mid, 0.5f, 1e-5);
}

TEST(AnimatorQueue, ReplacementAtDelayZeroFinishesTheOldOneAtItsEnd) {
    LayerStage st;
    platform::GameObject& o = st.scene.CreateObject("o");
    auto& sr = o.AddComponent<platform::SpriteRenderer>();
    auto first = std::make_unique<Animator>(o, "fx");
    // Ten seconds is far longer than the three frames run below, so an alpha of 0 can't come from
    // the fade ending by itself.
    first->InitFade(10.0f, false, 1.0f, 1.0f, 1.0f);
    st.anim.Queue(std::move(first), 0.0f, true, true);
    st.Frames(3);
    // The replacement: the old one is finished at its end state (alpha 0) and removed.
    auto second = std::make_unique<Animator>(o, "fx");
    second->InitGeneric(1.0f);
    st.anim.Queue(std::move(second), 0.0f, true, false);
    // No frame runs between Queue and this check: the old animation's end state must be applied
    // inside the Queue call.
    EXPECT_FLOAT_EQ(sr.color.a, 0.0f);
    EXPECT_EQ(st.anim.size(), 1u);
    // With a delay the same id runs beside it.
    auto third = std::make_unique<Animator>(o, "fx");
    third->InitGeneric(1.0f);
    st.anim.Queue(std::move(third), 0.5f, true, false);
    // The second animation is still live and the third waits out its delay, so both count towards
    // the size.
    EXPECT_EQ(st.anim.size(), 2u);
}

TEST(AnimatorQueue, FinishRespectsSkippableAndForceEndsDelayedOnes) {
    LayerStage st;
    std::vector<float> seen;
    // The callback receives the progress. It is expected to run once, with 1.0, as no frame is
    // processed in this test.
    auto a = MakeCallback("a", 1.0f, [&](float r) { seen.push_back(r); });
    st.anim.Queue(std::move(a), 2.0f, false, false);
    st.anim.FinishAll(false);
    EXPECT_EQ(st.anim.size(), 1u);  // not skippable
    EXPECT_TRUE(seen.empty());
    st.anim.FinishAll(true);
    EXPECT_EQ(seen, std::vector<float>{1.0f});  // end state applied despite the delay
    EXPECT_TRUE(st.anim.empty());
}

TEST(AnimatorQueue, CancelBySuffixCoversEveryIdOfALayer) {
    LayerStage st;
    // The id fi_ch13 also ends in 3, but its last four characters are ch13, so the suffix must
    // leave it alone. The ids without a channel part have to be cancelled by name.
    const std::vector<std::string> ids = {"fi_ch3", "fo_ch3", "cut_fadeout_ch3", "fs_ch3", "sr_ch3", "qk_ch3",
                                          "fi_ch13", "scrinv", "scrdesat", "turn", "endturn"};
    for (const auto& id : ids) st.anim.Queue(MakeCallback(id, 5.0f, [](float) {}), 0.0f, true, false);
    st.anim.CancelSuffix("_ch3");
    std::vector<std::string> left;
    // Live is compared as an ordered list, so cancelling must also keep the queue order of the
    // animations that stay.
    for (Animator* a : st.anim.Live()) left.push_back(a->id);
    EXPECT_EQ(left, (std::vector<std::string>{"fi_ch13", "scrinv", "scrdesat", "turn", "endturn"}));
    for (const char* id : {"scrinv", "scrdesat", "turn", "endturn"}) st.anim.CancelName(id);
    EXPECT_EQ(st.anim.size(), 1u);
}

TEST(AnimatorTargets, AnAnimatorWhoseObjectOrLayerWentIsDroppedNotUsed) {
    LayerStage st;
    platform::GameObject& o = st.scene.CreateObject("gone");
    o.AddComponent<platform::SpriteRenderer>();
    auto fade = std::make_unique<Animator>(o, "f");
    fade->InitFade(1.0f, true, 1.0f, 1.0f, 0.0f);
    st.anim.Queue(std::move(fade), 0.0f, true, false);
    // Held by a pointer so that the layer can be freed while an animation that refers to it is
    // still queued.
    auto layer = std::make_unique<ImageObj>(st.Layer("temp"), false);
    auto move = std::make_unique<Animator>(*layer, "mv_temp");
    move->InitMove(1.0f, {0, 0}, 1.0f, {100, 0}, 1.0f, 1.0f, 0);
    st.anim.Queue(std::move(move), 0.0f, true, false);
    st.scene.Destroy(o);
    // Destroy alone leaves the object pending. This call completes the removal, so the frames
    // below meet a target that is really gone.
    st.scene.DestroyPending();
    layer.reset();
    st.Frames(2);
    EXPECT_TRUE(st.anim.empty());
}

TEST(AnimatorTargets, WithAnimationEffectsOffSetUpsTakeNoTimeButMultiFadesDo) {
    LayerStage st;
    // The switch is read while an animation is set up: it is back on before the timers are
    // checked, yet the callback's 3 s length stays 0.
    Animator::animEffects = false;
    auto g = MakeCallback("g", 3.0f, [](float) {});
    auto m = std::make_unique<Animator>(st.Slot(0), "mq");
    std::vector<std::unique_ptr<Animator::MultiFadeStep>> steps;
    steps.push_back(std::make_unique<Animator::MultiFadeStopVibrateStep>());
    steps.back()->Time = 1.0f;
    steps.back()->FadeTime = 0.5f;
    m->InitMultiFade(std::move(steps));
    // The switch is static, so leaving it off would change the durations in tests that run later
    // in the same process.
    Animator::animEffects = true;
    EXPECT_FLOAT_EQ(g->timer->te, 0.0f);
    // The length is the step's start time plus its fade time, 1.0 + 0.5.
    EXPECT_FLOAT_EQ(m->timer->te, 1.5f);
}

TEST(AnimatorMultiFade, OneStepAFrameAndAtTheEndOnlyTheLastRuns) {
    LayerStage st;
    ImageObj& c = st.Slot(1);
    c.SetActive(true);
    // Logs its name instead of changing the layer, so the order and number of executed steps can
    // be read directly. The log must outlive the queued steps, which hold a plain pointer to it.
    struct Step : Animator::MultiFadeStep {
        std::vector<std::string>* log;
        void Execute(ImageObj&) override { log->push_back(Name); }
    };
    std::vector<std::string> ran;
    const auto make = [&](float t, std::string name) {
        auto s = std::make_unique<Step>();
        s->Time = t;
        s->Name = std::move(name);
        s->log = &ran;
        return s;
    };
    {
        std::vector<std::unique_ptr<Animator::MultiFadeStep>> steps;
        steps.push_back(make(0.0f, "a"));
        steps.push_back(make(0.0f, "b"));
        steps.push_back(make(0.3f, "c"));
        auto a = std::make_unique<Animator>(c, "mq_ch1");
        a->InitMultiFade(std::move(steps));
        st.anim.Queue(std::move(a), 0.0f, true, false);
        st.Frames(1);
        // Steps a and b are both due at time 0, but one frame runs just one of them, so b has to
        // wait for the next frame.
        EXPECT_EQ(ran, std::vector<std::string>{"a"});
        st.Frames(1);
        EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
        st.RunOut();
        EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    }
    ran.clear();
    {
        std::vector<std::unique_ptr<Animator::MultiFadeStep>> steps;
        // Makes x, y and z, due at 1, 2 and 3 s. None is due yet when the finish below is forced.
        for (int i = 0; i < 3; ++i) steps.push_back(make(1.0f + static_cast<float>(i), std::string(1, 'x' + i)));
        auto a = std::make_unique<Animator>(c, "mq_ch1");
        a->InitMultiFade(std::move(steps));
        st.anim.Queue(std::move(a), 0.0f, true, false);
        st.anim.FinishAll(false);  // a click: the steps left collapse to the last
        EXPECT_EQ(ran, std::vector<std::string>{"z"});
    }
}

TEST(AnimatorMultiFade, AnEmptyStepListDoesNothing) {
    LayerStage st;
    auto a = std::make_unique<Animator>(st.Slot(2), "mq_ch2");
    a->InitMultiFade({});
    // With no steps the animation is inactive straight after set-up. Queueing it is still allowed,
    // and the list drops it within two frames.
    EXPECT_FALSE(a->IsActive());
    st.anim.Queue(std::move(a), 0.0f, true, false);
    st.Frames(2);
    EXPECT_TRUE(st.anim.empty());
}

TEST(AnimatorMultiFade, PlainStepCrossFadesSameSizedFacesAndUpdatesTheThumbnail) {
    LayerStage st;
    ImageObj& c = st.Slot(0);
    c.SetActive(true);
    c.SetImageData(st.Picture("face1@300x600"));
    // Executed directly rather than through the list, so the checks see the layer as the step
    // itself leaves it, before any frame. The picture comparisons rely on the fixture returning
    // the same image for the same name.
    Animator::MultiFadeStep step;
    step.Name = "face2@300x600";
    step.FadeTime = 0.5f;
    step.Execute(c);
    EXPECT_EQ(c.curshader, 1);  // a cross-fade
    EXPECT_EQ(c.previmage, st.Picture("face1@300x600"));
    EXPECT_EQ(st.thumb->image, st.Picture("face2@300x600"));
    EXPECT_FLOAT_EQ(st.thumbHeight, 600.0f);
    step.Name = "wide@500x600";
    step.Execute(c);
    EXPECT_EQ(c.image, st.Picture("wide@500x600"));  // another size: at once
    EXPECT_EQ(c.previmage, nullptr);
    st.thumbSuppressed = true;
    step.Name = "face3@300x600";
    step.Execute(c);
    EXPECT_EQ(st.thumb->GetImage(), st.Picture("wide@500x600"));  // the thumbnail cross-fades (same height)
}

// --- Short moves ---------------------------------------------------------------------------------

struct Scheduled {
    // The grammar table fills these fields by position, so their order must match its rows.
    float t, delay;
    platform::Vector2 start, end;
    float exponent;
    std::int32_t ramp;
};

// Stands in for the step that would queue real moves: it stores each leg and reports a fixed
// position, so the expected coordinates don't depend on the layer.
class RecordingStep : public Animator::IScheduleShortAnimationStep {
public:
    void Schedule(ImageObj&, float t, float delay, platform::Vector2 start, platform::Vector2 end, float exponent,
                  std::int32_t rampType) override {
        moves.push_back({t, delay, start, end, exponent, rampType});
    }
    platform::Vector2 GetPos(ImageObj&) override { return {100.0f, 50.0f}; }
    std::vector<Scheduled> moves;
};

TEST(ShortMove, GrammarTable) {
    LayerStage st;
    struct Case {
        const char* cmd;
        float total;
        std::vector<Scheduled> moves;
    };
    const platform::Vector2 base{100.0f, 50.0f};
    // A direction character and a distance make a leg out and a leg back. After noret the return
    // is left out, but the next distance still counts from the base: the second move ends at 100 +
    // 20 = 120, not 80 + 20. A number after the comma sets the time for out and back together, so
    // 600 gives legs of 0.3 s, and it carries over to the next move: four legs make 1.2 s. With
    // sin the exponent is 3 and the two ramp types swap.
    const Case cases[] = {
        {"<20", 1.0f, {{0.5f, 0.0f, base, {80, 50}, 1, 1}, {0.5f, 0.5f, {80, 50}, base, 1, 0}}},
        {"<20,noret>20", 1.5f,
         {{0.5f, 0.0f, base, {80, 50}, 1, 1}, {0.5f, 0.5f, {80, 50}, {120, 50}, 1, 1}, {0.5f, 1.0f, {120, 50}, base, 1, 0}}},
        {"^10,sin", 1.0f, {{0.5f, 0.0f, base, {100, 40}, 3, 0}, {0.5f, 0.5f, {100, 40}, base, 3, 1}}},
        {"_5,600>5", 1.2f,
         {{0.3f, 0.0f, base, {100, 55}, 1, 1},
          {0.3f, 0.3f, {100, 55}, base, 1, 0},
          {0.3f, 0.6f, base, {105, 50}, 1, 1},
          {0.3f, 0.9f, {105, 50}, base, 1, 0}}},
        {"x7", 1.0f, {{0.5f, 0.0f, base, base, 1, 1}, {0.5f, 0.5f, base, base, 1, 0}}},  // any other char: no move
        {"<20>", 1.0f, {{0.5f, 0.0f, base, {80, 50}, 1, 1}, {0.5f, 0.5f, {80, 50}, base, 1, 0}}},  // last char unread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        RecordingStep step;
        EXPECT_FLOAT_EQ(Animator::ScheduleShortAnimation(st.Slot(0), c.cmd, 0.5f, step), c.total);
        // Stops this test on a mismatch, as the loop below indexes the recorded moves by the
        // expected count.
        ASSERT_EQ(step.moves.size(), c.moves.size());
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(step.moves[i].t, c.moves[i].t);
            EXPECT_FLOAT_EQ(step.moves[i].delay, c.moves[i].delay);
            EXPECT_EQ(step.moves[i].start, c.moves[i].start);
            EXPECT_EQ(step.moves[i].end, c.moves[i].end);
            EXPECT_FLOAT_EQ(step.moves[i].exponent, c.moves[i].exponent);
            EXPECT_EQ(step.moves[i].ramp, c.moves[i].ramp);
        }
    }
}

TEST(ShortMove, MalformedTextsFailWithAFormatError) {
    LayerStage st;
    // A distance with no digits fails, and so does an option that is cut short or unknown. A lone
    // character at the very end, as in the table above, is instead ignored.
    for (const char* bad : {"<x", "<20,nore", "<20,si", "<20,abc", "<,5"}) {
        SCOPED_TRACE(bad);
        RecordingStep step;
        EXPECT_THROW(Animator::ScheduleShortAnimation(st.Slot(0), bad, 0.5f, step), FormatError);
    }
}

TEST(ShortMove, DefaultStepMovesTheLayerThereAndBack) {
    LayerStage st;
    ImageObj& c = st.Slot(0);
    c.SetActive(true);
    c.SetPosAndScale(100.0f, 0.0f, 1.0f);
    Animator::DefaultAnimStep step;
    EXPECT_FLOAT_EQ(Animator::ScheduleShortAnimation(c, "<20", 0.5f, step), 1.0f);
    st.Frames(6);  // 0.5 s and one frame
    // The extra frame covers the lag of the timer, so the layer is caught at 100 - 20 = 80, before
    // the return leg has moved it.
    EXPECT_NEAR(c.curpos.x, 80.0f, 1e-4);
    st.RunOut();
    EXPECT_NEAR(c.curpos.x, 100.0f, 1e-4);
}

TEST(ShortMove, CutinStepReadsAndWritesOneConvention) {
    LayerStage st;
    ImageObj& c = st.Slot(12);
    c.SetActive(true);
    c.SetImageData(st.Picture("wide@3840x1080"));
    Cutin& cut = Cutin::Create(c);
    cut.Activate(1.0f, st.Picture("mask"));
    cut.EndPos = {0.0f, -30.0f};  // y held negated: the script's y is 30
    Animator::CutinAnimStep step;
    EXPECT_EQ(step.GetPos(c), (platform::Vector2{0.0f, 30.0f}));
    // A step down by 10 from there and back: the target is y 40 (held as -40), then back at -30.
    Animator::ScheduleShortAnimation(c, "_10,noret", 0.2f, step);
    st.Frames(2);
    // Both directions must negate y: without it on writing this would be 40, and without it on
    // reading it would be 20.
    EXPECT_EQ(cut.EndPos, (platform::Vector2{0.0f, -40.0f}));
    EXPECT_EQ(cut.StartPos, (platform::Vector2{0.0f, -30.0f}));
}

// --- Move list -----------------------------------------------------------------------------------

TEST(MoveList, ChainsRelativeStepsAndLeavesTheTargetsAtTheEnd) {
    LayerStage st;
    ImageObj& c = st.Slot(3);
    c.SetActive(true);
    c.SetImageData(st.Picture("p"));
    c.SetPosAndScale(10.0f, 20.0f, 1.0f);
    // The arguments are offsets in x, y, scale and rotation, then a transparency out of 256 and a
    // duration. A transparency of -1 queues no fade. Both calls only add to the static list;
    // nothing is queued until it is executed.
    Animator::AddMove(100.0f, 0.0f, 0.2f, 0.0f, -1.0f, 0.5f);
    Animator::AddMove(100.0f, 0.0f, 0.0f, 30.0f, 128.0f, 0.5f);
    Animator carrier(c, "ml_ch3");
    carrier.ExecMoveList();
    EXPECT_TRUE(Animator::MoveList().empty());
    // The targets hold the sum of both steps at once, before any frame: x is 10 + 100 + 100 = 210,
    // while the current position gets there as the frames run.
    EXPECT_EQ(c.targetpos, (platform::Vector2{210.0f, 20.0f}));
    EXPECT_NEAR(c.targetscale, 1.2f, 1e-6);
    EXPECT_FLOAT_EQ(c.targetrotate, 30.0f);
    std::vector<std::pair<std::string, bool>> queued;
    for (Animator* a : st.anim.Live()) queued.emplace_back(a->id, a->chain);
    // The first step yields just a move, the second a move, a rotation and a fade. Both moves
    // share an id, and the chain flag is set on the one that another move follows.
    EXPECT_EQ(queued, (std::vector<std::pair<std::string, bool>>{
                          {"mv_ch3", true}, {"mv_ch3", false}, {"ro_ch3", false}, {"fx_ch3", false}}));
    for (Animator* a : st.anim.Live()) EXPECT_FALSE(a->allowCancel);
    st.RunOut();
    EXPECT_NEAR(c.curpos.x, 210.0f, 1e-3);
    EXPECT_NEAR(c.m_scale, 1.2f, 1e-5);
    EXPECT_NEAR(c.rotate, 30.0f, 1e-3);
    EXPECT_NEAR(c.color().a, 0.5f, 1e-5);  // 1 - 128 / 256
}

TEST(MoveList, ASceneChangeDropsMovesNeverRun) {
    Animator::AddMove(5.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.1f);
    // The list is static and would otherwise carry this move into whatever executes it next.
    Animator::ClearMoveList();
    EXPECT_TRUE(Animator::MoveList().empty());
}

}  // namespace
}  // namespace bramble
