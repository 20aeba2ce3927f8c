/*
 * Runs the engine without sound hardware: a pull device asks for a number of frames and returns
 * the mix, so time moves with the pulls and a check can name an exact frame. Output is interleaved
 * stereo, frame f at index 2 * f on the left and 2 * f + 1 on the right. The clips are computed,
 * so a sample's value tells which clip frame it came from or what an effect did to it. The engine
 * is a singleton that keeps its clock and mixer values, and the fixture therefore resets it before
 * and after each test.
 */
#include "platform/audio_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <future>
#include <mutex>
#include <thread>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "allocation_counter.h"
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

    // The callbacks capture this, so a RampClip must not be copied or moved; tests that need it
    // elsewhere keep it behind a unique_ptr. The counter runs on past the clip's length until a
    // seek moves it, which leaves stopping and wrapping to the engine.
    explicit RampClip(std::int64_t length, int rate = AudioEngine::kSampleRate) {
        clip = AudioClip::CreateStreamed("", length, 2, rate, [this](std::span<float> b) {
            ++reads;
            for (std::size_t i = 0; i + 1 < b.size(); i += 2, ++next) {
                // Counting from 1 keeps frame 0 apart from silence, and the negated right side
                // shows swapped channels. The numbers used here stay far below 2^24, so a float
                // holds them exactly and tests can compare for equality.
                b[i] = static_cast<float>(next + 1);
                b[i + 1] = -static_cast<float>(next + 1);
            }
        }, [this](std::int64_t f) { seeks.push_back(f); next = f; });
    }
};

// A clip of one impulse at frame 0 (both channels), silence after.
struct ImpulseClip {
    std::int64_t next = 0;
    // 2^20 frames are about 21 seconds at 48 kHz, longer than any response measured here, so the
    // clip does not end in the middle of one.
    std::unique_ptr<AudioClip> clip = AudioClip::CreateStreamed("", 1 << 20, 2, AudioEngine::kSampleRate,
        [this](std::span<float> b) {
            for (std::size_t i = 0; i + 1 < b.size(); i += 2, ++next) b[i] = b[i + 1] = next == 0 ? 1.0f : 0.0f;
        });
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override { AudioEngine::Instance().ResetForTests(); }
    void TearDown() override { AudioEngine::Instance().ResetForTests(); }

    // The scene owns the source, while most clips are locals of a test body and are destroyed
    // first. Sources therefore outlive their clips in nearly every test here.
    AudioSource& NewSource() { return scene.CreateObject("src").AddComponent<AudioSource>(); }
    AudioEngine& engine = AudioEngine::Instance();
    Scene scene;
    // Declared last, so it is destroyed first, before the scene and its sources.
    PullAudioDevice device;
};

TEST_F(AudioEngineTest, PlaysTheClipSampleExactAndStopsAtItsEnd) {
    RampClip ramp(1000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    // Pulls 500 frames more than the clip has, so its end falls inside the request.
    const auto out = device.Pull(1500);
    for (std::int64_t f : {0, 1, 511, 999}) {
        SCOPED_TRACE(f);
        // Exact equality is fair here: at the engine's own rate, pitch 1 and full volume the
        // samples need no resampling.
        EXPECT_EQ(out[2 * f], static_cast<float>(f + 1));
        EXPECT_EQ(out[2 * f + 1], -static_cast<float>(f + 1));
    }
    EXPECT_EQ(out[2 * 1000], 0.0f) << "the end of the clip is silence";
    EXPECT_EQ(out[2 * 1499], 0.0f);
    EXPECT_FALSE(s.isPlaying());
    // The clock counts the frames delivered, the 500 silent ones included.
    EXPECT_EQ(engine.dspFrames(), 1500);
}

TEST_F(AudioEngineTest, ScheduledStartBeginsAtTheExactFrameAndCountsAsPlaying) {
    RampClip ramp(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    // Moves the clock off zero, so a start time wrongly taken as counted from the beginning would
    // show.
    device.Pull(100);
    s.PlayScheduled(engine.dspTime() + 250.0 / AudioEngine::kSampleRate);
    EXPECT_TRUE(s.isPlaying()) << "a scheduled source counts as playing";
    const auto out = device.Pull(2000);
    EXPECT_EQ(out[2 * 249], 0.0f);
    EXPECT_EQ(out[2 * 250], 1.0f);
    // The clip starts at output frame 250, so output frame 1999 is clip frame 1749, which holds
    // 1750.
    EXPECT_EQ(out[2 * 1999], 1750.0f);
}

TEST_F(AudioEngineTest, VolumePanAndPitchShapeTheSignal) {
    struct Case {
        float volume, pan, pitch;
        std::int64_t frame;
        float left, right;
    };
    // Frame 9 of the ramp holds 10, which gives 5 at half volume. At pitch 2 output frame 40 is
    // clip frame 80 and holds 81; at pitch 0.5 it is clip frame 20 and holds 21.
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 9, 5.0f, -5.0f},
        {-1.0f, 0.0f, 1.0f, 9, -10.0f, 10.0f},  // a volume of -1 is used as given
        {1.0f, 0.5f, 1.0f, 9, 5.0f, -10.0f},    // pan right: the left side scaled by 1 - pan
        {1.0f, -1.0f, 1.0f, 9, 10.0f, 0.0f},
        // Pitch resamples (band-limited, so a ramp comes through once the filter has settled):
        {1.0f, 0.0f, 2.0f, 40, 81.0f, -81.0f},  // pitch 2: twice as fast through the clip
        {1.0f, 0.0f, 0.5f, 40, 21.0f, -21.0f},  // pitch 0.5: halfway between frames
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
        EXPECT_NEAR(out[2 * c.frame], c.left, 0.05);
        EXPECT_NEAR(out[2 * c.frame + 1], c.right, 0.05);
        // Every case adds a source to the same scene; one still playing would be mixed into the
        // next case.
        s.Stop();
    }
}

