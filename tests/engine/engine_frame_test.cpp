// The engine's frame: the click and its waits, skip and auto, the idle continue, the animators,
// and the ends of scripts.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/log.h"
#include "core/obj_timing.h"
#include "prefs/engine_prefs.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "platform/task.h"
#include "ops/script_ops.h"
#include "script/read_tracker.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "state/backlog.h"
#include "ui/pad_map.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

// Six lines in script order, and a click moves on by one. Six clicks from "one" therefore run past
// the last line, which the second-play cases below rely on.
const char* const kFourLines = "【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n【A】six\n";

// Builds an animator with no target that only reports its progress to f, ending at 1.0. An empty f
// is replaced by a callback that does nothing, so the animator can call it without checking. The
// caller passes ownership on to the list through Queue and works with the reference Queue returns.
std::unique_ptr<Animator> Generic(std::string id, float seconds, Animator::DelegateFunc f = {}) {
    auto a = std::make_unique<Animator>(
        f ? std::move(f) : [](float) {}, std::move(id));
    a->InitGeneric(seconds);
    return a;
}

// Both kinds of wait are set by hand with times far longer than the test, and no frame runs, so
// whatever ends them is the click itself.
TEST(EngineFrame, ClickDuringAWaitFinishesItWithoutAdvancing) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    ASSERT_EQ(h.shown, (std::vector<std::string>{"【A】one"}));
    float finishedAt = -1;
    // The last two arguments say whether a click may finish the animator and whether it loops.
    // This one may be finished and does not loop.
    e.anim->Queue(Generic("fa_test", 10.0f, [&](float r) { finishedAt = r; }), 0.0f, true, false);
    e.SetScriptWait(std::make_unique<ObjTiming>(5.0f, false, "scrw"));

    // The click is used up by the wait: the script timer is removed, the animator jumps to its end
    // state (1.0 although no time has passed) and the line stays "one".
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "one");
    EXPECT_EQ(e.timerScrWait(), nullptr);
    EXPECT_TRUE(e.clickedInWait);
    EXPECT_TRUE(e.anim->empty());
    EXPECT_FLOAT_EQ(finishedAt, 1.0f);

    // A text wait is cut the same way.
    e.SetTextWait(std::make_unique<ObjTiming>(2.0f, false, "tx"));
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "one");
    EXPECT_FALSE(e.timerTxWait->active);

    // Unlike the script timer, a cut text wait stays in place as an inactive object. It is dropped
    // here so that the next click meets no wait at all, advances, and clears clickedInWait.
    e.timerTxWait.reset();
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "two");
    EXPECT_FALSE(e.clickedInWait);
}

// The 0.5 s animation must outlast 20 frames and end within 40, so the test holds only while the
// harness steps between 12.5 and 25 ms a frame.
TEST(EngineFrame, ScriptWaitOnAnAnimatorEndsWithIt) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    // The story goes on by itself only when no text is shown. With "one" still on the window, the
    // end of the wait would not bring up "two".
    e.advmain->ClearText();
    Animator& fade = e.anim->Queue(Generic("fa_wait", 0.5f), 0.0f, true, false);
    e.SetScriptWaitOnAnimator(fade);
    h.Frames(20);
    EXPECT_EQ(h.shown.size(), 1u);  // still waiting
    h.Frames(20);                   // the animation ended and left the list: the script goes on
    EXPECT_EQ(e.timerScrWait(), nullptr);
    EXPECT_EQ(h.shown.back(), "【A】two");
}

