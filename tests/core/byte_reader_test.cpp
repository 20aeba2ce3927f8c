/*
 * Checks a reader that walks a byte buffer with one position: a read decodes there, low byte
 * first, and moves on by the bytes used. A request for more than what is left throws FormatError.
 */
#include "core/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/error.h"

namespace bramble {
namespace {

TEST(ByteReader, ReadsLittleEndianValues) {
    // The widths 1, 2, 4, 4 and 4 add up to position 15, where the two letters start. 00 00 C0 3F
    // is 0x3FC00000, which is 1.5 in single precision.
    const std::vector<std::uint8_t> bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0x00, 0x00, 0xC0, 0x3F, 'a',  'b'};
    ByteReader r(bytes);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_EQ(r.i32(), -1);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.position(), 15u);
    EXPECT_EQ(r.string(2), "ab");
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, RefusesWhatTheInputCannotHold) {
    const std::string data(10, '\0');
    struct Case {
        const char* name;
        void (*read)(ByteReader&);
    };
    // With 10 bytes, 3 items of 4 need 12. In the last case 2^63 items of 2 make 2^64, which wraps
    // to 0 in 64 bits, so a check by plain multiplication would pass it.
    const std::vector<Case> cases = {
        {"u64 past the end", [](ByteReader& r) { r.skip(5), r.u64(); }},
        {"bytes longer than the rest", [](ByteReader& r) { r.bytes(11); }},
        {"a huge string length", [](ByteReader& r) { r.string(std::numeric_limits<std::size_t>::max()); }},
        {"skip past the end", [](ByteReader& r) { r.skip(11); }},
        {"seek past the end", [](ByteReader& r) { r.seek(11); }},
        {"items beyond the rest", [](ByteReader& r) { r.requireItems(3, 4); }},
        {"an item count that overflows a product",
         [](ByteReader& r) { r.requireItems(std::numeric_limits<std::uint64_t>::max() / 2 + 1, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader r(data, "index");
        EXPECT_THROW(c.read(r), FormatError);
    }
    // The message names the input and the offset; the error carries the offset.
    ByteReader r(data, "index");
    // Two bytes remain for a four-byte read, and the error gives the offset where that read began.
    r.skip(8);
    try {
        r.u32();
        FAIL() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "index: unexpected end at offset 8");
        EXPECT_EQ(e.where(), 8);
    }
    // Exactly what fits is accepted.
    ByteReader ok(data);
    EXPECT_NO_THROW(ok.requireItems(5, 2));
    // Items of size 0 need no bytes, so their count has no limit here.
    EXPECT_NO_THROW(ok.requireItems(1'000'000, 0));
    EXPECT_NO_THROW(ok.seek(10));
    EXPECT_EQ(ok.bytes(0).size(), 0u);
}

}  // namespace
}  // namespace bramble