TEST_F(AudioEngineTest, ClipAtHalfTheRateIsResampled) {
    RampClip ramp(100000, AudioEngine::kSampleRate / 2);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    const auto out = device.Pull(400);
    // Output frame 2k is clip frame k; the odd frames fall halfway between.
    EXPECT_NEAR(out[2 * 200], 101.0f, 0.05);
    EXPECT_NEAR(out[2 * 201], 101.5f, 0.05);
    EXPECT_NEAR(out[2 * 202], 102.0f, 0.05);
    // The position counts clip frames, not output frames: 400 / 2 = 200.
    EXPECT_EQ(s.timeSamples(), 200);
}

TEST_F(AudioEngineTest, SettingThePositionSeeksTheStreamBeforeTheNextRead) {
    RampClip ramp(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp.clip.get());
    s.Play();
    device.Pull(10);
    s.SetTimeSamples(5000);
    // The new position is reported at once, though nothing has been pulled yet.
    EXPECT_EQ(s.timeSamples(), 5000);
    const auto out = device.Pull(4);
    ASSERT_FALSE(ramp.seeks.empty());
    // Only the last seek is compared; how many the engine makes on the way is left open.
    EXPECT_EQ(ramp.seeks.back(), 5000);
    // The very first frame is already the new one: anything decoded ahead of the jump must have
    // been thrown away.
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
    // 700 frames through a clip of 300: two full rounds and 100 frames of the third.
    EXPECT_EQ(s.timeSamples(), 100);
    EXPECT_EQ(out[2 * 699], 700.0f) << "the data wrap belongs to the stream, not the source";
}

TEST_F(AudioEngineTest, DestroyedClipIsNeverReadAgain) {
    // On the heap, so the clip and the state its callbacks use can be freed one after the other
    // within the test.
    auto ramp = std::make_unique<RampClip>(100000);
    AudioSource& s = NewSource();
    s.SetClip(ramp->clip.get());
    s.Play();
    device.Pull(300);
    ramp->clip.reset();
    // Destroying the clip detaches it from the source, so the source neither keeps a dangling
    // pointer nor counts as playing.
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
        // Thrown inside the engine's read call. It must be caught there, or it would leave through
        // Pull and end the test.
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
    // Exactly 1 is the ramp's first frame alone, so the failed stream adds nothing to the block in
    // which it fails.
    EXPECT_EQ(first[0], 1.0f) << "the failing stream is left out of the mix; the others play";
    EXPECT_FALSE(bad.isPlaying());
    // The block is finished in spite of the failure, and the clock moves on by its full length.
    EXPECT_EQ(engine.dspFrames(), 100);
    const auto next = device.Pull(100);
    EXPECT_NE(next[0], 0.0f) << "the others play on";
    // A stream that has failed is not asked again by the second pull.
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, GroupVolumesFollowTheDecibelLawDownToMinus276) {
    AudioMixer& mixer = *engine.LoadMixer("AudioMixer");
    ASSERT_EQ(mixer.FindMatchingGroups("BGM").size(), 1u);
    struct Case {
        float db;
        double gain;
    };
    // The gain is 10^(dB / 20), so -6 dB gives 0.501187. The lowest value still gives a tiny gain
    // and is not cut to zero.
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
        // Frame 999 of the ramp holds 1000, so the division leaves the bare gain. The tolerance is
        // relative to the gain; a fixed one would accept silence for the last case.
        EXPECT_NEAR(out[2 * 999] / 1000.0, c.gain, c.gain * 1e-3);
        s.Stop();
    }
    // An unknown parameter and a value that is not a number are refused by returning false, and an
    // unknown mixer name gives null.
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
    // Takes the clip off before the local impulse is destroyed. The source stays in the scene,
    // silent, so the function can be called again in the same test.
    s.SetClip(nullptr);
    return out;
}

