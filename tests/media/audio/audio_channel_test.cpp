/*
 * Drives audio channels without real time or sound hardware: the clock moves only through Frame,
 * and audio is produced only when the device is pulled. A channel keeps what should be playing
 * (name, target volume, target state) apart from what its source is doing, and the tests check
 * both sides. Output is interleaved stereo, so frame n starts at index 2n, and FrameValue says
 * what an untouched clip holds there. Mixer groups, effects and preferences are shared by the
 * whole process.
 */
#include "core/log.h"
#include "media/audio/audio_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/obj_timing.h"
#include "media/audio/fake_decode.h"
#include "platform/audio_engine.h"
#include "platform/audio_pull_device.h"
#include "platform/frame.h"
#include "prefs/config_screen.h"
#include "prefs/engine_prefs.h"

namespace bramble {
namespace {

using testing::FakeDecode;
using testing::FrameValue;

// The default of 480000 frames lasts 10 seconds at 48000 frames per second, longer than any test
// here plays.
std::unique_ptr<AudioStream> Sound(std::int64_t frames = 480000) {
    return std::make_unique<AudioStream>(std::make_unique<FakeDecode>(frames, 600));
}

class AudioChannelTest : public ::testing::Test {
protected:
    AudioChannelTest() : scene(clock), frame(scene) {}
    // Volumes and effect settings are static and would leak into the next test, so they are reset
    // on both sides of it.
    void SetUp() override { MixerGroups::ResetForTests(); }
    void TearDown() override { MixerGroups::ResetForTests(); }

    // The scene owns the channel, so the reference is good until the object is destroyed. The
    // object's name matters: it becomes part of the fade timer's id, as in fo_BGM.
    AudioChannel& NewChannel(AudioChannel::ChName ch, const char* name = "BGM") {
        AudioChannel& c = scene.CreateObject(name).AddComponent<AudioChannel>();
        c.ch = ch;
        return c;
    }
    // One frame of `seconds` game time; the pull device keeps the audio clock still.
    void Frame(double seconds) {
        // The clock has to move before the frame runs, as the frame sees the time it was given.
        clock.Advance(seconds);
        frame.RunFrame();
    }

    // Members are destroyed in reverse order, so the scene and its channels go before the clock
    // and the device they use.
    platform::PullAudioDevice device;
    platform::ManualClock clock;
    platform::Scene scene;
    platform::FrameDriver frame;
};

TEST_F(AudioChannelTest, VolumeReachesTheSourceSquaredWithoutClamping) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::bgm);
    c.SetClip(Sound(), "track", std::nullopt, -1.0f);
    // The volume is squared, which is also why -1 comes out as 1.
    EXPECT_FLOAT_EQ(c.sourceVolume(), 1.0f) << "a new track's end volume of -1 is heard at full volume";
    c.Play();
    auto out = device.Pull(10);
    EXPECT_FLOAT_EQ(out[18], FrameValue(9));
    c.SetVol(0.5f);
    out = device.Pull(10);
    // 0.5 squared is 0.25, applied from frame 10 on because the first pull took frames 0 to 9.
    EXPECT_FLOAT_EQ(out[0], 0.25f * FrameValue(10));
    EXPECT_FLOAT_EQ(c.Vol(), 0.5f);
}

TEST_F(AudioChannelTest, SetClipRecordsTheSoundWithoutPlaying) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::sfx1, "SFX1");
    c.SetClip(Sound(), "se/door", BgmLoop{0, 100}, 0.8f);
    EXPECT_EQ(c.fn, "se/door");
    EXPECT_TRUE(c.targetActive);
    EXPECT_FLOAT_EQ(c.targetVol, 0.8f);
    EXPECT_FALSE(c.active());
    EXPECT_TRUE(c.loop());
    EXPECT_EQ(c.stream()->looppoints(), (BgmLoop{0, 100}));
    EXPECT_FLOAT_EQ(c.length(), 10.0f);
    // Without a loop the stream's points read as -1 and -1, so a changed loop reaches the stream
    // already set.
    c.SetLoop(std::nullopt);
    EXPECT_FALSE(c.loop());
    EXPECT_EQ(c.stream()->looppoints(), (BgmLoop{-1, -1}));
    EXPECT_EQ(c.currentMixerGroup(), platform::AudioEngine::Instance().mainMixer().FindMatchingGroups("SFX").front());
}

