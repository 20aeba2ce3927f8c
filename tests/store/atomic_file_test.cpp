/*
 * Tests atomic file replacement on real files: data gathers in a temporary file in the staging
 * folder and reaches the target at Commit, with the version before it kept as the backup.
 * WriteFileAtomic runs the whole sequence in one call, while tests that need to step in between
 * writing and committing hold an AtomicFileWriter themselves. The cases ask whether the target is
 * whole, whether the backup is the right version and whether staging is empty again.
 * LoadFileWithBackup is the reading side, which turns to the backup when the target is missing or
 * refused.
 */
#include "store/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "core/error.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

// A source that yields `good` bytes of 'x' and then fails, as a damaged read would.
class FailingStream final : public Stream {
  public:
    explicit FailingStream(std::size_t good) : good_(good) {}
    // Hands out at most what is left of good_, and throws once that is used up instead of
    // returning 0, so a copy never sees a normal end. With good_ at 10 and a buffer of 8, the
    // reads give 8, then 2, then the error.
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        if (given_ >= good_)
            throw IoError("read failed");
        const std::size_t n = std::min(buffer.size(), good_ - given_);
        std::fill_n(buffer.begin(), n, std::uint8_t{'x'});
        given_ += n;
        return n;
    }
    void Write(std::span<const std::uint8_t>) override {}
    std::int64_t Seek(std::int64_t, SeekOrigin) override { return 0; }
    std::int64_t Position() const override { return static_cast<std::int64_t>(given_); }
    std::int64_t Length() const override { return -1; }
    bool CanSeek() const override { return false; }

  private:
    std::size_t good_;
    std::size_t given_ = 0;
};

// Counts the direct entries of a folder, sub-folders included. A missing folder counts as empty,
// since directory_iterator would throw on it and staging need not exist yet.
std::size_t FilesIn(const fs::path& dir) {
    if (!fs::exists(dir))
        return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFileTest, ReplacesTheTargetAndKeepsThePreviousVersionAsBackup) {
    TempDir tmp;
    const fs::path target = tmp.path() / "system.dat";
    WriteFileAtomic(target, "first");
    EXPECT_EQ(ReadText(target), "first");
    EXPECT_FALSE(fs::exists(BackupPath(target)));  // nothing to keep on the first write

    WriteFileAtomic(target, "second, longer");
    // The third write pushes "first" out: there is one backup, and it holds the version just
    // before the current one.
    WriteFileAtomic(target, "3rd");
    EXPECT_EQ(ReadText(target), "3rd");  // no tail of the longer version
    EXPECT_EQ(ReadText(BackupPath(target)), "second, longer");
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 0u);  // no temporary file left behind
}

