/*
 * Reads a regular file through a descriptor and one read buffer. The logical position lives in
 * position_, apart from the descriptor: Seek changes only that number, and Read serves bytes from
 * the buffer or fetches them with ReadAt. The buffer stays filled across seeks, so moving back
 * into its range costs no system call.
 */
#include "media/assets/package_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bramble {

PackageFileStream::PackageFileStream(const std::filesystem::path& path, std::size_t bufferSize)
    : path_(path), buffer_(std::max<std::size_t>(bufferSize, 1)) {
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        // errno is saved first, because building the message may change it.
        const int err = errno;
        const std::string msg = "cannot open " + path_.string() + ": " + std::strerror(err);
        if (err == ENOENT) throw FileNotFoundError(msg);
        throw IoError(msg);
    }
    struct stat st {};
    // A directory can be opened read-only too, so the type is checked here. The descriptor must be
    // closed by hand, as the destructor doesn't run when a constructor throws.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw IoError("cannot open " + path_.string() + ": " + (err ? std::strerror(err) : "not a file"));
    }
    length_ = static_cast<std::int64_t>(st.st_size);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

PackageFileStream::~PackageFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Uses pread, which leaves the descriptor's own offset alone, and repeats after short reads and
// interruptions. A result below count therefore means the end of the file.
std::size_t PackageFileStream::ReadAt(std::int64_t at, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const auto r = ::pread(fd_, out + done, count - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot read " + path_.string() + ": " + std::strerror(errno));
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

// With a 4096-byte buffer, reading 16 bytes at 100 loads the file from 100 to 4195; a following
// 5000-byte read at 116 copies 4080 bytes from the buffer, then refills it at 4196 for the other
// 920. At or past length_ the loop is not entered and the result is 0.
std::size_t PackageFileStream::Read(std::span<std::uint8_t> out) {
    if (position_ < 0) throw std::out_of_range("cannot read before the start of " + path_.string());
    std::size_t done = 0;
    while (done < out.size() && position_ < length_) {
        const std::size_t want = out.size() - done;
        // Inside the buffer?
        if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            const auto from = static_cast<std::size_t>(position_ - bufferStart_);
            const auto n = std::min(want, bufferFill_ - from);
            std::memcpy(out.data() + done, buffer_.data() + from, n);
            done += n;
            position_ += static_cast<std::int64_t>(n);
            continue;
        }
        if (want >= buffer_.size()) {
            const auto r = ReadAt(position_, out.data() + done, want);
            done += r;
            position_ += static_cast<std::int64_t>(r);
            break;  // the file ended or the request is filled
        }
        bufferStart_ = position_;
        bufferFill_ = ReadAt(position_, buffer_.data(), buffer_.size());
        // The file may have become shorter than the length_ taken at opening; without this exit
        // the loop would never end.
        if (bufferFill_ == 0) break;
    }
    return done;
}

void PackageFileStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperation("Stream does not support writing.");
}

std::int64_t PackageFileStream::Seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = position_; break;
        case SeekOrigin::End: base = length_; break;
        default: throw std::invalid_argument("Invalid seek origin.");
    }
    // The upper bound is tested before adding, since signed overflow is undefined. A negative
    // offset cannot overflow, as base is never negative. Positions past the end are accepted.
    if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0)
        throw std::out_of_range("An attempt was made to move the position before the beginning of the stream.");
    position_ = base + offset;
    return position_;
}

}  // namespace bramble
