#pragma once

// The container shared by the save slot files and the global system file: one zstd stream whose
// content is a 100-byte header followed by tagged segments
// (id: 4 bytes | length: 32-bit LE | the same length again | data).
//
// Everything read here is outside data: a reader checks every length against what is left, caps
// the decompressed size, and refuses a truncated or damaged stream with FormatError.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

struct SaveMetaInfo {
    // Byte offsets of the header fields.
    struct Offset {
        static constexpr std::size_t header = 0, formatver = 8, platform = 9, specBytes = 10, savetime = 12,
                                     gamename = 20, comment = 52, end = 100;
    };
    static constexpr std::size_t metasize = Offset::end;
    static constexpr std::uint8_t kPlatformCode = 11;

    std::array<std::uint8_t, 8> header{};
    std::uint8_t formatver = 0;
    std::uint8_t platform = 0;
    std::uint8_t spec1 = 0;
    std::uint8_t spec2 = 0;
    // 100-ns ticks since 0001-01-01 UTC (the two kind bits are masked off when read).
    std::int64_t savetime = 0;
    std::array<std::uint8_t, 32> gamename{};
    std::array<std::uint8_t, 48> comment{};

    // A header for writing: "SaveData", version 1, the platform code, the game name, the time
    // given (ticks) and the comment's UTF-8 bytes (at most 48).
    static SaveMetaInfo Fresh(std::string_view commentText, std::int64_t ticks);
    // Copies the fields out of the first 100 bytes (FormatError when there are fewer).
    static SaveMetaInfo FromBytes(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, metasize> ToBytes() const;

    // The tag reads "SaveData", the version is not 0 and the game name is ours.
    bool Valid() const;
    // The comment as text, trailing NULs removed.
    std::string CommentText() const;
};

// The game name written in every header.
inline constexpr std::string_view kSaveGameName = "Vestory";

// 100-ns ticks since 0001-01-01 00:00:00 UTC for a point in time, and back.
std::int64_t TicksFromTime(std::chrono::system_clock::time_point t);
std::chrono::system_clock::time_point TimeFromTicks(std::int64_t ticks);
std::int64_t NowTicks();

// Builds a container: the header, then segments in the order added; Finish compresses it all as
// one zstd stream at level 6.
class SaveWriter {
public:
    explicit SaveWriter(const SaveMetaInfo& meta);
    void WriteSegment(std::string_view id, std::span<const std::uint8_t> data);
    void WriteSegment(std::string_view id, std::string_view text);
    std::vector<std::uint8_t> Finish() const;
    const std::vector<std::uint8_t>& content() const { return content_; }

private:
    std::vector<std::uint8_t> content_;
};

// Largest decompressed content accepted.
inline constexpr std::size_t kMaxSaveContent = 64u << 20;

// Decompresses a whole zstd stream (of one or more frames) with streaming decompression, which
// needs no content size in the frame. FormatError for damaged, truncated or oversized data.
std::vector<std::uint8_t> DecompressSave(std::span<const std::uint8_t> compressed,
                                         std::size_t maxContent = kMaxSaveContent);
// The header alone: only as much of the stream is decompressed as the first 100 bytes need.
// FormatError when the stream is damaged or its content shorter than a header.
SaveMetaInfo ReadSaveHeader(std::span<const std::uint8_t> compressed);
// One zstd stream at level 6 of `content`.
std::vector<std::uint8_t> CompressSave(std::span<const std::uint8_t> content);

struct SaveSegment {
    std::string id;
    std::span<const std::uint8_t> data;
    std::string_view text() const {
        return {reinterpret_cast<const char*>(data.data()), data.size()};
    }
};

// A decompressed container: the header and its segments, in file order.
struct SaveContent {
    SaveContent() = default;
    SaveContent(SaveContent&&) = default;
    SaveContent& operator=(SaveContent&&) = default;
    SaveContent(const SaveContent&) = delete;  // the segments point into `bytes`
    SaveContent& operator=(const SaveContent&) = delete;

    SaveMetaInfo meta;
    std::vector<std::uint8_t> bytes;
    std::vector<SaveSegment> segments;

    // The first segment of that id, or null.
    const SaveSegment* Find(std::string_view id) const;
};

// Splits decompressed bytes into header and segments; FormatError for a content shorter than the
// header, a segment head cut short, or a negative length or one beyond the end.
SaveContent ParseSaveContent(std::vector<std::uint8_t> bytes);
// DecompressSave, then ParseSaveContent.
SaveContent ReadSaveContainer(std::span<const std::uint8_t> compressed);

}  // namespace bramble
