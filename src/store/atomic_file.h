#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"

// Writing the files the reader owns (saves, the system file, preferences, downloads) so that a
// failure or a crash at any moment leaves either the old or the new content, never a torn file.
//
// A write goes to a new temporary file of a name of its own in the sub-folder ".staging" beside
// the target; every write is checked, the file is synced, the current target (if any) is kept as
// the backup ".backup/<name>" beside the target, the temporary file is renamed over the target,
// and the folder is synced. Until the rename the target is untouched. Commits into one folder run
// one at a time (a lock on its staging folder, across threads and processes), so two writers of
// one file never lose a write; the last commit's content wins.
namespace bramble {

// The staging folder used for temporary files of targets in `dir`.
std::filesystem::path StagingDir(const std::filesystem::path& dir);
// Where the previous version of `target` is kept.
std::filesystem::path BackupPath(const std::filesystem::path& target);

// A write-only stream whose bytes become the new content of its target on Commit. Destroyed
// without a successful Commit, it removes its temporary file and leaves the target as it was.
class AtomicFileWriter final : public Stream {
  public:
    struct Options {
        bool keepBackup = true;  // keep the replaced version as BackupPath(target)
        // Syncs the target's folder after the rename; SyncDirectory when empty.
        std::function<void(const std::filesystem::path&)> syncFolder;
    };

    // Creates the staging folder when needed and opens a new temporary file; throws IoError.
    explicit AtomicFileWriter(std::filesystem::path target);
    AtomicFileWriter(std::filesystem::path target, Options options);
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::size_t Read(std::span<std::uint8_t> buffer) override;  // throws InvalidOperation
    void Write(std::span<const std::uint8_t> data) override;    // every byte or IoError
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;  // throws InvalidOperation
    std::int64_t Position() const override { return written_; }
    std::int64_t Length() const override { return written_; }
    bool CanSeek() const override { return false; }
    bool CanRead() const override { return false; }
    bool CanWrite() const override { return fd_ >= 0; }

    // Syncs and closes the temporary file, keeps the backup, renames over the target and syncs
    // the folder. Throws IoError when the new content could not be put in place; the target then
    // still holds its previous content and the writer is unusable. Once the rename is done the
    // commit stands: a folder that cannot be synced afterwards is logged, not thrown.
    void Commit();

    const std::filesystem::path& target() const { return target_; }

  private:
    void Discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    Options options_;
    int fd_ = -1;
    std::int64_t written_ = 0;
};

// Writes `bytes` as the whole new content of `target` through an AtomicFileWriter.
void WriteFileAtomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     AtomicFileWriter::Options options = {});
void WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     AtomicFileWriter::Options options = {});

// The bytes of a file, and whether they came from its backup.
struct LoadedFile {
    std::vector<std::uint8_t> bytes;
    bool fromBackup = false;
};

// Checks a loaded content; returns false or throws (FormatError...) to refuse it.
using ContentCheck = std::function<bool(std::span<const std::uint8_t>)>;

// Reads `target`; when it is missing, unreadable or refused by `check`, reads its backup
// (which must pass `check` too). Nothing is deleted or rewritten. When neither gives an
// accepted content, throws the error met on the target itself (IoError for a missing or
// unreadable file, the check's own error or FormatError for a refused content).
LoadedFile LoadFileWithBackup(const std::filesystem::path& target, const ContentCheck& check = {});

// Removes what killed writes left in the staging folder of `dir` (temporary files no live writer
// holds); returns how many. Called when a save folder is opened.
std::size_t RemoveStaleStaging(const std::filesystem::path& dir);

// Syncs a folder so that the renames and creations in it are durable. Throws IoError.
void SyncDirectory(const std::filesystem::path& dir);

}  // namespace bramble
