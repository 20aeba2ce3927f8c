#include "platform/audio_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/audio_pull_device.h"
#include "platform/scene.h"

namespace bramble::platform {
namespace {

// A clip whose frame f holds (f + 1, -(f + 1)); seeks move the counter; reads are counted.
struct RampClip {
    std::int64_t next = 0;
    int reads = 0;
    std::vector<std::int64_t> seeks;
    std::unique_ptr<AudioClip> clip;

    explicit RampClip(std::int64_t length, int rate = AudioEngine::kSampleRate) {
        clip = AudioClip::CreateStreamed("", length, 2, rate, [this](std::span<float> b) {
            ++reads;
            for (std::size_t i = 0; i + 1 < b.size(); i += 2, ++next) {
                b[i] = static_cast<float>(next + 1);
                b[i + 1] = -static_cast<float>(next + 1);
            }
        }, [this](std::int64_t f) { seeks.push_back(f); next = f; });
    }
};

// A clip of one impulse at frame 0 (both channels), silence after.
struct ImpulseClip {
    std::int64_t next = 0;
    std::unique_ptr<AudioClip> clip = AudioClip::CreateStreamed("", 1 << 20, 2, AudioEngine::kSampleRate,
        [this](std::span<float> b) {
            for (std::size_t i = 0; i + 1 < b.size(); i += 2, ++next) b[i] = b[i + 1] = next == 0 ? 1.0f : 0.0f;
        });
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override { AudioEngine::Instance().ResetForTests(); }
    void TearDown() override { AudioEngine::Instance().ResetForTests(); }