// UserInputClick spends a click on leaving skip or auto mode, so the reader stays on the same
// line. Only the third click, with both modes off, reaches "two".
TEST(EngineFrame, UserClickStopsSkipOrAutoBeforeAdvancing) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.SetSkipMode(1);
    e.UserInputClick();
    EXPECT_EQ(e.skipMode(), 0);
    EXPECT_EQ(h.text(), "one");
    e.SetAutoMode(true);
    ASSERT_TRUE(e.timerAutoWait);
    // Switching auto mode on starts a fixed wait of 1 s for the line already shown, not the time
    // GetAutoWaitTime would give.
    EXPECT_FLOAT_EQ(e.timerAutoWait->te, 1.0f);
    e.UserInputClick();
    EXPECT_FALSE(e.autoMode);
    EXPECT_EQ(h.text(), "one");
    e.UserInputClick();
    EXPECT_EQ(h.text(), "two");
}

// Counts include "one", which is on screen before skipping starts. Over two frames, mode 1 shows
// the unread "two" and then switches itself off (2 lines), mode 2 switches off before showing it
// (1 line), and a skip that is not stopped adds one line a frame (3 lines).
TEST(EngineFrame, SkipModesAgainstReadLines) {
    struct Case {
        const char* name;
        std::int32_t skipMode;
        bool secondPlay;  // the lines have been read in a first play
        bool skipAll;
        std::size_t linesAfterTwoFrames;
        std::int32_t skipModeAfter;
    };
    const Case cases[] = {
        {"skip mode stops at an unread line", 1, false, false, 2, 0},
        {"skip all goes on over unread lines", 1, false, true, 3, 1},
        {"skip mode runs over read lines", 1, true, false, 3, 1},
        {"read-only skip stops before an unread line", 2, false, false, 1, 0},
        {"read-only skip runs over read lines", 2, true, false, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(GameWithMain(kFourLines));
        EngineMain& e = h.Create();
        ASSERT_TRUE(h.StartNewGame());
        if (c.secondPlay) {
            // Five clicks show "two" to "six" and the sixth leaves the script, so the new game
            // starts over lines that have all been shown once.
            for (int i = 0; i < 6; ++i) e.ClickADV(true);
            e.NewGame();
            // The harness has recorded the whole first play by now. The list is cut back to the
            // line on screen, so that these cases count from 1 like the first-play ones.
            h.shown.clear();
            h.shown.push_back("【A】one");
            ASSERT_TRUE(e.actscr->lineHasRead);
        }
        e.prefs->skipAll.Set(c.skipAll);
        e.SetSkipMode(c.skipMode);
        h.Frames(2);
        EXPECT_EQ(h.shown.size(), c.linesAfterTwoFrames);
        EXPECT_EQ(e.skipMode(), c.skipModeAfter);
    }
}

// The held key is read through a reference to a local flag, so the test can press and release it
// between frames. The flag is declared before the harness that reads it.
TEST(EngineFrame, HeldControlSkipsOneLinePerFrame) {
    bool control = false;
    EngineHarness::Options options;
    options.controlHeld = [&] { return control; };
    EngineHarness h(GameWithMain(kFourLines), options);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    control = true;
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        h.Frames(1);
        EXPECT_EQ(h.shown.size(), 1 + frame);
        EXPECT_FALSE(e.skipping);  // held skip lasts one frame
    }
    control = false;
    // After release no further line appears in five frames: "one" plus the three held frames gives
    // 4.
    h.Frames(5);
    EXPECT_EQ(h.shown.size(), 4u);
}

TEST(EngineFrame, SkipTogglePressAndReleaseLeavesSkipOff) {
    bool rb = false;
    // Twelve lines instead of six, because skip mode uses up a line a frame and the end of the
    // script must not be what stops it.
    EngineHarness h(GameWithMain(std::string(kFourLines) + kFourLines));
    EngineMain& e = h.Create();
    PadMap::SetJoystickSource(
        [&](std::int32_t button) { return button == 5 && rb; });  // RB: SkipTog
    ASSERT_TRUE(h.StartNewGame());
    e.prefs->skipAll.Set(true);  // skipping over unread lines does not end it here
    e.ToggleSkipMode();
    ASSERT_EQ(e.skipMode(), 1);
    rb = true;
    // The button stays down for three frames but counts as one press. Neither holding it nor
    // letting it go may toggle the mode again, or skip would come back on.
    h.Frames(3);
    EXPECT_EQ(e.skipMode(), 0);
    rb = false;
    h.Frames(4);
    EXPECT_EQ(e.skipMode(), 0);
    // Pressed and released with skip mode off, it turns it on.
    rb = true;
    h.Frames(2);
    rb = false;
    h.Frames(3);
    EXPECT_EQ(e.skipMode(), 1);
}

