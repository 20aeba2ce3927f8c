#pragma once

#include <cstddef>
#include <vector>

namespace bramble::platform {

class AudioEngine;

// The test device: mixes exactly the number of frames asked for, when asked, and returns them as
// interleaved stereo floats at the engine's rate. While it lives the engine's clock moves only
// through it.
class PullAudioDevice {
public:
    PullAudioDevice();
    ~PullAudioDevice();
    PullAudioDevice(const PullAudioDevice&) = delete;
    PullAudioDevice& operator=(const PullAudioDevice&) = delete;

    std::vector<float> Pull(std::size_t frames);

private:
    AudioEngine& engine_;
};

}  // namespace bramble::platform
