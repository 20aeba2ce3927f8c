// The audio operations of ScriptOps on sixteen real channels, with synthetic sounds.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "core/obj_timing.h"
#include "core/random.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/audio/fake_decode.h"
#include "ops/script_ops.h"
#include "platform/audio_pull_device.h"
#include "platform/packaged_assets.h"
#include "prefs/config_screen.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_tip.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

// The operations run against a FakeHost whose sixteen channels are real AudioChannel components,
// and the tests read the channel state back or pull mixed samples from the device. The fixture's
// opener records each path and returns a synthetic stream of this many frames, so no sound files
// are needed. BgmTableTest takes another path: it packs a bgm.csv into a package, and constructing
// ScriptOps fills the loop and title tables from it. Mixer groups, the asset package group, the
// random seed and the start observer are shared state, so the tests reset what they touch.
constexpr std::int64_t kFrames = 48000;

// The test's side of ScriptOps: plain fields steer the answers, and calls that report something
// are recorded. TextWindow returns null, so the operations here run without a text window.
struct FakeHost final : ScriptOps::Host {
    // Not owned: the channels belong to the fixture's scene.
    std::array<AudioChannel*, 16> channels{};
    bool skipping = false;
    bool inGame = false;
    // Null unless a test sets it, and not owned. InvalidateSoundsSkipsMusicAndLoops plays a voice
    // with it still null, so Op_voice has to work without preferences.
    const EnginePrefs* prefs = nullptr;
    std::vector<std::string> unlocked;
    int voiceStarts = 0;

    UIAdv* TextWindow() override { return nullptr; }
    void AddBacklogSnapshot() override {}
    void SetScriptWait(std::unique_ptr<ObjTiming>) override {}
    AudioChannel* Channel(std::int32_t index) override {
        // An index outside the sixteen channels gives null instead of reading past the array.
        return index >= 0 && index < 16 ? channels[static_cast<std::size_t>(index)] : nullptr;
    }
    bool Skipping() const override { return skipping; }
    const EnginePrefs* Prefs() const override { return prefs; }
    bool InGame() const override { return inGame; }
    void UnlockItem(const std::string& name) override { unlocked.push_back(name); }
    void VoiceStarted() override { ++voiceStarts; }
};

class OpsAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mixer groups outlive a single test, so they are reset on both sides: a volume left by an
        // earlier test would change the levels checked here.
        MixerGroups::ResetForTests();
        for (std::size_t i = 0; i < 16; ++i) {
            host.channels[i] = &scene.CreateObject("ch" + std::to_string(i)).AddComponent<AudioChannel>();
            // A channel made this way has to be told its own number; it is kept equal to the array
            // index, so Ch(2) is the channel named by value 2.
            host.channels[i]->ch = static_cast<AudioChannel::ChName>(i);
        }
        ops.SetAudioOpener([this](const std::string& path) -> std::unique_ptr<IAudioStream> {
            // Recorded before the check for a missing file, so a failed open also appears in the
            // list.
            opened.push_back(path);
            // Any name containing "missing" behaves like a file that is not there.
            if (path.find("missing") != std::string::npos) return nullptr;
            return std::make_unique<AudioStream>(std::make_unique<testing::FakeDecode>(kFrames, 600));
        });
    }
    void TearDown() override { MixerGroups::ResetForTests(); }
    AudioChannel& Ch(std::int32_t i) { return *host.channels[static_cast<std::size_t>(i)]; }

    // Members are destroyed in reverse order, so the device outlives the scene with its channels,
    // and host outlives the ops that hold a reference to it.
    platform::PullAudioDevice device;
    platform::Scene scene;
    FakeHost host;
    // The fixture opens no package, so the tests enter loops and titles into its tables by hand.
    ScriptOps ops{host};
    std::vector<std::string> opened;
};