TEST(EngineFrame, AutoWaitFormula) {
    struct Case {
        EngineMain::Language lang;
        std::int32_t line, chr;
        std::string text;
        float seconds;
    };
    const Case cases[] = {
        {EngineMain::Language::en, 50, 50, std::string(40, 'a'), 1.85f},
        {EngineMain::Language::jp, 50, 50, std::string(40, 'a'), 3.05f},
        {EngineMain::Language::cn, 0, 100, "abcdefghij", 2.05f},
        {EngineMain::Language::jp, 100, 0, "あいう", 0.35f},
        // Characters outside the basic plane count two units.
        {EngineMain::Language::en, 100, 0, "\xF0\x9F\x98\x80", 0.13f},
    };
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The language is static and shared by all engines, while the two wait settings belong to
        // this engine's preferences. All three are set anew for each case.
        EngineMain::lang = c.lang;
        e.prefs->autoWaitLine.value = c.line;
        e.prefs->autoWaitChar.value = c.chr;
        EXPECT_NEAR(e.GetAutoWaitTime(c.text), c.seconds, 1e-5f);
    }
}

TEST(EngineFrame, AutoWaitFollowsTheTextWaitOrTheVoice) {
    EngineHarness h(GameWithMain(kFourLines), EngineHarness::Options{});
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    // The flag is set directly because SetAutoMode would also start its own 1 s timer. With no
    // timer present, the next frame has to create one from the ended text wait.
    e.autoMode = true;
    e.timerAutoWait.reset();
    // Done() ends the timer before it is handed over, so a single frame is enough for the engine
    // to notice that the text has finished.
    auto endedTextWait = [] {
        auto t = std::make_unique<ObjTiming>(0.1f, false, "tx");
        t->Done();
        return t;
    };
    // Without a voice: the formula, and the indicator.
    e.SetTextWait(endedTextWait());
    h.Frames(1);
    ASSERT_TRUE(e.timerAutoWait);
    EXPECT_NEAR(e.timerAutoWait->te, e.GetAutoWaitTime("one"), 1e-6f);
    EXPECT_TRUE(e.advmain->autoWaitIndicator());
    // With the first voice channel meant to play: the rest of the voice clip instead.
    e.advmain->ClearText();
    e.ClickADV(true);
    // Marking the channel is enough to select the voice branch; no voice line is needed in the
    // script. The wait is then the clip's length minus its current position.
    e.achannels.voice0->targetActive = true;
    e.SetTextWait(endedTextWait());
    h.Frames(1);
    ASSERT_TRUE(e.timerAutoWait);
    EXPECT_FLOAT_EQ(e.timerAutoWait->te, e.achannels.voice0->length() - e.achannels.voice0->pos());
    EXPECT_FALSE(e.advmain->autoWaitIndicator());
    e.achannels.voice0->targetActive = false;

    // Another screen on top: the auto wait does not run.
    e.timerAutoWait = std::make_unique<ObjTiming>(0.5f, false, "auto");
    e.uiflow->CallScreen(*e.uiflow->backlog, false, UIFlow::TransitionType::none);
    const std::size_t before = h.shown.size();
    h.Frames(60);
    EXPECT_FLOAT_EQ(e.timerAutoWait->t, 0.0f);
    EXPECT_EQ(h.shown.size(), before);
    // Back on the text window it runs out and advances the story.
    e.uiflow->ReturnScreen(false);
    h.Frames(60);
    // Exactly one line: the held timer runs out, but the wait for the following line does not also
    // end within these frames.
    EXPECT_EQ(h.shown.size(), before + 1);
}

