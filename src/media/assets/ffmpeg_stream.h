#pragma once

// One open decode on the media decoder library: the library reads the owned stream through two
// callbacks that find it in a process-wide stream table by slot number, and audio reads are cut
// to the sizes the caller asks for.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "backends/ffmpeg/media_decoder.h"
#include "core/stream_utils.h"

namespace bramble {

class FFmpegStream {
public:
    using StreamData = ffmpeg::StreamData;
    using Frame = ffmpeg::Frame;
    using SampleSet = ffmpeg::SampleSet;
    struct Plane : ffmpeg::Plane {
        // A copy of the plane's bytes (empty for a null buffer or a size of 0 or less).
        static std::vector<std::uint8_t> CopyToManagedArray(const ffmpeg::Plane& plane);
    };
    enum class StreamType : std::int32_t { Video = 0, Audio = 1 };
    struct SeekFlags {
        static constexpr std::int32_t Set = 0;
        static constexpr std::int32_t Cur = 1;
        static constexpr std::int32_t End = 2;
        static constexpr std::int32_t Size = 65536;
        static constexpr std::int32_t Force = 131072;
    };
    static constexpr std::int32_t kEndOfData = ffmpeg::kEndOfData;

    // Takes the stream into the table and opens the library stream on it. `library` defaults to
    // the FFmpeg one (tests pass a scripted one).
    FFmpegStream(std::unique_ptr<Stream> stream, StreamType streamType,
                 const ffmpeg::DecoderLibrary* library = nullptr);
    ~FFmpegStream();
    FFmpegStream(const FFmpegStream&) = delete;
    FFmpegStream& operator=(const FFmpegStream&) = delete;

    // The library's next picture frame (null y buffer when nothing decodes).
    Frame GetNextFrame();
    // Fills the whole slice: kept samples first, then the library's chunks; silence after the end.
    void ReadAudio(std::span<float> slice);
    // Moves kept samples into the slice from `index` on (index advances); returns the sample frames
    // moved (floats / 2).
    std::int32_t TakeLeftoverSamples(std::span<float> slice, std::int32_t& index);
    // The next samples start at sample frame `frame`; kept samples are dropped.
    void Seek(std::int64_t frame);
    // Releases the library stream, disposes the stream, frees the slot. Idempotent.
    void Dispose();

    const StreamData& stream() const { return stream_; }
    std::int32_t length() const { return stream_.length; }
    std::int32_t freq() const { return stream_.freq; }
    std::int32_t index() const { return index_; }
    std::size_t keptSamples() const { return keptCount_; }

    // The two callbacks handed to the library. They never let an exception out: a failing stream
    // reads as the end of the data.
    static std::int32_t ReadCallback(std::intptr_t opaque, std::uint8_t* buffer, std::int32_t size);
    static std::int64_t SeekCallback(std::intptr_t opaque, std::int64_t offset, std::int32_t whence);

    // Slots in the table (used or free), for tests.
    static std::size_t TableSlots();

private:
    const ffmpeg::DecoderLibrary* library_;
    StreamData stream_{};
    std::int32_t index_ = -1;
    bool disposed_ = false;
    std::vector<float> keep_;
    std::size_t keptStart_ = 0;
    std::size_t keptCount_ = 0;
};

}  // namespace bramble
