#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace bramble::platform {

class AudioEngine;

// Fills a buffer of interleaved stereo floats completely (runs on the audio thread).
using AudioReader = std::function<void(std::span<float>)>;
// Moves the stream to a sample frame (runs on the audio thread, before the next read).
using AudioSeeker = std::function<void(std::int64_t)>;

// A streamed sound: a declared length, a sample rate, two channels, and a reader that the mixer
// calls on the audio thread to pull samples. Destroying the clip detaches it from every source
// under the mixer's lock, so no reader call runs on it once the destructor has returned.
class AudioClip {
public:
    // channels must be 2 and frequency above 0 (std::invalid_argument otherwise); a negative
    // length counts as 0.
    static std::unique_ptr<AudioClip> CreateStreamed(std::string name, std::int64_t lengthSamples,
                                                     int channels, int frequency, AudioReader reader,
                                                     AudioSeeker seeker = {});
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    std::int64_t samples() const { return samples_; }  // length in sample frames
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    double length() const { return static_cast<double>(samples_) / frequency_; }  // seconds

private:
    friend class AudioEngine;
    friend class AudioSource;
    friend struct AudioVoice;
    AudioClip(std::string name, std::int64_t samples, int channels, int frequency, AudioReader reader,
              AudioSeeker seeker);

    std::string name_;
    std::int64_t samples_;
    int channels_;
    int frequency_;
    AudioReader reader_;
    AudioSeeker seeker_;
};

}  // namespace bramble::platform
