/*
 * Builds and reads the compressed container that the save files share. On the way out SaveWriter
 * gathers header and segments in one buffer and CompressSave turns it into a zstd stream; on the
 * way in Decompress rebuilds the bytes under a size cap and ParseSaveContent cuts them into
 * segments that point into that same buffer. Reading checks sizes and stream damage and throws
 * FormatError, but whether the tag, version and game name fit is a separate question, which
 * callers put to SaveMetaInfo::Valid.
 */
#include "state/save_container.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/error.h"

namespace bramble {

namespace {

constexpr std::string_view kTag = "SaveData";
constexpr std::int64_t kTickMask = (std::int64_t{1} << 62) - 1;
constexpr std::int64_t kUtcKind = std::int64_t{1} << 62;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochTicks = 621355968000000000LL;
constexpr int kLevel = 6;

// Shifts the unsigned value and writes the lowest byte first: 300 is 0x12C and goes out as 2C 01
// 00 00.
void PutLe32(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

std::int32_t GetLe32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

template <std::size_t N>
void CopyText(std::array<std::uint8_t, N>& dst, std::string_view text) {
    // The fill comes first so that a short text ends in zeros; a text longer than N is cut at N
    // bytes and then has no zero after it.
    dst.fill(0);
    std::memcpy(dst.data(), text.data(), std::min(N, text.size()));
}

std::array<std::uint8_t, 32> OurGameName() {
    std::array<std::uint8_t, 32> name{};
    CopyText(name, kSaveGameName);
    return name;
}

void Check(std::size_t code, const char* what) {
    if (ZSTD_isError(code))
        throw FormatError(std::string(what) + ": " + ZSTD_getErrorName(code));
}

}  // namespace

SaveMetaInfo SaveMetaInfo::Fresh(std::string_view commentText, std::int64_t ticks) {
    SaveMetaInfo m;
    CopyText(m.header, kTag);
    m.formatver = 1;
    m.platform = kPlatformCode;
    m.savetime = ticks & kTickMask;
    m.gamename = OurGameName();
    CopyText(m.comment, commentText);
    return m;
}

SaveMetaInfo SaveMetaInfo::FromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < metasize)
        throw FormatError("The save header is cut short (" + std::to_string(bytes.size()) + " bytes)");
    SaveMetaInfo m;
    std::memcpy(m.header.data(), bytes.data() + Offset::header, m.header.size());
    m.formatver = bytes[Offset::formatver];
    m.platform = bytes[Offset::platform];
    m.spec1 = bytes[Offset::specBytes];
    m.spec2 = bytes[Offset::specBytes + 1];
    std::uint64_t t = 0;
    for (int i = 0; i < 8; ++i) t |= static_cast<std::uint64_t>(bytes[Offset::savetime + i]) << (8 * i);
    m.savetime = static_cast<std::int64_t>(t) & kTickMask;
    std::memcpy(m.gamename.data(), bytes.data() + Offset::gamename, m.gamename.size());
    std::memcpy(m.comment.data(), bytes.data() + Offset::comment, m.comment.size());
    return m;
}

std::array<std::uint8_t, SaveMetaInfo::metasize> SaveMetaInfo::ToBytes() const {
    std::array<std::uint8_t, metasize> b{};
    std::memcpy(b.data() + Offset::header, header.data(), header.size());
    b[Offset::formatver] = formatver;
    b[Offset::platform] = platform;
    b[Offset::specBytes] = spec1;
    b[Offset::specBytes + 1] = spec2;
    // Masking before setting bit 62 replaces whatever kind bits savetime had, so the stored value
    // is marked as UTC in every case and FromBytes gets the same ticks back.
    const auto t = static_cast<std::uint64_t>((savetime & kTickMask) | kUtcKind);
    for (int i = 0; i < 8; ++i) b[Offset::savetime + i] = static_cast<std::uint8_t>(t >> (8 * i));
    std::memcpy(b.data() + Offset::gamename, gamename.data(), gamename.size());
    std::memcpy(b.data() + Offset::comment, comment.data(), comment.size());
    return b;
}

