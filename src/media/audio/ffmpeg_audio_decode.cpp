/*
 * Passes an audio stream's calls on to an FFmpegStream opened for audio, converting the caller's
 * size_t index to the 32-bit one that stream takes and back.
 */
#include "media/audio/ffmpeg_audio_decode.h"

namespace bramble {

FFmpegAudioDecode::FFmpegAudioDecode(std::unique_ptr<Stream> stream)
    : stream_(std::move(stream), FFmpegStream::StreamType::Audio) {}

FFmpegAudioDecode::~FFmpegAudioDecode() { stream_.Dispose(); }

std::int32_t FFmpegAudioDecode::TakeLeftoverSamples(std::span<float> slice, std::size_t& index) {
    auto at = static_cast<std::int32_t>(index);
    const std::int32_t frames = stream_.TakeLeftoverSamples(slice, at);
    index = static_cast<std::size_t>(at);
    return frames;
}

}  // namespace bramble