TEST_F(OpsAudioTest, StopAndFadeFormsOfTheCurrentSound) {
    struct Case {
        // No name means stop, and ":v" means change the volume of what is playing. Without a fade,
        // though, ":v" stops the music just as no name does.
        std::optional<std::string> name;
        std::int32_t fade;
        // active is whether the channel is still playing now, targetActive whether it is meant to
        // go on. A fade-out has the first true and the second false until it ends.
        bool active, targetActive, fading;
    };
    const Case cases[] = {
        {std::nullopt, 0, false, false, false},
        {std::string(":v"), 0, false, false, false},
        {std::nullopt, 500, true, false, true},          // fades out, stops at the end
        {std::string(":v"), 500, true, true, true},      // fades to the new volume, keeps playing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name.value_or("<none>") << " " << c.fade);
        // The track loops and is started afresh for each case, so the case before cannot have left
        // it stopped or faded.
        ops.bgmloop["theme"] = BgmLoop{0, 1000};
        ops.Op_bgm(std::string("theme"), 0, 0.0f, 1.0f, 0);
        ASSERT_TRUE(Ch(0).active());
        // The arguments after the fade are the start and the end volume. The music plays at 1.0,
        // so a fade to 0.5 is a change of 0.5 - 1.0 = -0.5, spread over 500 ms, which the timer
        // holds as 0.5 s.
        ops.Op_bgm(c.name, c.fade, -1.0f, 0.5f, 0);
        EXPECT_EQ(Ch(0).active(), c.active);
        EXPECT_EQ(Ch(0).targetActive, c.targetActive);
        EXPECT_EQ(Ch(0).timerfade() != nullptr, c.fading);
        if (c.fading) {
            EXPECT_FLOAT_EQ(Ch(0).targetVol, 0.5f);
            EXPECT_FLOAT_EQ(Ch(0).dv, -0.5f) << "a negative start is the current volume";
            EXPECT_FLOAT_EQ(Ch(0).timerfade()->te, 0.5f);
        }
    }
}

TEST_F(OpsAudioTest, MusicTakesItsLoopFromTheTableAndUnlocks) {
    ops.bgmloop["theme"] = BgmLoop{100, 900};
    // The last argument delays the start by that many frames, which the pulled samples below
    // confirm.
    ops.Op_bgm(std::string("theme"), 0, 0.0f, -1.0f, 480);
    AudioChannel& bgm = Ch(0);
    EXPECT_EQ(opened.back(), "theme.opus");
    EXPECT_EQ(bgm.fn, "theme");
    EXPECT_TRUE(bgm.loop());
    EXPECT_EQ(bgm.stream()->looppoints(), (BgmLoop{100, 900}));
    EXPECT_FLOAT_EQ(bgm.sourceVolume(), 1.0f) << "an end volume of -1 is heard at full volume";
    EXPECT_EQ(host.unlocked, std::vector<std::string>{"theme"});
    // The output holds two samples per frame, so 2 * 479 is the last silent frame and 2 * 480 the
    // first frame of the sound. Pulling 481 frames is just enough to reach it.
    const auto out = device.Pull(481);
    EXPECT_EQ(out[2 * 479], 0.0f) << "scheduled 480 frames later";
    EXPECT_EQ(out[2 * 480], testing::FrameValue(0));

    // A name the table does not list plays once, logged, instead of failing.
    log::Capture capture;
    // The log capture has to exist before this call to see its message.
    ops.Op_bgm(std::string("Unlisted"), 0, 0.0f, 1.0f, 0);
    EXPECT_TRUE(capture.contains("not in bgm.csv"));
    EXPECT_EQ(bgm.fn, "Unlisted");
    EXPECT_TRUE(bgm.active());
    EXPECT_FALSE(bgm.loop());

    // A missing file leaves the channel cleared.
    ops.Op_bgm(std::string("missing"), 0, 0.0f, 1.0f, 0);
    EXPECT_EQ(bgm.stream(), nullptr);
    EXPECT_FALSE(bgm.active());
}

