/*
 * Builds streamed audio clips around caller-supplied callbacks and detaches them from the audio
 * engine on destruction. CreateStreamed() checks channels, rate and reader before constructing the
 * clip; a missing seeker is accepted, and the constructor turns a negative length into 0.
 */
#include "platform/audio_clip.h"

#include <stdexcept>
#include <utility>

#include "platform/audio_engine.h"

namespace bramble::platform {

AudioClip::AudioClip(std::string name, std::int64_t samples, int channels, int frequency, AudioReader reader,
                     AudioSeeker seeker)
    : name_(std::move(name)), samples_(samples < 0 ? 0 : samples), channels_(channels), frequency_(frequency),
      reader_(std::move(reader)), seeker_(std::move(seeker)) {}

std::unique_ptr<AudioClip> AudioClip::CreateStreamed(std::string name, std::int64_t lengthSamples, int channels,
                                                     int frequency, AudioReader reader, AudioSeeker seeker) {
    if (channels != 2) throw std::invalid_argument("A streamed clip has two channels.");
    if (frequency <= 0) throw std::invalid_argument("A streamed clip needs a sample rate above 0.");
    if (!reader) throw std::invalid_argument("A streamed clip needs a sample reader.");
    return std::unique_ptr<AudioClip>(
        new AudioClip(std::move(name), lengthSamples, channels, frequency, std::move(reader), std::move(seeker)));
}

// The body runs before the members are destroyed, so reader_ and seeker_ still exist during the
// detach call.
AudioClip::~AudioClip() { AudioEngine::Instance().DetachClip(this); }

}  // namespace bramble::platform
