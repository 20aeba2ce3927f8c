/*
 * Implements byte streams over a vector and over a POSIX descriptor, plus a copy loop that works
 * on either. Both kinds resolve seeks through one helper, so they accept and reject the same
 * targets. The file stream keeps no position of its own but asks the kernel, and its calls check
 * that the descriptor is still open before using it. Short transfers and interrupted calls are
 * retried inside the read and write loops, which gives the copy loop its end-of-data signal.
 */
#include "core/stream_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/error.h"

namespace bramble {
namespace {

// Turns an offset and origin into an absolute position. With length 10, End and -3 give 7, while
// End and -11 throw. A target beyond the end is accepted.
std::int64_t NewPosition(std::int64_t offset, SeekOrigin origin, std::int64_t current, std::int64_t length) {
    std::int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = current; break;
        case SeekOrigin::End: base = length; break;
    }
    // The limit is tested by subtraction first, so the sum on the right is evaluated only when it
    // can't overflow.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        throw std::out_of_range("An attempt was made to move the position before the beginning of the stream.");
    return base + offset;
}

}  // namespace

// ---- MemoryStream

std::size_t MemoryStream::Read(std::span<std::uint8_t> buffer) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // A seek may have left the position past the end, where the subtraction below would go
    // negative.
    if (position_ >= size) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - position_, static_cast<std::int64_t>(buffer.size())));
    std::copy_n(data_.begin() + position_, n, buffer.begin());
    position_ += static_cast<std::int64_t>(n);
    return n;
}

void MemoryStream::Write(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const auto pos = static_cast<std::size_t>(position_);
    if (pos > data_.max_size() - data.size()) throw std::length_error("Stream was too long.");
    // Growing fills any gap before the position with zeros; a write that ends inside the existing
    // data overwrites in place and keeps the tail.
    if (pos + data.size() > data_.size()) data_.resize(pos + data.size());
    std::copy(data.begin(), data.end(), data_.begin() + position_);
    position_ += static_cast<std::int64_t>(data.size());
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    position_ = NewPosition(offset, origin, position_, Length());
    return position_;
}

// ---- FileStream

FileStream::FileStream(const std::filesystem::path& path, Mode mode) : path_(path), mode_(mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    // A signal can interrupt open before it finishes, so that one error is retried.
    do {
        fd_ = ::open(path_.c_str(), flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail("cannot open");
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // close may change errno, so the fstat error is kept for the message. The descriptor is
        // closed by hand because a constructor that throws never runs its destructor.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        errno = err;
        Fail("cannot open");
    }
    // Opening a directory read-only succeeds on POSIX, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        errno = EISDIR;
        Fail("cannot open");
    }
    // Pipes, sockets and terminals have no position to move, so only regular files and block
    // devices count as seekable.
    seekable_ = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Builds its message from errno, so call it before anything else can change that value.
void FileStream::Fail(const char* what) const {
    throw IoError(std::string(what) + " " + path_.string() + ": " + std::strerror(errno));
}

void FileStream::RequireOpen() const {
    if (fd_ < 0) throw InvalidOperation("Cannot access a closed file: " + path_.string());
}

std::size_t FileStream::Read(std::span<std::uint8_t> buffer) {
    RequireOpen();
    if (!CanRead()) throw InvalidOperation("Stream does not support reading: " + path_.string());
    std::size_t done = 0;
    while (done < buffer.size()) {
        // One call asks for at most 1 GiB and may deliver less; the loop goes on from `done` until
        // the buffer is full or the file ends.
        const std::size_t want = std::min<std::size_t>(buffer.size() - done, 1u << 30);
        const ssize_t n = ::read(fd_, buffer.data() + done, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot read");
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileStream::Write(std::span<const std::uint8_t> data) {
    RequireOpen();
    if (!CanWrite()) throw InvalidOperation("Stream does not support writing: " + path_.string());
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t want = std::min<std::size_t>(data.size() - done, 1u << 30);
        const ssize_t n = ::write(fd_, data.data() + done, want);
        // Bytes from earlier rounds stay written when a later round fails, so an exception can
        // leave partial output.
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    RequireOpen();
    if (!seekable_) throw InvalidOperation("Stream does not support seeking: " + path_.string());
    const std::int64_t target = NewPosition(offset, origin, Position(), Length());
    if (::lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) Fail("cannot seek in");
    return target;
}

std::int64_t FileStream::Position() const {
    RequireOpen();
    // Seeking by 0 from the current place reports the offset without moving it.
    const off_t p = ::lseek(fd_, 0, SEEK_CUR);
    if (p < 0) Fail("cannot tell the position in");
    return static_cast<std::int64_t>(p);
}

std::int64_t FileStream::Length() const {
    RequireOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("cannot stat");
    return static_cast<std::int64_t>(st.st_size);
}

void FileStream::Sync() {
    RequireOpen();
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) Fail("cannot sync");
    }
}

void FileStream::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before closing, so even when this throws the object counts as closed and the
    // destructor won't close the number again.
    fd_ = -1;
    // The descriptor is released even when close reports an error; retrying could close another.
    if (::close(fd) != 0 && errno != EINTR) Fail("cannot close");
}

// ---- StreamUtils

std::int64_t StreamUtils::Copy(Stream& source, Stream& destination) {
    // Only the source is rewound; the destination is written from wherever it stands.
    if (source.CanSeek()) source.SetPosition(0);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    const std::span<std::uint8_t> whole(buffer.get(), kBufferSize);
    std::int64_t total = 0;
    while (true) {
        const std::size_t n = source.Read(whole);
        if (n > 0) destination.Write(std::span<const std::uint8_t>(buffer.get(), n));
        total += static_cast<std::int64_t>(n);
        // A source of exactly 262144 bytes fills the first read, so a second one returning 0 is
        // needed to end the loop.
        if (n < kBufferSize) return total;
    }
}

}  // namespace bramble