TEST(AtomicFileTest, ConcurrentCommitsToOneFileLoseNoWrite) {
    TempDir tmp;
    const fs::path target = tmp.path() / "system.dat";
    WriteFileAtomic(target, "start");
    std::atomic<int> failures{0};
    AtomicFileWriter::Options quick;
    // Leaves out the folder sync, so the 200 commits spend their time in the steps where the two
    // threads can collide.
    quick.syncFolder = [](const fs::path&) {};  // the race is in the backup and the rename
    auto writer = [&](char tag) {
        for (int i = 0; i < 100; ++i) {
            // Caught inside the thread, because an exception leaving a thread function would end
            // the whole test program. The counter is atomic as both threads raise it.
            try {
                WriteFileAtomic(target, std::string(100 + i, tag), quick);
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Whole contents only, one of the last two written, and nothing left in staging.
    const std::string last = ReadText(target);
    // Sizes run from 100 to 199, as i goes from 0 to 99. Commits within a thread follow each
    // other, so the last commit overall is the final one of either thread, 199 equal letters.
    EXPECT_TRUE(last == std::string(199, 'a') || last == std::string(199, 'b')) << last.size();
    const std::string backup = ReadText(BackupPath(target));
    // Which version ends up here depends on timing, but it must be one complete write: at least
    // 100 characters, all the same. The five letters of "start" must be long gone.
    EXPECT_TRUE(backup.size() >= 100 && std::all_of(backup.begin(), backup.end(), [&](char c) { return c == backup[0]; }));
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 0u);
}

TEST(AtomicFileTest, NoFixedTemporaryNameCanBlockACommit) {
    TempDir tmp;
    const fs::path target = tmp.path() / "slot.dat";
    WriteFileAtomic(target, "old");
    // Whatever another writer leaves under a name of its own, no other commit depends on it.
    fs::create_directories(BackupPath(target).string() + ".new");
    // A folder stands where a temporary file might go. A file cannot be opened for writing or
    // renamed over it, so a writer that used this fixed name would fail.
    fs::create_directories(StagingDir(tmp.path()) / "slot.dat.new");
    EXPECT_NO_THROW(WriteFileAtomic(target, "new"));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ReadText(BackupPath(target)), "old");
}

TEST(AtomicFileTest, AFolderThatCannotBeSyncedAfterTheRenameLeavesACommittedWrite) {
    TempDir tmp;
    const fs::path target = tmp.path() / "slot.dat";
    WriteFileAtomic(target, "old");
    AtomicFileWriter::Options options;
    options.syncFolder = [](const fs::path& dir) { throw IoError("cannot sync the folder " + dir.string()); };
    AtomicFileWriter w(target, options);
    w.Write(std::string_view("new"));
    // By the time the sync fails, the rename has put the new content in place. An exception here
    // would tell the caller that the old file is still there.
    EXPECT_NO_THROW(w.Commit());  // reported as done, because it is
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ReadText(BackupPath(target)), "old");
}

TEST(AtomicFileTest, StaleTemporaryFilesGoButALiveWriterKeepsItsOwn) {
    TempDir tmp;
    const fs::path target = tmp.path() / "slot.dat";
    WriteFileAtomic(target, "old");
    // What killed writes leave: temporary files and a backup link nobody holds.
    WriteText(StagingDir(tmp.path()) / "slot.dat.Ab12Cd", std::string(1000, 'x'));
    WriteText(StagingDir(tmp.path()) / "slot.dat.bak.4242.7", "old");
    AtomicFileWriter live(target);
    live.Write(std::string_view("new"));
    // The two leftovers plus the temporary file of the live writer, which is already there before
    // its commit.
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 3u);
    EXPECT_EQ(RemoveStaleStaging(tmp.path()), 2u);
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 1u);
    // Proves that the cleanup spared the right file: had the live one been removed, there would be
    // nothing to move into place.
    live.Commit();
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 0u);
    EXPECT_EQ(RemoveStaleStaging(tmp.path() / "no such folder"), 0u);
}

TEST(AtomicFileTest, AFailedWriteLeavesTheOldFileAndItsBackup) {
    TempDir tmp;
    const fs::path target = tmp.path() / "slot.dat";
    WriteFileAtomic(target, "old backup");
    // Two writes, so that target and backup hold different texts and the checks at the end can
    // notice if either was touched.
    WriteFileAtomic(target, "old content");

    {
        SCOPED_TRACE("the source fails after a first full block");
        AtomicFileWriter writer(target);
        // Exactly one buffer of good data: the first read fills it and the second throws, so the
        // writer already holds data when the copy breaks off. Going out of scope without Commit
        // must discard it.
        FailingStream source(StreamUtils::kBufferSize);
        EXPECT_THROW(StreamUtils::Copy(source, writer), IoError);
    }
    {
        SCOPED_TRACE("the writer is dropped before its commit");
        AtomicFileWriter writer(target);
        writer.Write(std::string_view("never committed"));
    }
    {
        SCOPED_TRACE("the staging folder cannot be created");
        TempDir other;
        const fs::path blocked = other.path() / "system.dat";
        WriteFileAtomic(blocked, "kept");
        // Removes an empty folder only, so this step also depends on the first write having left
        // nothing in staging.
        fs::remove(StagingDir(other.path()));
        WriteText(StagingDir(other.path()), "a file where the folder should be");
        EXPECT_THROW(WriteFileAtomic(blocked, "new"), IoError);
        EXPECT_EQ(ReadText(blocked), "kept");
    }
    EXPECT_EQ(ReadText(target), "old content");
    EXPECT_EQ(ReadText(BackupPath(target)), "old backup");
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 0u);
}