TEST_F(AudioChannelTest, FadesInGameTimeAndAFullStopStopsAtTheEnd) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::bgm);
    c.SetClip(Sound(), "track", std::nullopt, 1.0f);
    c.Play();
    // Arguments are the duration, the start and end volume, and whether to stop at the end. The
    // target state turns off at once, while the sound goes on until the fade is done.
    c.FadeVol(2.0f, 1.0f, 0.0f, true);
    EXPECT_FALSE(c.targetActive);
    ASSERT_NE(c.timerfade(), nullptr);
    EXPECT_EQ(c.timerfade()->id, "fo_BGM");
    EXPECT_EQ(c.fadeType, AudioChannel::AudioFadeType::FADE_OUT);
    // Each frame sets the volume from the progress the fade timer shows, then advances it (the
    // timer shows the time of the frame before), so 1 s of fade is heard in the sixth frame.
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        Frame(0.25);
        seen.push_back(c.Vol());
    }
    EXPECT_FLOAT_EQ(seen[1], 1.0f);
    // One step of 0.25 s in a fade of 2 s takes off 0.125. The sixth frame shows the time after
    // four steps, 1 s, and so 0.5.
    EXPECT_FLOAT_EQ(seen[2], 0.875f);
    EXPECT_FLOAT_EQ(seen[5], 0.5f);
    EXPECT_FLOAT_EQ(c.sourceVolume(), 0.25f);
    EXPECT_TRUE(c.active());
    // Six more frames carry the fade past its 2 seconds, with some to spare for the end to be
    // handled.
    for (int i = 0; i < 6; ++i) Frame(0.25);
    EXPECT_FLOAT_EQ(c.Vol(), 0.0f);
    EXPECT_FALSE(c.active()) << "the full stop stops the source";
    EXPECT_EQ(c.timerfade(), nullptr);
    EXPECT_EQ(c.fadeType, AudioChannel::AudioFadeType::FADE_NONE);
}

TEST_F(AudioChannelTest, FadeCurveIsHeardThroughTheMixer) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::bgm);
    c.SetClip(std::make_unique<AudioStream>(std::make_unique<FakeDecode>(1 << 30, 600)), "t", std::nullopt, 0.0f);
    c.Play();
    c.FadeVol(1.0f, 0.0f, 1.0f, false);
    EXPECT_EQ(c.timerfade()->id, "fi_BGM");
    for (int i = 0; i < 6; ++i) {
        Frame(0.2);
        const float v = c.Vol();
        // Pulls one audio frame for each game frame, so round i hears clip frame i and the
        // quotient is the gain alone. That gain must be the square of the volume.
        const auto out = device.Pull(1);
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[0] / FrameValue(static_cast<std::int64_t>(i)), v * v, 1e-4);
    }
    EXPECT_TRUE(c.active());
    EXPECT_TRUE(c.targetActive);
}

TEST_F(AudioChannelTest, FadeOnASilentChannelChangesNothing) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::bgm);
    c.SetClip(Sound(), "track", std::nullopt, 1.0f);
    // Play was never called, so even a full stop leaves the recorded target as SetClip set it.
    c.FadeVol(1.0f, 1.0f, 0.0f, true);
    EXPECT_TRUE(c.targetActive);
    EXPECT_FLOAT_EQ(c.targetVol, 1.0f);
    EXPECT_EQ(c.timerfade(), nullptr);
}

