// Hands arbitrary bytes to the media decoder as a picture and as a sound, reading, seeking and
// reading again. Nothing may escape or crash; the decode just ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/stream_utils.h"
#include "media/assets/ffmpeg_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    const std::vector<std::uint8_t> bytes(data, data + size);
    {
        FFmpegStream picture(std::make_unique<MemoryStream>(bytes), FFmpegStream::StreamType::Video);
        const FFmpegStream::Frame frame = picture.GetNextFrame();
        if (frame.y.buffer != nullptr && frame.y.size != frame.width * frame.height * 4) __builtin_trap();
    }
    {
        FFmpegStream sound(std::make_unique<MemoryStream>(bytes), FFmpegStream::StreamType::Audio);
        std::vector<float> slice(2048);
        for (int i = 0; i < 8; ++i) sound.ReadAudio(slice);
        sound.Seek(sound.length() / 2);
        sound.ReadAudio(slice);
        sound.Seek(sound.length());
        sound.ReadAudio(slice);
    }
    return 0;
}
