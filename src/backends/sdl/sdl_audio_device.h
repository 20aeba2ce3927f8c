#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bramble::sdl {

// The sound output on SDL2: the default device at the mixer's rate, float stereo, buffers of
// about 10 ms, pulled from our mixer on SDL's audio thread. While it is open the mixer's clock
// moves with the device.
class SdlAudioDevice {
public:
    // Opens the output. Gives null, and says once why the run stays silent, when SDL has no
    // audio driver, the driver is "dummy", or no device opens.
    static std::unique_ptr<SdlAudioDevice> Open();
    // Why the last Open gave null ("" before any).
    static const std::string& WhySilent();
    // Closes the device; no callback runs once this returns.
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    const std::string& driver() const { return driver_; }
    // Frames per callback the device asked for.
    std::int32_t bufferFrames() const { return bufferFrames_; }

private:
    SdlAudioDevice(std::uint32_t id, std::string driver, std::int32_t bufferFrames);
    std::uint32_t id_;
    std::string driver_;
    std::int32_t bufferFrames_;
};

}  // namespace bramble::sdl