TEST_F(AudioChannelTest, FullStopToTheSameVolumeRecordsTheStopAndLeavesTheSourcePlaying) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::bgm);
    c.SetClip(Sound(), "track", std::nullopt, 0.0f);
    c.Play();
    // The volume is already 0 and so is the end of the fade. The stop is recorded, but no timer is
    // made, and it is the timer's end that would stop the source.
    c.FadeVol(0.5f, -1.0f, 0.0f, true);
    EXPECT_FALSE(c.targetActive);
    EXPECT_TRUE(c.active()) << "nothing to fade: the source is not stopped";
    EXPECT_EQ(c.timerfade(), nullptr);
}

TEST_F(AudioChannelTest, StopLeavesNoDestroyedClipAndPlayStartsOver) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    c.SetClip(Sound(), "se", std::nullopt, 1.0f);
    c.Play();
    device.Pull(500);
    c.Stop();
    EXPECT_FALSE(c.active());
    EXPECT_FALSE(c.targetActive);
    EXPECT_EQ(c.source().clip(), nullptr);
    // Stop took the clip away from the source, yet the channel can hand it out again, from frame 0
    // and not from 500 where it was stopped.
    c.Play();
    EXPECT_TRUE(c.active());
    const auto out = device.Pull(4);
    EXPECT_EQ(out[0], FrameValue(0));
}

TEST_F(AudioChannelTest, PlayPositionSeeksTheStreamAndScheduledPlayWaits) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    c.SetClip(Sound(), "se", std::nullopt, 1.0f);
    // Waits for 100 device frames. The channel counts as active while it waits, and the position
    // can still be set.
    c.PlayScheduled(100);
    EXPECT_TRUE(c.active());
    c.SetPosSamples(3000);
    EXPECT_EQ(c.posSamples(), 3000);
    const auto out = device.Pull(200);
    EXPECT_EQ(out[2 * 99], 0.0f);
    EXPECT_EQ(out[2 * 100], FrameValue(3000)) << "the START position is heard";
    // The pull of 200 frames spends 100 on silence, so only 100 are played from 3000 on.
    EXPECT_EQ(c.posSamples(), 3100);
    EXPECT_NEAR(c.pos(), 3100.0 / 48000, 1e-6);
}

TEST_F(AudioChannelTest, PauseMetaAndInvalidateKeepTheirOwnRecords) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::voice, "Voice0");
    // Sets the name and the target state without any clip, so nothing is heard and the source
    // stays inactive.
    c.SetMeta("v/line1");
    EXPECT_TRUE(c.targetActive);
    EXPECT_EQ(c.fn, "v/line1");
    EXPECT_FALSE(c.active());
    c.Invalidate();
    EXPECT_FALSE(c.targetActive);
    c.SetMeta(std::nullopt);
    EXPECT_FALSE(c.targetActive);
    c.SetClip(Sound(), "v/line1", std::nullopt, 1.0f);
    c.Play();
    c.Pause();
    EXPECT_FALSE(c.active());
    EXPECT_FALSE(c.targetActive);
    EXPECT_EQ(device.Pull(2)[0], 0.0f);
    c.Unpause();
    EXPECT_TRUE(c.active());
    // The pull made during the pause used up nothing of the clip, so its first frame is still to
    // come.
    EXPECT_EQ(device.Pull(2)[0], FrameValue(0));
}

TEST_F(AudioChannelTest, ChannelOutlivesItsSourceAndTheClipGoesFirst) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    c.SetClip(Sound(), "se", std::nullopt, 1.0f);
    c.Play();
    device.Pull(10);
    // Destroy only marks the source; it is gone after DestroyPending. The channel has to notice
    // this by itself.
    scene.Destroy(c.source());
    scene.DestroyPending();
    EXPECT_FALSE(c.active()) << "a destroyed source reads as gone";
    EXPECT_EQ(c.posSamples(), 0);
    c.Stop();  // nothing left to stop: no crash
    device.Pull(10);
    // Destroying the whole object takes the channel and a new source down together.
    c.Play();
    EXPECT_TRUE(c.active());
    scene.Destroy(c.gameObject());
    scene.DestroyPending();
    EXPECT_EQ(device.Pull(10)[0], 0.0f);
}