TEST(AtomicFileTest, CommitOverADirectoryFailsAndKeepsIt) {
    TempDir tmp;
    const fs::path target = tmp.path() / "taken";
    fs::create_directory(target);
    // With a file inside, the folder cannot be taken for an empty one and replaced; the file must
    // outlive the failed commit.
    WriteText(target / "inside", "x");
    EXPECT_THROW(WriteFileAtomic(target, "data"), IoError);
    EXPECT_EQ(ReadText(target / "inside"), "x");
    EXPECT_EQ(FilesIn(StagingDir(tmp.path())), 0u);
}

TEST(AtomicFileTest, LoadFallsBackToTheBackupWithoutTouchingEitherFile) {
    TempDir tmp;
    const fs::path target = tmp.path() / "system.dat";
    const auto startsWithOk = [](std::span<const std::uint8_t> b) {
        // The size is tested first, so content shorter than two bytes is refused without being
        // indexed.
        return b.size() >= 2 && b[0] == 'o' && b[1] == 'k';
    };

    WriteFileAtomic(target, "ok version 1");
    WriteFileAtomic(target, "ok version 2");
    LoadedFile loaded = LoadFileWithBackup(target, startsWithOk);
    EXPECT_FALSE(loaded.fromBackup);
    EXPECT_EQ(std::string(loaded.bytes.begin(), loaded.bytes.end()), "ok version 2");

    // Written straight to the target, without the atomic writer, so the backup stays at version 1
    // and does not take over version 2.
    WriteText(target, "damaged");
    loaded = LoadFileWithBackup(target, startsWithOk);
    EXPECT_TRUE(loaded.fromBackup);
    EXPECT_EQ(std::string(loaded.bytes.begin(), loaded.bytes.end()), "ok version 1");
    EXPECT_EQ(ReadText(target), "damaged");  // the damaged file is left for the reader

    // A check that throws refuses the content as well.
    loaded = LoadFileWithBackup(target, [](std::span<const std::uint8_t> b) -> bool {
        if (b[0] != 'o')
            throw FormatError("bad header", 0);
        return true;
    });
    EXPECT_TRUE(loaded.fromBackup);

    fs::remove(target);
    loaded = LoadFileWithBackup(target, startsWithOk);
    EXPECT_TRUE(loaded.fromBackup);

    // Neither usable: the target's own error is reported.
    WriteText(target, "damaged");
    WriteText(BackupPath(target), "damaged too");
    // The target can be read but is refused by the check, hence FormatError. Once both files are
    // gone, the error below is the IoError of a file that cannot be opened.
    EXPECT_THROW(LoadFileWithBackup(target, startsWithOk), FormatError);
    fs::remove(target);
    fs::remove(BackupPath(target));
    EXPECT_THROW(LoadFileWithBackup(target, startsWithOk), IoError);
}

TEST(AtomicFileTest, WriterIsAWriteOnlyStream) {
    TempDir tmp;
    AtomicFileWriter writer(tmp.path() / "f");
    EXPECT_FALSE(writer.CanRead());
    EXPECT_FALSE(writer.CanSeek());
    std::uint8_t b[1];
    EXPECT_THROW(writer.Read(b), InvalidOperation);
    writer.Write(std::string_view("abc"));
    EXPECT_EQ(writer.Position(), 3);
    writer.Commit();
    EXPECT_THROW(writer.Write(std::string_view("more")), InvalidOperation);
    EXPECT_EQ(ReadText(tmp.path() / "f"), "abc");
}

}  // namespace
}  // namespace bramble
