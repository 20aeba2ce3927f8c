/*
 * Serves single pictures out of an archive by looking up a name, cutting its bytes from the data
 * source and decoding them into a texture. Both kinds of source check the requested range first,
 * so a bad index entry raises an error instead of reading elsewhere.
 */
#include "media/image/pida_archive.h"

#include <algorithm>

#include "core/error.h"
#include "core/log.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render.h"

namespace bramble {

namespace {

void CheckSlice(std::int64_t offset, std::int64_t length, std::int64_t total) {
    // Compares with total - offset because offset + length could overflow. With 100 bytes, offset
    // 90 and length 20 fail as 20 exceeds 10, while an empty slice at offset 100 passes.
    if (offset < 0 || length < 0 || offset > total || length > total - offset) {
        throw IoError("Slice outside the archive data");
    }
}

}  // namespace

std::vector<std::uint8_t> ByteArray::GetSlice(std::int64_t offset, std::int64_t length) {
    CheckSlice(offset, length, Length());
    const auto begin = array.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<std::uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(length));
}

std::vector<std::uint8_t> ByteStream::GetSlice(std::int64_t offset, std::int64_t length) {
    if (!stream) throw IoError("The archive stream is closed");
    CheckSlice(offset, length, Length());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    // Each slice seeks first, as the stream's position is wherever the previous read left it.
    stream->Seek(offset, SeekOrigin::Begin);
    if (stream->Read(out) != out.size()) throw IoError("The archive stream ended early");
    return out;
}

void PidaArchive::AddImage(std::string name, Image image) {
    // On a repeated name emplace keeps the first entry, and the error reports the clash.
    if (!images.emplace(std::move(name), image).second) {
        throw FormatError("damaged image archive \"" + Name + "\": an image name is repeated");
    }
}

std::optional<std::vector<std::uint8_t>> PidaArchive::ImageBytes(std::string_view name) {
    auto it = images.find(name);
    if (it == images.end() || !Source) return std::nullopt;
    // Index offsets count from the end of the header: with a header of 100 bytes, offset 50 is
    // byte 150 of the source.
    return Source->GetSlice(HeaderLength + it->second.Offset, it->second.ByteSize);
}

// Only an unknown name gives nothing. Bytes that are missing, unreadable or undecodable give a
// small blank texture with the entry's offsets, so callers still get something to draw.
std::optional<PidaArchive::ImageDelta> PidaArchive::FindImage(std::string_view name) {
    auto it = images.find(name);
    if (it == images.end()) return std::nullopt;
    std::string error;
    std::optional<platform::DecodedPicture> picture;
    try {
        auto bytes = ImageBytes(name);
        if (bytes) picture = platform::DecodePicture(*bytes, &error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    auto texture = std::make_shared<platform::Texture>(8, 8, platform::TextureFormat::RGBA32, false);
    if (!picture) {
        // The texture stays as the decoder left it: 8 x 8, never written (transparent).
        log::Warning("Image \"" + std::string(name) + "\" in archive \"" + Name + "\" does not decode: " + error);
        texture->name = std::string(name);
        texture->Apply(true);
        return ImageDelta{std::move(texture), it->second.OffsetX, it->second.OffsetY};
    }
    texture->Reinitialize(picture->width, picture->height, platform::TextureFormat::RGBA32, false);
    texture->pixels = std::move(picture->pixels);
    texture->name = std::string(name);
    texture->Apply(true);
    return ImageDelta{std::move(texture), it->second.OffsetX, it->second.OffsetY};
}

void PidaArchive::Dispose() {
    if (Source) Source->Dispose();
}

}  // namespace bramble