TEST_F(AudioChannelTest, PanShapesTheSides) {
    AudioChannel& c = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    c.SetClip(Sound(), "se", std::nullopt, 1.0f);
    c.SetPan(-0.5f);
    c.Play();
    const auto out = device.Pull(2);
    EXPECT_FLOAT_EQ(out[0], FrameValue(0));
    EXPECT_FLOAT_EQ(out[1], -0.5f * FrameValue(0));
}

TEST_F(AudioChannelTest, CategoryVolumesFollowTheNaturalLogLaw) {
    struct Case {
        float v, db;
    };
    // Level is 20 times the natural logarithm of the share: ln(0.5) gives -13.8629 and ln(0.1)
    // gives -46.0517. Both 0 and 0.01 end at the floor of -276.310, so the result stays finite at
    // zero.
    const Case cases[] = {{0.0f, -276.310f}, {0.01f, -276.310f}, {100.0f, 0.0f}, {50.0f, -13.8629f}, {10.0f, -46.0517f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        MixerGroups::SetVol(MixerGroups::MixerChannel::bgm, c.v);
        EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), c.db, 1e-3);
    }
    EXPECT_EQ(MixerGroups::ParameterName(static_cast<MixerGroups::MixerChannel>(7)), "x");
    MixerGroups::SetVol(static_cast<MixerGroups::MixerChannel>(7), 50.0f);  // no parameter: nothing happens

    // Heard: music at 50 and master at 100 give (0.5)^ln(10) of the signal; sound effects at 0
    // are silent.
    MixerGroups::SetVol(MixerGroups::MixerChannel::bgm, 50.0f);
    MixerGroups::SetVol(MixerGroups::MixerChannel::sfx, 0.0f);
    AudioChannel& bgm = NewChannel(AudioChannel::ChName::bgm);
    AudioChannel& sfx = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    bgm.SetClip(Sound(), "m", std::nullopt, 1.0f);
    bgm.Play();
    auto out = device.Pull(2);
    // The mixer turns dB into gain with base 10 while the level used the natural logarithm, which
    // leaves about 0.203 where the setting says 50.
    EXPECT_NEAR(out[0], std::pow(0.5, std::log(10.0)) * FrameValue(0), 1e-5);
    // Music has to be silent first, or it would be mixed into the pull that checks the effect
    // channel.
    bgm.Stop();
    sfx.SetClip(Sound(), "s", std::nullopt, 1.0f);
    sfx.Play();
    out = device.Pull(2);
    // The floor is not true silence but a gain of about 1.5e-14, hence a tolerance and no exact
    // zero.
    EXPECT_NEAR(out[0], 0.0f, 1e-12);
}

TEST_F(AudioChannelTest, VoiceDucksMusicAndBackgroundVoices) {
    platform::Scene prefsScene;
    bramble::testing::ConfigScreen screen(prefsScene);
    EnginePrefs prefs(screen.Ui(), 0);
    prefs.volBgm.value = 80;
    prefs.volBgv.value = 70;
    prefs.volBgmVoice.value = 40;
    MixerGroups::VoiceStarted();  // no preferences known yet: nothing happens
    EXPECT_FLOAT_EQ(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), 0.0f);
    MixerGroups::SetPreferences(&prefs);
    MixerGroups::VoiceStarted();
    // Music drops to the volume set for use under a voice, about -18.33 dB for 40, and background
    // voices go to the floor. When the voice ends both return to their own settings, 80 and 70.
    EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), 20 * std::log(0.4), 1e-4);
    EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgv), -276.31, 1e-2);
    MixerGroups::VoiceEnded();
    EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), 20 * std::log(0.8), 1e-4);
    EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgv), 20 * std::log(0.7), 1e-4);
    // MixerGroups keeps the pointer, so it is cleared while prefs still exists.
    MixerGroups::SetPreferences(nullptr);
}

