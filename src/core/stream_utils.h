#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

enum class SeekOrigin { Begin, Current, End };

// A byte stream. Read fills the whole buffer unless the stream ends first, so a read that
// returns fewer bytes than asked means the end was reached (StreamUtils::Copy relies on it).
// Operations a stream does not support throw InvalidOperation; I/O failures throw IoError.
class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to buffer.size() bytes; returns the count read (0 at the end).
    virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
    // Writes every byte or throws.
    virtual void Write(std::span<const std::uint8_t> data) = 0;
    // Moves the position; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Length() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanRead() const { return true; }
    virtual bool CanWrite() const { return false; }
    virtual void Flush() {}

    void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Begin); }
    void Write(std::string_view text) {
        Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

protected:
    Stream() = default;
    Stream(const Stream&) = default;
    Stream& operator=(const Stream&) = default;
};

// A growable stream in memory: readable, writable and seekable. Writing past the end extends it
// (a gap left by a seek beyond the end is filled with zeros).
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
    explicit MemoryStream(std::string_view bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size()) {}

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override { return position_; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(data_.size()); }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t> TakeData() {
        position_ = 0;
        return std::move(data_);
    }
    std::string ToString() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
};

// A file on disk through a POSIX descriptor. Reads fill the buffer until the end of the file;
// writes write everything; every failure throws IoError naming the path.
class FileStream final : public Stream {
public:
    enum class Mode {
        Read,       // an existing file, read only
        Create,     // create or truncate, write only
        CreateNew,  // create a file that must not exist yet, write only
        ReadWrite,  // an existing file, read and write
    };

    FileStream(const std::filesystem::path& path, Mode mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override;
    std::int64_t Length() const override;
    bool CanSeek() const override { return fd_ >= 0 && seekable_; }
    bool CanRead() const override { return fd_ >= 0 && mode_ != Mode::Create && mode_ != Mode::CreateNew; }
    bool CanWrite() const override { return fd_ >= 0 && mode_ != Mode::Read; }

    // Forces the written bytes to the storage device (fsync).
    void Sync();
    // Closes the file, reporting a failure (the destructor closes silently). Idempotent.
    void Close();

    const std::filesystem::path& path() const { return path_; }

private:
    [[noreturn]] void Fail(const char* what) const;
    void RequireOpen() const;

    std::filesystem::path path_;
    Mode mode_;
    int fd_ = -1;
    bool seekable_ = false;
};

struct StreamUtils {
    static constexpr std::size_t kBufferSize = 262144;

    // Copies `source` into `destination` through one 256 KiB buffer: a seekable source is rewound
    // first; copying stops after the first read that returns less than a full buffer (that read
    // is still written). Returns the number of bytes copied.
    static std::int64_t Copy(Stream& source, Stream& destination);
};

}  // namespace bramble
