#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bramble {

// One open sound decode as an audio stream reads it: interleaved stereo floats at the sound's own
// rate, samples kept from the last chunk, exact seeks. Used by one thread at a time.
class AudioDecode {
public:
    virtual ~AudioDecode() = default;
    // Length in sample frames and rate in Hz.
    virtual std::int64_t length() const = 0;
    virtual std::int32_t freq() const = 0;
    // Moves kept samples into `slice` from `index` on (as many as fit); `index` grows by the
    // floats moved. Returns the sample frames moved.
    virtual std::int32_t TakeLeftoverSamples(std::span<float> slice, std::size_t& index) = 0;
    // Fills the whole slice; at the end of the sound the rest is silence.
    virtual void ReadAudio(std::span<float> slice) = 0;
    // The next sample read starts at `frame`; kept samples are dropped.
    virtual void Seek(std::int64_t frame) = 0;

protected:
    AudioDecode() = default;
};

}  // namespace bramble
