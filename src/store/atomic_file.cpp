#include "store/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "core/error.h"
#include "core/log.h"

namespace bramble {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingName = ".staging";
constexpr const char* kBackupName = ".backup";

[[noreturn]] void FailErrno(const std::string& what, const fs::path& path, int err) {
    throw IoError(what + " " + path.string() + ": " + std::strerror(err));
}

[[noreturn]] void FailErrno(const std::string& what, const fs::path& path) {
    FailErrno(what, path, errno);
}

fs::path ParentOf(const fs::path& target) {
    fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

void EnsureDirectory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0)
        return;
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    FailErrno("cannot create the folder", dir, err == EEXIST ? ENOTDIR : err);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const fs::path& path) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = std::min<std::size_t>(size - done, std::size_t{1} << 30);
        const ssize_t n = ::write(fd, data + done, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            FailErrno("cannot write", path);
        }
        if (n == 0)
            FailErrno("cannot write", path, EIO);
        done += static_cast<std::size_t>(n);
    }
}

void SyncFd(int fd, const fs::path& path) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            FailErrno("cannot sync", path);
    }
}

void CloseFd(int fd, const fs::path& path) {
    // The descriptor is gone even when close reports an error; a retry could close another one.
    if (::close(fd) != 0 && errno != EINTR)
        FailErrno("cannot close", path);
}

// Copies `from` into a new file `to` and syncs it (the backup when hard links are refused).
void CopyFileSynced(const fs::path& from, const fs::path& to) {
    FileStream in(from, FileStream::Mode::Read);
    int out = -1;
    do {
        out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } while (out < 0 && errno == EINTR);
    if (out < 0)
        FailErrno("cannot create", to);
    try {
        std::vector<std::uint8_t> buffer(StreamUtils::kBufferSize);
        while (true) {
            const std::size_t n = in.Read(buffer);
            WriteAll(out, buffer.data(), n, to);
            if (n < buffer.size())
                break;
        }
        SyncFd(out, to);
    } catch (...) {
        ::close(out);
        ::unlink(to.c_str());
        throw;
    }
    CloseFd(out, to);
}

bool IsRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name no other writer of this or another process uses at the same time.
std::string UniqueSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
}

// Holds an exclusive lock on a folder's descriptor while it lives: the commits into one folder,
// and the clean-up of its staging folder, run one at a time, across threads and processes.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& dir) {
        do {
            fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            FailErrno("cannot open the folder", dir);
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd_);
            FailErrno("cannot lock the folder", dir, err);
        }
    }
    ~FolderLock() { ::close(fd_); }  // closing releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

// Keeps the current content of `target` as its backup: a new link (or copy) under a name of its
// own in the staging folder, renamed over the previous backup, so an old backup is only replaced
// by a whole one.
void KeepBackup(const fs::path& target, const fs::path& staging) {
    if (!IsRegularFile(target))
        return;
    const fs::path backup = BackupPath(target);
    const fs::path backupDir = backup.parent_path();
    EnsureDirectory(backupDir);
    fs::path fresh;
    while (true) {
        fresh = staging / (backup.filename().string() + ".bak." + UniqueSuffix());
        if (::link(target.c_str(), fresh.c_str()) == 0)
            break;
        const int err = errno;
        if (err == EEXIST)
            continue;  // a leftover of an earlier process with the same number
        if (err != EPERM && err != EXDEV && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK &&
            err != ENOSYS)
            FailErrno("cannot keep the backup of", target, err);
        CopyFileSynced(target, fresh);  // file systems without hard links
        break;
    }
    if (::rename(fresh.c_str(), backup.c_str()) != 0) {
        const int err = errno;
        ::unlink(fresh.c_str());
        FailErrno("cannot keep the backup of", target, err);
    }
    SyncDirectory(backupDir);
}

std::vector<std::uint8_t> ReadWhole(const fs::path& path) {
    FileStream in(path, FileStream::Mode::Read);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> buffer(StreamUtils::kBufferSize);
    while (true) {
        const std::size_t n = in.Read(buffer);
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < buffer.size())
            break;
    }
    return bytes;
}

std::vector<std::uint8_t> ReadChecked(const fs::path& path, const ContentCheck& check) {
    std::vector<std::uint8_t> bytes = ReadWhole(path);
    if (check && !check(bytes))
        throw FormatError(path.string() + ": the content is damaged");
    return bytes;
}

}  // namespace

fs::path StagingDir(const fs::path& dir) {
    return dir / kStagingName;
}

fs::path BackupPath(const fs::path& target) {
    return ParentOf(target) / kBackupName / target.filename();
}

