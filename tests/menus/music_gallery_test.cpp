// The music gallery's player logic over a recording host: stepping over the heard tracks with
// wrap, nothing to step to when nothing is heard, shuffle keeping the current track, the end of a
// track followed only on the edge to silence, and the grid's geometry and scroll rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "menus/ui_music_gallery.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"

namespace bramble {
namespace {

struct RecordingHost : TrackChanger::Host {
    std::vector<std::string> tracks = {"spring", "bgm91", "summer", "autumn", "winter"};
    std::set<std::string> heard;
    std::vector<std::string> played;
    bool loop = false;
    int loopsCleared = 0;
    bool meant = false, sounding = false;

    std::vector<std::string> Tracks() const override { return tracks; }
    bool Heard(std::string_view file) const override { return heard.count(std::string(file)) > 0; }
    void PlayMusic(std::string_view file) override {
        played.emplace_back(file);
        meant = sounding = true;
    }
    bool MusicLoop() const override { return loop; }
    void ClearMusicLoop() override { ++loopsCleared; }
    bool MusicMeantToPlay() const override { return meant; }
    bool MusicSounding() const override { return sounding; }
};

class TrackChangerTest : public ::testing::Test {
protected:
    TrackChangerTest() : scene(clock), frame(scene) {
        TrackChanger::SetHost(&host);
        object = &scene.CreateObject("GalleryMusic");
        object->SetActive(false);
    }
    ~TrackChangerTest() override { TrackChanger::SetHost(nullptr); }

    // Wakes the player on the host's list and runs its first frame.
    TrackChanger& Changer() {
        changer = &object->AddComponent<TrackChanger>();
        changed = changer->TrackChanged.Connect([this](std::int32_t i) { events.push_back(i); });
        object->SetActive(true);
        Frame();
        return *changer;
    }
    void Frame() {
        clock.Advance(1.0 / 60.0);
        frame.RunFrame();
    }

