/*
 * Reads a packaged asset by copying out of its memory mapping, with one position that reads and
 * seeks share. Seeking accepts values outside the asset, and the range test is left to the next
 * read.
 */
#include "media/assets/android_resource_stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/error.h"

namespace bramble {

// The buffer is declared before the pointer, so it is open when its data is asked for; holding it
// keeps the pointer valid.
AndroidResourceStream::AndroidResourceStream(const platform::PackagedAssets& assets, std::string_view name)
    : buffer_(assets.Open(name)), pointer_(buffer_->data()) {}

std::size_t AndroidResourceStream::Read(std::span<std::uint8_t> buffer) {
    const auto size = MappedSize();
    if (position_ < 0 || position_ >= size || buffer.empty()) return 0;
    // With 100 bytes mapped and position 90, a request for 20 copies 10.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - position_, static_cast<std::int64_t>(buffer.size())));
    std::memcpy(buffer.data(), pointer_ + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

void AndroidResourceStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperation("Stream does not support writing.");
}

std::int64_t AndroidResourceStream::Seek(std::int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin: position_ = offset; return position_;
        case SeekOrigin::Current: position_ += offset; return position_;
        case SeekOrigin::End: throw InvalidOperation("AndroidResourceStream does not support seeking from the end.");
    }
    throw std::invalid_argument("Invalid seek origin.");
}

std::int64_t AndroidResourceStream::Length() const {
    throw InvalidOperation("AndroidResourceStream has no length.");
}

}  // namespace bramble