void SyncDirectory(const fs::path& dir) {
    int fd = -1;
    do {
        fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        FailErrno("cannot open the folder", dir);
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        const int err = errno;
        ::close(fd);
        // Some file systems cannot sync a folder; their renames are as durable as they get.
        if (err == EINVAL || err == ENOTSUP)
            return;
        FailErrno("cannot sync the folder", dir, err);
    }
    ::close(fd);
}

// ---- AtomicFileWriter

AtomicFileWriter::AtomicFileWriter(fs::path target)
    : AtomicFileWriter(std::move(target), Options{}) {}

AtomicFileWriter::AtomicFileWriter(fs::path target, Options options)
    : target_(std::move(target)), options_(options) {
    if (target_.filename().empty())
        throw IoError("cannot write " + target_.string() + ": not a file name");
    const fs::path staging = StagingDir(ParentOf(target_));
    EnsureDirectory(staging);
    std::string pattern = (staging / (target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        FailErrno("cannot create a temporary file for", target_);
    temp_ = pattern;
    // The lock marks the temporary file as in use: the clean-up of the staging folder leaves it.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

void AtomicFileWriter::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

std::size_t AtomicFileWriter::Read(std::span<std::uint8_t>) {
    throw InvalidOperation("Stream does not support reading: " + target_.string());
}

std::int64_t AtomicFileWriter::Seek(std::int64_t, SeekOrigin) {
    throw InvalidOperation("Stream does not support seeking: " + target_.string());
}

void AtomicFileWriter::Write(std::span<const std::uint8_t> data) {
    if (fd_ < 0)
        throw InvalidOperation("Cannot write to a closed file: " + target_.string());
    try {
        WriteAll(fd_, data.data(), data.size(), target_);
    } catch (...) {
        Discard();  // a failed write never reaches the target
        throw;
    }
    written_ += static_cast<std::int64_t>(data.size());
}

void AtomicFileWriter::Commit() {
    if (fd_ < 0)
        throw InvalidOperation("Cannot commit a closed file: " + target_.string());
    const fs::path dir = ParentOf(target_);
    try {
        // One commit into this folder at a time: the backup and the rename of two writers of one
        // file never interleave.
        const FolderLock lock(StagingDir(dir));
        SyncFd(fd_, target_);
        const int fd = fd_;
        fd_ = -1;
        CloseFd(fd, target_);
        if (options_.keepBackup)
            KeepBackup(target_, StagingDir(dir));
        if (::rename(temp_.c_str(), target_.c_str()) != 0)
            FailErrno("cannot replace", target_);
        temp_.clear();
    } catch (...) {
        Discard();
        throw;
    }
    // The new content is in place: a folder that cannot be synced makes the rename less durable
    // but does not undo it, so it is logged and the commit stands.
    try {
        if (options_.syncFolder)
            options_.syncFolder(dir);
        else
            SyncDirectory(dir);
    } catch (const std::exception& e) {
        log::Error(std::string("The new content of ") + target_.string() +
                   " is in place, but its folder could not be synced: " + e.what());
    }
}

void WriteFileAtomic(const fs::path& target, std::span<const std::uint8_t> bytes,
                     AtomicFileWriter::Options options) {
    AtomicFileWriter writer(target, options);
    writer.Write(bytes);
    writer.Commit();
}

void WriteFileAtomic(const fs::path& target, std::string_view bytes,
                     AtomicFileWriter::Options options) {
    WriteFileAtomic(target,
                    std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                    options);
}

std::size_t RemoveStaleStaging(const fs::path& dir) {
    const fs::path staging = StagingDir(dir);
    if (!fs::is_directory(staging))
        return 0;
    const FolderLock lock(staging);
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(staging, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const fs::path path = entry.path();
        int fd = -1;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            continue;
        // A live writer holds its file's lock; only a file nobody holds is a leftover.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    if (removed > 0)
        log::Info("Removed " + std::to_string(removed) + " unfinished writes from " + staging.string());
    return removed;
}

// ---- loading

LoadedFile LoadFileWithBackup(const fs::path& target, const ContentCheck& check) {
    std::exception_ptr targetError;
    try {
        return LoadedFile{ReadChecked(target, check), false};
    } catch (const std::exception&) {
        targetError = std::current_exception();
    }
    const fs::path backup = BackupPath(target);
    if (!IsRegularFile(backup))
        std::rethrow_exception(targetError);
    try {
        LoadedFile loaded{ReadChecked(backup, check), true};
        try {
            std::rethrow_exception(targetError);
        } catch (const std::exception& e) {
            log::Warning(std::string("Using the backup of ") + target.string() + " (" + e.what() +
                         ")");
        }
        return loaded;
    } catch (const std::exception& e) {
        log::Warning("The backup " + backup.string() + " is unusable too: " + e.what());
    }
    std::rethrow_exception(targetError);
}

}  // namespace bramble