    RecordingHost host;
    platform::ManualClock clock;
    platform::Scene scene;
    platform::FrameDriver frame;
    platform::GameObject* object = nullptr;
    TrackChanger* changer = nullptr;
    platform::Connection changed;
    std::vector<std::int32_t> events;
};

TEST_F(TrackChangerTest, NextAndPreviousStepOverTheHeardTracksAndWrap) {
    struct Case {
        const char* what;
        std::set<std::string> heard;
        std::int32_t from, dir, to;
    };
    const std::vector<Case> cases = {
        {"the next heard one", {"bgm91", "autumn"}, 1, +1, 3},
        {"back past the unheard", {"spring", "bgm91", "autumn"}, 3, -1, 1},
        {"from the first position back to the last", {"spring", "winter"}, 0, -1, 4},
        {"from the last forward to the first", {"spring", "winter"}, 4, +1, 0},
        {"the only heard track again", {"bgm91"}, 1, +1, 1},
    };
    TrackChanger& c = Changer();
    EXPECT_EQ(c.playOrder(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host.heard = k.heard;
        c.Play(k.from);
        host.played.clear();
        events.clear();
        c.BgmNext(k.dir);
        EXPECT_EQ(c.CurrentTrack(), k.to);
        EXPECT_EQ(c.position(), k.to);
        EXPECT_EQ(host.played, (std::vector<std::string>{host.tracks[static_cast<std::size_t>(k.to)]}));
        EXPECT_EQ(events, (std::vector<std::int32_t>{k.to}));
    }
}

TEST_F(TrackChangerTest, WithNothingHeardNextDoesNothing) {
    TrackChanger& c = Changer();
    c.Reset();
    host.played.clear();
    for (std::int32_t dir : {+1, -1}) c.BgmNext(dir);
    EXPECT_EQ(c.CurrentTrack(), 1);
    EXPECT_TRUE(host.played.empty());
    EXPECT_TRUE(events.empty());
    // No tracks at all: nothing either, and no title track to make current.
    host.tracks.clear();
    platform::GameObject& other = scene.CreateObject("other");
    TrackChanger& empty = other.AddComponent<TrackChanger>();
    Frame();
    empty.BgmNext(+1);
    empty.Resume();
    empty.Reset();
    EXPECT_EQ(empty.CurrentTrack(), -1);
    EXPECT_TRUE(host.played.empty());
}

TEST_F(TrackChangerTest, PlayResumeAndTheLoopPreference) {
    TrackChanger& c = Changer();
    c.Resume();  // no current track: the first
    c.Play(0);   // the current one already: nothing
    c.Play(3);
    c.Play(9);   // no such track
    EXPECT_EQ(host.played, (std::vector<std::string>{"spring", "autumn"}));
    EXPECT_EQ(host.loopsCleared, 2) << "a track plays once while the loop preference is off";
    host.loop = true;
    c.Resume();
    EXPECT_EQ(host.loopsCleared, 2);
    EXPECT_TRUE(events.empty()) << "only the steps raise TrackChanged";
}

TEST_F(TrackChangerTest, ShuffleKeepsTheCurrentTrackAndOffRestoresTheFileOrder) {
    TrackChanger& c = Changer();
    c.Play(2);
    c.Shuffle();
    EXPECT_EQ(c.CurrentTrack(), 2);
    EXPECT_EQ(c.playOrder()[static_cast<std::size_t>(c.position())], 2);
    std::vector<std::int32_t> sorted = c.playOrder();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // Playing a track takes its place in the shuffled order; so does the title track on Reset.
    c.Play(4);
    EXPECT_EQ(c.playOrder()[static_cast<std::size_t>(c.position())], 4);
    c.Reset();
    EXPECT_EQ(c.playOrder()[static_cast<std::size_t>(c.position())], 1);
    c.DisableShuffle();
    EXPECT_EQ(c.playOrder(), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.position(), 1);
}

TEST_F(TrackChangerTest, TheEndOfATrackLeadsToTheNextOnceAndOnlyWhileShown) {
    host.heard = {"spring", "summer"};
    TrackChanger& c = Changer();
    // Meant to play but not sounding yet (a track starting): no step.
    host.meant = true;
    host.sounding = false;
    Frame();
    EXPECT_TRUE(host.played.empty());
    c.Play(0);
    Frame();
    // The track ends: one step to the next heard track.
    host.sounding = false;
    Frame();
    EXPECT_EQ(c.CurrentTrack(), 2);
    EXPECT_EQ(host.played, (std::vector<std::string>{"spring", "summer"}));
    Frame();
    EXPECT_EQ(host.played.size(), 2u);
    // Stopped on purpose (not meant to play): no step.
    host.meant = false;
    host.sounding = false;
    Frame();
    EXPECT_EQ(host.played.size(), 2u);
    // Hidden: a track that ends is not followed.
    host.meant = host.sounding = true;
    Frame();
    object->SetActive(false);
    host.sounding = false;
    Frame();
    EXPECT_EQ(host.played.size(), 2u);
}

TEST(MusicGrid, PlacesAndContentFollowTheTrackCount) {
    struct Case {
        std::int32_t index;
        float x, y;
    };
    for (const Case& c : std::vector<Case>{{0, -394.0f, -67.5f}, {1, 394.0f, -67.5f}, {2, -394.0f, -202.5f},
                                           {24, -394.0f, -1687.5f}}) {
        const platform::Vector2 at = UIMusic::TrackPosition(c.index);
        EXPECT_FLOAT_EQ(at.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(at.y, c.y) << c.index;
    }
    EXPECT_FLOAT_EQ(UIMusic::ContentHeight(25), 1890.0f);
    EXPECT_FLOAT_EQ(UIMusic::ContentHeight(3), 405.0f);
}

TEST(MusicGrid, ASelectedRowOutOfViewIsScrolledIn) {
    struct Case {
        const char* what;
        std::int32_t index, count;
        float position, expected;  // -1: no scroll
    };
    const std::vector<Case> cases = {
        {"row 10 below rows 0 to 3", 20, 25, 0.0f, 7.0f / 9.0f},
        {"a row in view", 6, 25, 0.0f, -1.0f},
        {"a row above the view", 0, 25, 1.0f, 0.0f},
        {"four rows or fewer never scroll", 7, 8, 0.0f, -1.0f},
        // 0.25 of a span of 2 is 0.5: the first row in view rounds to 0 (halves to even), so
        // row 4 is out of view.
        {"halves to the even neighbour", 8, 12, 0.25f, 0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(UIMusic::ScrollFor(c.index, c.count, c.position), c.expected) << c.what;
}

}  // namespace
}  // namespace bramble
