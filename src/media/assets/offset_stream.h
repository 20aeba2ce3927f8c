#pragma once

#include <cstdint>
#include <memory>

#include "core/stream_utils.h"

namespace bramble {

// A package that begins at a byte offset inside a larger file (a package delivered inside an
// asset pack): positions are counted from the offset. Read-only; it has no length, and seeking
// from the end is not supported.
class OffsetStream final : public Stream {
public:
    // Sets the raw stream's position to `offset`.
    OffsetStream(std::unique_ptr<Stream> raw, std::int64_t offset);

    std::size_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> data) override;
    using Stream::Write;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Position() const override;
    std::int64_t Length() const override;  // not supported
    bool CanSeek() const override { return true; }

    // Bytes from the offset to the raw stream's end (the raw stream must know its length).
    std::int64_t AvailableLength() const;
    std::int64_t offset() const { return offset_; }

private:
    std::unique_ptr<Stream> raw_;
    std::int64_t offset_;
};

}  // namespace bramble
