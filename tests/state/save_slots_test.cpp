/*
 * Tests saving and loading through SaveDataFile on real files in a temporary folder: numbered
 * slots, the quick-save range, the choice made by Continue, the save list and the system file.
 * Saves ties a SaveDataFile to a FakeHost and a Backlog, so a save draws its text from both, and a
 * load shows up in the host's counters and the backlog's entries. No stage is attached, so
 * LoadFile returns false even for a good save; reinits and the backlog are what tell a load from a
 * refusal. WriteAt puts slot files in place directly when a test needs a chosen time or game name.
 */
#include "state/save_data_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "state/backlog.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// The game as the save files see it: texts kept in fields, calls counted.
struct FakeHost : SaveDataFile::Host {
    // These tests never look at the bytes. What counts is whether the vector is empty, which
    // stands for a failed capture and makes a save refuse.
    std::vector<std::uint8_t> thumb{0xff, 0xd8, 0xff, 0xd9};
    std::string message = "Hello there";
    std::string path = "root a b";
    std::int32_t episode = 2;
    bool inGame = true;
    // Handed back by RequireDownload. With false a load stops before ReInit, so true is the value
    // that lets loading go on.
    bool download = true;
    int reinits = 0, newGames = 0;
    std::vector<std::string> tips;
    std::string importedPath;
    // Texts handed out on export, keyed by the segment that carries them. What is read back goes
    // into the separate imported map, so a test can tell the two apart.
    std::map<std::string, std::string> parts{{"GFLG", "gfl,1,2\n"}, {"PREF", "a=1\n"}, {"LTRK", "lines"}, {"IMGT", "cg1"}};
    std::map<std::string, std::string> imported;
    std::int64_t playTime = 500;
    double seconds = 100.0;

    std::vector<std::uint8_t> CaptureThumbnail() override { return thumb; }
    std::string CurrentMessage() override { return message; }
    std::string ExportPath() override { return path; }
    void ImportPath(std::string_view t) override { importedPath = t; }
    std::int32_t EpisodeNumber() override { return episode; }
    bool AutosaveAllowed() override { return inGame; }
    bool RequireDownload(std::int32_t) override { return download; }
    void ReInit() override { ++reinits; }
    void NewGame() override { ++newGames; }
    void ShowTip(const std::string& t) override { tips.push_back(t); }
    std::string ExportGlobalFlags() override { return parts["GFLG"]; }
    void ImportGlobalFlags(std::string_view t) override { imported["GFLG"] = t; }
    // Built from the field at the moment of the call, so the text shows the play time in force
    // during the export and not the one before or after it.
    std::string ExportPrefs() override { return parts["PREF"] + "PlayTime=" + std::to_string(playTime) + "\n"; }
    void ImportPrefs(std::string_view t) override { imported["PREF"] = t; }
    std::string ExportReadLines() override { return parts["LTRK"]; }
    void ImportReadLines(std::string_view t) override { imported["LTRK"] = t; }
    std::string ExportUnlocks() override { return parts["IMGT"]; }
    void ImportUnlocks(std::string_view t) override {
        if (t == "boom")
            throw std::runtime_error("bad unlocks");
        imported["IMGT"] = t;
    }
    std::int64_t PlayTime() override { return playTime; }
    void SetPlayTime(std::int64_t s) override { playTime = s; }
    double SecondsSinceStart() override { return seconds; }
};

