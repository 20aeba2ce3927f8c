#pragma once

#include <memory>

#include "core/stream_utils.h"
#include "media/assets/ffmpeg_stream.h"
#include "media/audio/audio_decode.h"

namespace bramble {

// A sound decode on the media decoder (an audio-kind FFmpegStream, owned and disposed with it).
class FFmpegAudioDecode final : public AudioDecode {
public:
    explicit FFmpegAudioDecode(std::unique_ptr<Stream> stream);
    ~FFmpegAudioDecode() override;

    std::int64_t length() const override { return stream_.length(); }
    std::int32_t freq() const override { return stream_.freq(); }
    std::int32_t TakeLeftoverSamples(std::span<float> slice, std::size_t& index) override;
    void ReadAudio(std::span<float> slice) override { stream_.ReadAudio(slice); }
    void Seek(std::int64_t frame) override { stream_.Seek(frame); }

private:
    FFmpegStream stream_;
};

}  // namespace bramble