TEST_F(OpsAudioTest, MusicTitleTipInGameOnlyByTheExactName) {
    UITip& tip = scene.CreateObject("tip").AddComponent<UITip>();
    // Called by hand, since no frame loop runs here to start the component.
    tip.Start();
    ops.bgmloop["theme"] = BgmLoop{0, 100};
    // This spelling gets its own loop entry, so the last call below differs in the title lookup
    // alone and not in whether the track is known.
    ops.bgmloop["Theme"] = BgmLoop{0, 100};
    ops.bgmtitle["theme"] = {"Theme en", "Theme jp", "Theme cn", "Theme tc"};
    ops.Op_bgm(std::string("theme"), 0, 0.0f, 1.0f, 0);
    EXPECT_TRUE(tip.shown().empty()) << "no tip outside the game";
    host.inGame = true;
    ops.Op_bgm(std::string("theme"), 0, 0.0f, 1.0f, 0);
    ASSERT_EQ(tip.shown().size(), 1u);
    // The tip is in the current language, which this test does not set, so the expected title is
    // picked by the same index.
    const std::size_t lang = static_cast<std::size_t>(UtilText::CurrentLanguage());
    EXPECT_EQ(tip.shown()[0].infotext, ops.bgmtitle["theme"][lang]);
    EXPECT_EQ(tip.shown()[0].iconpath, "tip");
    EXPECT_EQ(tip.shown()[0].priority, 30);
    EXPECT_FLOAT_EQ(tip.shown()[0].t, 3.0f);
    ops.Op_bgm(std::string("Theme"), 0, 0.0f, 1.0f, 0);
    EXPECT_EQ(tip.shown().size(), 1u) << "titles are filed lower-cased and looked up as given";
    EXPECT_EQ(host.unlocked, (std::vector<std::string>{"theme", "theme", "Theme"})) << "unlocked with or without a tip";
}