// One term of a Fourier transform over the left channel. Applied to an impulse response it is the
// effect's gain at that frequency: an impulse passed on unchanged gives 1 at every frequency. The
// buffer has to hold the whole response, since what is cut off is missing from the sum.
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
    // The first echo comes at the mix gain. Each later one is multiplied by feedback times decay,
    // 0.5 * 0.8 = 0.4, giving 0.6, 0.24 and 0.096. The last is read from the right channel, so
    // both sides are covered.
    EXPECT_FLOAT_EQ(out[2 * 480], 0.6f);
    EXPECT_FLOAT_EQ(out[2 * 960], 0.6f * 0.4f);
    EXPECT_FLOAT_EQ(out[2 * 1440 + 1], 0.6f * 0.4f * 0.4f);
    // The frames on either side are exactly zero, so the delay falls on one whole frame and is not
    // smeared over its neighbours.
    EXPECT_EQ(out[2 * 479], 0.0f);
    EXPECT_EQ(out[2 * 481], 0.0f);
}

TEST_F(AudioEngineTest, BandPassAttenuatesOutsideItsBand) {
    AudioMixer& fx = engine.effectMixer();
    fx.SetFloat("bandPassLowCutoff", 500.0f);
    fx.SetFloat("bandPassHighCutoff", 4000.0f);
    const auto out = ImpulseResponse(engine, scene, device, "BandPass", 8192);
    // 1400 Hz is near the geometric middle of 500 and 4000 Hz (about 1414), where both cutoffs
    // weaken the tone least.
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
    // The first sum uses absolute values so that opposite samples cannot cancel out; the other two
    // are energies. Frame 0 is left out because it holds the dry impulse.
    double before = 0, early = 0, late = 0;
    for (std::size_t f = 1; f < 960; ++f) before += std::abs(out[2 * f]);
    for (std::size_t f = 960; f < 12000; ++f) early += out[2 * f] * out[2 * f];
    for (std::size_t f = 36000; f < 48000; ++f) late += out[2 * f] * out[2 * f];
    EXPECT_EQ(before, 0.0) << "nothing wet before the pre-delay";
    EXPECT_GT(early, 1e-4);
    // A thousandth of the energy is 30 dB less. The late window runs from 0.75 s to 1 s and is
    // slightly longer than the early one, so its length does not help it to pass.
    EXPECT_LT(late, early * 1e-3) << "the tail falls by its decay time";
}

TEST_F(AudioEngineTest, EffectGraphFollowsItsOutputGroup) {
    AudioMixer& mixer = engine.mainMixer();
    mixer.SetFloat("volVoice", -276.31f);
    // The graph leads to the Voice group by default; the next check relies on that.
    ASSERT_EQ(engine.effectMixer().outputAudioMixerGroup(), mixer.FindMatchingGroups("Voice").front());
    // The echo itself is at full level, so the silence comes from the volume of the group behind
    // it.
    EXPECT_NEAR(ImpulseResponse(engine, scene, device, "Echo", 4)[0], 0.0f, 1e-12);
    engine.effectMixer().SetOutputAudioMixerGroup(mixer.FindMatchingGroups("SFX").front());
    // SFX still has its untouched volume, so the same impulse now comes through in full.
    EXPECT_FLOAT_EQ(ImpulseResponse(engine, scene, device, "Echo", 4)[0], 1.0f);
}

TEST_F(AudioEngineTest, EveryGroupStartsEachBlockSilentWhateverTheBlockSizes) {
    // A block of music, a shorter one without, then a longer one: nothing of the first may come
    // back in the third.
    AudioMixerGroup* bgm = engine.mainMixer().FindMatchingGroups("BGM").front();
    RampClip ramp(1000);
    AudioSource& music = NewSource();
    music.SetClip(ramp.clip.get());
    music.SetOutputAudioMixerGroup(bgm);
    music.Play();
    // The 1000 frame ramp ends within this block and leaves large values in the group's buffer.
    device.Pull(1024);
    // Only half as long, so clearing just this block's frames would leave the old music in the
    // second half of a 1024 frame buffer.
    device.Pull(512);
    RampClip quiet(100000);
    AudioSource& silent = NewSource();
    silent.SetClip(quiet.clip.get());
    silent.SetOutputAudioMixerGroup(bgm);
    // Volume 0 brings the group back into use without adding any sound, so whatever is heard must
    // be left over.
    silent.SetVolume(0.0f);
    silent.Play();
    const auto out = device.Pull(1024);
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::abs(v));
    EXPECT_EQ(loudest, 0.0f);
}

