// The engine's moves through the story: fast-forwards (with a script called on the way, or one
// that never stops), the jumps to the next and previous choice or chapter across scripts, and the
// start-up boost the next plain command ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;
using Lines = std::vector<std::string>;

const std::string kSelect = "\xE2\x90\x85" "select 0:\"a\"";

TEST(EngineNavigation, AFastForwardKeepsItsTargetAcrossACall) {
    auto game = GameWithMain("【A】one\ncall sub\n【A】two\n【A】three\n【A】four\n");
    game.System("scripts/sub.bs5", "【B】s1\n【B】s2\n【B】s3\n【B】s4\n【B】s5\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.actscr->JumpToLine(3);
    e.ScriptContinue();
    // The called script runs through in skip mode and returns; the fast-forward ends before its
    // target line in "main".
    EXPECT_EQ(e.actscr->scrName, "main");
    EXPECT_EQ(h.text(), "two");
    EXPECT_FALSE(e.actscr->needContinue());
    EXPECT_FALSE(e.skipping);
    EXPECT_EQ(h.shown, (Lines{"【A】one", "【A】one", "【B】s1", "【B】s2", "【B】s3", "【B】s4", "【B】s5", "【A】two"}));
}

TEST(EngineNavigation, AFastForwardIntoALoopThatNeverStopsGivesUp) {
    EngineHarness h(GameWithMain("【A】one\ntop:\njump :top\n【A】never\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    log::Capture cap;
    e.actscr->JumpToLine(3);
    e.ScriptContinue();  // must come back: the loop stops where it made no progress
    EXPECT_TRUE(cap.contains("ran 100000 lines without stopping")) << cap.text();
    EXPECT_EQ(h.text(), "one");
    EXPECT_EQ(h.shown, (Lines{"【A】one", "【A】one"}));
}

TEST(EngineNavigation, JumpToNextOpensTheNextScript) {
    auto game = GameWithMain("【A】one\njump second\n");
    game.System("scripts/second.bs5", "【B】b0\n【B】b1\n" + kSelect + "\n【B】b3\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.JumpToNext(ScriptBramble::Choice);
    EXPECT_EQ(e.actscr->scrName, "second");
    ASSERT_TRUE(h.FramesUntil([&] { return !e.actscr->needContinue(); }, 100));
    // Skipped up to the line before the choice.
    EXPECT_EQ(h.text(), "b1");
    EXPECT_EQ(e.actscr->scrCurLine, 2);
}

TEST(EngineNavigation, JumpToPrevOpensThePreviousScript) {
    auto game = GameWithMain("@SetChapterName One\n【A】a1\n【A】a2\njump second\n");
    game.System("scripts/second.bs5", "【B】b0\n【B】b1\n");
    // A blank line at the end of a list file is no entry.
    game.System("scripts/prevscript.csv", "second,main\n\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.ReachTitle());
    e.StartGame("second", std::nullopt, 0);
    ASSERT_EQ(h.text(), "b0");
    e.JumpToPrev(ScriptBramble::Scene);
    EXPECT_EQ(e.actscr->scrName, "main");
    ASSERT_TRUE(h.FramesUntil([&] { return !e.actscr->needContinue(); }, 100));
    EXPECT_EQ(h.text(), "a1");
}

TEST(EngineNavigation, JumpToNextIntoASkippedScriptEnds) {
    EngineHarness h(GameWithMain("【A】one\njump skipme\n【A】two\n"));
    h.env.skipscripts = {"skipme.bs5"};
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.JumpToNext(ScriptBramble::Choice);  // must come back
    EXPECT_EQ(e.actscr->scrName, "skipme");
    EXPECT_TRUE(e.actscr->isEnded);
    EXPECT_TRUE(e.actscr->lines.empty());
    EXPECT_EQ(e.uiflow->mode, UIFlow::RunState::title);
}

TEST(EngineNavigation, TheNextPlainCommandEndsTheLateStartBoost) {
    auto game = GameWithMain("【A】one\n");
    game.System("scripts/logo.bs5", "@LoadLate\n【L】logo\nse none\n【L】after\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    h.Frames(1);
    EXPECT_EQ(h.text(), "logo");
    EXPECT_TRUE(e.actscr->lateinitboost.activated());
    e.ClickADV(true);
    EXPECT_EQ(h.text(), "after");
    EXPECT_FALSE(e.actscr->lateinitboost.activated());
}

}  // namespace
}  // namespace bramble
