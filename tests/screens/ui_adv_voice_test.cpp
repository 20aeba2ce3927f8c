// The text window's voice notices reach the mixer only while the window is shown.
#include <gtest/gtest.h>

#include "adv_scene.h"
#include "media/audio/audio_channel.h"
#include "prefs/config_screen.h"
#include "prefs/engine_prefs.h"

namespace bramble {
namespace {

// Slot 0 alone can have a voice, switched by voicePlays; active and playing change together.
struct VoiceHost : testing::RecordingHost {
    bool voicePlays = false;
    VoiceState Voice(std::int32_t slot) const override {
        VoiceState v;
        v.targetActive = v.playing = slot == 0 && voicePlays;
        v.length = 2.0f;
        return v;
    }
};

TEST(UIAdvVoice, AVoiceDucksTheMusicOnlyWhileTheWindowIsShownAndItsEndBringsItBack) {
    // Mixer state is static, so the test resets it both before and after.
    MixerGroups::ResetForTests();
    platform::Scene prefsScene;
    testing::ConfigScreen screen(prefsScene);
    EnginePrefs prefs(screen.Ui(), 0);
    prefs.volBgm.value = 80;
    prefs.volBgmVoice.value = 40;
    prefs.volBgv.value = 70;
    MixerGroups::SetPreferences(&prefs);
    MixerGroups::ApplyPreferences(prefs);
    // The undisturbed music level, which must return once the voice ends.
    const float musicDb = MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm);

    testing::AdvScene s;
    VoiceHost host;
    s.adv->SetHost(&host);

    struct Case {
        const char* what;
        bool shown;
        bool ducked;
    };
    for (const Case& c : {Case{"hidden window: the mixer is told nothing", false, false},
                          Case{"shown window: music at the voice level", true, true}}) {
        SCOPED_TRACE(c.what);
        // Whether the canvas is active decides if the window counts as shown.
        s.canvas->SetActive(c.shown);
        host.voicePlays = true;
        s.adv->VoiceStarted();
        EXPECT_EQ(s.adv->voicePlaying, c.ducked);
        // Polls the voice again, which must not undo what VoiceStarted has set.
        s.adv->FrameProcesses();
        EXPECT_EQ(s.adv->voicePlaying, c.ducked) << "followed while the voice plays";
        if (c.ducked) {
            // Levels use the natural logarithm: 40 of 100 gives 20 * ln(0.4), about -18.3.
            EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), 20.0f * std::log(0.4f), 1e-3);
            // The bgv channel is practically silent while the voice plays, and returns to about
            // -7.1 for its 70 of 100.
            EXPECT_LT(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgv), -270.0f);
        } else {
            EXPECT_FLOAT_EQ(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), musicDb);
        }
        host.voicePlays = false;
        // No call announces the end; the frame update finds it by asking the host.
        s.adv->FrameProcesses();
        EXPECT_FALSE(s.adv->voicePlaying);
        EXPECT_FLOAT_EQ(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgm), musicDb) << "the music comes back";
        EXPECT_NEAR(MixerGroups::GetVolDb(MixerGroups::MixerChannel::bgv), 20.0f * std::log(0.7f), 1e-3);
    }
    MixerGroups::ResetForTests();
}

}  // namespace
}  // namespace bramble
