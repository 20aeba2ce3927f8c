#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/error.h"
#include "core/stream_utils.h"

namespace bramble {

// The file at a path does not exist.
class FileNotFoundError : public IoError {
public:
    using IoError::IoError;
};

// A package file opened for reading with the random-access hint and a read buffer of a chosen
// size. Reads that are at least as large as the buffer go straight to the file. Not thread-safe
// (the package reader locks around its reads).
class PackageFileStream final : public Stream {
public:
    // Throws FileNotFoundError when the file does not exist, IoError for any other failure.
    PackageFileStream(const std::filesystem::path& path, std::size_t bufferSize);
    ~PackageFileStream() override;
    PackageFileStream(const PackageFileStream&) = delete;
    PackageFileStream& operator=(const PackageFileStream&) = delete;

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override { return length_; }
    bool CanSeek() const override { return true; }

    std::size_t bufferSize() const { return buffer_.size(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::size_t ReadAt(std::int64_t at, std::uint8_t* out, std::size_t count);

    std::filesystem::path path_;
    int fd_ = -1;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t bufferFill_ = 0;    // valid bytes in buffer_
};

}  // namespace bramble