TEST_F(AudioChannelTest, EffectsRouteOnlyTheVoiceAndFirstEffectChannels) {
    platform::AudioEngine& engine = platform::AudioEngine::Instance();
    AudioChannel& bgm = NewChannel(AudioChannel::ChName::bgm);
    bgm.source();
    try {
        MixerGroups::SetEffect(bgm, AudioEffect::Echo);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Audio effects not implemented for channel bgm");
    }
    EXPECT_EQ(bgm.effect, AudioEffect::Echo) << "the effect is recorded before the channel is refused";
    EXPECT_EQ(bgm.currentMixerGroup(), engine.mainMixer().FindMatchingGroups("BGM").front()) << "nothing rerouted";

    AudioChannel& voice = NewChannel(AudioChannel::ChName::voice, "Voice0");
    AudioChannel& sfx = NewChannel(AudioChannel::ChName::sfx0, "SFX0");
    {
        log::Capture log;
        // Known names are applied, an unknown one is logged and skipped, and the effect is set in
        // spite of it.
        MixerGroups::SetEffect(voice, AudioEffect::Echo, {{"echoDelay", 10.0f}, {"echoMixGain", 0.25f}, {"delay", 0.1f}});
        EXPECT_TRUE(log.contains("\"delay\" does not exist")) << log.text();
        EXPECT_FALSE(log.contains("echoDelay")) << log.text();
    }
    EXPECT_EQ(voice.effect, AudioEffect::Echo);
    EXPECT_EQ(voice.currentMixerGroup(), engine.effectMixer().FindMatchingGroups("Echo").front());
    EXPECT_EQ(engine.effectMixer().outputAudioMixerGroup(), engine.mainMixer().FindMatchingGroups("Voice").front());
    MixerGroups::SetEffect(sfx, AudioEffect::Reverb);
    EXPECT_EQ(engine.effectMixer().outputAudioMixerGroup(), engine.mainMixer().FindMatchingGroups("SFX").front())
        << "the shared effect mixer follows the last channel given an effect";
    // Only this channel goes back to its own group.
    MixerGroups::SetEffect(sfx, AudioEffect::None);
    EXPECT_EQ(sfx.currentMixerGroup(), engine.mainMixer().FindMatchingGroups("SFX").front());

    // The voice's echo heard through the mixer: the delayed copy at 480 frames with its mix gain.
    MixerGroups::SetEffect(voice, AudioEffect::Echo);
    // A clip of a single frame is an impulse, so the only later sound is the echo itself.
    voice.SetClip(std::make_unique<AudioStream>(std::make_unique<FakeDecode>(1, 600)), "v", std::nullopt, 1.0f);
    voice.Play();
    const auto out = device.Pull(600);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[2 * 480], 0.25f);
}

TEST_F(AudioChannelTest, EffectTextRoundTripsAndSavedTextIsChecked) {
    const std::string text = "120|0.25|0.5|0.75|200|5000|0.125|0.375|35|2.5";
    MixerGroups::Import(text);
    EXPECT_EQ(MixerGroups::Export(), text);
    MixerGroups::Import("300|0.5");
    EXPECT_EQ(MixerGroups::Export(), "300|0.5|0.5|0.75|200|5000|0.125|0.375|35|2.5") << "fewer parts set the first";
    const char* bad[] = {"1|2|3|4|5|6|7|8|9|10|11", "1|x", "nan", "1|inf", "", "1||2"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        // The list is checked as a whole before anything is stored: in "1|x" the first part is
        // valid and still must not be kept.
        EXPECT_THROW(MixerGroups::Import(b), FormatError);
        EXPECT_EQ(MixerGroups::Export(), "300|0.5|0.5|0.75|200|5000|0.125|0.375|35|2.5") << "nothing changes";
    }
    MixerGroups::Import("-5|7|1e30");
    // -5 is raised to 1, 7 lowered to 0.95 and 1e30 to 1. The last character compared is the start
    // of the untouched fourth value, 0.75.
    EXPECT_EQ(MixerGroups::Export().substr(0, 10), "1|0.95|1|0") << "each value kept inside its range";
}

}  // namespace
}  // namespace bramble