    AudioSource& NewSource() { return scene.CreateObject("src").AddComponent<AudioSource>(); }
    AudioEngine& engine = AudioEngine::Instance();
    Scene scene;
    PullAudioDevice device;
};

TEST_F(AudioEngineTest, PlaysTheClipSampleExactAndStopsAtItsEnd) {
    RampClip ramp(1000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    const auto out = device.Pull(1500);
    for (std::int64_t f : {0, 1, 511, 999}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(out[2 * f], static_cast<float>(f + 1));
        EXPECT_EQ(out[2 * f + 1], -static_cast<float>(f + 1));
    }
    EXPECT_EQ(out[2 * 1000], 0.0f) << "the end of the clip is silence";
    EXPECT_EQ(out[2 * 1499], 0.0f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(engine.dspFrames(), 1500);
}

TEST_F(AudioEngineTest, ScheduledStartBeginsAtTheExactFrameAndCountsAsPlaying) {
    RampClip ramp(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    device.Pull(100);
    s.PlayScheduled(engine.dspTime() + 250.0 / AudioEngine::kSampleRate);
    EXPECT_TRUE(s.isPlaying()) << "a scheduled source counts as playing";
    const auto out = device.Pull(2000);
    EXPECT_EQ(out[2 * 249], 0.0f);
    EXPECT_EQ(out[2 * 250], 1.0f);
    EXPECT_EQ(out[2 * 1999], 1750.0f);
}

TEST_F(AudioEngineTest, VolumePanAndPitchShapeTheSignal) {
    struct Case {
        float volume, pan, pitch;
        std::int64_t frame;
        float left, right;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 9, 5.0f, -5.0f},
        {-1.0f, 0.0f, 1.0f, 9, -10.0f, 10.0f},  // a volume of -1 is used as given
        {1.0f, 0.5f, 1.0f, 9, 5.0f, -10.0f},    // pan right: the left side scaled by 1 - pan
        {1.0f, -1.0f, 1.0f, 9, 10.0f, 0.0f},
        {1.0f, 0.0f, 2.0f, 9, 19.0f, -19.0f},   // pitch 2 takes every other frame
        {1.0f, 0.0f, 0.5f, 9, 5.5f, -5.5f},     // pitch 0.5 interpolates halfway
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << " " << c.pan << " " << c.pitch);
        RampClip ramp(100000);
        AudioSource& s = NewSource();
        s.SetClip(ramp.clip.get());
        s.SetVolume(c.volume);
        s.SetPanStereo(c.pan);
        s.SetPitch(c.pitch);
        s.Play();
        const auto out = device.Pull(64);
        EXPECT_FLOAT_EQ(out[2 * c.frame], c.left);
        EXPECT_FLOAT_EQ(out[2 * c.frame + 1], c.right);
        s.Stop();
    }
}

TEST_F(AudioEngineTest, ClipAtHalfTheRateIsResampled) {
    RampClip ramp(100000, AudioEngine::kSampleRate / 2);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    const auto out = device.Pull(8);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[2], 1.5f);
    EXPECT_FLOAT_EQ(out[4], 2.0f);
    EXPECT_EQ(s.timeSamples(), 4);
}

TEST_F(AudioEngineTest, SettingThePositionSeeksTheStreamBeforeTheNextRead) {
    RampClip ramp(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    device.Pull(10);
    s.SetTimeSamples(5000);
    EXPECT_EQ(s.timeSamples(), 5000);
    const auto out = device.Pull(4);
    ASSERT_FALSE(ramp.seeks.empty());
    EXPECT_EQ(ramp.seeks.back(), 5000);
    EXPECT_EQ(out[0], 5001.0f);
    EXPECT_EQ(s.timeSamples(), 5004);
}

TEST_F(AudioEngineTest, LoopingSourceWrapsItsPositionAndKeepsPulling) {
    RampClip ramp(300);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.SetLoop(true);
    s.Play();
    const auto out = device.Pull(700);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.timeSamples(), 100);
    EXPECT_EQ(out[2 * 699], 700.0f) << "the data wrap belongs to the stream, not the source";
}

TEST_F(AudioEngineTest, DestroyedClipIsNeverReadAgain) {
    auto ramp = std::make_unique<RampClip>(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp->clip.get());
    s.Play();
    device.Pull(300);
    ramp->clip.reset();
    EXPECT_EQ(s.clip(), nullptr);
    EXPECT_FALSE(s.isPlaying());
    ramp.reset();  // a read now would touch freed memory (caught under the sanitizers)
    const auto out = device.Pull(600);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(AudioEngineTest, StreamThatFailsOnTheAudioThreadIsSilencedAndStopped) {
    int calls = 0;
    auto failing = AudioClip::CreateStreamed("", 100000, 2, AudioEngine::kSampleRate, [&](std::span<float>) {
        ++calls;
        throw std::runtime_error("damaged data");
    });
    RampClip ramp(100000);
    AudioSource& bad = NewSource();
    AudioSource& good = NewSource();
    bad.SetClip(failing.get());
    good.SetClip(ramp.clip.get());
    good.Play();
    bad.Play();
    const auto first = device.Pull(100);
    EXPECT_EQ(first[0], 0.0f) << "that buffer is silent";
    EXPECT_FALSE(bad.isPlaying());
    EXPECT_EQ(engine.dspFrames(), 100);
    const auto next = device.Pull(100);
    EXPECT_NE(next[0], 0.0f) << "the others play on";
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, GroupVolumesFollowTheDecibelLawDownToMinus276) {
    AudioMixer& mixer = *engine.LoadMixer("AudioMixer");
    ASSERT_EQ(mixer.FindMatchingGroups("BGM").size(), 1u);
    struct Case {
        float db;
        double gain;
    };
    const Case cases[] = {{0.0f, 1.0}, {-6.0f, 0.501187}, {-13.8629f, 0.202704}, {-276.31f, 1.52933e-14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.db);
        ASSERT_TRUE(mixer.SetFloat("volBgm", c.db));
        float back = 0;
        ASSERT_TRUE(mixer.GetFloat("volBgm", back));
        EXPECT_FLOAT_EQ(back, c.db);
        RampClip ramp(100000);
        AudioSource& s = NewSource();
        s.SetClip(ramp.clip.get());
        s.SetOutputAudioMixerGroup(mixer.FindMatchingGroups("BGM").front());
        s.Play();
        const auto out = device.Pull(1000);
        EXPECT_NEAR(out[2 * 999] / 1000.0, c.gain, c.gain * 1e-3);
        s.Stop();
    }
    EXPECT_FALSE(mixer.SetFloat("volNothing", 0.0f));
    EXPECT_FALSE(mixer.SetFloat("volBgm", std::nanf("")));
    EXPECT_EQ(engine.LoadMixer("Other"), nullptr);
}

// The impulse response of one effect group, routed through the effect graph into "Voice".
std::vector<float> ImpulseResponse(AudioEngine& engine, Scene& scene, PullAudioDevice& device,
                                   std::string_view group, std::size_t frames) {
    ImpulseClip impulse;
    AudioSource& s = scene.CreateObject("fx").AddComponent<AudioSource>();
    s.SetClip(impulse.clip.get());
    s.SetOutputAudioMixerGroup(engine.effectMixer().FindMatchingGroups(group).front());
    s.Play();
    auto out = device.Pull(frames);
    s.SetClip(nullptr);
    return out;
}

double MagnitudeAt(const std::vector<float>& stereo, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t f = 0; 2 * f < stereo.size(); ++f) {
        sum += static_cast<double>(stereo[2 * f]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(f) / AudioEngine::kSampleRate);
    }
    return std::abs(sum);
}

TEST_F(AudioEngineTest, EchoRepeatsTheImpulseAtItsDelay) {
    AudioMixer& fx = engine.effectMixer();
    fx.SetFloat("echoDelay", 10.0f);  // 480 frames
    fx.SetFloat("echoFeedbackGain", 0.5f);
    fx.SetFloat("echoDecay", 0.8f);
    fx.SetFloat("echoMixGain", 0.6f);
    const auto out = ImpulseResponse(engine, scene, device, "Echo", 2000);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[2 * 480], 0.6f);
    EXPECT_FLOAT_EQ(out[2 * 960], 0.6f * 0.4f);
    EXPECT_FLOAT_EQ(out[2 * 1440 + 1], 0.6f * 0.4f * 0.4f);
    EXPECT_EQ(out[2 * 479], 0.0f);
    EXPECT_EQ(out[2 * 481], 0.0f);
}

TEST_F(AudioEngineTest, BandPassAttenuatesOutsideItsBand) {
    AudioMixer& fx = engine.effectMixer();
    fx.SetFloat("bandPassLowCutoff", 500.0f);
    fx.SetFloat("bandPassHighCutoff", 4000.0f);
    const auto out = ImpulseResponse(engine, scene, device, "BandPass", 8192);
    const double pass = MagnitudeAt(out, 1400.0);
    EXPECT_NEAR(pass, 1.0, 0.1);
    EXPECT_LT(MagnitudeAt(out, 50.0), pass * 0.02) << "more than 30 dB down a decade below the band";
    EXPECT_LT(MagnitudeAt(out, 20000.0), pass * 0.1);
}

TEST_F(AudioEngineTest, ReverbTailStartsAfterItsDelayAndDecays) {
    AudioMixer& fx = engine.effectMixer();
    fx.SetFloat("reverbDelay", 20.0f);  // 960 frames
    fx.SetFloat("reverbDecayTime", 0.5f);
    fx.SetFloat("reverbLFMixGain", 1.0f);
    fx.SetFloat("reverbHFMixGain", 1.0f);
    const auto out = ImpulseResponse(engine, scene, device, "Reverb", 48000);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "the dry impulse";
    double before = 0, early = 0, late = 0;
    for (std::size_t f = 1; f < 960; ++f) before += std::abs(out[2 * f]);
    for (std::size_t f = 960; f < 12000; ++f) early += out[2 * f] * out[2 * f];
    for (std::size_t f = 36000; f < 48000; ++f) late += out[2 * f] * out[2 * f];
    EXPECT_EQ(before, 0.0) << "nothing wet before the pre-delay";
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late, early * 1e-3) << "the tail falls by its decay time";
}

TEST_F(AudioEngineTest, EffectGraphFollowsItsOutputGroup) {
    AudioMixer& mixer = engine.mainMixer();
    mixer.SetFloat("volVoice", -276.31f);
    ASSERT_EQ(engine.effectMixer().outputAudioMixerGroup(), mixer.FindMatchingGroups("Voice").front());
    EXPECT_NEAR(ImpulseResponse(engine, scene, device, "Echo", 4)[0], 0.0f, 1e-12);
    engine.effectMixer().SetOutputAudioMixerGroup(mixer.FindMatchingGroups("SFX").front());
    EXPECT_FLOAT_EQ(ImpulseResponse(engine, scene, device, "Echo", 4)[0], 1.0f);
}

}  // namespace
}  // namespace bramble::platform
