#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace bramble {

// Bounds-checked little-endian reader over untrusted bytes (packages, archives, saves, downloads).
// Every read checks the remaining length first; a count or length the input cannot hold is refused
// with FormatError (carrying the offset) before anything is allocated.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, std::string what = "data")
        : data_(data), size_(size), what_(std::move(what)) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::string what = "data")
        : ByteReader(bytes.data(), bytes.size(), std::move(what)) {}
    explicit ByteReader(std::string_view bytes, std::string what = "data")
        : ByteReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), std::move(what)) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }

    void seek(std::size_t pos) {
        if (pos > size_) fail("seek beyond the end");
        pos_ = pos;
    }
    void skip(std::size_t n) {
        require(n);
        pos_ += n;
    }

    std::uint8_t u8() {
        require(1);
        return data_[pos_++];
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(readLE(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(readLE(4)); }
    std::uint64_t u64() { return readLE(8); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32() {
        return std::bit_cast<float>(u32());
    }

    // A view of the next n bytes (refused when fewer remain).
    std::span<const std::uint8_t> bytes(std::size_t n) {
        require(n);
        std::span<const std::uint8_t> s(data_ + pos_, n);
        pos_ += n;
        return s;
    }
    std::string string(std::size_t n) {
        auto s = bytes(n);
        return std::string(reinterpret_cast<const char*>(s.data()), s.size());
    }

    // Refuses a count of items of `itemSize` bytes each that the rest of the input cannot hold.
    void requireItems(std::uint64_t count, std::size_t itemSize) const {
        if (itemSize != 0 && count > remaining() / itemSize) fail("count exceeds the data");
    }
    void require(std::size_t n) const {
        if (n > remaining()) fail("unexpected end");
    }

    [[noreturn]] void fail(const std::string& why) const {
        throw FormatError(what_ + ": " + why + " at offset " + std::to_string(pos_),
                          static_cast<std::int64_t>(pos_));
    }

private:
    std::uint64_t readLE(std::size_t n) {
        require(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string what_;
};

}  // namespace bramble
