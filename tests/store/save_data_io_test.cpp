/*
 * Tests the save folder as SaveDataLocal presents it: opening it creates the folder and clears
 * leftovers from staging, and the file operations then work on bare names inside it. Data goes in
 * through a stream and comes back as a stream, or as bytes judged by the caller's check when
 * ReadFileWithBackup is used. The tests also look at the disk directly, to see what really arrived
 * and what was left alone. Backups are part of this, since they must move and vanish together with
 * their file.
 */
#include "store/save_data_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

// Reads from the current position of s to its end; what was read before the call is not included.
std::string ReadAll(Stream& s) {
    MemoryStream m;
    StreamUtils::Copy(s, m);
    return m.ToString();
}

TEST(SaveDataLocalTest, DirectoryPathIsNormalisedAndAbsolute) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "a");
    SaveDataLocal io((tmp.path() / "a" / ".." / "b/").string());
    EXPECT_EQ(io.UserSaveDir, (tmp.path() / "b" / "SaveData").string());
    EXPECT_EQ(io.FilePath(""), io.UserSaveDir);
    EXPECT_EQ(io.FilePath("system.dat"), io.UserSaveDir + "/system.dat");

    // The working folder belongs to the whole process, so it is put back before the check. The
    // relative path must have been made absolute in the constructor, or it would now point below
    // the old folder.
    const fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    SaveDataLocal relative("rel");
    fs::current_path(old);
    EXPECT_EQ(relative.UserSaveDir, (tmp.path() / "rel" / "SaveData").string());
}

TEST(SaveDataLocalTest, OpeningTheFolderRemovesWhatKilledWritesLeft) {
    TempDir tmp;
    {
        SaveDataLocal first(tmp.str());
        MemoryStream data(std::string_view("slot"));
        first.WriteFile("s1.dat", data);
    }
    const fs::path staging = StagingDir(tmp.path() / "SaveData");
    // Staging exists at this point because the write above has used it. The names are made up, so
    // the cleanup cannot depend on a list of known files.
    for (int i = 0; i < 5; ++i) WriteText(staging / ("s1.dat.killed" + std::to_string(i)), std::string(4096, 'x'));
    SaveDataLocal reopened(tmp.str());
    EXPECT_TRUE(fs::is_empty(staging));
    EXPECT_EQ(ReadText(tmp.path() / "SaveData" / "s1.dat"), "slot");
}

TEST(SaveDataLocalTest, CreatesVoiceBookmarksOnlyWithANewDirectory) {
    struct Case {
        const char* name;
        bool dirBefore;
        bool subBefore;
        bool subAfter;
    };
    // The sub-folder comes only with a newly made SaveData. If a player has deleted it from an
    // existing one, opening the folder again must not bring it back.
    for (const Case& c :
         {Case{"first start", false, false, true}, Case{"sub-folder deleted", true, false, false},
          Case{"both present", true, true, true}}) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path dir = tmp.path() / "SaveData";
        if (c.dirBefore)
            fs::create_directory(dir);
        if (c.subBefore)
            fs::create_directory(dir / "Voice bookmarks");
        SaveDataLocal io(tmp.path().string());
        EXPECT_TRUE(fs::is_directory(dir));
        EXPECT_EQ(fs::is_directory(dir / "Voice bookmarks"), c.subAfter);
        EXPECT_TRUE(io.EnumerateFiles("").empty());
    }
}

TEST(SaveDataLocalTest, EnumerateListsBareNamesOfFilesOnly) {
    TempDir tmp;
    SaveDataLocal io(tmp.path().string());
    MemoryStream data(std::string_view("x"));
    // One stream serves all the writes, which works because WriteFile rewinds its source; without
    // that, the files after the first would be empty.
    for (const char* name : {"system.dat", "preferences.hjson", "Vestory 000001.dat"})
        io.WriteFile(name, data);
    io.WriteFile("system.dat", data);  // leaves a backup, which is not listed
    WriteText(fs::path(io.UserSaveDir) / "Voice bookmarks" / "nested.dat", "n");

    std::vector<std::string> names = io.EnumerateFiles("");
    // The order in which a folder lists its files is not fixed, so the names are sorted. Capitals
    // sort before small letters, which puts "Vestory" first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Vestory 000001.dat", "preferences.hjson", "system.dat"}));
    EXPECT_EQ(io.EnumerateFiles("Voice bookmarks"), std::vector<std::string>{"nested.dat"});
    EXPECT_THROW(io.EnumerateFiles("missing"), IoError);
}

TEST(SaveDataLocalTest, WriteRewindsTheSourceAndReplacesTheWholeFile) {
    TempDir tmp;
    SaveDataLocal io(tmp.path().string());
    MemoryStream longer(std::string_view("a longer first content"));
    longer.Seek(0, SeekOrigin::End);  // a writer just filled it: its position is at the end
    EXPECT_TRUE(io.WriteFile("system.dat", longer));
    EXPECT_EQ(ReadText(io.FilePath("system.dat")), "a longer first content");

    MemoryStream shorter(std::string_view("short"));
    EXPECT_TRUE(io.WriteFile("system.dat", shorter));
    auto in = io.ReadFile("system.dat", 0);
    EXPECT_EQ(ReadAll(*in), "short");
    EXPECT_TRUE(io.ExistFile("system.dat"));
    EXPECT_FALSE(io.ExistFile("Voice bookmarks"));  // a folder is no file
}

