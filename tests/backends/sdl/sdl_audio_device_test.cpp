/*
 * Opens the SDL audio device under drivers chosen by environment variables and checks what reaches
 * the audio engine and the output. With the dummy driver opening gives no device, and the reason
 * can be asked for. With the disk driver the engine's mix of a constant-level clip goes to a file,
 * which is read back once the device is closed. The engine is one shared instance, so it is reset
 * around each test.
 */
#include "backends/sdl/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/audio_engine.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace bramble::sdl {
namespace {

class SdlAudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { platform::AudioEngine::Instance().ResetForTests(); }
    void TearDown() override {
        // The environment belongs to the whole process; left set, these would choose the driver
        // for later tests too.
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        platform::AudioEngine::Instance().ResetForTests();
    }
};

TEST_F(SdlAudioDeviceTest, DummyDriverRunsSilentAndSaysSo) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    log::Capture capture;
    EXPECT_EQ(SdlAudioDevice::Open(), nullptr);
    EXPECT_TRUE(capture.contains("stays silent"));
    EXPECT_NE(SdlAudioDevice::WhySilent().find("\"dummy\""), std::string::npos) << SdlAudioDevice::WhySilent();
    EXPECT_FALSE(platform::AudioEngine::Instance().hasDevice());
}

TEST_F(SdlAudioDeviceTest, FileWritingDriverReceivesTheMix) {
    test_support::TempDir dir;
    const std::string file = (dir / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // A steady level of 0.25 on both sides.
    auto clip = platform::AudioClip::CreateStreamed("", 1 << 30, 2, platform::AudioEngine::kSampleRate,
                                                    [](std::span<float> b) { std::fill(b.begin(), b.end(), 0.25f); });
    platform::Scene scene;
    auto& source = scene.CreateObject("s").AddComponent<platform::AudioSource>();
    source.SetClip(clip.get());
    source.Play();
    {
        // The inner block ends the device's life before the file is read, and so also before the
        // clip is released: the source was given only a raw pointer to it.
        auto device = SdlAudioDevice::Open();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->driver(), "disk");
        EXPECT_TRUE(platform::AudioEngine::Instance().hasDevice());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // generous: a loaded machine schedules the audio thread late
        // Waits for 14400 mixed frames, three times the 4800 the checks below ask for, and gives
        // up at the deadline instead of hanging.
        while (platform::AudioEngine::Instance().dspFrames() < 14400 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_FALSE(platform::AudioEngine::Instance().hasDevice());
    clip.reset();
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A frame is two floats of 4 bytes, so 4800 frames are 4800 * 8 = 38400 bytes.
    ASSERT_GE(bytes.size(), 4800u * 8u);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    // SDL writes silence while the device is still paused; from the first sound on, all is the mix.
    const auto first = std::find(samples.begin(), samples.end(), 0.25f);
    ASSERT_NE(first, samples.end()) << "the mix never reached the file";
    // 0.25 has an exact binary form, so samples can be compared for equality. Two channels make
    // 4800 frames 9600 samples.
    EXPECT_GE(std::count(first, samples.end(), 0.25f), 2 * 4800);
    EXPECT_EQ(std::count(first, samples.end(), 0.25f) + std::count(first, samples.end(), 0.0f),
              samples.end() - first)
        << "nothing but the mix (and silence at the edges) is written";
}

}  // namespace
}  // namespace bramble::sdl
