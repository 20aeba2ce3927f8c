#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/stream_utils.h"
#include "media/assets/scrambler.h"

namespace bramble {

// One open package file: a scrambled archive of named entries. Opening reads and checks the
// index (every count, offset and length is checked against the package size before anything is
// allocated or read; a damaged package is refused with a FormatError naming it). Entries are read
// through PkStream objects that descramble while they read.
//
// Package layout (little-endian): a 1024-byte header whose 251 int32 words at 16, 20, ..., 1016
// sum (wrapping at 32 bits) to the entry count N, with the version at 16, the name-block key at
// 92 and the entry-table key at 212; the entry table (16 bytes per entry: length, name offset,
// key, data offset) at 1024, scrambled with the table key; the name block (NUL-ended UTF-8 names
// in entry order) right after it, scrambled with the name key, up to entry 0's data; then each
// entry's data scrambled with its own key. Every scrambled block counts positions from 0.
class PRead {
public:
    // One index entry: absolute data offset, length and scramble key.
    struct fe {
        std::uint32_t p = 0;
        std::uint32_t L = 0;
        std::uint32_t k = 0;
        bool operator==(const fe&) const = default;
    };

    // The raw stream of a package with the lock its readers take. Shared by every entry stream of
    // the package, so closing or replacing the package never breaks a reader still streaming one
    // of its entries: the raw stream closes when the last of them is gone.
    struct RawSource {
        std::mutex lock;
        std::unique_ptr<Stream> stream;
    };

    // A read-only, seekable view of one entry that descrambles its bytes while they are read.
    // One reader each (get a new one per thread); any number may read one package at once.
    class PkStream final : public Stream {
    public:
        PkStream(std::shared_ptr<RawSource> raw, fe entry, std::shared_ptr<const Scrambler> scrambler);

        // Reads up to buffer.size() bytes of the entry (0 at its end). A position beyond the
        // entry's length, or before its start, is refused with std::invalid_argument.
        std::size_t Read(std::span<std::uint8_t> buffer) override;
        void Write(std::span<const std::uint8_t> data) override;  // not supported
        using Stream::Write;
        // Unbounded: the new position is not checked until the next read.
        std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
        std::int64_t Position() const override { return pos_; }
        std::int64_t Length() const override { return entry_.L; }
        bool CanSeek() const override { return true; }

        const fe& entry() const { return entry_; }

    private:
        std::shared_ptr<RawSource> rawStream_;
        fe entry_;
        std::shared_ptr<const Scrambler> scrambler_;
        std::int64_t pos_ = 0;
    };

    // Reads the package's index from `stream`. `size` is the number of bytes the package may use
    // from the stream's position 0 (the file size, or what follows the offset); the first form
    // takes the stream's Length.
    PRead(std::unique_ptr<Stream> stream, std::string name, const ScrambleParams& params);
    PRead(std::unique_ptr<Stream> stream, std::string name, const ScrambleParams& params, std::int64_t size);
    ~PRead();
    PRead(const PRead&) = delete;
    PRead& operator=(const PRead&) = delete;

    const std::string& name() const { return name_; }
    std::uint32_t Version() const { return version_; }
    // Entry names (lower case) to their index entries.
    const std::unordered_map<std::string, fe>& ti() const { return ti_; }

    // A new stream over the entry of exactly this (lower-case) name, or null (also after Dispose).
    std::unique_ptr<PkStream> Data(std::string_view entryName) const;

    // Closes the package: no new entry streams; the raw stream closes once no entry stream of this
    // package is left.
    void Dispose();

    static constexpr std::int64_t kHeaderSize = 1024;
    static constexpr std::int64_t kRecordSize = 16;

private:
    void Init(std::int64_t size);

    std::shared_ptr<RawSource> fs_;
    std::string name_;
    ScrambleParams params_;
    std::unordered_map<std::string, fe> ti_;
    std::uint32_t version_ = 0;
    mutable std::mutex disposeMutex_;
};

}  // namespace bramble
