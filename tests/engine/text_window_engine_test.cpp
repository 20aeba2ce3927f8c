/*
 * Runs short scripts through the engine on an EngineHarness and follows one line at a time through
 * its reveal, the wait after it and the move to the next. Lines reach the checks two ways: the
 * harness collects each shown line in h.shown, and the message widget holds the text as drawn. The
 * reveal tests need revealLinesAtOnce off before the game is created. The last test leaves it
 * alone and follows a choice into the flags and the read record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "script/read_tracker.h"
#include "script/script_bramble.h"
#include "screens/ui_adv.h"

namespace bramble::testing {
namespace {

const char* const kLines = "【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n";

TEST(TextWindowEngine, AClickDuringTheRevealFinishesItAndTheNextOneAdvances) {
    EngineHarness h(GameWithMain(kLines));
    h.revealLinesAtOnce = false;
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    h.Frames(2);
    UIAdv& adv = *h.objects.advmain;
    ASSERT_EQ(h.text(), "one");
    EXPECT_FALSE(adv.textFullyShown());
    EXPECT_NE(e.timerTxWait, nullptr);
    // The first click is spent on the reveal: h.shown still holds one line afterwards. Only the
    // second click, given once the text is fully shown, brings "two".
    e.UserInputClick();
    h.Frames(1);
    EXPECT_EQ(h.shown.size(), 1u);
    EXPECT_TRUE(adv.textFullyShown());
    EXPECT_EQ(adv.messageWidget()->text(), "one");
    e.UserInputClick();
    EXPECT_EQ(h.text(), "two");
}

TEST(TextWindowEngine, AutoModeFollowsEachRevealLineAfterLine) {
    EngineHarness h(GameWithMain(kLines));
    h.revealLinesAtOnce = false;
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.SetAutoMode(true);
    // No click: each line reveals, waits its auto time and the next one comes.
    ASSERT_TRUE(h.FramesUntil([&] { return h.shown.size() >= 5; }, 60 * 40)) << h.shown.size();
    EXPECT_EQ(h.shown.back(), "【A】five");
    EXPECT_TRUE(e.autoMode);
}

TEST(TextWindowEngine, HeldSkipShowsLinesWholeAtOnce) {
    bool control = false;
    EngineHarness::Options options;
    // The lambda reads control by reference, so the key can go down after the new game has
    // started. control is declared before the harness and so outlives it.
    options.controlHeld = [&] { return control; };
    EngineHarness h(GameWithMain(kLines), options);
    h.revealLinesAtOnce = false;
    h.Create();
    ASSERT_TRUE(h.StartNewGame());
    control = true;
    ASSERT_TRUE(h.FramesUntil([&] { return h.shown.size() >= 3; }, 600));
    EXPECT_EQ(h.objects.advmain->messageWidget()->text(), h.text());  // no alpha tags
}

}  // namespace
}  // namespace bramble::testing

namespace bramble::testing {
namespace {

TEST(TextWindowEngine, AChoiceIsStoredAndMarkedInTheMenusReadRecord) {
    EngineHarness h(GameWithMain("pick:\n【A】Which way?\nselect E:\"【A】Which way?\" S0:left S1:right\n【A】after\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    // The question line has to be clicked away first, as the menu becomes active only after it.
    e.ClickADV(true);
    h.Frames(2);
    AdvChoice& choice = e.advmain->choice();
    ASSERT_TRUE(choice.active());
    const std::string script = e.actscr->readTracker().curname();
    choice.MakeChoice(1);
    h.Frames(2);
    EXPECT_EQ(e.ops->flags().GetVal(10, false), 1);
    const auto* record = e.actscr->readTracker().Find("pick");
    ASSERT_NE(record, nullptr);
    // Option 1 was picked, so index 1 of the "pick" record is set and the others stay false.
    EXPECT_EQ(*record, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(e.actscr->readTracker().curname(), script);  // the script's record is current again
    EXPECT_EQ(h.text(), "after");
}

}  // namespace
}  // namespace bramble::testing
