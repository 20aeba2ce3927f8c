#include "backends/sdl/sdl_audio_device.h"

#include <SDL.h>

#include <atomic>
#include <span>

#include "backends/sdl/alsa_quiet.h"
#include "core/log.h"
#include "platform/audio_engine.h"

namespace bramble::sdl {

namespace {

void Callback(void* /*user*/, Uint8* stream, int len) {
    // SDL's audio thread: the mixer takes no lock and allocates nothing (decoding runs ahead on
    // the engine's decode thread).
    auto* out = reinterpret_cast<float*>(stream);
    platform::AudioEngine::Instance().Mix(std::span<float>(out, static_cast<std::size_t>(len) / sizeof(float)));
}

std::string g_silence;

// Said once a run.
void Silent(const std::string& why) {
    static std::atomic<bool> said{false};
    g_silence = "no sound output (" + why + "); the run stays silent";
    if (!said.exchange(true)) log::Warning(g_silence);
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(std::uint32_t id, std::string driver, std::int32_t bufferFrames)
    : id_(id), driver_(std::move(driver)), bufferFrames_(bufferFrames) {
    platform::AudioEngine::Instance().DeviceOpened(true);
    SDL_PauseAudioDevice(id_, 0);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Silent(std::string("no audio driver: ") + SDL_GetError());
        return nullptr;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    const std::string driver = name ? name : "";
    if (driver.empty() || driver == "dummy") {
        Silent("the audio driver is \"" + driver + "\"");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = platform::AudioEngine::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 10 ms
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        Silent(std::string("the device does not open: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    log::Info("Sound output on SDL driver \"" + driver + "\".");
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(id, driver, have.samples));
}

const std::string& SdlAudioDevice::WhySilent() { return g_silence; }

SdlAudioDevice::~SdlAudioDevice() {
    // SDL_CloseAudioDevice waits for a running callback and runs none afterwards.
    SDL_CloseAudioDevice(id_);
    platform::AudioEngine::Instance().DeviceClosed(true);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace bramble::sdl