// With the text cleared, the engine moves to the next line without a click. Each case adds one
// condition that must hold it back, in a fresh engine so that conditions do not add up.
TEST(EngineFrame, IdleContinueBlockers) {
    struct Case {
        const char* name;
        std::function<void(EngineHarness&)> block;
    };
    const Case cases[] = {
        {"nothing blocks", [](EngineHarness&) {}},
        {"text shown", [](EngineHarness& h) { h.objects.advmain->ShowText("x", ""); }},
        {"script wait",
         [](EngineHarness& h) {
             h.engine->SetScriptWait(std::make_unique<ObjTiming>(9.0f, false, "scrw"));
         }},
        {"text wait",
         [](EngineHarness& h) {
             h.engine->SetTextWait(std::make_unique<ObjTiming>(9.0f, false, "tx"));
         }},
        {"screen blocks the script", [](EngineHarness& h) { h.objects.shade->SetActive(true); }},
        {"character animation loading",
         [](EngineHarness&) { CharacterAnimation::SetWaitForLoad(true); }},
        {"animation running",
         [](EngineHarness& h) { h.engine->anim->Queue(Generic("mv_x", 9.0f), 0, true, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h(GameWithMain(kFourLines));
        EngineMain& e = h.Create();
        ASSERT_TRUE(h.StartNewGame());
        h.Frames(15);  // the text window's fade-in ends
        e.advmain->ClearText();
        // The blocker comes after ClearText, since clearing would undo the "text shown" case. The
        // count is taken after the blocker, so a line it adds itself is not mistaken for progress.
        c.block(h);
        const std::size_t before = h.shown.size();
        h.Frames(2);
        const bool advanced = h.shown.size() > before;
        // The expectation hangs on the case's name, so the first entry's text and this string must
        // be changed together.
        EXPECT_EQ(advanced, std::string(c.name) == "nothing blocks");
    }
    // A UI animation does not hold the story.
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    h.Frames(15);  // the text window's fade-in ends
    e.advmain->ClearText();
    Animator& ui = e.anim->Queue(Generic("fi_ui", 9.0f), 0, true, false);
    // The flag is set on the queued animator through the returned reference. It is the one
    // difference from the "animation running" case, which does hold the story.
    ui.uianim = true;
    h.Frames(2);
    EXPECT_EQ(h.shown.back(), "【A】two");
}

TEST(EngineFrame, AnimatorListInTheFrame) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    // -1 means the callback has not been called. No frame runs until the broken animator is
    // queued, so a 1.0 can only come from the finish and cancel calls.
    float loopEnd = -1, uiEnd = -1;
    e.anim->Queue(Generic("ro_loop", 1.0f, [&](float r) { loopEnd = r; }), 0, true, true);
    Animator& ui =
        e.anim->Queue(Generic("fi_ui", 1.0f, [&](float r) { uiEnd = r; }), 0, true, false);
    ui.uianim = true;
    Animator& fixed = e.anim->Queue(Generic("mv_fixed", 1.0f), 0, false, false);
    // The click finishes what it may: not UI animations, not those that refuse cancelling.
    e.AnimatorFinishAll(false);
    EXPECT_TRUE(e.AnimatorExists("fi_ui"));
    EXPECT_TRUE(e.AnimatorExists("mv_fixed"));
    EXPECT_FALSE(e.AnimatorExists("ro_loop"));
    EXPECT_FLOAT_EQ(loopEnd, 1.0f);
    (void)fixed;
    // Cancelling loops removes them without their end state.
    loopEnd = -1;
    e.anim->Queue(Generic("ro_loop2", 1.0f, [&](float r) { loopEnd = r; }), 0, true, true);
    // Reset once more after queueing, so that only a call made by AnimatorCancelLoops could change
    // it.
    loopEnd = -1;
    e.AnimatorCancelLoops();
    EXPECT_FALSE(e.AnimatorExists("ro_loop2"));
    EXPECT_FLOAT_EQ(loopEnd, -1.0f);
    e.AnimatorCancelName("mv_fixed");
    // Cancelling by suffix matches "fi_ui" and does apply the end state, so uiEnd becomes 1.0,
    // while cancelling loops leaves the value untouched.
    e.AnimatorCancelSuffix("_ui");
    EXPECT_TRUE(e.anim->empty());
    EXPECT_FLOAT_EQ(uiEnd, 1.0f);

    // An animator whose advance and finish both throw is logged and dropped; the story goes on.
    log::Capture capture;
    e.anim->Queue(
        Generic("fx_bad", 1.0f, [](float) { throw std::runtime_error("broken animation"); }), 0,
        true, false);
    h.Frames(3);
    EXPECT_FALSE(e.AnimatorExists("fx_bad"));
    EXPECT_TRUE(capture.contains("broken animation"));
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "two");
}

TEST(EngineFrame, ErrorsInCallbacksAreLoggedAndTheStoryGoesOn) {
    auto game = GameWithMain("【A】one\n【A】two\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    log::Capture capture;
    auto listener = e.UIAreaSizeChanged.Connect(
        [](platform::Vector2) { throw std::runtime_error("listener broke"); });
    // The engine is passed as a parameter, not captured: a coroutine keeps copies of its
    // parameters, but captures stay in the lambda object and may be gone when it resumes.
    auto failing = [](EngineMain* self) -> platform::Task {
        // Waiting a frame first moves the throw out of StartTask and into a later frame, where the
        // engine resumes the task.
        co_await platform::NextFrame();
        (void)self;
        throw std::runtime_error("task broke");
    };
    e.StartTask(failing(&e));
    // The late start-up raises the size event from its task: it still completes.
    ASSERT_TRUE(h.StartNewGame());
    EXPECT_TRUE(capture.contains("listener broke"));
    EXPECT_TRUE(capture.contains("task broke"));
    EXPECT_EQ(h.text(), "one");
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "two");
}

TEST(EngineFrame, LateStepRunsLateCallbacksOfActiveAnimators) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    int late = 0;
    Animator& a = e.anim->Queue(Generic("turn", 0.05f), 0, true, false);
    a.lateDel = [&] { ++late; };
    h.Frames(10);
    // 0.05 s is about three frames at 60 a second. The range leaves room for the frames in which
    // the animator starts and ends, and once it is gone the count must stand still.
    EXPECT_GE(late, 3);
    EXPECT_LE(late, 5);
    const int after = late;
    h.Frames(3);
    EXPECT_EQ(late, after);
}

