/*
 * Checks the two progress stores, read lines per script and unlocked gallery items, mainly through
 * the text that each exports and imports. The read tracker works on a current record chosen by
 * SetCurrentScr, so a test selects a script before it marks or queries lines. An ImgTracker takes
 * its library from three list files when it is built, so those must be served first.
 */
#include "script/read_tracker.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "fixtures/script_builder.h"
#include "script_fakes.h"

namespace bramble {
namespace {

using fixtures::LinesFile;

TEST(ReadTrackerTest, RangesRoundTrip) {
    ReadTracker t;
    t.SetCurrentScr("main", 8);
    // Marks become half-open ranges in the export: 0, 1 and 2 join as [0,3), while 5 stands apart
    // as [5,6).
    for (int i : {0, 1, 2, 5}) t.MarkRead(i);
    t.SetCurrentScr("never", 4);
    t.SetCurrentScr("main");  // back to the stored record
    EXPECT_TRUE(t.LineStat(5));
    t.MarkRead(20);  // grows the record
    EXPECT_EQ(t.Export(), "main\n[0,3)[5,6)[20,21)\nnever\n\n");

    ReadTracker u;
    u.Import("main\n[0,3)[5,6)\nnever\n\ntrailing");  // a final lone line is ignored
    EXPECT_EQ(u.ScriptCount(), 2u);
    EXPECT_FALSE(u.HasCurrent());
    u.SetCurrentScr("main", 10);
    EXPECT_FALSE(u.LineStat(4));
    EXPECT_TRUE(u.LineStat(5));
    // A query outside the record, past its end or negative, answers false, whereas marking a
    // negative line throws.
    EXPECT_FALSE(u.LineStat(100));
    EXPECT_FALSE(u.LineStat(-1));
    u.SetCurrentScr("never", 4);
    EXPECT_EQ(u.Find("never")->size(), 0u);
    // Importing leaves the current record and its name alone.
    u.Import("");
    EXPECT_EQ(u.curname(), "never");
    EXPECT_TRUE(u.HasCurrent());
    EXPECT_EQ(u.ScriptCount(), 0u);
}

TEST(ReadTrackerTest, DamagedTextsAreRefusedWithoutAllocating) {
    ReadTracker t;
    t.Import("ok\n[0,2)\n");
    // The first range would need two billion entries, so it has to be refused by its bounds before
    // memory is set aside.
    for (const char* bad : {"s\n[0,2000000000)\n", "s\n[5,2)\n", "s\n[-3,2)\n", "s\n[0,2)x\n", "s\n[0;2)\n",
                            "s\n[a,2)\n", "ok\n[0,1)\ns\n[0,2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(t.Import(bad), FormatError);
        EXPECT_EQ(t.ScriptCount(), 1u);
        EXPECT_NE(t.Find("ok"), nullptr);
    }
    // A record longer than the script's counted lines is kept whole (one name can stand for
    // files of different lengths), and so is what a shorter file marks in it.
    t.Import("s\n[0,2)[90,95)\n");
    t.SetCurrentScr("s", 10);
    EXPECT_TRUE(t.LineStat(92));
    t.MarkRead(5);
    t.SetCurrentScr("other", 3);
    t.SetCurrentScr("s", 100);
    EXPECT_EQ(t.Export(), "s\n[0,2)[5,6)[90,95)\nother\n\n");

    ReadTracker none;
    EXPECT_THROW(none.MarkRead(0), InvalidOperation);
    EXPECT_THROW(static_cast<void>(none.LineStat(0)), InvalidOperation);
    EXPECT_THROW(none.SetCurrentScr("new"), std::invalid_argument);
    none.SetCurrentScr("c", 3);
    EXPECT_THROW(none.MarkRead(-1), std::out_of_range);
    EXPECT_THROW(none.MarkRead(ReadTracker::kMaxLines), std::out_of_range);
}

class ImgTrackerTest : public testing::Test {
protected:
    test::PackageFiles files{{{"scripts/cglist.csv", LinesFile({"1 cg Ev01 EV02", "", "2 short"})},
                              {"scripts/replaylist.csv", LinesFile({"1 r Replay_A"})},
                              {"def/bgm.csv", LinesFile({"BGM01|0 100|title", "", "bgm02|x"})}}};
};

TEST_F(ImgTrackerTest, UnlocksOnlyListedItemsInLowerCase) {
    ImgTracker t;
    // Items follow the order cg, replay, bgm. Blank rows and a row with no third field add
    // nothing, and a bgm name ends at its first "|".
    EXPECT_EQ(t.library(), (std::vector<std::string>{"ev01", "ev02", "replay_a", "bgm01", "bgm02"}));
    t.ItemUnlock("EV01");
    t.ItemUnlock("bgm02");
    t.ItemUnlock("not_listed");
    EXPECT_TRUE(t.ImgStat("ev01"));
    EXPECT_TRUE(t.ImgStat("Ev01"));
    EXPECT_FALSE(t.ImgStat("ev02"));
    EXPECT_FALSE(t.ImgStat("not_listed"));
    EXPECT_EQ(t.Export(), "ev01|1|bgm02|1|");
    t.SetUnlockGallery(true);
    EXPECT_TRUE(t.ImgStat("anything at all"));
}

TEST_F(ImgTrackerTest, UnlockTextRoundTripAndDamage) {
    ImgTracker t;
    // The text is read as name and state pairs. The pair with the empty name is dropped, as the
    // export below shows.
    t.Import("a|1|B|0||1|c|yes|");
    EXPECT_TRUE(t.ImgStat("a"));
    EXPECT_FALSE(t.ImgStat("b"));
    EXPECT_FALSE(t.ImgStat("c"));  // only "1" unlocks
    EXPECT_EQ(t.Export(), "a|1|b|0|c|0|");
    // Both names are "a" in lower case, and such a duplicate refuses the whole text and keeps the
    // earlier state.
    EXPECT_THROW(t.Import("a|1|A|0|"), FormatError);
    EXPECT_EQ(t.Export(), "a|1|b|0|c|0|");
    t.Import("");
    EXPECT_EQ(t.Export(), "");
}

TEST(ImgTrackerMissingTest, EveryListMustExist) {
    // Empty lists are accepted; the absent def/bgm.csv is what makes the constructor throw.
    test::PackageFiles files{{{"scripts/cglist.csv", ""}, {"scripts/replaylist.csv", ""}}};
    EXPECT_THROW(ImgTracker{}, IoError);
}

}  // namespace
}  // namespace bramble
