// The sample's music gallery and episode select through the real engine: the gallery opens over
// the title without restarting its music, lists the tracks in bgm.csv's order, steps over the
// heard ones, follows a track's end only while shown and gives the title its music back; the
// episode select lists the sample's two episodes and starts one at its label in "replay".

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/audio/audio_channel.h"
#include "menus/ui_episode_select.h"
#include "menus/ui_music_gallery.h"
#include "menus/ui_title.h"
#include "ops/script_ops.h"
#include "platform/audio_engine.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "script/read_tracker.h"
#include "script/script_flags.h"
#include "script/script_bramble.h"
#include "state/save_data_file.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

class SampleExtras : public ::testing::Test {
protected:
    SampleExtras() : dir(fs::temp_directory_path() / ("bramble-e2e-extras-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir / "cache");
    }
    ~SampleExtras() override { fs::remove_all(dir); }

    void Start() {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = dir.string();
        options.maxFrames = 40000;
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); });
        session->stayAtTitle = true;
        session->stallSeconds = 600.0;
        // Up to the title, and its music 0.5 s later.
        ASSERT_TRUE(StepUntil([&] { return engine().lateLoadDone() && flow().top() == flow().titleMenu; }));
        Frames(60);
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    AudioChannel& bgm() { return *engine().achannels.bgm; }
    std::string Music() { return bgm().fn.value_or(""); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    bool StepUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 0; i < limit && !done(); ++i)
            if (session->Step().has_value()) return false;
        return done();
    }

    fs::path dir;
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;
};

TEST_F(SampleExtras, TheMusicGalleryStepsOverTheHeardTracks) {
    Start();
    ASSERT_EQ(Music(), "bgm91");
    int starts = 0;
    platform::AudioEngine::Instance().SetStartObserverForTests([&](const platform::AudioSource&) { ++starts; });
    // Reached from another gallery (a pushed screen), which it replaces.
    flow().OpenOptions();
    flow().OpenGalleryMusic();
    Frames(3);
    ASSERT_EQ(flow().top(), flow().galleryMusic);
    UIMusic& music = *flow().galleryMusic->GetComponent<UIMusic>();
    ASSERT_EQ(music.tracks().size(), 3u);
    // Opening it restarted nothing: the title music plays on (once, its loop cleared).
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(Music(), "bgm91");
    EXPECT_TRUE(bgm().targetActive);
    EXPECT_FALSE(bgm().loop());
    // bgm.csv's order, titles in English; only the title music has been heard, and it is current.
    const std::vector<std::string> titles = {"The Greenhouse", "Title", "Evening"};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        platform::GameObject& item = music.tracks()[i]->gameObject();
        EXPECT_EQ(item.name(), "item" + std::to_string(i));
        EXPECT_EQ(item.GetComponentInChildren<platform::Text>()->text(), titles[i]);
        EXPECT_EQ(music.tracks()[i]->interactable(), i == 1) << i;
        EXPECT_EQ(music.tracks()[i]->isOn(), i == 1) << i;
        const platform::Vector2 at = item.rectTransform()->anchoredPosition();
        EXPECT_FLOAT_EQ(at.x, i % 2 == 0 ? -394.0f : 394.0f);
        EXPECT_FLOAT_EQ(at.y, -135.0f * (static_cast<float>(i / 2) + 0.5f));
    }
    EXPECT_FLOAT_EQ(music.content()->rectTransform()->sizeDelta().y, 405.0f);
    EXPECT_FALSE(flow().galleryMusic->Find("TrackArea/Scrollbar")->activeSelf()) << "every row is in view";
    // A track not heard cannot be chosen.
    music.tracks()[2]->Click();
    EXPECT_EQ(Music(), "bgm91");

    // Heard in the story: the greenhouse; next skips the evening and wraps to it, previous comes back.
    engine().imgtrack->ItemUnlock("greenhouse");
    music.RefreshUI();
    ASSERT_TRUE(music.Press("next"));
    EXPECT_EQ(Music(), "greenhouse");
    EXPECT_TRUE(music.tracks()[0]->isOn());
    EXPECT_FALSE(music.tracks()[1]->isOn());
    const platform::Color current = music.currentTrackColor;
    EXPECT_FLOAT_EQ(music.tracks()[0]->gameObject().GetComponent<platform::Image>()->color.b, current.b);
    EXPECT_FLOAT_EQ(music.tracks()[0]->gameObject().GetComponent<platform::Image>()->color.r, current.r);
    EXPECT_FLOAT_EQ(music.tracks()[1]->gameObject().GetComponent<platform::Image>()->color.r, 1.0f);
    ASSERT_TRUE(music.Press("prev"));
    EXPECT_EQ(Music(), "bgm91");
    // Choosing a track plays it once.
    music.tracks()[0]->Click();
    EXPECT_EQ(Music(), "greenhouse");
    EXPECT_FALSE(bgm().loop());
    // It ends: the next heard track in play order follows.
    ASSERT_TRUE(StepUntil([&] { return Music() != "greenhouse"; }, 2000));
    EXPECT_EQ(Music(), "bgm91");
    EXPECT_EQ(music.trackChanger->CurrentTrack(), 1);
    EXPECT_TRUE(music.tracks()[1]->isOn());
    // Stop fades the music out; play starts the current track again.
    ASSERT_TRUE(music.Press("play"));
    Frames(90);
    EXPECT_FALSE(bgm().targetActive);
    ASSERT_TRUE(music.Press("play"));
    EXPECT_EQ(Music(), "bgm91");
    EXPECT_TRUE(bgm().targetActive);
    // Loop on: the track repeats as bgm.csv says, and the choice is kept.
    ASSERT_TRUE(music.Press("loop"));
    EXPECT_TRUE(engine().prefs->musicLoop.value);
    EXPECT_TRUE(bgm().loop());
    ASSERT_TRUE(music.Press("loop"));
    EXPECT_FALSE(bgm().loop());

    // Closed: the title is back with its music looping.
    ASSERT_TRUE(music.Press("close"));
    Frames(3);
    EXPECT_EQ(flow().top(), flow().titleMenu);
    EXPECT_TRUE(flow().titleMenu->activeSelf());
    EXPECT_EQ(Music(), "bgm91");
    EXPECT_TRUE(bgm().loop());
    // Hidden, the gallery follows no track's end.
    engine().ops->Op_bgm(std::string("greenhouse"), 0, -1.0f, 1.0f, 0);
    bgm().SetLoop(std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return !bgm().active(); }, 2000));
    Frames(5);
    EXPECT_EQ(Music(), "greenhouse");
    platform::AudioEngine::Instance().SetStartObserverForTests(nullptr);
}