TEST_F(AudioEngineTest, DeviceCallbackTakesNoEngineLockAndAllocatesNothing) {
    std::vector<std::unique_ptr<RampClip>> clips;
    // The four clips cover the ways through the mixer: 0 and 2 play directly, 1 is converted from
    // 44.1 kHz, and 3 is converted and pitched as well.
    for (int i = 0; i < 4; ++i) {
        clips.push_back(std::make_unique<RampClip>(1 << 20, i % 2 ? 44100 : AudioEngine::kSampleRate));
        AudioSource& s = NewSource();
        s.SetClip(clips.back()->clip.get());
        s.SetLoop(true);
        s.SetPitch(i == 3 ? 1.5f : 1.0f);
        s.Play();
    }
    device.Pull(64);  // decodes ahead (on this, the pulling thread)
    // The main thread holds the engine's lock while the device's thread runs its callbacks.
    std::unique_lock held(engine.lock());
    // Starts at a value that fails the check, so a callback that never reached its end cannot pass
    // for one without allocations.
    std::size_t allocations = 99;
    float heard = 0;
    auto callback = std::async(std::launch::async, [&] {
        // Allocated before counting starts, so the test's own buffer is not counted.
        std::vector<float> out(2 * 480);
        // Armed inside the callback because the counter belongs to the thread that arms it.
        testing_support::ArmAllocationCounter();
        for (int i = 0; i < 8; ++i) engine.Mix(out);
        allocations = testing_support::DisarmAllocationCounter();
        heard = std::abs(out[2 * 479]);
    });
    // A timed wait turns a callback stuck on the lock into a failed check, where a plain wait
    // would hang the test.
    const bool finished = callback.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // The lock must go before the callback is waited for. One that needs it could otherwise never
    // finish, and the destructor of a future from std::async would block as well.
    held.unlock();
    // The callback writes to locals of this test by reference; they may be read only once it has
    // finished.
    callback.wait();
    EXPECT_TRUE(finished) << "the callback waited for the main thread's lock";
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(heard, 0.0f) << "it mixed what was decoded ahead";
}

// The level of a tone at `hz` in a stereo buffer's left channel (Hann window), in dB of a
// full-scale sine.
double LevelDb(const std::vector<float>& stereo, std::size_t from, std::size_t frames, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        // The window fades both ends to zero. Without it a tone that does not fit the buffer a
        // whole number of times would spill over other frequencies and hide images 60 dB down.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(f) / static_cast<double>(frames));
        sum += w * static_cast<double>(stereo[2 * (from + f)]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(f) / AudioEngine::kSampleRate);
    }
    // A full-scale sine gives half the frame count, and the window's mean of 0.5 halves that
    // again: for 16384 frames the sum is 4096, which comes out as 0 dB.
    return 20 * std::log10(std::abs(sum) / (static_cast<double>(frames) / 4));
}

TEST_F(AudioEngineTest, ResamplingKeepsAHighToneAndRejectsItsImages) {
    // A 15 kHz tone at 44.1 kHz, played at 48 kHz: its images (44.1 kHz - 15 kHz and
    // 44.1 kHz + 15 kHz) fold to 18.9 kHz and 11.1 kHz.
    constexpr int kRate = 44100;
    std::int64_t next = 0;
    auto tone = AudioClip::CreateStreamed("", 1 << 20, 2, kRate, [&](std::span<float> b) {
        for (std::size_t i = 0; i + 1 < b.size(); i += 2, ++next) {
            // The phase is worked out from the frame number each time, so no rounding error builds
            // up over the blocks.
            b[i] = b[i + 1] = static_cast<float>(std::sin(2 * std::numbers::pi * 15000.0 * static_cast<double>(next) / kRate));
        }
    });
    AudioSource& s = NewSource();
    s.SetClip(tone.get());
    s.Play();
    const auto out = device.Pull(20000);
    // Starts 2000 frames in, after the resampling filter has settled; 2000 + 16384 stays within
    // the 20000 pulled.
    const double tone15 = LevelDb(out, 2000, 16384, 15000.0);
    EXPECT_NEAR(tone15, 0.0, 0.5) << "the tone keeps its level";
    // At 48 kHz, 29.1 kHz folds to 48 - 29.1 = 18.9 kHz and 59.1 kHz to 59.1 - 48 = 11.1 kHz.
    for (double image : {18900.0, 11100.0}) {
        SCOPED_TRACE(image);
        EXPECT_LT(LevelDb(out, 2000, 16384, image), tone15 - 60.0);
    }
}

}  // namespace
}  // namespace bramble::platform
