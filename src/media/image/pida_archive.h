#pragma once

// One open image archive: an index of named PNG or JPEG blobs with drawing offsets over a byte
// source that holds the whole file in memory (ByteArray) or reads slices from the open file
// (ByteStream).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"

namespace bramble {

namespace platform {
class Texture;
}

class IByteDataSource {
public:
    virtual ~IByteDataSource() = default;
    virtual std::int64_t Length() const = 0;
    // A new array of `length` bytes from `offset`; IoError when that lies outside the source.
    virtual std::vector<std::uint8_t> GetSlice(std::int64_t offset, std::int64_t length) = 0;
    virtual void Dispose() {}
};

class ByteArray final : public IByteDataSource {
public:
    explicit ByteArray(std::vector<std::uint8_t> bytes) : array(std::move(bytes)) {}
    std::int64_t Length() const override { return static_cast<std::int64_t>(array.size()); }
    std::vector<std::uint8_t> GetSlice(std::int64_t offset, std::int64_t length) override;

    std::vector<std::uint8_t> array;
};

class ByteStream final : public IByteDataSource {
public:
    explicit ByteStream(std::unique_ptr<Stream> s) : stream(std::move(s)) {}
    std::int64_t Length() const override { return stream ? stream->Length() : 0; }
    std::vector<std::uint8_t> GetSlice(std::int64_t offset, std::int64_t length) override;
    // Closes the stream.
    void Dispose() override { stream.reset(); }

    std::unique_ptr<Stream> stream;
};

class PidaArchive {
public:
    struct Image {
        std::uint32_t Offset = 0;
        std::int64_t ByteSize = 0;
        std::uint16_t Width = 0;
        std::uint16_t Height = 0;
        std::int16_t OffsetX = 0;
        std::int16_t OffsetY = 0;
    };
    struct ImageDelta {
        std::shared_ptr<platform::Texture> Texture;  // RGBA32, bottom row first
        std::int32_t OffsetX = 0;
        std::int32_t OffsetY = 0;
    };

    explicit PidaArchive(std::string fname) : Name(std::move(fname)) {}
    ~PidaArchive() { Dispose(); }
    PidaArchive(const PidaArchive&) = delete;
    PidaArchive& operator=(const PidaArchive&) = delete;

    // FormatError ("damaged image archive") for a name already in the index.
    void AddImage(std::string name, Image image);
    bool HasImage(std::string_view name) const { return images.find(name) != images.end(); }
    // The picture of that id, decoded; nothing when it is not in the index, and nothing (logged)
    // when its data does not decode.
    std::optional<ImageDelta> FindImage(std::string_view name);
    // The raw bytes of one image (nothing when it is not in the index).
    std::optional<std::vector<std::uint8_t>> ImageBytes(std::string_view name);
    void Dispose();

    std::unique_ptr<IByteDataSource> Source;
    std::int64_t HeaderLength = 0;
    std::string Name;
    std::map<std::string, Image, std::less<>> images;
};

}  // namespace bramble