TEST_F(SampleExtras, AnEpisodeStartsAtItsLabelOnce) {
    fs::copy_file(fs::path(BRAMBLE_SAMPLE_SERVER) / "ep1.dat", dir / "cache" / "ep1.dat");
    Start();
    // Once the story has set global flag 1, the title shows its "episode" button.
    engine().ops->flags().SetVal(1, true, 1);
    session->objects().title->ShowTitleMenu();
    Frames(180);  // the title's entrance
    ASSERT_TRUE(session->PressOnTitle("episode"));
    Frames(3);
    ASSERT_EQ(flow().top(), flow().episodelist);
    auto& list = *flow().episodelist->GetComponent<UIEpisodeSelect>();
    // The sample's two episodes, laid out from the top; the entry of all episodes never shows.
    const std::vector<EpisodeButton*> buttons = list.buttons();
    ASSERT_EQ(buttons.size(), 6u);
    for (EpisodeButton* b : buttons) {
        SCOPED_TRACE(b->EpisodeNumber);
        const bool shown = b->EpisodeNumber == 1 || b->EpisodeNumber == 2;
        EXPECT_EQ(b->gameObject().activeSelf(), shown);
        if (!shown) continue;
        const platform::RectTransform& rt = *b->RectTransform();
        EXPECT_FLOAT_EQ(rt.anchoredPosition().y, -(105.0f + 372.0f * static_cast<float>(b->EpisodeNumber - 1)));
        EXPECT_FLOAT_EQ(rt.sizeDelta().y, 322.0f);
        EXPECT_FLOAT_EQ(b->DisableOverlay()->fillAmount, 0.0f);
        EXPECT_TRUE(b->Button()->interactable());
        platform::GameObject* name = b->gameObject().Find("Name");
        ASSERT_NE(name->GetComponent<platform::Image>()->sprite, nullptr);
        EXPECT_FLOAT_EQ(name->rectTransform()->anchoredPosition().x, 550.0f);
    }
    EXPECT_FLOAT_EQ(list.episodegrp()->rectTransform()->sizeDelta().y, 105.0f + 2 * 372.0f + 55.0f);
    EXPECT_NE(list.heading()->GetComponent<platform::Image>()->sprite, nullptr);

    // Episode 1 is there: a tap (and a second one, a double tap) starts it once, at its label.
    buttons[1]->Button()->Click();
    buttons[1]->Button()->Click();
    buttons[2]->Button()->Click();
    EXPECT_TRUE(list.starting());
    ScriptBramble& script = *engine().actscr;
    EXPECT_EQ(script.scrName, "replay");
    ASSERT_GE(script.scrCurLine, 0);
    EXPECT_EQ(script.lines[static_cast<std::size_t>(script.scrCurLine)], "episode_1:");
    EXPECT_EQ(script.episodeNumber, 1);
    EXPECT_FALSE(flow().episodelist->GetComponent<platform::CanvasGroup>()->interactable);
    // 2 s later the game opens on the episode's first line.
    ASSERT_TRUE(StepUntil([&] { return !lines.empty(); }));
    EXPECT_EQ(flow().mode, UIFlow::RunState::game);
    EXPECT_EQ(lines.front(), "Spring came late that year, but it came.");
    EXPECT_EQ(lines.size(), 1u) << "the story went on once";

    // Opened in the story and closed, the reader's place is autosaved before the title opens.
    flow().OpenEpisodeSelect();
    Frames(3);
    ASSERT_EQ(flow().top(), flow().episodelist);
    list.Close();
    bool saved = false;
    for (const auto& f : fs::recursive_directory_iterator(dir))
        saved = saved || f.path().filename() == SaveDataFile::NameSaveStr(SaveDataFile::kAutosaveSlot);
    EXPECT_TRUE(saved);
    ASSERT_TRUE(StepUntil([&] { return flow().mode == UIFlow::RunState::title && flow().top() == flow().titleMenu; }));
}

TEST_F(SampleExtras, AnEpisodeNotDownloadedStartsNothingAndAsksForItsPackage) {
    Start();
    flow().OpenEpisodeSelect();
    Frames(3);
    auto& list = *flow().episodelist->GetComponent<UIEpisodeSelect>();
    const std::string before = engine().actscr->scrName;
    list.OnEpisodeTapped(2);
    EXPECT_FALSE(list.starting());
    EXPECT_EQ(engine().actscr->scrName, before);
    EXPECT_EQ(flow().mode, UIFlow::RunState::title);
    // Closed at the title: back to it.
    list.Close();
    EXPECT_EQ(flow().top(), flow().titleMenu);
    ASSERT_TRUE(StepUntil([&] { return flow().download->activeInHierarchy(); }, 300));
}

}  // namespace
}  // namespace bramble
