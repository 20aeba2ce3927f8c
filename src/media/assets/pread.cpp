/*
 * Turns a scrambled package into a name index and hands out streams over its entries. The
 * constructor runs Init, which reads header, entry table and name block in file order and fills
 * ti_; after that ti_ doesn't change, so lookups need no lock. Data pairs an index entry with a
 * Scrambler for its key, and PkStream::Read fetches and descrambles on demand. The entry streams
 * of a package share one RawSource, whose lock guards the single raw position.
 */
#include "media/assets/pread.h"

#include <stdexcept>
#include <vector>

#include "core/byte_reader.h"
#include "core/error.h"
#include "core/utf8.h"
#include "media/assets/asset_name.h"

namespace bramble {

namespace {

// Reads exactly buffer.size() bytes or reports how many came.
std::size_t ReadFully(Stream& s, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const auto r = s.Read(buffer.subspan(done));
        // A short read is not the end; only 0 is taken as such.
        if (r == 0) break;
        done += r;
    }
    return done;
}

// Invalid UTF-8 is not refused: the text is rebuilt one decoded character at a time, with len
// giving the bytes to step over.
std::string DecodeName(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (utf8::IsValid(raw)) return LowerName(raw);
    std::string text;
    for (std::size_t pos = 0, len = 0; pos < raw.size(); pos += len) utf8::Append(text, utf8::DecodeAt(raw, pos, &len));
    return LowerName(text);
}

bool EndsWith(std::string_view s, std::string_view tail) {
    // The size test comes first because the subtraction would wrap for a shorter s.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// ---- PkStream

PRead::PkStream::PkStream(std::shared_ptr<RawSource> raw, fe entry, std::shared_ptr<const Scrambler> scrambler)
    : rawStream_(std::move(raw)), entry_(entry), scrambler_(std::move(scrambler)) {}

std::size_t PRead::PkStream::Read(std::span<std::uint8_t> buffer) {
    const std::int64_t length = entry_.L;
    if (pos_ < 0) throw std::invalid_argument("Entry stream position is before the start of the entry.");
    if (pos_ > length) throw std::invalid_argument("Entry stream position is beyond the end of the entry.");
    // Clips the request to the entry: length 100, position 90 and a 64-byte buffer give 10 bytes.
    // Exactly at the end this is 0.
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - pos_));
    if (n == 0) return 0;
    std::size_t r;
    {
        // Seek and read must happen under one lock, or another entry stream could move the raw
        // position between them. Descrambling touches only the caller's buffer and waits until the
        // lock is released.
        std::lock_guard lock(rawStream_->lock);
        rawStream_->stream->Seek(static_cast<std::int64_t>(entry_.p) + pos_, SeekOrigin::Begin);
        r = ReadFully(*rawStream_->stream, buffer.first(n));
    }
    // The position counts from the entry's start, so a read from the middle gives the same bytes
    // as reading through. Only the r bytes that arrived are processed.
    scrambler_->Descramble(buffer.data(), r, static_cast<std::uint64_t>(pos_));
    pos_ += static_cast<std::int64_t>(r);
    return r;
}

void PRead::PkStream::Write(std::span<const std::uint8_t>) {
    throw InvalidOperation("Stream does not support writing.");
}

std::int64_t PRead::PkStream::Seek(std::int64_t offset, SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin: pos_ = offset; return pos_;
        case SeekOrigin::Current: pos_ += offset; return pos_;
        case SeekOrigin::End: pos_ = static_cast<std::int64_t>(entry_.L) + offset; return pos_;
    }
    throw std::invalid_argument("Invalid seek origin.");
}

// ---- PRead

PRead::PRead(std::unique_ptr<Stream> stream, std::string name, const ScrambleParams& params)
    : PRead(std::move(stream), std::move(name), params, -1) {}

PRead::PRead(std::unique_ptr<Stream> stream, std::string name, const ScrambleParams& params, std::int64_t size)
    : fs_(std::make_shared<RawSource>()), name_(std::move(name)), params_(params) {
    if (!stream) throw std::invalid_argument("PRead: no stream");
    params_.Validate();
    // A negative size means "ask the stream"; a stream without a length needs the size from its
    // caller.
    if (size < 0) size = stream->Length();
    fs_->stream = std::move(stream);
    Init(size);
}

PRead::~PRead() = default;