// Member order matters: file is built from tmp, so tmp comes first, and as members are destroyed
// in reverse, file goes before the host and backlog it was given pointers to. Those pointers lead
// into this same object, so a Saves must not be copied or moved.
struct Saves {
    TempDir tmp;
    FakeHost host;
    Backlog backlog;
    SaveDataFile file{tmp.str()};
    Saves() {
        file.SetHost(&host);
        file.SetBacklog(&backlog);
        Line("first");
    }
    void Line(const std::string& text) {
        BacklogEntry e("", text);
        // The number is the count of entries before this one is added, so in a new fixture the
        // stacks run main^0^^, main^1^^ and so on.
        e.scr.stack = "main^" + std::to_string(backlog.entries.size()) + "^^";
        backlog.AddEntrySnapshot(std::move(e));
    }
    fs::path dir() const { return tmp.path() / "SaveData"; }
    std::string MessageOf(std::int32_t slot) {
        SaveContent c = file.ReadFile(SaveDataFile::NameSaveStr(slot));
        // Copied into a string because the text belongs to c, which ends with this function. The
        // slot must hold a CMT2 segment.
        return std::string(c.Find("CMT2")->text());
    }
    // A slot file written with a chosen save time.
    void WriteAt(std::int32_t slot, std::int64_t ticks, std::string_view game = kSaveGameName) {
        SaveMetaInfo m = SaveMetaInfo::Fresh("0", ticks);
        // Cleared first so that a short name leaves no letters of a longer one behind it. The name
        // must fit into the array, as std::copy does not check.
        m.gamename.fill(0);
        std::copy(game.begin(), game.end(), m.gamename.begin());
        SaveWriter w(m);
        // The list shows this text and a load brings back the backlog line below, so either way a
        // test can see which slot was used.
        w.WriteSegment("CMT2", "slot " + std::to_string(slot));
        Backlog one;
        BacklogEntry e("", "slot " + std::to_string(slot));
        e.scr.stack = "main^1^^";
        one.AddEntrySnapshot(std::move(e));
        w.WriteSegment("LOGS", one.Export());
        const auto bytes = w.Finish();
        std::ofstream(dir() / SaveDataFile::NameSaveStr(slot), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// Six digits give the range 0 to 999999. One step beyond either end must throw instead of making a
// name that SaveIndex would not read back.
TEST(SaveSlots, NamesAndNumbers) {
    const struct {
        std::int32_t slot;
        const char* name;
    } names[] = {{0, "Vestory 000000.dat"}, {24, "Vestory 000024.dat"}, {999999, "Vestory 999999.dat"}};
    for (const auto& n : names) {
        EXPECT_EQ(SaveDataFile::NameSaveStr(n.slot), n.name);
        EXPECT_EQ(SaveDataFile::SaveIndex(n.name), n.slot);
    }
    EXPECT_THROW(SaveDataFile::NameSaveStr(1000000), std::out_of_range);
    EXPECT_THROW(SaveDataFile::NameSaveStr(-1), std::out_of_range);
    for (const char* other : {"notes 2.txt", "Vestory 000003 (copy).dat", "Vestory 3.dat", "Vestory 00000a.dat",
                              "system.dat", "Vestory 0000001.dat"})
        EXPECT_EQ(SaveDataFile::SaveIndex(other), std::nullopt) << other;
}

TEST(SaveSlots, SaveAndLoadRoundTrip) {
    Saves s;
    s.Line("second");
    ASSERT_TRUE(s.file.SaveFile(7));
    EXPECT_TRUE(fs::exists(s.dir() / "system.dat")) << "a slot save writes the system file too";
    SaveContent c = s.file.ReadFile("Vestory 000007.dat");
    ASSERT_EQ(c.segments.size(), 4u);
    EXPECT_EQ(c.segments[0].id, "CMT2");
    EXPECT_EQ(c.segments[1].id, "LOGS");
    EXPECT_EQ(c.segments[2].id, "PATH");
    EXPECT_EQ(c.segments[3].id, "PICT");
    EXPECT_EQ(c.meta.CommentText(), "2");

    // Added after the save, so it tells the two states apart: the backlog has three entries now
    // and must be back to the two of slot 7 after the load.
    s.Line("third");
    // Loading without a stage restores nothing on screen, but resets, replaces and imports.
    EXPECT_FALSE(s.file.LoadFile(7)) << "no game to restore into";
    EXPECT_EQ(s.host.reinits, 1);
    ASSERT_EQ(s.backlog.entries.size(), 2u);
    EXPECT_EQ(s.backlog.entries.back().text(), "second");
    EXPECT_EQ(s.host.importedPath, "root a b");
}

// A refusal has to come before ReInit and before the backlog is replaced, so the one entry from
// the constructor must still be there after each bad file.
TEST(SaveSlots, BadSavesLeaveTheGameAlone) {
    struct Case {
        const char* name;
        std::string content;  // raw file bytes
    };
    Saves s;
    SaveWriter noLines(SaveMetaInfo::Fresh("0", NowTicks()));
    noLines.WriteSegment("LOGS", "");
    SaveWriter broken(SaveMetaInfo::Fresh("0", NowTicks()));
    broken.WriteSegment("LOGS", "<log000>\nscr|only|three\n\n</log>\n");
    SaveWriter unsafe(SaveMetaInfo::Fresh("0", NowTicks()));
    // Six fields where the record above has three, so the shape is not what is wrong here: the
    // path inside the script name must itself be a reason to refuse.
    unsafe.WriteSegment("LOGS", "<log000>\nscr|../../etc/passwd^0^^||0||x\nlfl,0\n\n</log>\n");
    auto str = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
    const Case cases[] = {{"garbage", "not a save"},
                          {"no lines", str(noLines.Finish())},
                          {"malformed record", str(broken.Finish())},
                          {"path in a script name", str(unsafe.Finish())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(s.dir() / "Vestory 000009.dat", std::ios::binary) << c.content;
        // Emptied in each round so that the single tip expected below belongs to this load.
        // reinits is not reset and must stay 0 throughout.
        s.host.tips.clear();
        EXPECT_FALSE(s.file.LoadFile(9));
        EXPECT_EQ(s.host.reinits, 0);
        EXPECT_EQ(s.backlog.entries.size(), 1u);
        ASSERT_EQ(s.host.tips.size(), 1u);
        EXPECT_NE(s.host.tips[0].find("cannot be loaded"), std::string::npos) << s.host.tips[0];
    }
    s.WriteAt(9, NowTicks(), "Othergame");
    EXPECT_FALSE(s.file.LoadFile(9));
    EXPECT_EQ(s.host.reinits, 0);
    // The file written next has the right game name, so the host's answer alone stops the load.
    s.host.download = false;
    s.WriteAt(9, NowTicks());
    EXPECT_FALSE(s.file.LoadFile(9));
    EXPECT_EQ(s.host.reinits, 0);
}

// Quick saves use slots 24 to 35. A new one lands in 24 and the older ones move up by one, so a
// lower number means a newer save.
TEST(SaveSlots, QuickSaveRotation) {
    struct Case {
        std::vector<std::int32_t> present;
        std::vector<std::int32_t> after;  // slots present afterwards
    };
    auto range = [](std::int32_t a, std::int32_t b) {
        std::vector<std::int32_t> v;
        for (std::int32_t i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    // With 24, 25 and 35 present, 24 moves to 25 and 25 to 26, while 35 drops out although there
    // are free slots in between. With all twelve present the same slots are filled afterwards, but
    // the save that was in 35 is gone.
    const Case cases[] = {{{}, {24}},
                          {{24}, {24, 25}},
                          {range(24, 34), range(24, 35)},
                          {range(24, 35), range(24, 35)},
                          {{24, 25, 35}, {24, 25, 26}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present.size());
        Saves s;
        for (std::int32_t n : c.present) {
            // Marks each save with the slot it started in; presence alone would not show two saves
            // that changed places.
            s.host.message = "was " + std::to_string(n);
            ASSERT_TRUE(s.file.SaveFile(n));
        }
        s.host.message = "new";
        ASSERT_TRUE(s.file.SaveQsave());
        std::vector<std::int32_t> now;
        for (std::int32_t n = 24; n <= 35; ++n)
            if (s.file.ExistFileIdx(n))
                now.push_back(n);
        EXPECT_EQ(now, c.after);
        EXPECT_EQ(s.MessageOf(24), "new");
        for (std::int32_t n : c.present) {
            if (n < 35 && s.file.ExistFileIdx(n + 1)) {
                EXPECT_EQ(s.MessageOf(n + 1), "was " + std::to_string(n));
            }
        }
        EXPECT_EQ(s.host.tips.back(), "Quicksave completed");
        EXPECT_FALSE(fs::exists(s.dir() / "quicksave.new"));
    }
}

// The new save must be complete before the old ones move. If the rotation ran first, a failed
// capture would already have cost the save in 35 and left 24 empty.
TEST(SaveSlots, FailedCaptureLeavesEveryQuickSave) {
    Saves s;
    for (std::int32_t n = 24; n <= 35; ++n) ASSERT_TRUE(s.file.SaveFile(n));
    s.host.thumb.clear();
    EXPECT_FALSE(s.file.SaveQsave());
    for (std::int32_t n = 24; n <= 35; ++n) EXPECT_TRUE(s.file.ExistFileIdx(n)) << n;
    EXPECT_NE(s.host.tips.back().find("quick save failed"), std::string::npos);
    EXPECT_FALSE(s.file.SaveFile(3));
    EXPECT_FALSE(s.file.ExistFileIdx(3));
}

// Newest means the lowest quick-save number, not the latest time: slot 31 is written last, yet
// slot 30 must be loaded. The backlog ends with "thirty-one" before the call, so finding "thirty"
// shows that it was replaced.
TEST(SaveSlots, QuickLoadTakesTheNewestPresent) {
    Saves s;
    s.Line("thirty");
    ASSERT_TRUE(s.file.SaveFile(30));
    s.Line("thirty-one");
    ASSERT_TRUE(s.file.SaveFile(31));
    s.file.LoadQsave();
    EXPECT_EQ(s.backlog.entries.back().text(), "thirty");
    EXPECT_TRUE(s.host.tips.empty() || s.host.tips.back() != "Quickload completed") << "a load that failed says so";

    Saves none;
    EXPECT_FALSE(none.file.LoadQsave());
    EXPECT_EQ(none.host.reinits, 0);
}

TEST(SaveSlots, ContinueChoosesBySaveTime) {
    Saves s;
    const std::int64_t t = NowTicks();
    s.WriteAt(7, t - 1000);
    s.WriteAt(3, t);
    s.WriteAt(40, t + 5000);  // outside the slots Continue looks at
    // The latest time of all, but from another game, so it is passed over like the unreadable slot
    // 6. That leaves slot 7 at t - 1000 and slot 3 at t, and slot 3 wins.
    s.WriteAt(5, t + 9000, "Othergame");
    std::ofstream(s.dir() / "Vestory 000006.dat") << "damaged";
    s.file.LoadNewestFile();
    EXPECT_EQ(s.host.reinits, 1);
    EXPECT_EQ(s.host.newGames, 0);
    EXPECT_EQ(s.backlog.entries.back().text(), "slot 3");
    // Equal times: the lower slot.
    Saves eq;
    // Written before slot 2, so the order of writing cannot be what makes the lower slot win.
    eq.WriteAt(9, t);
    eq.WriteAt(2, t);
    eq.file.LoadNewestFile();
    EXPECT_EQ(eq.backlog.entries.back().text(), "slot 2");

    Saves empty;
    EXPECT_FALSE(empty.file.LoadNewestFile());
    EXPECT_EQ(empty.host.newGames, 1);
}

// There is a row for each number from 0 to the highest slot listed, here 5, which makes six rows
// with rows[n] for slot n. The stray 500000 must not stretch the list.
TEST(SaveSlots, ListIsIndexedBySlot) {
    // Rows carry broken-down local time, so the zone is fixed before the year and hour are
    // compared; tzset makes the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    Saves s;
    s.WriteAt(5, TicksFromTime(std::chrono::system_clock::from_time_t(946684800)));
    std::ofstream(s.dir() / "Vestory 000002.dat") << "damaged";
    s.WriteAt(1, NowTicks(), "Othergame");
    std::ofstream(s.dir() / "Vestory 500000.dat") << "stray";
    std::ofstream(s.dir() / "notes 8.txt") << "not a save";
    const auto rows = s.file.EnumerateSaves(SaveDataFile::Type::SaveFile);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_FALSE(rows[0].present);
    EXPECT_FALSE(rows[1].present);
    EXPECT_FALSE(rows[1].damaged) << "another game's file is an empty row";
    EXPECT_TRUE(rows[2].damaged);
    ASSERT_TRUE(rows[5].present);
    EXPECT_EQ(rows[5].comment, "0");
    EXPECT_EQ(rows[5].comment2, "slot 5");
    EXPECT_FALSE(rows[5].picpng.has_value());
    // tm_year counts from 1900, so 100 means the year 2000. The time written is 10957 whole days
    // of 86400 seconds after the start of 1970, hence hour 0 in UTC.
    EXPECT_EQ(rows[5].localtime.tm_year, 100);
    EXPECT_EQ(rows[5].localtime.tm_hour, 0);
    EXPECT_THROW(s.file.EnumerateSaves(SaveDataFile::Type::VoiceBookmark), std::logic_error);
}

TEST(SaveSlots, AutosaveOnlyInAGame) {
    Saves s;
    s.host.inGame = false;
    EXPECT_FALSE(s.file.Autosave());
    EXPECT_FALSE(s.file.ExistFileIdx(0));
    s.host.inGame = true;
    EXPECT_TRUE(s.file.Autosave());
    EXPECT_TRUE(s.file.ExistFileIdx(0));
}

TEST(SystemFile, RoundTripWithEverySegment) {
    Saves s;
    s.file.SetGlobalDataString("seen\npath\n1");
    ASSERT_TRUE(s.file.SaveGlobalData());
    EXPECT_EQ(s.host.playTime, 500) << "the value in memory stays";
    SaveContent c = s.file.ReadFile("system.dat");
    EXPECT_EQ(c.meta.CommentText(), "GLOBAL_SYSDATA");
    std::vector<std::string> ids;
    for (const auto& seg : c.segments) ids.push_back(seg.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"GFLG", "PREF", "LTRK", "FLOW", "IMGT"}));
    EXPECT_NE(c.Find("PREF")->text().find("PlayTime=600"), std::string_view::npos);
    // 500 + 200.5 is 700.5, which goes to the even 700 and not to 701. Had the first save kept its
    // 600 in memory, the result would be about 800.
    s.host.seconds = 200.5;  // halves to even
    ASSERT_TRUE(s.file.SaveGlobalData());
    EXPECT_NE(s.file.ReadFile("system.dat").Find("PREF")->text().find("PlayTime=700"), std::string_view::npos);

    Saves next;
    // copy_file refuses an existing target, so this relies on a new fixture not having written a
    // system.dat yet.
    fs::copy_file(s.dir() / "system.dat", next.dir() / "system.dat");
    next.file.LoadGlobalData();
    EXPECT_EQ(next.host.imported["GFLG"], "gfl,1,2\n");
    EXPECT_EQ(next.host.imported["LTRK"], "lines");
    EXPECT_EQ(next.host.imported["IMGT"], "cg1");
    EXPECT_EQ(next.file.GlobalDataString(), "seen\npath\n1");
    // Written back unchanged.
    ASSERT_TRUE(next.file.SaveGlobalData());
    EXPECT_EQ(next.file.ReadFile("system.dat").Find("FLOW")->text(), "seen\npath\n1");
}

TEST(SystemFile, ForeignOrDamagedFiles) {
    {
        Saves s;  // first start
        s.file.LoadGlobalData();
        EXPECT_TRUE(s.host.imported.empty());
    }
    {
        Saves s;  // a slot file copied over it
        ASSERT_TRUE(s.file.SaveFile(1));
        // SaveFile has written a system.dat too, and it must go first because copy_file does not
        // overwrite.
        fs::remove(s.dir() / "system.dat");
        fs::copy_file(s.dir() / "Vestory 000001.dat", s.dir() / "system.dat");
        s.file.LoadGlobalData();
        EXPECT_TRUE(s.host.imported.empty());
    }
    {
        Saves s;  // an unknown segment after IMGT
        SaveWriter w(SaveMetaInfo::Fresh("GLOBAL_SYSDATA", NowTicks()));
        // PREF, LTRK and FLOW are absent here, and that must not keep the segments that are
        // present from being imported.
        w.WriteSegment("GFLG", "gfl,7\n");
        w.WriteSegment("IMGT", "x");
        w.WriteSegment("NEW!", "later");
        const auto b = w.Finish();
        std::ofstream(s.dir() / "system.dat", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        s.file.LoadGlobalData();
        EXPECT_EQ(s.host.imported["GFLG"], "gfl,7\n");
        EXPECT_EQ(s.host.imported["IMGT"], "x");
    }
    for (const char* what : {"garbage", "bad segment"}) {
        SCOPED_TRACE(what);
        Saves s;
        if (std::string(what) == "garbage") {
            std::ofstream(s.dir() / "system.dat") << "garbage";
        } else {
            // The export puts this text into IMGT and ImportUnlocks throws on it, so the file is
            // well formed and fails only in the host. It must end up aside just like garbage.
            s.host.parts["IMGT"] = "boom";
            ASSERT_TRUE(s.file.SaveGlobalData());
        }
        s.file.LoadGlobalData();  // never throws
        EXPECT_FALSE(fs::exists(s.dir() / "system.dat"));
        EXPECT_TRUE(fs::exists(s.dir() / "system.dat.bad")) << "kept aside";
    }
}

}  // namespace
}  // namespace bramble