// The call enters "sub" at its label, so the line above "part:" must never show. Comparing the
// whole list of shown lines proves this as well as the return to the line after the call.
TEST(EngineFrame, CalledScriptReturnsToTheLineAfterTheCall) {
    auto game = GameWithMain("【A】one\ncall sub:part\n【A】back in main\n");
    game.System("scripts/sub.bs5", "【B】skipped\npart:\n【B】in sub\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "in sub");
    e.ClickADV(true);  // sub ends and returns; the next frame goes on
    h.Frames(2);
    EXPECT_EQ(h.shown, (std::vector<std::string>{"【A】one", "【B】in sub", "【A】back in main"}));
    EXPECT_EQ(e.actscr->scrName, "main");
}

// Leaving the last line of "main" replaces it with "logo" within the same click. The run stack
// then holds one entry, so "logo" has no script to return to and ends in the title.
TEST(EngineFrame, EndOfMainFadesOutAndRunsLogoAgain) {
    EngineHarness h(GameWithMain("【A】last\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.anim->Queue(Generic("fl_loop", 1.0f), 0, true, true);
    e.ClickADV(true);
    EXPECT_FALSE(e.AnimatorExists("fl_loop"));  // faded out: loops are gone
    EXPECT_EQ(e.actscr->scrName, "logo");
    ASSERT_EQ(e.runstack->context().size(), 1u);
    EXPECT_FALSE(e.scriptRunSingle);
    // "logo" now runs as a plain script: its end opens the title.
    EXPECT_TRUE(h.FramesUntil([&] { return e.uiflow->mode == UIFlow::RunState::title; }, 200));
    EXPECT_FALSE(h.objects.galleryReplay->activeSelf());
}

TEST(EngineFrame, EndsOfOtherScripts) {
    auto game = GameWithMain("【A】one\n");
    game.System("scripts/other.bs5", "【C】other\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    // The start-up script "logo" opens the title itself; the replay gallery stays closed.
    ASSERT_TRUE(h.ReachTitle());
    EXPECT_FALSE(h.objects.galleryReplay->activeSelf());
    EXPECT_EQ(e.uiflow->top(), h.objects.titleMenu);
    // Another script with nothing to return to goes to the title.
    e.StartGame("other", std::nullopt, 0);
    EXPECT_EQ(h.text(), "other");
    e.ClickADV(true);
    EXPECT_EQ(e.uiflow->mode, UIFlow::RunState::title);
    EXPECT_EQ(e.actscr->scrName, "other");
}

// "start" is a prefix of "starter" and "sta" of both, so a loose comparison would land on the
// wrong line. A label that is not found starts the script from the top, "zero", instead of
// failing.
TEST(EngineFrame, StartGameAtALabel) {
    auto game = GameWithMain("【A】zero\nstart:\n【A】one\nstarter:\n【A】two\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    e.StartGame("main", std::string("starter"), 2);
    EXPECT_EQ(h.text(), "two");
    EXPECT_EQ(e.actscr->episodeNumber, 2);
    e.StartGame("main", std::string("sta"), 0);  // only the whole line "label:" matches
    EXPECT_EQ(h.text(), "zero");
    // After the story needs episode 3, which is not downloaded: nothing starts.
    e.StartGame("main", std::string("start"), 0);
    EXPECT_EQ(h.text(), "one");
    e.AfterStory();
    EXPECT_EQ(h.text(), "one");
    EXPECT_EQ(e.actscr->scrName, "main");
}

// While the choice is on screen the jump is refused: neither the current line nor the script
// changes, so the reader cannot skip past the decision.
TEST(EngineFrame, JumpToNextWaitsForTheChoice) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    h.objects.choice->SetActive(true);
    const std::int32_t line = e.actscr->scrCurLine;
    e.JumpToNext(ScriptBramble::Choice);
    EXPECT_EQ(e.actscr->scrCurLine, line);
    EXPECT_EQ(e.actscr->scrName, "main");
}

// Every piece of state is first given a value other than its reset one, such as 7 in flag 3, so a
// reset that misses it shows up.
TEST(EngineFrame, ReInitResetsTheStory) {
    EngineHarness h(GameWithMain(kFourLines));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.ops->flags().SetVal(3, false, 7);
    e.SetSkipMode(1);
    e.autoMode = true;
    e.SetScriptWait(std::make_unique<ObjTiming>(1.0f, false, "scrw"));
    e.SetTextWait(std::make_unique<ObjTiming>(1.0f, false, "tx"));
    e.ReInit();
    EXPECT_EQ(e.ops->flags().GetVal(3, false), 0);
    EXPECT_EQ(e.skipMode(), 0);
    EXPECT_FALSE(e.autoMode);
    EXPECT_EQ(e.timerScrWait(), nullptr);
    EXPECT_NE(e.timerTxWait, nullptr);  // the text wait is left
    EXPECT_TRUE(e.backlog->entries.empty());
    EXPECT_EQ(h.text(), "");
}

}  // namespace
}  // namespace bramble
