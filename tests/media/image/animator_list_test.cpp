/*
 * Drives an AnimatorList by hand, with fixed time steps, and checks which animators are called,
 * with what progress, and when they leave the list. Recording makes animators that log their
 * progress, and Ids shows what is still listed and in what order. An animator can leave in several
 * ways: it runs out and is dropped by the next Process, it is cancelled or finished with its end
 * state (progress 1) applied, or CancelLoops removes it without one. Finished and removed are
 * separate states, so the tests check them separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bramble {
namespace {

// A Generic animator of `span` seconds that records every progress it is given.
std::unique_ptr<Animator> Recording(std::string id, float span, std::vector<float>* seen) {
    // The animator keeps the bare pointer, so the vector must outlive any list call that can still
    // run the callback. Null suits tests that don't look at the progress.
    auto a = std::make_unique<Animator>([seen](float r) { if (seen) seen->push_back(r); }, std::move(id));
    a->InitGeneric(span);
    return a;
}

// Includes animators that are finished but not yet dropped, so being listed here doesn't mean
// being active.
std::vector<std::string> Ids(const AnimatorList& list) {
    std::vector<std::string> ids;
    for (Animator* a : list.Live()) ids.push_back(a->id);
    return ids;
}

TEST(AnimatorList, AdvancesEachFrameAndDropsFinishedAnimatorsOnTheNextPass) {
    AnimatorList list;
    std::vector<float> seen;
    list.Queue(Recording("a", 1.0f, &seen), 0.0f, true, false);
    // Each frame applies the progress its timer showed at the start of the frame.
    for (int frame = 0; frame < 4; ++frame) list.Process(0.4f);
    // Four passes give four values, because queueing a Generic animator doesn't run its callback.
    // The first two passes both show 0, and the last shows exactly 1 with no 0.8 before it.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 0.4f, 1.0f}));
    EXPECT_EQ(list.size(), 1u);  // inactive now, dropped by the next pass
    list.Process(0.4f);
    EXPECT_TRUE(list.empty());
}

TEST(AnimatorList, RemovalFromInsideAWalkSkipsAndRevisitsNothing) {
    AnimatorList list;
    std::vector<std::string> advanced;
    auto make = [&](const std::string& id, std::function<void()> extra) {
        // The id and the extra action are captured by value because the callback runs long after
        // make has returned.
        auto a = std::make_unique<Animator>(
            [&advanced, id, extra](float) {
                advanced.push_back(id);
                if (extra) extra();
            },
            id);
        // Long enough that no animator runs out during the test; entries leave only by being
        // cancelled.
        a->InitGeneric(10.0f);
        list.Queue(std::move(a), 0.0f, true, false);
    };
    make("first", nullptr);
    // The second cancels an earlier and a later entry while the list is being walked.
    make("second", [&] {
        list.CancelName("first");
        list.CancelName("fourth");
    });
    make("third", nullptr);
    make("fourth", nullptr);
    make("fifth", nullptr);
    advanced.clear();  // cancelling runs the end state through the callback too

    list.Process(0.1f);
    // The second "first" and the "fourth" are end states run by the two cancels inside "second".
    // "fourth" gets no step of its own afterwards, and "third" isn't skipped although an entry
    // before it was removed.
    EXPECT_EQ(advanced, (std::vector<std::string>{"first", "second", "first", "fourth", "third", "fifth"}));
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"second", "third", "fifth"}));
}

TEST(AnimatorList, AThrowingAnimatorIsFinishedThenDropped) {
    struct Case {
        const char* name;
        bool finishThrowsToo;
        std::size_t leftAfterFirstPass;
    };
    // If the end state works, the animator stays listed as finished until the next pass; if that
    // throws too, it is dropped at once. In both cases the exception is logged and doesn't leave
    // Process.
    for (const Case c : {Case{"finish works", false, 1u}, Case{"finish throws too", true, 0u}}) {
        SCOPED_TRACE(c.name);
        AnimatorList list;
        int calls = 0;
        auto a = std::make_unique<Animator>(
            [&calls, c](float r) {
                ++calls;
                if (r < 1.0f || c.finishThrowsToo) throw std::runtime_error("boom");
            },
            "bad");
        a->InitGeneric(5.0f);
        list.Queue(std::move(a), 0.0f, true, false);
        log::Capture capture;
        list.Process(0.1f);
        EXPECT_TRUE(capture.contains("boom"));
        EXPECT_EQ(calls, 2);  // the failed step, then the end state
        EXPECT_EQ(list.size(), c.leftAfterFirstPass);
        list.Process(0.1f);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(calls, 2);  // never retried
    }
}

TEST(AnimatorList, FinishAllLeavesUIAndUncancellableAnimatorsUnlessForced) {
    AnimatorList list;
    std::vector<float> story, ui, pinned;
    list.Queue(Recording("story", 2.0f, &story), 0.0f, true, false);
    // The UI mark is set through the reference Queue returns, after the animator has joined the
    // list.
    list.Queue(Recording("ui", 2.0f, &ui), 0.0f, true, false).uianim = true;
    // The false in third place is what makes this animator uncancellable.
    list.Queue(Recording("pinned", 2.0f, &pinned), 0.0f, false, false);

    list.FinishAll(false);
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"ui", "pinned"}));
    EXPECT_EQ(story, (std::vector<float>{1.0f}));  // finished at its end state
    // Forcing reaches the uncancellable animator but still not the UI one, whose callback is never
    // run.
    list.FinishAll(true);
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"ui"}));
    EXPECT_EQ(pinned, (std::vector<float>{1.0f}));
    EXPECT_TRUE(ui.empty());
}

TEST(AnimatorList, CancelOperations) {
    AnimatorList list;
    std::vector<float> loopSeen, fadeSeen;
    list.Queue(Recording("fl_ch1", 1.0f, &loopSeen), 0.0f, true, true);
    list.Queue(Recording("fi_ch1", 1.0f, &fadeSeen), 0.0f, true, false);
    list.Queue(Recording("fi_ch2", 1.0f, nullptr), 0.0f, true, false);
    list.Queue(Recording("text_adv", 1.0f, nullptr), 0.0f, true, false);

    // Comes before the suffix call because "fl_ch1" ends in "_ch1" too and would be finished by
    // it, recording an end state.
    list.CancelLoops();  // removed without its end state
    EXPECT_TRUE(loopSeen.empty());
    EXPECT_FALSE(list.Exists("fl_ch1"));

    list.FinishSuffix("_ch1");  // finished but still listed
    EXPECT_EQ(fadeSeen, (std::vector<float>{1.0f}));
    EXPECT_TRUE(list.Exists("fi_ch1"));
    EXPECT_FALSE(list.FindFirst("fi_ch1")->IsActive());

    list.CancelSuffix("_adv");
    list.CancelName("fi_ch2");
    EXPECT_EQ(Ids(list), (std::vector<std::string>{"fi_ch1"}));

    // A looping animator finished in place stays finished: its end does not restart it.
    list.Queue(Recording("fs_ch3", 1.0f, nullptr), 0.0f, true, true);
    list.FinishSuffix("_ch3");
    EXPECT_FALSE(list.FindFirst("fs_ch3")->IsActive());
    list.Process(0.1f);
    EXPECT_FALSE(list.Exists("fs_ch3"));
}

TEST(AnimatorList, QueueWithoutDelayReplacesTheSameIdAtItsEndState) {
    AnimatorList list;
    std::vector<float> old;
    list.Queue(Recording("mv_ch0", 1.0f, &old), 0.0f, true, true);
    list.Queue(Recording("mv_ch0", 1.0f, nullptr), 0.0f, true, false);
    // The replaced animator was looping, yet it gets its end state once and doesn't restart.
    EXPECT_EQ(old, (std::vector<float>{1.0f}));
    EXPECT_EQ(list.size(), 1u);
    // With a delay the first keeps running beside the new one.
    list.Queue(Recording("mv_ch0", 1.0f, nullptr), 0.5f, true, false);
    EXPECT_EQ(list.size(), 2u);
    // The first of the two has neither a loop nor a delay, and one such animator is enough to make
    // this false.
    EXPECT_FALSE(list.AllLoopOrDelayed());
}

TEST(AnimatorList, DelayHoldsTheFirstStepAndLoopsRestart) {
    AnimatorList list;
    std::vector<float> delayed, looping;
    list.Queue(Recording("d", 1.0f, &delayed), 0.5f, true, false);
    list.Queue(Recording("l", 1.0f, &looping), 0.0f, true, true);
    for (int frame = 0; frame < 6; ++frame) list.Process(0.4f);
    // Time passed is 0.4 after one pass and 0.8 after two, so the 0.5 delay uses up two of the six
    // passes. The other four show the same run as an animator without delay.
    EXPECT_EQ(delayed, (std::vector<float>{0.0f, 0.0f, 0.4f, 1.0f}));
    // Where a single run would show 1, the loop starts over at 0, so the end state never appears
    // and the pattern repeats every three passes.
    EXPECT_EQ(looping, (std::vector<float>{0.0f, 0.0f, 0.4f, 0.0f, 0.0f, 0.4f}));
    EXPECT_TRUE(list.Exists("l"));
}

TEST(AnimatorList, FadeAndDeactivationOnASceneObject) {
    platform::Scene scene;
    platform::GameObject& o = scene.CreateObject("shade");
    auto& group = o.AddComponent<platform::CanvasGroup>();
    AnimatorList list;
    auto fade = std::make_unique<Animator>(o, "fx_shade");
    fade->InitFade(1.0f, false, 1.0f, 1.0f, -1.0f);
    list.Queue(std::move(fade), 0.0f, true, false);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);  // the start state at once
    for (int frame = 0; frame < 4; ++frame) list.Process(0.25f);
    // The passes apply progress 0, 0, 0.25 and 0.5, and the fade runs from 1 down to 0, which
    // leaves 1 - 0.5.
    EXPECT_FLOAT_EQ(group.alpha, 0.5f);
    // Needs an id of its own: queued without delay under "fx_shade", it would replace the fade.
    auto deact = std::make_unique<Animator>(o, "de_shade");
    deact->InitDeact(0.0f);
    list.Queue(std::move(deact), 0.0f, true, false);
    // Ends both animators at once: the fade jumps to alpha 0 and the other one switches the object
    // off.
    list.FinishAll(true);
    EXPECT_FLOAT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(o.activeSelf());
}

}  // namespace
}  // namespace bramble
