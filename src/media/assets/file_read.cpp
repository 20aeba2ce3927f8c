/*
 * Reads a stream, or an asset opened by path, from its current position to its end into one byte
 * vector. A known length allows a single allocation; otherwise the data is gathered in chunks.
 */
#include "media/assets/file_read.h"

#include <limits>
#include <optional>
#include <stdexcept>

#include "core/error.h"
#include "core/stream_utils.h"

namespace bramble {

namespace {

// The bytes left in a stream, when it can tell: a seekable stream may still have no length (an
// offset or a packaged-asset stream).
std::optional<std::int64_t> KnownRemaining(Stream& stream) {
    if (!stream.CanSeek()) return std::nullopt;
    try {
        return stream.Length() - stream.Position();
    } catch (const InvalidOperation&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> ReadAllBytes(Stream& stream) {
    std::vector<std::uint8_t> bytes;
    if (const auto remaining = KnownRemaining(stream)) {
        // A position at or past the end gives an empty result, and this also keeps a negative
        // count out of the unsigned cast below.
        if (*remaining <= 0) return bytes;
        if (static_cast<std::uint64_t>(*remaining) > bytes.max_size()) throw std::length_error("stream too long");
        bytes.resize(static_cast<std::size_t>(*remaining));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto r = stream.Read(std::span<std::uint8_t>(bytes).subspan(done));
            // The stream ended before its stated length; the resize after the loop trims the
            // unfilled tail.
            if (r == 0) break;
            done += r;
        }
        bytes.resize(done);
        return bytes;
    }
    std::vector<std::uint8_t> chunk(65536);
    for (;;) {
        const auto r = stream.Read(chunk);
        if (r == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> FileReadAll(std::string_view path, AssetIO::SubDir kind) {
    // A file that does not open gives nullopt, while an empty file gives an empty vector.
    auto stream = AssetIO::FileRead(path, kind);
    if (!stream) return std::nullopt;
    return ReadAllBytes(*stream);
}

}  // namespace bramble
