// The episode select over its built scene and a recording host: the episodes shown are those the
// game has a name picture for in the current language; a tap starts one episode even when
// "replay" lacks its label (said in the log), a second tap starts nothing more, and the story
// goes on once, 2 s later.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/scene_builder_musicep.h"
#include "media/image/image_data.h"
#include "menus/ui_episode_select.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace bramble {
namespace {

// Drives the built episode screen against a host that answers from plain fields and records the
// calls it gets. A test fills in the picture names, language and replay answer, shows the screen,
// then checks buttons and layout against the host's counters. Time comes from a manual clock
// stepped a sixtieth of a second per frame, so delays are counted in frames without real waiting.
// The host is registered through a static setter and must be in place before the list is shown.
struct RecordingHost : UIEpisodeList::Host {
    std::string lang = "en";
    std::set<std::string> pictures;
    ReplayStart answer = ReplayStart::atLabel;
    std::vector<std::int32_t> started;
    int continued = 0;
    int held = 0;

    std::string LanguageName() const override { return lang; }
    // A missing picture gives null and leaves held alone. A found one counts until ReleaseImage
    // gets it back, so held returns to 0 only when the grabs and releases balance.
    std::shared_ptr<ImageData> GrabImage(std::string_view name) override {
        if (!pictures.count(std::string(name))) return nullptr;
        auto image = std::make_shared<ImageData>();
        image->sprite = std::make_shared<platform::Sprite>();
        image->sprite->rect = platform::Rect{0, 0, 600, 140};
        ++held;
        return image;
    }
    void ReleaseImage(std::shared_ptr<ImageData>& image) override {
        if (image) --held;
        image.reset();
    }
    ReplayStart StartReplayAt(std::int32_t episode) override {
        // Recorded whatever the answer, so a replay that ends in failed is listed too.
        started.push_back(episode);
        return answer;
    }
    void ScriptContinue() override { ++continued; }
};

class EpisodeSelectTest : public ::testing::Test {
protected:
    EpisodeSelectTest() : scene(clock), frame(scene) {
        UIEpisodeList::SetHost(&host);
        platform::GameObject& area = scene.CreateUIObject("UIArea");
        area.rectTransform()->SetSizeDelta({1920, 1080});
        music = &scene.CreateUIObject("GalleryMusic", &area);
        episodes = &scene.CreateUIObject("EpisodeList", &area);
        // Hidden before they are built, so a test can still set pictures and language before Show
        // activates the list.
        music->SetActive(false);
        episodes->SetActive(false);
        BuildExtrasScreens(scene, *music, *episodes);
    }
    // Clears the static pointer before the host member is destroyed, so it cannot dangle into the
    // next test.
    ~EpisodeSelectTest() override { UIEpisodeList::SetHost(nullptr); }

    UIEpisodeSelect& Show() {
        episodes->SetActive(true);
        Frames(1);
        return *episodes->GetComponent<UIEpisodeSelect>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1.0 / 60.0);
            frame.RunFrame();
        }
    }
    std::vector<std::int32_t> Shown(const UIEpisodeList& list) const {
        std::vector<std::int32_t> out;
        for (EpisodeButton* b : list.buttons())
            if (b->gameObject().activeSelf()) out.push_back(b->EpisodeNumber);
        return out;
    }

    RecordingHost host;
    platform::ManualClock clock;
    platform::Scene scene;
    platform::FrameDriver frame;
    platform::GameObject* music = nullptr;
    platform::GameObject* episodes = nullptr;
};

TEST_F(EpisodeSelectTest, TheListFollowsTheNamePicturesOfTheLanguage) {
    for (int n = 1; n <= 5; ++n) host.pictures.insert("episode/en/start" + std::to_string(n));
    host.pictures.insert("episode/jp/start2");
    UIEpisodeSelect& list = Show();
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // 105 above the first row, 372 a row and 55 below the last: 105 + 5 * 372 + 55 = 2020.
    EXPECT_FLOAT_EQ(list.episodegrp()->rectTransform()->sizeDelta().y, 2020.0f);
    EXPECT_FLOAT_EQ(list.buttons()[5]->RectTransform()->anchoredPosition().y, -(105.0f + 4 * 372.0f));
    // Switched to Japanese and shown again: that language's pictures, the others let go.
    episodes->SetActive(false);
    host.lang = "jp";
    Show();
    EXPECT_EQ(Shown(list), (std::vector<std::int32_t>{2}));
    // The index is the episode number, but rows count only the shown episodes: episode 2 is alone
    // here and takes the first row.
    EXPECT_FLOAT_EQ(list.buttons()[2]->RectTransform()->anchoredPosition().y, -105.0f);
    EXPECT_FLOAT_EQ(list.episodegrp()->rectTransform()->sizeDelta().y, 105.0f + 372.0f + 55.0f);
    EXPECT_EQ(host.held, 1);
    scene.Destroy(*episodes);
    Frames(1);
    EXPECT_EQ(host.held, 0);
}

TEST_F(EpisodeSelectTest, AMissingLabelIsLoggedAndTheEpisodeStillStartsOnce) {
    host.pictures = {"episode/en/start1", "episode/en/start2"};
    host.answer = RecordingHost::ReplayStart::labelMissing;
    UIEpisodeSelect& list = Show();
    log::Capture capture;
    list.OnEpisodeTapped(2);
    list.OnEpisodeTapped(2);
    list.OnEpisodeTapped(1);
    EXPECT_TRUE(capture.contains("no label \"episode_2:\""));
    EXPECT_EQ(host.started, (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(list.starting());
    // 60 frames are 1 s, inside the delay; 70 more make 130 frames, about 2.17 s, past it.
    Frames(60);
    EXPECT_EQ(host.continued, 0);
    Frames(70);
    EXPECT_EQ(host.continued, 1);
    Frames(200);
    EXPECT_EQ(host.continued, 1);
    // A "replay" that cannot be run starts nothing and leaves the list to the reader.
    episodes->SetActive(false);
    Show();
    host.answer = RecordingHost::ReplayStart::failed;
    list.OnEpisodeTapped(1);
    // False takes two things: the earlier start no longer counts, and the failed answer has not
    // begun a new one.
    EXPECT_FALSE(list.starting());
    Frames(200);
    EXPECT_EQ(host.continued, 1);
}

}  // namespace
}  // namespace bramble
