/*
 * Checks the save container at three levels: the compressed stream, the 100-byte header and the
 * chain of segments behind it. SampleFile builds a small file with SaveWriter, which the tests
 * unpack and compare byte by byte, read back, or damage to see it refused with FormatError.
 * Segment faults are built on uncompressed content, so they reach the parser without going through
 * decompression.
 */
#include "state/save_container.h"

#include <gtest/gtest.h>

#include <zstd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"

namespace bramble {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Covers an unknown id, an empty segment and binary data. The time is a fixed number so that the
// header can be compared exactly.
std::vector<std::uint8_t> SampleFile() {
    SaveWriter w(SaveMetaInfo::Fresh("3", 638000000000000000LL));
    w.WriteSegment("CMT2", "Hello");
    w.WriteSegment("ZZZZ", "unknown");
    w.WriteSegment("LOGS", "");
    // The length 4 is given because the data holds a zero byte, at which a plain literal would
    // end.
    w.WriteSegment("PICT", std::span<const std::uint8_t>(Bytes(std::string("\xff\xd8\x00\x01", 4))));
    return w.Finish();
}

TEST(SaveContainer, HeaderIsByteExactAndSegmentsKeepTheirOrder) {
    // Layout checked below: tag at 0, version 8, platform 9, spare 10 and 11, time 12 to 19, game
    // name 20 to 51, comment 52 to 99, first segment at 100.
    const std::vector<std::uint8_t> content = DecompressSave(SampleFile());
    ASSERT_GE(content.size(), 100u);
    EXPECT_EQ(std::string(content.begin(), content.begin() + 8), "SaveData");
    EXPECT_EQ(content[8], 1);
    EXPECT_EQ(content[9], SaveMetaInfo::kPlatformCode);
    EXPECT_EQ(content[10], 0);
    EXPECT_EQ(content[11], 0);
    std::uint64_t t = 0;
    // The time is stored low byte first. Each byte is widened before the shift, since shifting an
    // int by 32 or more is undefined.
    for (int i = 0; i < 8; ++i) t |= std::uint64_t{content[12 + i]} << (8 * i);
    // The top two bits hold the kind of time and the lower 62 the ticks, so they are checked
    // apart.
    EXPECT_EQ(t >> 62, 1u) << "the UTC mark";
    EXPECT_EQ(static_cast<std::int64_t>(t & ((1ULL << 62) - 1)), 638000000000000000LL);
    std::vector<std::uint8_t> name(32, 0);
    std::memcpy(name.data(), "Vestory", 7);
    EXPECT_EQ(std::vector<std::uint8_t>(content.begin() + 20, content.begin() + 52), name);
    EXPECT_EQ(content[52], '3');
    EXPECT_TRUE(std::all_of(content.begin() + 53, content.begin() + 100, [](auto b) { return b == 0; }));
    // First segment: id, length twice, data.
    EXPECT_EQ(std::string(content.begin() + 100, content.begin() + 104), "CMT2");
    EXPECT_EQ(content[104], 5);
    EXPECT_EQ(content[108], 5);

    const SaveContent c = ReadSaveContainer(SampleFile());
    EXPECT_TRUE(c.meta.Valid());
    EXPECT_EQ(c.meta.CommentText(), "3");
    EXPECT_EQ(c.meta.savetime, 638000000000000000LL);
    ASSERT_EQ(c.segments.size(), 4u);
    EXPECT_EQ(c.segments[0].id, "CMT2");
    EXPECT_EQ(c.segments[1].id, "ZZZZ");
    EXPECT_EQ(c.segments[2].id, "LOGS");
    EXPECT_EQ(c.segments[3].data.size(), 4u);
    EXPECT_EQ(c.Find("CMT2")->text(), "Hello");
    EXPECT_EQ(c.Find("PATH"), nullptr);

    // The header alone, as "Continue" reads it: also from a file cut short after it.
    const auto file = SampleFile();
    EXPECT_EQ(ReadSaveHeader(file).savetime, 638000000000000000LL);
    EXPECT_TRUE(ReadSaveHeader(file).Valid());
    EXPECT_THROW(ReadSaveHeader(Bytes("junk")), FormatError);
}

TEST(SaveContainer, StreamingFrameWithoutContentSizeIsRead) {
    const auto file = SampleFile();
    // The frame does not state its unpacked size, so a reader cannot size its buffer from the
    // frame header and has to grow it while reading.
    EXPECT_EQ(ZSTD_getFrameContentSize(file.data(), file.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    // Two frames one after the other read as one content.
    const auto a = CompressSave(Bytes("abc"));
    auto both = a;
    both.insert(both.end(), a.begin(), a.end());
    const auto out = DecompressSave(both);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabc");
}

TEST(SaveContainer, DamagedFilesAreRefusedCleanly) {
    const auto good = SampleFile();
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back({});
    for (std::size_t cut : {std::size_t{1}, std::size_t{10}, good.size() / 2, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    // Flips one bit in every third byte, which reaches the frame header as well as the packed
    // data.
    for (std::size_t at = 0; at < good.size(); at += 3) {
        auto flipped = good;
        flipped[at] ^= 0x10;
        bad.push_back(std::move(flipped));
    }
    bad.push_back(Bytes("not a zstd stream at all"));
    int refused = 0;
    for (const auto& b : bad) {
        try {
            // Either outcome is accepted, a bounded content or a FormatError. Another exception
            // type would escape the catch and fail the test.
            const SaveContent c = ReadSaveContainer(b);
            // A flip the checksum-free stream lets through must still give a sound content.
            EXPECT_LE(c.bytes.size(), kMaxSaveContent);
        } catch (const FormatError&) {
            ++refused;
        }
    }
    // Six inputs must be refused: the empty one, the four cut short and the text that is not zstd.
    // Flipped files may or may not add to this.
    EXPECT_GE(refused, 6);
}

TEST(SaveContainer, SegmentLengthsAreChecked) {
    struct Case {
        const char* name;
        std::int32_t length;
        std::size_t dataBytes;
    };
    // A segment head is 12 bytes: the id and the length twice. A length of -12 would lead back to
    // the start of the same segment, so a reader that merely added it would never get on.
    const Case cases[] = {{"negative", -12, 0}, {"beyond the end", 1000, 10}, {"head cut short", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveWriter w(SaveMetaInfo::Fresh("", 0));
        std::vector<std::uint8_t> content = w.content();
        if (std::string(c.name) == "head cut short") {
            // Only 6 of the 12 head bytes are present, so no length can be read.
            content.insert(content.end(), {'L', 'O', 'G', 'S', 0, 0});
        } else {
            content.insert(content.end(), {'L', 'O', 'G', 'S', 0, 0, 0, 0});
            // Appends the second length, low byte first; -12 becomes f4 ff ff ff. The first length
            // stays 0, so the fault lies in the second.
            for (int i = 0; i < 4; ++i) content.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.length) >> (8 * i)));
            content.insert(content.end(), c.dataBytes, 'x');
        }
        EXPECT_THROW(ParseSaveContent(content), FormatError);
    }
    EXPECT_THROW(ParseSaveContent(Bytes("SaveData")), FormatError);
}

TEST(SaveContainer, OversizedContentIsRefused) {
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    const auto packed = CompressSave(zeros);
    // A megabyte of zeros packs very small, so the limit has to apply to the unpacked size. The
    // limit itself is still allowed, as the next line shows.
    EXPECT_THROW(DecompressSave(packed, 1 << 19), FormatError);
    EXPECT_EQ(DecompressSave(packed, 1 << 20).size(), zeros.size());
}

TEST(SaveContainer, ValidityTable) {
    struct Case {
        const char* name;
        void (*change)(SaveMetaInfo&);
        bool valid;
    };
    // Index 20 lies past the seven letters of the name, so the zero padding counts as part of it.
    // The lambdas capture nothing and can therefore be stored as function pointers.
    const Case cases[] = {
        {"fresh", [](SaveMetaInfo&) {}, true},
        {"tag", [](SaveMetaInfo& m) { m.header[0] = 'X'; }, false},
        {"version 0", [](SaveMetaInfo& m) { m.formatver = 0; }, false},
        {"other game", [](SaveMetaInfo& m) { m.gamename[0] = 'W'; }, false},
        {"name not padded", [](SaveMetaInfo& m) { m.gamename[20] = 'x'; }, false},
        {"platform and spare bytes ignored", [](SaveMetaInfo& m) { m.platform = 3; m.spec1 = 9; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveMetaInfo m = SaveMetaInfo::Fresh("1", NowTicks());
        c.change(m);
        // The check goes through the byte form, so a changed field must also be written and read
        // back to count.
        const auto bytes = m.ToBytes();
        EXPECT_EQ(SaveMetaInfo::FromBytes(bytes).Valid(), c.valid);
    }
}

TEST(SaveContainer, TicksMatchTheCalendar) {
    // 2000-01-01 00:00:00 UTC.
    const auto t = std::chrono::system_clock::from_time_t(946684800);
    // Ticks are 100 ns long and counted from the start of year 1: 946684800 s plus the 62135596800
    // s before the Unix epoch, times ten million.
    EXPECT_EQ(TicksFromTime(t), 630822816000000000LL);
    EXPECT_EQ(TimeFromTicks(TicksFromTime(t)), t);
}

}  // namespace
}  // namespace bramble
