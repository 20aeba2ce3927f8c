/*
 * Checks three helpers that run on frames or scopes: a timer advanced by a time step, a switch
 * that throttles the display while nothing is animated, and a processor boost held by counted
 * scopes. The tests drive them by hand, one call per frame, and use fake hosts and devices that
 * record what was set. The boost keeps its state for the whole process, so its fixture resets it
 * around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cpu_boost.h"
#include "core/obj_timing.h"
#include "core/perf_toggle.h"

namespace bramble {
namespace {

struct Frame {
    float r;
    bool active;
};

// Copies r and active after each step, since the timer overwrites both fields in the next one.
std::vector<Frame> AdvanceFrames(ObjTiming& timer, float dt, int frames) {
    std::vector<Frame> out;
    for (int i = 0; i < frames; ++i) {
        timer.Advance(dt);
        out.push_back({timer.r, timer.active});
    }
    return out;
}

TEST(ObjTiming, ProgressReachesOneInTheLastFrameAndEndsOneFrameLater) {
    ObjTiming timer(1.0f, false, "scrw");
    EXPECT_EQ(timer.id, "scrw");
    EXPECT_TRUE(timer.active);
    // r shows the time before the step: t goes 0, 0.4, 0.8, so the first two frames give 0 and
    // 0.4. The third step passes the span of 1 and gives 1 at once, so the last active frame shows
    // full progress.
    const auto frames = AdvanceFrames(timer, 0.4f, 4);
    EXPECT_FLOAT_EQ(frames[0].r, 0.0f);
    EXPECT_FLOAT_EQ(frames[1].r, 0.4f);
    EXPECT_FLOAT_EQ(frames[2].r, 1.0f);  // t reaches 1.2 in this frame
    EXPECT_TRUE(frames[2].active);
    EXPECT_FALSE(frames[3].active);
    EXPECT_FLOAT_EQ(frames[3].r, 1.0f);

    timer.Reset();
    EXPECT_TRUE(timer.active);
    EXPECT_EQ(timer.r, 0.0f);
    EXPECT_EQ(timer.t, 0.0f);
    timer.Done();
    EXPECT_FALSE(timer.active);
    EXPECT_EQ(timer.r, 1.0f);
    // Advancing a finished timer does not start it again.
    timer.Advance(0.1f);
    EXPECT_FALSE(timer.active);
}

TEST(ObjTiming, LoopingRestartsAndZeroSpansEndAtOnce) {
    ObjTiming loop(1.0f, true, "fspr");
    // The step takes t from 0.8 to 1.2, past the span. A looping timer still reports 0.8 for this
    // frame and restarts at 0, dropping the extra 0.2.
    loop.t = 0.8f;
    loop.Advance(0.4f);
    EXPECT_FLOAT_EQ(loop.r, 0.8f);
    EXPECT_EQ(loop.t, 0.0f);
    EXPECT_TRUE(loop.active);
    loop.Advance(0.4f);
    EXPECT_FLOAT_EQ(loop.r, 0.0f);

    // With a span of 0 the first step already gives full progress, yet the timer stays active for
    // that frame and ends in the next.
    ObjTiming zero(0.0f, false, "z");
    zero.Advance(0.016f);
    EXPECT_EQ(zero.r, 1.0f);
    EXPECT_TRUE(zero.active);
    zero.Advance(0.016f);
    EXPECT_FALSE(zero.active);

    // A looping timer without a span stays at full progress instead of losing its number.
    ObjTiming zeroLoop(0.0f, true, "zl");
    for (const auto& f : AdvanceFrames(zeroLoop, 0.016f, 3)) {
        EXPECT_FALSE(std::isnan(f.r));
        EXPECT_EQ(f.r, 1.0f);
    }
}

// Keeps the engine's values in plain fields, so a test can set the activity and read back what the
// toggle wrote.
class FakeEngine : public PerfToggleHost {
public:
    std::size_t animators = 0;
    bool skipping = false;
    std::int32_t vsync = 1;
    std::int32_t fps = 240;
    std::size_t LiveAnimatorCount() const override { return animators; }
    bool Skipping() const override { return skipping; }
    std::int32_t VSyncCount() const override { return vsync; }
    void SetVSyncCount(std::int32_t c) override { vsync = c; }
    std::int32_t TargetFrameRate() const override { return fps; }
    void SetTargetFrameRate(std::int32_t f) override { fps = f; }
};

TEST(PerfToggle, EngagesAfterIdleFramesAndRestoresTheDisplay) {
    FakeEngine engine;
    PerfToggle perf(engine);
    EXPECT_TRUE(perf.allowtoggle);
    EXPECT_FALSE(perf.active);

    perf.FrameCheck(false);  // switched off: never engages
    EXPECT_FALSE(perf.allowtoggle);
    EXPECT_FALSE(perf.active);
    // The switched-off frame also sets the cooldown, which the idle frames below have to use up.
    EXPECT_EQ(perf.cooldown, 3);

    // Idle with the switch on: three cooldown frames, then the fourth engages.
    for (int i = 0; i < 3; ++i) {
        perf.FrameCheck(true);
        EXPECT_FALSE(perf.active) << "frame " << i;
    }
    perf.FrameCheck(true);
    EXPECT_TRUE(perf.active);
    EXPECT_EQ(engine.vsync, 0);
    EXPECT_EQ(engine.fps, 10);
    // The engine's own values, 1 and 240, are kept here while the throttled 0 and 10 are in force.
    EXPECT_EQ(perf.usevs, 1);
    EXPECT_EQ(perf.usefps, 240);
    perf.FrameCheck(true);  // stays engaged without saving the throttled values over the real ones
    EXPECT_EQ(perf.usefps, 240);

    // Skipping counts as activity: the throttle ends in the same frame and the saved values are
    // written back.
    engine.skipping = true;
    perf.FrameCheck(true);
    EXPECT_FALSE(perf.active);
    EXPECT_EQ(engine.vsync, 1);
    EXPECT_EQ(engine.fps, 240);

    // Without activity ever seen, the first idle frame engages.
    FakeEngine fresh;
    PerfToggle first(fresh);
    first.FrameCheck(true);
    EXPECT_TRUE(first.active);
    // Live animators end the throttle just as skipping does.
    fresh.animators = 2;
    first.FrameCheck(true);
    EXPECT_FALSE(first.active);
}

TEST(PerfToggle, AnimatorsWaitOutTheWarmUp) {
    FakeEngine engine;
    PerfToggle perf(engine);
    EXPECT_TRUE(perf.PreAnimProc());  // never engaged: animators run

    for (int extra : {0, 4}) {
        SCOPED_TRACE(extra);
        perf.FrameCheck(true);
        ASSERT_TRUE(perf.active);
        // Set while engaged, before activity returns, and the count below shows that it lengthens
        // the warm-up that follows.
        perf.warmup_ext = extra;
        EXPECT_FALSE(perf.PreAnimProc());
        engine.animators = 1;
        perf.FrameCheck(true);
        ASSERT_FALSE(perf.active);
        // Each refusal uses up one step of the warm-up, so the loop below ends after 5 refusals
        // with no extra and after 9 with an extra of 4.
        int still = 0;
        while (!perf.PreAnimProc()) ++still;
        EXPECT_EQ(still, 5 + extra);
        engine.animators = 0;
        // Clears the wait, so the single idle frame at the top of the next round engages again.
        perf.cooldown = 0;
    }
}

class CpuBoostTest : public ::testing::Test {
protected:
    struct Device : CpuBoostDevice {
        std::vector<bool> calls;
        void SetCpuBoost(bool enabled) override { calls.push_back(enabled); }
    };
    // CpuBoost is given a pointer to a member of this fixture, so the Reset in TearDown runs while
    // that device still exists.
    void SetUp() override {
        CpuBoost::Reset();
        CpuBoost::SetDevice(&device);
    }
    void TearDown() override { CpuBoost::Reset(); }
    Device device;
};

TEST_F(CpuBoostTest, ScopesCountAndTheLastOneEndsTheBoost) {
    CpuBoost::Domain a(true);
    CpuBoost::Domain b(true);
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Active);
    EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 2);
    // One of two scopes is gone, so the boost must stay on; the device hears nothing until the
    // count reaches 0.
    a.Dispose();
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Active);
    a.Dispose();  // a second dispose must not count again
    EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 1);
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Active);
    b.Dispose();
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Inactive);
    EXPECT_EQ(device.calls, (std::vector<bool>{true, false}));

    {
        CpuBoost::Domain idle(false);  // never activated: disposing it changes nothing
        idle.Dispose();
        EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 0);
        CpuBoost::Domain scoped(true);
        scoped.Activate();  // activating twice counts once
        EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 1);
        std::optional<CpuBoost::Domain> held;
        held.emplace(std::move(scoped));  // a moved scope is disposed once, by its new owner
        EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 1);
    }
    EXPECT_EQ(CpuBoost::Domain::NumActiveDomains(), 0);
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Inactive);
    // The block above added one true and one false: the idle scope, the second Activate and the
    // move caused no device call.
    EXPECT_EQ(device.calls, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CpuBoostTest, WithoutADeviceOnlyTheStateChanges) {
    // From here on the fixture's device is detached, so its log must stay empty while the state
    // still changes.
    CpuBoost::SetDevice(nullptr);
    CpuBoost::Activate();
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Active);
    CpuBoost::Deactivate();
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Inactive);
    EXPECT_TRUE(device.calls.empty());
}

}  // namespace
}  // namespace bramble
