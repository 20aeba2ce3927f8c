/*
 * Presents the tail of a raw stream as if it began at position 0, by adding offset_ on the way in
 * and subtracting it on the way out. No position is kept here: the raw stream's own position is
 * the only state, so nothing else may move that stream. With offset_ 4096, seeking to 16 puts the
 * raw stream at 4112 and Position() gives 16.
 */
#include "media/assets/offset_stream.h"

#include <stdexcept>

#include "core/error.h"

namespace bramble {

OffsetStream::OffsetStream(std::unique_ptr<Stream> raw, std::int64_t offset) : raw_(std::move(raw)), offset_(offset) {
    if (!raw_) throw std::invalid_argument("OffsetStream: no raw stream");
    if (offset_ < 0) throw std::invalid_argument("OffsetStream: negative offset");
    raw_->Seek(offset_, SeekOrigin::Begin);
}

std::size_t OffsetStream::Read(std::span<std::uint8_t> buffer) { return raw_->Read(buffer); }

void OffsetStream::Write(std::span<const std::uint8_t>) { throw InvalidOperation("Stream does not support writing."); }

std::int64_t OffsetStream::Seek(std::int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin:
            if (offset < 0) throw std::out_of_range("OffsetStream: position before the start of the package");
            raw_->Seek(offset_ + offset, SeekOrigin::Begin);
            return Position();
        case SeekOrigin::Current:
            // Checked here because the raw stream counts from the start of the outer file, where a
            // position below offset_ can still be valid.
            if (Position() + offset < 0)
                throw std::out_of_range("OffsetStream: position before the start of the package");
            raw_->Seek(offset, SeekOrigin::Current);
            return Position();
        case SeekOrigin::End:
            throw InvalidOperation("OffsetStream does not support seeking from the end.");
    }
    throw std::invalid_argument("Invalid seek origin.");
}

std::int64_t OffsetStream::Position() const { return raw_->Position() - offset_; }

std::int64_t OffsetStream::Length() const { throw InvalidOperation("OffsetStream has no length."); }

// An offset at or past the raw end gives 0, never a negative size: length 1000 with offset 1200
// gives 0.
std::int64_t OffsetStream::AvailableLength() const {
    const auto total = raw_->Length();
    return total > offset_ ? total - offset_ : 0;
}

}  // namespace bramble