TEST_F(OpsAudioTest, SoundEffectChannelTable) {
    struct Case {
        std::int32_t slot;
        std::int32_t channel;
    };
    const Case cases[] = {{0, 12}, {4, 12}, {-1, 12}, {1, 13}, {2, 14}, {3, 15}, {-2, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Slots 0, 4 and -1 share channel 12. A separate name for each shows that the call really
        // replaced the sound before it.
        const std::string name = "se" + std::to_string(c.slot);
        ops.Op_sfx(name, c.slot, 0.5f, 0.0f, 0, false, 0, 0, 1.0f);
        EXPECT_EQ(Ch(c.channel).fn, name);
        EXPECT_TRUE(Ch(c.channel).active());
        EXPECT_EQ(opened.back(), name + ".ogg");
    }
}

TEST_F(OpsAudioTest, SoundEffectOptionsAndSkipping) {
    host.skipping = true;
    ops.Op_sfx(std::string("door"), 0, 1.0f, 0.0f, 0, false, 0, 0, 1.0f);
    // The list is empty because the operation returns before it opens a file, not because it stops
    // the sound afterwards.
    EXPECT_TRUE(opened.empty()) << "a one-shot effect is dropped while skipping";
    ops.Op_sfx(std::string("rain"), 1, 0.8f, -0.5f, 0, true, 0, 0, 1.0f);
    AudioChannel& rain = Ch(13);
    EXPECT_TRUE(rain.active()) << "a looping one plays";
    EXPECT_TRUE(rain.loop());
    // Effects have no loop table, so a looping one repeats from frame 0 to the end of the file.
    EXPECT_EQ(rain.stream()->looppoints(), (BgmLoop{0, static_cast<std::int32_t>(kFrames)}));
    EXPECT_FLOAT_EQ(rain.Vol(), 0.8f);
    EXPECT_FLOAT_EQ(rain.Pan(), -0.5f);
    host.skipping = false;

    // After the slot come volume, pan, fade in milliseconds, the loop flag and the start position
    // in samples; the last argument is the pitch.
    ops.Op_sfx(std::string("bell"), 2, 0.6f, 0.0f, 400, false, 2000, 0, 2.0f);
    AudioChannel& bell = Ch(14);
    EXPECT_FALSE(bell.loop());
    EXPECT_FLOAT_EQ(bell.Pitch(), 2.0f);
    EXPECT_EQ(bell.posSamples(), 2000) << "the START position";
    // The fade is needed for the 400 ms given above; without a fade time there would be no timer
    // to look at.
    ASSERT_NE(bell.timerfade(), nullptr);
    EXPECT_EQ(bell.fadeType, AudioChannel::AudioFadeType::FADE_IN);
    EXPECT_FLOAT_EQ(bell.dv, 0.6f) << "fades in from 0";
}

TEST_F(OpsAudioTest, ASoundIsFirstHeardAtItsFadesStartWithItsPanAndPitch) {
    // What the audio thread hears when a buffer is mixed right after the start: never a full
    // level blip before the fade-in, never the default pan or pitch.
    struct Heard {
        // The defaults match none of the expected values, so a case in which no source starts
        // fails instead of passing by chance.
        float volume = -1, pan = -9, pitch = -9;
    };
    struct Case {
        const char* what;
        std::function<void()> op;
        std::int32_t channel;
        Heard expected;
    };
    // The source gets the square of the script's volume: a fade starting at 0.2 is heard at 0.2 *
    // 0.2 = 0.04, and a plain 0.5 at 0.25. Pan and pitch pass through as given.
    const Case cases[] = {
        {"music fading in from 0.2", [&] { ops.Op_bgm(std::string("theme"), 500, 0.2f, 0.8f, 0); }, 0, {0.04f, 0.0f, 1.0f}},
        {"effect fading in", [&] { ops.Op_sfx(std::string("bell"), 2, 0.6f, -0.5f, 400, false, 0, 0, 2.0f); }, 14, {0.0f, -0.5f, 2.0f}},
        {"effect without fade", [&] { ops.Op_sfx(std::string("door"), 0, 0.5f, 0.25f, 0, false, 0, 0, 1.5f); }, 12, {0.25f, 0.25f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Heard heard;
        // Called when a source starts, so it sees the values of that moment and not those set
        // later in the same operation.
        platform::AudioEngine::Instance().SetStartObserverForTests([&](const platform::AudioSource& s) {
            heard = {s.volume(), s.panStereo(), s.pitch()};
        });
        c.op();
        // The observer belongs to the engine and refers to the local heard, so it must be removed
        // before this round of the loop ends.
        platform::AudioEngine::Instance().SetStartObserverForTests(nullptr);
        EXPECT_TRUE(Ch(c.channel).active());
        EXPECT_FLOAT_EQ(heard.volume, c.expected.volume);
        EXPECT_FLOAT_EQ(heard.pan, c.expected.pan);
        EXPECT_FLOAT_EQ(heard.pitch, c.expected.pitch);
    }
}

TEST_F(OpsAudioTest, BackgroundVoiceLoopsOverTheWholeFile) {
    // The 300 is a fade time, which a newly opened file does not use: it starts at its full 0.7.
    ops.Op_bgv(std::string("crowd"), 0.7f, 300);
    AudioChannel& bgv = Ch(10);
    EXPECT_EQ(opened.back(), "crowd.opus");
    EXPECT_TRUE(bgv.active());
    EXPECT_TRUE(bgv.loop());
    EXPECT_EQ(bgv.timerfade(), nullptr) << "no fade for a new file";
    EXPECT_FLOAT_EQ(bgv.Vol(), 0.7f);
    // With no name the background voice stops, at once for a fade of 0.
    ops.Op_bgv(std::nullopt, 0.0f, 0);
    EXPECT_FALSE(bgv.active());
}

TEST_F(OpsAudioTest, VoicesAndTheirVolumes) {
    platform::Scene prefsScene;
    bramble::testing::ConfigScreen screen(prefsScene);
    // The preferences read from the screen's controls, so the screen is made first and lives
    // longer. host.prefs borrows this local object and must not be used after the test body.
    EnginePrefs prefs(screen.Ui(), 0);
    prefs.volSysVoice.value = 40;
    host.prefs = &prefs;
    // The system volume applies to names that begin with "system/", slash included. The word
    // further inside the path, or without a slash, gives the default of 100.
    EXPECT_EQ(ScriptOps::volCharVoice("system/1/hello", &prefs), 40);
    EXPECT_EQ(ScriptOps::volCharVoice("a/system/hello", &prefs), 100);
    EXPECT_EQ(ScriptOps::volCharVoice("system", &prefs), 100);
    EXPECT_EQ(ScriptOps::volCharVoice("ch1/line", &prefs), 100);

    ops.Op_voice(std::string("system/1/hello"), 0);
    EXPECT_EQ(opened.back(), "system/1/hello.opus");
    // Volumes in the preferences are percentages: 40 becomes 0.4 on the channel.
    EXPECT_FLOAT_EQ(Ch(2).Vol(), 0.4f);
    EXPECT_TRUE(Ch(2).active());
    EXPECT_EQ(host.voiceStarts, 1);
    // Voice 3 plays on channel 3 + 2 = 5. The optional third argument is a percentage too, so 70
    // gives 0.7 for a name whose own volume is 100.
    ops.Op_voice(std::string("ch1/line"), 3, 70);
    EXPECT_FLOAT_EQ(Ch(5).Vol(), 0.7f);
    EXPECT_EQ(host.voiceStarts, 1) << "only the first voice channel tells the text window";

    host.skipping = true;
    // A skipped line still updates the channel's name and target state, although no stream is made
    // for it.
    ops.Op_voice(std::string("ch1/skipped"), 0);
    EXPECT_EQ(Ch(2).fn, "ch1/skipped") << "a skipped line keeps its voice's name";
    EXPECT_TRUE(Ch(2).targetActive);
    EXPECT_EQ(opened.back(), "ch1/line.opus") << "nothing is opened while skipping";
    host.skipping = false;

    const std::size_t before = opened.size();
    ops.Op_voice(std::string(""), 0);
    ops.Op_voice(std::nullopt, 0);
    // The range has to be checked before 2 is added: voice 8 would land on channel 10, where
    // Op_bgv plays, and voice -1 on channel 1.
    ops.Op_voice(std::string("x"), 8);
    ops.Op_voice(std::string("x"), -1);
    EXPECT_EQ(opened.size(), before) << "no name, or a channel outside 0..7, plays nothing";
}

TEST_F(OpsAudioTest, SystemVoicesPickAnEnabledCharacter) {
    platform::Scene prefsScene;
    bramble::testing::ConfigScreen screen(prefsScene);
    EnginePrefs prefs(screen.Ui(), 0);
    prefs.sysVoice.value = true;
    host.prefs = &prefs;
    struct Case {
        std::int32_t bits;
        std::vector<std::string> allowed;
    };
    // Each bit enables one character: value 1 is character 1, value 2 is character 2, and 3 is
    // both. Bit value 4 matches no character and behaves like 0.
    const Case cases[] = {{1, {"system/1/title.opus"}}, {2, {"system/2/title.opus"}},
                          {3, {"system/1/title.opus", "system/2/title.opus"}}, {0, {}}, {4, {}}};
    // A fixed seed makes the picks the same in each run; the reset at the end keeps it from
    // reaching other tests.
    random::Seed(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        prefs.systemVoiceChars.value = c.bits;
        opened.clear();
        // Eight calls give the random choice room to stray. The check is that each pick is
        // allowed, not that both characters turn up.
        for (int i = 0; i < 8; ++i) ops.Op_voice_sys("title", 0);
        if (c.allowed.empty()) {
            EXPECT_TRUE(opened.empty()) << "no character enabled: nothing plays";
            continue;
        }
        ASSERT_EQ(opened.size(), 8u);
        for (const auto& p : opened) EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), p), c.allowed.end()) << p;
    }
    random::Reset();
}