TEST(SaveDataLocalTest, MissingFilesAndExistingRenameTargets) {
    TempDir tmp;
    SaveDataLocal io(tmp.path().string());
    EXPECT_FALSE(io.ExistFile("nothing.dat"));
    EXPECT_THROW(io.ReadFile("nothing.dat", 0), IoError);
    EXPECT_NO_THROW(io.DeleteFile("nothing.dat"));
    EXPECT_THROW(io.RenameFile("nothing.dat", "other.dat"), IoError);

    MemoryStream a(std::string_view("slot a")), b(std::string_view("slot b"));
    io.WriteFile("a.dat", a);
    io.WriteFile("b.dat", b);
    // A plain POSIX rename would replace b.dat without a word. Here an existing target is an
    // error, and both files must keep their content.
    EXPECT_THROW(io.RenameFile("a.dat", "b.dat"), IoError);
    EXPECT_EQ(ReadText(io.FilePath("a.dat")), "slot a");
    EXPECT_EQ(ReadText(io.FilePath("b.dat")), "slot b");

    io.RenameFile("a.dat", "c.dat");
    EXPECT_FALSE(io.ExistFile("a.dat"));
    EXPECT_EQ(ReadText(io.FilePath("c.dat")), "slot a");
}

TEST(SaveDataLocalTest, BackupsFollowDeleteAndRename) {
    TempDir tmp;
    SaveDataLocal io(tmp.path().string());
    const auto write = [&](const std::string& name, std::string_view text) {
        MemoryStream m(text);
        io.WriteFile(name, m);
    };
    write("Vestory 000024.dat", "quick 1");
    write("Vestory 000024.dat", "quick 2");
    // Both versions have to move: "quick 2" as the file and "quick 1" as its backup. The check
    // below refuses "quick 2", so the read can succeed only if the backup came along.
    io.RenameFile("Vestory 000024.dat", "Vestory 000025.dat");
    LoadedFile moved =
        io.ReadFileWithBackup("Vestory 000025.dat", [](std::span<const std::uint8_t> b) {
            return std::string(b.begin(), b.end()) !=
                   "quick 2";  // the newest copy is found damaged
        });
    EXPECT_TRUE(moved.fromBackup);
    EXPECT_EQ(std::string(moved.bytes.begin(), moved.bytes.end()), "quick 1");

    // A new file under the old name has no backup of the moved one.
    write("Vestory 000024.dat", "quick 3");
    // Had the backup stayed under the old name, "quick 1" would now pass for an earlier version of
    // "quick 3", a save it has nothing to do with.
    EXPECT_FALSE(fs::exists(BackupPath(io.FilePath("Vestory 000024.dat"))));

    // A deleted file does not come back from its backup.
    io.DeleteFile("Vestory 000025.dat");
    EXPECT_FALSE(io.ExistFile("Vestory 000025.dat"));
    // If DeleteFile left the backup in place, this read would return "quick 1" for a save that was
    // deleted.
    EXPECT_THROW(io.ReadFileWithBackup("Vestory 000025.dat"), IoError);
}

TEST(SaveDataLocalTest, NamesNeverLeaveTheDirectory) {
    TempDir tmp;
    SaveDataLocal io((tmp.path() / "inner").string());
    WriteText(tmp.path() / "outside.dat", "secret");
    MemoryStream data(std::string_view("x"));
    // Backslashes are refused as well as slashes, and "x..y" shows that two dots are refused even
    // inside a name. The string with a zero byte needs its length given, as the constructor would
    // otherwise stop after "a".
    const std::vector<std::string> names = {
        "../outside.dat",       "..",  ".", "a/b.dat", "/etc/passwd", "..\\x", "sub\\x",
        std::string("a\0b", 3), "x..y"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(io.ReadFile(name, 0), std::invalid_argument);
        EXPECT_THROW(io.WriteFile(name, data), std::invalid_argument);
        EXPECT_THROW(io.ExistFile(name), std::invalid_argument);
        EXPECT_THROW(io.DeleteFile(name), std::invalid_argument);
        // system.dat does not exist here, and renaming a missing file gives IoError. Getting
        // invalid_argument shows that the names are checked before the disk is touched.
        EXPECT_THROW(io.RenameFile("system.dat", name), std::invalid_argument);
        EXPECT_THROW(io.EnumerateFiles(name), std::invalid_argument);
    }
    EXPECT_EQ(ReadText(tmp.path() / "outside.dat"), "secret");
    // An empty name means the folder itself for FilePath and EnumerateFiles, but it cannot name a
    // file to write.
    EXPECT_THROW(io.WriteFile("", data), std::invalid_argument);
}

}  // namespace
}  // namespace bramble
