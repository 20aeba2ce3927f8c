#pragma once

// The media decoder library: five C entry points over a data source made of two callbacks
// (read and seek). A still picture is opened as a video stream and decoded as its first frame
// (4 bytes a pixel, A R G B, bottom row first as the raw texture upload takes them); a sound is
// opened as an audio stream and decoded into interleaved stereo floats at the stream's own rate,
// with seeks exact to the sample frame.
//
// Records use the library's native layout (little-endian, 64-bit pointers, natural alignment).
// Undecodable data never fails an entry point: the frame comes back with a null buffer, the sound
// ends at once (a null chunk). A chunk is never non-null with a size of zero.

#include <cstddef>
#include <cstdint>

namespace bramble::ffmpeg {

extern "C" {

struct StreamData {
    void* context;
    std::int32_t videoStreamIndex;
    std::int32_t width;
    std::int32_t height;
    std::int32_t framerate;
    std::int32_t length;  // audio: sample frames; video: the length in 1 / freq seconds
    std::int32_t freq;    // audio: Hz; video: 1000 (0 when the file gives no length)
};

struct Plane {
    std::uint8_t* buffer;
    std::int32_t size;
};

struct Frame {
    Plane y;
    Plane u;
    Plane v;
    std::int32_t width;
    std::int32_t height;
};

struct SampleSet {
    float* buffer;
    std::int32_t size;  // floats, left and right interleaved
};

// Reads up to `size` bytes into `buffer`; the count read, or kEndOfData at the end.
using ReadCallback = std::int32_t (*)(std::intptr_t opaque, std::uint8_t* buffer, std::int32_t size);
// Moves the source (whence: 0 set, 1 current, 2 end, 65536 size, 131072 force bit); the new
// position, or kEndOfData.
using SeekCallback = std::int64_t (*)(std::intptr_t opaque, std::int64_t offset, std::int32_t whence);

using OpenStreamFn = StreamData (*)(ReadCallback read, SeekCallback seek, std::intptr_t opaque, std::int32_t streamType);
using GetNextFrameFn = Frame (*)(StreamData* stream);
using GetSamplesFn = SampleSet (*)(StreamData* stream);
using SeekFn = void (*)(StreamData* stream, std::int64_t samplePos);
using ReleaseStreamFn = void (*)(StreamData* stream);

}  // extern "C"

static_assert(sizeof(StreamData) == 32 && offsetof(StreamData, length) == 24 && offsetof(StreamData, freq) == 28);
static_assert(sizeof(Plane) == 16 && offsetof(Plane, size) == 8);
static_assert(sizeof(Frame) == 56 && offsetof(Frame, width) == 48 && offsetof(Frame, height) == 52);
static_assert(sizeof(SampleSet) == 16 && offsetof(SampleSet, size) == 8);

// The value the callbacks return at the end of the data ("EOF " as a big-endian tag, negated).
inline constexpr std::int32_t kEndOfData = -1162823200;

enum StreamKind : std::int32_t { kVideo = 0, kAudio = 1 };

// The five entry points of one decoder library.
struct DecoderLibrary {
    OpenStreamFn OpenStream;
    GetNextFrameFn GetNextFrame;
    GetSamplesFn GetSamples;
    SeekFn Seek;
    ReleaseStreamFn ReleaseStream;
};

// The library written on FFmpeg.
const DecoderLibrary& FFmpegLibrary();

// Whether this FFmpeg build can decode the named codec ("webp", "png", "mjpeg", "flac"...).
bool CanDecode(const char* codecName);

}  // namespace bramble::ffmpeg
