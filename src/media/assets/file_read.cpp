#include "media/assets/file_read.h"

#include <limits>
#include <stdexcept>

#include "core/stream_utils.h"

namespace bramble {

std::vector<std::uint8_t> ReadAllBytes(Stream& stream) {
    std::vector<std::uint8_t> bytes;
    if (stream.CanSeek()) {
        const auto remaining = stream.Length() - stream.Position();
        if (remaining <= 0) return bytes;
        if (static_cast<std::uint64_t>(remaining) > bytes.max_size()) throw std::length_error("stream too long");
        bytes.resize(static_cast<std::size_t>(remaining));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto r = stream.Read(std::span<std::uint8_t>(bytes).subspan(done));
            if (r == 0) break;
            done += r;
        }
        bytes.resize(done);
        return bytes;
    }
    std::uint8_t chunk[65536];
    for (;;) {
        const auto r = stream.Read(chunk);
        if (r == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> FileReadAll(std::string_view path, AssetIO::SubDir kind) {
    auto stream = AssetIO::FileRead(path, kind);
    if (!stream) return std::nullopt;
    return ReadAllBytes(*stream);
}

}  // namespace bramble
