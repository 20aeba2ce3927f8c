#include "platform/audio_pull_device.h"

#include <algorithm>
#include <span>

#include "platform/audio_engine.h"

namespace bramble::platform {

PullAudioDevice::PullAudioDevice() : engine_(AudioEngine::Instance()) { engine_.DeviceOpened(); }

PullAudioDevice::~PullAudioDevice() { engine_.DeviceClosed(); }

std::vector<float> PullAudioDevice::Pull(std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    // This thread is the audio thread: it decodes ahead, then mixes, a block at a time so that
    // a long pull never outruns the rings.
    constexpr std::size_t kStep = AudioEngine::kBlockFrames;
    for (std::size_t done = 0; done < frames; done += kStep) {
        engine_.Feed();
        const std::size_t n = std::min(kStep, frames - done);
        engine_.Mix(std::span<float>(out.data() + 2 * done, 2 * n));
    }
    return out;
}

}  // namespace bramble::platform