// Every block is read right after the previous one, so the raw stream is positioned once and later
// reads rely on where the last one stopped. Each size is checked before its buffer is allocated,
// and `fail` always throws, so the code after a check may rely on it.
void PRead::Init(std::int64_t size) {
    const std::string what = "package '" + name_ + "'";
    const auto fail = [&](const std::string& why, std::int64_t where = -1) {
        throw FormatError(what + ": " + why, where);
    };
    Stream& raw = *fs_->stream;

    if (size < kHeaderSize) fail("shorter than its 1024-byte header", 0);
    std::vector<std::uint8_t> header(kHeaderSize);
    raw.Seek(0, SeekOrigin::Begin);
    if (ReadFully(raw, header) != header.size()) fail("the header is cut short", 0);
    ByteReader hr(header, what);
    hr.seek(16);
    version_ = hr.u32();
    std::uint32_t count = 0;
    // Goes back so that the version is summed too. The two keys are also among the summed words,
    // so altering one word alone alters the count.
    hr.seek(16);
    for (int i = 0; i < 251; ++i) count += hr.u32();
    // With no entries there is no entry 0 to mark the end of the name block. The version is
    // already set.
    if (count == 0) return;

    // Computed in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass the
    // check.
    const std::int64_t tableSize = kRecordSize * static_cast<std::int64_t>(count);
    if (tableSize > size - kHeaderSize)
        fail("the entry count " + std::to_string(count) + " does not fit in the package", 16);
    hr.seek(212);
    const std::uint32_t tableKey = hr.u32();
    hr.seek(92);
    const std::uint32_t nameKey = hr.u32();

    std::vector<std::uint8_t> table(static_cast<std::size_t>(tableSize));
    if (ReadFully(raw, table) != table.size()) fail("the entry table is cut short", kHeaderSize);
    Scrambler(params_, tableKey).Descramble(table.data(), table.size(), 0);
    ByteReader tr(table, what);

    // Byte 12 of the first record is entry 0's data offset, where the names end. With 3 entries
    // the names start at 1024 + 48 = 1072, so a data offset of 1100 leaves 28 bytes.
    tr.seek(12);
    const std::int64_t namesAt = kHeaderSize + tableSize;
    const std::int64_t nameSize = static_cast<std::int64_t>(tr.i32()) - namesAt;
    if (nameSize < 0 || nameSize > size - namesAt)
        fail("the name block (up to entry 0's data) lies outside the package", namesAt);
    std::vector<std::uint8_t> names(static_cast<std::size_t>(nameSize));
    if (ReadFully(raw, names) != names.size()) fail("the name block is cut short", namesAt);
    Scrambler(params_, nameKey).Descramble(names.data(), names.size(), 0);

    ti_.reserve(count);
    std::int64_t start = 0;
    tr.seek(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t recordAt = kHeaderSize + kRecordSize * i;
        fe e;
        e.L = tr.u32();
        const std::int64_t nameOffset = tr.i32();
        e.k = tr.u32();
        e.p = tr.u32();
        // Names are taken in sequence from `start`; the stored offset only says where to begin
        // looking for the NUL. For "a.txt", NUL, "b.txt", NUL, entry 0 ends at 5 and entry 1
        // starts at 6. If a name runs to the block's end without a NUL, start becomes nameSize + 1
        // and a further entry is refused.
        if (nameOffset < start || nameOffset > nameSize)
            fail("entry " + std::to_string(i) + " has a name offset outside its name", recordAt);
        std::int64_t end = nameOffset;
        while (end < nameSize && names[static_cast<std::size_t>(end)] != 0) ++end;
        std::string entryName = DecodeName(names.data() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
        // Widened first, since offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits.
        if (static_cast<std::int64_t>(e.p) + static_cast<std::int64_t>(e.L) > size)
            fail("entry '" + entryName + "' lies outside the package", recordAt);
        if (!ti_.emplace(entryName, e).second) fail("two entries are named '" + entryName + "'", recordAt);
    }

    // Without this entry, a group lookup of that name passes on to the next package.
    if (EndsWith(LowerName(name_), "adult.dat")) ti_.erase("def/version.txt");
}

std::unique_ptr<PRead::PkStream> PRead::Data(std::string_view entryName) const {
    const auto it = ti_.find(std::string(entryName));
    if (it == ti_.end()) return nullptr;
    std::shared_ptr<RawSource> raw;
    {
        // The pointer is copied under the lock, so a concurrent Dispose either comes first and
        // yields null or leaves this stream its own reference.
        std::lock_guard lock(disposeMutex_);
        raw = fs_;
    }
    if (!raw) return nullptr;
    return std::make_unique<PkStream>(std::move(raw), it->second,
                                      std::make_shared<const Scrambler>(params_, it->second.k));
}

void PRead::Dispose() {
    std::shared_ptr<RawSource> raw;
    {
        std::lock_guard lock(disposeMutex_);
        // The reference is moved out under the lock but released after it, so closing the file
        // doesn't hold up Data. A second call moves an empty pointer and does nothing.
        raw = std::move(fs_);
    }
    // `raw` drops the package's reference here; entry streams still open keep the stream alive.
}

}  // namespace bramble