TEST_F(OpsAudioTest, InvalidateSoundsSkipsMusicAndLoops) {
    // The music loops through its table entry and "rain" through its flag. These two stay wanted,
    // while the one-shot effect on channel 13 and the voice on channel 2 lose their target state.
    ops.bgmloop["theme"] = BgmLoop{0, 100};
    ops.Op_bgm(std::string("theme"), 0, 0.0f, 1.0f, 0);
    ops.Op_sfx(std::string("rain"), 0, 1.0f, 0.0f, 0, true, 0, 0, 1.0f);
    ops.Op_sfx(std::string("door"), 1, 1.0f, 0.0f, 0, false, 0, 0, 1.0f);
    ops.Op_voice(std::string("v1"), 0);
    ops.InvalidateSounds();
    EXPECT_TRUE(Ch(0).targetActive);
    EXPECT_TRUE(Ch(12).targetActive);
    EXPECT_FALSE(Ch(13).targetActive);
    EXPECT_FALSE(Ch(2).targetActive);
    EXPECT_TRUE(Ch(2).active()) << "the sound plays on";
}

// ScriptOps reads "bgm.csv" from the packages when it is made.
class BgmTableTest : public ::testing::Test {
protected:
    // Packs the text as the music table, writes the package to disk and makes it the current
    // source of assets. It has to run before a ScriptOps is constructed, since that is when the
    // table is read.
    void Use(std::string_view csv) {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        b.Add("def/bgm.csv", csv);
        const auto bytes = b.Build();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the package is opened for reading.
        std::ofstream(dir / "system.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The reader needs the same scramble parameters as the builder above, or it could not read
        // the package back.
        group = std::make_unique<PkMain>(
            PkMain::Settings{fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
        group->Open("system.dat", PkMain::PackageType::Bundled);
        // AssetIO gets a plain pointer while the fixture keeps ownership, so it must be reset
        // before the group goes away. TearDown does that ahead of the members' destruction.
        AssetIO::SetPackageGroup(group.get());
    }
    void TearDown() override { AssetIO::Reset(); }

    // Declared before the group so that the directory is still there when the group is destroyed.
    test_support::TempDir dir;
    std::unique_ptr<PkMain> group;
    FakeHost host;
};

TEST_F(BgmTableTest, LoopsAndTitlesWithTheirFallbacks) {
    // The fields are name, loop, then up to four titles, Japanese first and English second. The
    // loop is "start end", or an end alone with a start of 0. A newline after the last row is
    // accepted.
    Use("Theme|1000 5000|Jp1\nsecond|123456|Jp2|En2\nthird|77|Jp3|En3|Cn3|Tc3\nbare|88\n");
    ScriptOps ops(host);
    EXPECT_EQ(ops.bgmloop.at("Theme"), (BgmLoop{1000, 5000}));
    EXPECT_EQ(ops.bgmloop.at("second"), (BgmLoop{0, 123456}));
    EXPECT_EQ(ops.bgmloop.count("theme"), 0u) << "loops by exact name";
    using T = std::array<std::string, 4>;
    // Title keys are lower-cased, unlike loop keys, and the stored order is English, Japanese,
    // Chinese, traditional Chinese. A single title fills all four places; with two, the English
    // one also fills the Chinese places, as the next row shows.
    EXPECT_EQ(ops.bgmtitle.at("theme"), (T{"Jp1", "Jp1", "Jp1", "Jp1"}));
    EXPECT_EQ(ops.bgmtitle.at("second"), (T{"En2", "Jp2", "En2", "En2"}));
    EXPECT_EQ(ops.bgmtitle.at("third"), (T{"En3", "Jp3", "Cn3", "Tc3"}));
    EXPECT_EQ(ops.bgmtitle.count("bare"), 0u);
    // The titled tracks in the file's order, not sorted by name.
    EXPECT_EQ(ops.bgmorder, (std::vector<std::string>{"theme", "second", "third"}));
}

TEST_F(BgmTableTest, DamagedTablesFailConstruction) {
    // In order: an empty line between rows, a row without a loop, a name listed twice, three loop
    // numbers, a loop that is no number, and an end before the start.
    const char* bad[] = {"a|100\n\nb|200", "a|100\nonly", "a|100\na|200", "a|1 2 3", "a|x", "a|500 100"};
    for (const char* csv : bad) {
        SCOPED_TRACE(csv);
        Use(csv);
        EXPECT_THROW(ScriptOps ops(host), FormatError);
        // First the pointer is dropped, then the group it points to. This also closes the package
        // before the next round writes the same file again.
        AssetIO::Reset();
        group.reset();
    }
}

}  // namespace
}  // namespace bramble
