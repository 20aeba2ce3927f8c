// The look-ahead the frame asks of the prefetcher: long while nothing plays, short and seldom
// while an animation runs, very short while skipping.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "media/image/animator.h"
#include "script/ports.h"
#include "script/script_bramble.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

// Each case brings a fresh harness to its first story line, replaces the prefetcher with a
// recorder, optionally queues one animation, runs a single frame and compares the arguments that
// frame passed to Gather. The recorder appends to a vector owned by the test body, since the
// recorder itself is handed over to the engine.
struct Recorder : PrefetchPort {
    std::vector<std::pair<std::int32_t, std::int32_t>>* calls;
    explicit Recorder(std::vector<std::pair<std::int32_t, std::int32_t>>* c) : calls(c) {}
    void Reset() override {}
    void Gather(std::int32_t maxdist, std::int32_t minInterval) override {
        calls->emplace_back(maxdist, minInterval);
    }
};

TEST(EnginePrefetch, LookAheadFollowsTheAnimations) {
    struct Case {
        const char* name;
        // looping and delayed are read only when animate is set.
        bool animate, looping, delayed, skipping;
        // In Gather's order: maxdist, then minInterval.
        std::pair<std::int32_t, std::int32_t> expected;
    };
    const Case cases[] = {
        {"nothing animates", false, false, false, false, {200, 2}},
        {"only a loop", true, true, false, false, {200, 2}},
        {"only a delayed animation", true, false, true, false, {200, 2}},
        {"an animation runs", true, false, false, false, {50, 50}},
        {"an animation runs while skipping", true, false, false, true, {10, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool control = false;
        EngineHarness::Options options;
        options.controlHeld = [&] { return control; };
        EngineHarness h(GameWithMain("【A】one\n【A】two\n【A】three\n"), options);
        EngineMain& e = h.Create();
        ASSERT_TRUE(h.StartNewGame());
        // 15 frames of 1/60 s make 0.25 s; a fade still running could count as an animation and
        // spoil the {200, 2} cases.
        h.Frames(15);  // the text window's fade-in ends
        std::vector<std::pair<std::int32_t, std::int32_t>> calls;
        e.actscr->SetPrefetcher(std::make_unique<Recorder>(&calls));
        if (c.animate) {
            auto a = std::make_unique<Animator>([](float) {}, "mv_test");
            a->InitGeneric(30.0f);
            // Not cancellable, so the skip click leaves it running.
            e.anim->Queue(std::move(a), c.delayed ? 5.0f : 0.0f, false, c.looping);
        }
        // Raised only now, so the start and the fade-in run unskipped; controlHeld captured the
        // flag by reference and sees the change.
        control = c.skipping;
        h.Frames(1);
        // One frame asks exactly once; stopping here also keeps back() off an empty vector.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.back(), c.expected);
    }
}

}  // namespace
}  // namespace bramble