bool SaveMetaInfo::Valid() const {
    // The game name is compared over all 32 bytes, so the zeros after it count: a longer name that
    // begins with ours does not pass. The platform and spec bytes are not looked at.
    return std::memcmp(header.data(), kTag.data(), kTag.size()) == 0 && formatver != 0 &&
           gamename == OurGameName();
}

std::string SaveMetaInfo::CommentText() const {
    std::string text(reinterpret_cast<const char*>(comment.data()), comment.size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::int64_t TicksFromTime(std::chrono::system_clock::time_point t) {
    const auto ns100 =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
            t.time_since_epoch());
    // The clock counts from 1970, so the ticks up to then are added: one second past the epoch
    // gives 621355968010000000.
    return ns100.count() + kEpochTicks;
}

std::chrono::system_clock::time_point TimeFromTicks(std::int64_t ticks) {
    const std::chrono::duration<std::int64_t, std::ratio<1, 10000000>> since((ticks & kTickMask) - kEpochTicks);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

std::int64_t NowTicks() {
    return TicksFromTime(std::chrono::system_clock::now());
}

SaveWriter::SaveWriter(const SaveMetaInfo& meta) {
    content_.reserve(64 * 1024);
    const auto head = meta.ToBytes();
    content_.assign(head.begin(), head.end());
}

void SaveWriter::WriteSegment(std::string_view id, std::span<const std::uint8_t> data) {
    if (id.size() != 4)
        throw std::invalid_argument("A segment id has four characters: \"" + std::string(id) + "\"");
    // The length goes out as a signed 32-bit number, so larger data would turn negative. Both
    // checks come before the first insert, so a refused segment leaves content_ as it was. A
    // segment with five bytes of data takes 4 + 4 + 4 + 5 = 17 bytes.
    if (data.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("A save segment is too large");
    content_.insert(content_.end(), id.begin(), id.end());
    PutLe32(content_, static_cast<std::int32_t>(data.size()));
    PutLe32(content_, static_cast<std::int32_t>(data.size()));
    content_.insert(content_.end(), data.begin(), data.end());
}

void SaveWriter::WriteSegment(std::string_view id, std::string_view text) {
    WriteSegment(id, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                   text.size()));
}

std::vector<std::uint8_t> SaveWriter::Finish() const {
    return CompressSave(content_);
}

std::vector<std::uint8_t> CompressSave(std::span<const std::uint8_t> content) {
    std::unique_ptr<ZSTD_CStream, decltype(&ZSTD_freeCStream)> cs(ZSTD_createCStream(), ZSTD_freeCStream);
    if (!cs)
        throw std::bad_alloc();
    Check(ZSTD_initCStream(cs.get(), kLevel), "Cannot start the save compression");
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buf(ZSTD_CStreamOutSize());
    ZSTD_inBuffer in{content.data(), content.size(), 0};
    const std::size_t inStep = ZSTD_CStreamInSize();
    while (in.pos < in.size) {
        ZSTD_inBuffer part{static_cast<const std::uint8_t*>(in.src) + in.pos,
                           std::min(inStep, in.size - in.pos), 0};
        // One call may take just part of the input when the output buffer fills, so the piece is
        // offered again until it is used up; after that in.pos can move on by its whole size.
        while (part.pos < part.size) {
            ZSTD_outBuffer o{buf.data(), buf.size(), 0};
            Check(ZSTD_compressStream(cs.get(), &o, &part), "Cannot compress the save");
            out.insert(out.end(), buf.data(), buf.data() + o.pos);
        }
        in.pos += part.size;
    }
    // ZSTD_endStream returns how much is still to be flushed, so it is called until that is 0;
    // stopping sooner would cut off the end of the frame. Empty content skips the loop above and
    // still gets a valid empty frame here.
    for (;;) {
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        const std::size_t left = ZSTD_endStream(cs.get(), &o);
        Check(left, "Cannot finish the save compression");
        out.insert(out.end(), buf.data(), buf.data() + o.pos);
        if (left == 0)
            break;
    }
    return out;
}

namespace {
// Decompresses until the end or until `stopAt` bytes are out (0: no stop).
std::vector<std::uint8_t> Decompress(std::span<const std::uint8_t> compressed, std::size_t maxContent,
                                     std::size_t stopAt) {
    if (compressed.empty())
        throw FormatError("The save file is empty");
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> ds(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!ds)
        throw std::bad_alloc();
    Check(ZSTD_initDStream(ds.get()), "Cannot start the save decompression");
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buf(stopAt ? stopAt : ZSTD_DStreamOutSize());
    ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
    std::size_t hint = 1;
    for (;;) {
        ZSTD_outBuffer o{buf.data(), buf.size(), 0};
        hint = ZSTD_decompressStream(ds.get(), &o, &in);
        Check(hint, "The save file is damaged");
        // Checked before the bytes are added, so out never grows beyond maxContent, whatever size
        // the stream expands to.
        if (out.size() + o.pos > maxContent)
            throw FormatError("The save file holds more than " + std::to_string(maxContent >> 20) + " MiB");
        out.insert(out.end(), buf.data(), buf.data() + o.pos);
        // This return comes before the check for a finished frame, so ReadSaveHeader can succeed
        // on a stream that is cut short somewhere after its first 100 bytes of content.
        if (stopAt && out.size() >= stopAt)
            return out;
        // A full output buffer may mean that zstd still holds data, so the loop goes on even with
        // all input taken. At hint 0 a frame has ended; if input is left, the next round starts on
        // the next frame.
        if (in.pos >= in.size && (hint == 0 || o.pos < o.size))
            break;  // all input taken: a whole frame, or nothing more to give
    }
    if (hint != 0)
        throw FormatError("The save file is cut short");
    return out;
}
}  // namespace

std::vector<std::uint8_t> DecompressSave(std::span<const std::uint8_t> compressed, std::size_t maxContent) {
    return Decompress(compressed, maxContent, 0);
}

SaveMetaInfo ReadSaveHeader(std::span<const std::uint8_t> compressed) {
    return SaveMetaInfo::FromBytes(Decompress(compressed, kMaxSaveContent, SaveMetaInfo::metasize));
}

const SaveSegment* SaveContent::Find(std::string_view id) const {
    for (const SaveSegment& s : segments)
        if (s.id == id)
            return &s;
    return nullptr;
}

SaveContent ParseSaveContent(std::vector<std::uint8_t> bytes) {
    SaveContent c;
    c.meta = SaveMetaInfo::FromBytes(bytes);
    // The bytes move into c before base is taken, because the segment spans must point into the
    // buffer c owns. Moving c later hands that buffer on, so the spans stay valid.
    c.bytes = std::move(bytes);
    const std::uint8_t* base = c.bytes.data();
    const std::size_t size = c.bytes.size();
    std::size_t pos = SaveMetaInfo::metasize;
    while (pos < size) {
        if (size - pos < 12)
            throw FormatError("A save segment head is cut short at offset " + std::to_string(pos));
        const std::int32_t len = GetLe32(base + pos + 8);
        // The length comes from the second copy, 8 bytes into the 12-byte head. Comparing it with
        // what is left avoids a sum that could overflow: at size 120 and pos 100, a length of 8 is
        // accepted and 9 is refused. The sign test has to come before the cast to an unsigned
        // size.
        if (len < 0 || static_cast<std::size_t>(len) > size - pos - 12)
            throw FormatError("A save segment at offset " + std::to_string(pos) + " has a bad length");
        SaveSegment s;
        s.id.assign(reinterpret_cast<const char*>(base + pos), 4);
        s.data = std::span<const std::uint8_t>(base + pos + 12, static_cast<std::size_t>(len));
        c.segments.push_back(std::move(s));
        pos += 12 + static_cast<std::size_t>(len);
    }
    return c;
}

SaveContent ReadSaveContainer(std::span<const std::uint8_t> compressed) {
    return ParseSaveContent(DecompressSave(compressed));
}

}  // namespace bramble
