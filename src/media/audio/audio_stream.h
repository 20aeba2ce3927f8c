#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "media/audio/audio_decode.h"
#include "media/audio/bgm_loop.h"
#include "platform/audio_clip.h"

namespace bramble {

// A sound a channel holds: its loop points and the streamed clip the channel's source plays.
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    virtual BgmLoop looppoints() const = 0;
    virtual void SetLooppoints(const BgmLoop& loop) = 0;
    // The clip, made on the first call (and again after DestroyClip); later calls give the same.
    virtual platform::AudioClip* GetAudioClip() = 0;
    // Destroys the clip: no sample read runs on it once this returns.
    virtual void DestroyClip() = 0;
    virtual std::int64_t length() const = 0;

protected:
    IAudioStream() = default;
};

// One sound file decoded while it plays. The clip's reader (Read) and seeker (Seek) run on the
// audio thread; everything else on the main thread. Music loops by its loop points: frames up to
// the loop end, then from the loop start, as often as one buffer needs.
class AudioStream final : public IAudioStream {
public:
    explicit AudioStream(std::unique_ptr<AudioDecode> decode);
    ~AudioStream() override;  // destroys the clip first, then the decode
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    BgmLoop looppoints() const override;
    // Replaced as one value the audio thread reads whole. A loop end with its start at or after
    // it throws std::invalid_argument (nothing changes); an end past the sound's end is logged.
    void SetLooppoints(const BgmLoop& loop) override;
    platform::AudioClip* GetAudioClip() override;
    void DestroyClip() override;
    std::int64_t length() const override { return decode_->length(); }
    std::int32_t freq() const { return decode_->freq(); }

    // The sample reader: fills the whole buffer of interleaved stereo floats.
    void Read(std::span<float> buffer);
    // Moves the decode to a sample frame.
    void Seek(std::int64_t frame);
    // The sample frame the next delivered frame comes from.
    std::int64_t position() const { return position_.load(std::memory_order_relaxed); }

private:
    static std::uint64_t Pack(const BgmLoop& loop);
    static BgmLoop Unpack(std::uint64_t bits);
    void CheckLoop(const BgmLoop& loop, std::size_t& bufferpos);

    std::unique_ptr<AudioDecode> decode_;
    std::unique_ptr<platform::AudioClip> clip_;
    std::atomic<std::uint64_t> loop_;
    std::atomic<std::int64_t> position_{0};
    bool clipMadeBefore_ = false;
};

}  // namespace bramble
