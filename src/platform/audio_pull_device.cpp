#include "platform/audio_pull_device.h"

#include "platform/audio_engine.h"

namespace bramble::platform {

PullAudioDevice::PullAudioDevice() : engine_(AudioEngine::Instance()) { engine_.DeviceOpened(); }

PullAudioDevice::~PullAudioDevice() { engine_.DeviceClosed(); }

std::vector<float> PullAudioDevice::Pull(std::size_t frames) {
    std::vector<float> out(2 * frames, 0.0f);
    engine_.Mix(out);
    return out;
}

}  // namespace bramble::platform
