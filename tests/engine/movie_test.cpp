// Movies through the real media decoder in the headless engine: one plays to its natural end and
// the screens come back, a click hides it early, a missing one is passed over; the frame-rate rules
// and where the file is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "fixtures/movie_builder.h"
#include "media/video/video.h"
#include "platform/app_services.h"
#include "platform/render.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using testing::EngineHarness;
using testing::GameWithMain;

// The eye-catch clip of the daytime: a bundled movie of the movie table.
const std::string kClip = "\xE3\x82\xA2\xE3\x82\xA4\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\x83\xE3\x83\x81\xE6\x98\xBC";

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fixtures::Movie HalfSecond() {
    fixtures::Movie m;
    m.frames = 15;  // half a second at the clip's 30 frames a second
    return m;
}

std::vector<std::uint8_t> SmallMovie(const fixtures::Movie& m = HalfSecond()) {
    auto bytes = fixtures::EncodeMovie(m);
    if (!bytes) throw std::runtime_error("this FFmpeg build cannot write the test movie");
    return *bytes;
}

// A story with a movie between two lines, the movie file in the packaged "video" folder.
struct MovieStory {
    explicit MovieStory(bool withFile = true, const fixtures::Movie& movie = HalfSecond())
        : h(GameWithMain("【A】before\nmovie " + kClip + "\n【A】after\n")) {
        if (withFile) WriteFile(h.gameDir / "video" / (kClip + ".mp4"), SmallMovie(movie));
        e = &h.Create();
        started = h.StartNewGame();
    }
    platform::GameObject& vobj() { return e->video->gameObject(); }
    EngineHarness h;
    EngineMain* e = nullptr;
    bool started = false;
};

TEST(Movie, PlaysToItsNaturalEndAndTheScreensComeBack) {
    MovieStory s;
    ASSERT_TRUE(s.started);
    ASSERT_EQ(s.h.text(), "before");
    platform::GameObject* below = s.e->uiflow->top();
    s.e->ClickADV(true);
    ASSERT_TRUE(s.e->video->active());
    EXPECT_EQ(s.e->uiflow->top(), &s.vobj());
    EXPECT_NEAR(s.e->video->len(), 0.5f, 0.05f);
    ASSERT_NE(s.e->video->image->texture, nullptr);
    EXPECT_EQ(s.e->video->image->texture->width(), 64);
    EXPECT_TRUE(s.e->video->image->enabled());
    // Its sound is on the movie channel.
    EXPECT_EQ(s.e->achannels.movie->fn, std::optional<std::string>("movie"));
    EXPECT_NE(s.e->achannels.movie->stream(), nullptr);
    // The movie shows until it has played through, then hides itself; the story goes on.
    const auto* player = dynamic_cast<const VideoDec*>(s.e->video->player());
    ASSERT_NE(player, nullptr);
    s.h.Frames(15);
    EXPECT_TRUE(s.e->video->active());
    EXPECT_GT(player->framesShown(), 3);
    ASSERT_TRUE(s.h.FramesUntil([&] { return !s.e->video->active(); }, 120));
    EXPECT_FALSE(s.vobj().activeSelf());
    EXPECT_EQ(s.e->uiflow->top(), below);
    EXPECT_EQ(s.e->achannels.movie->stream(), nullptr);
    EXPECT_TRUE(s.h.FramesUntil([&] { return s.h.text() == "after"; }, 60));
    EXPECT_TRUE(s.e->advmain->shown());
}

TEST(Movie, PicturesFollowTheFilesFrameRateAndTheWaitItsLength) {
    // The movie table plays the clip at 30 frames a second; the files say otherwise, one has no sound.
    struct Case {
        const char* what;
        std::int32_t fps;
        std::int32_t frames;
        float toneHz;
    };
    const Case cases[] = {
        {"15 fps with sound", 15, 12, 440.0f},
        {"15 fps without sound", 15, 12, 0.0f},
        {"30 fps without sound", 30, 24, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::Movie m;
        m.fps = c.fps;
        m.frames = c.frames;
        m.toneHz = c.toneHz;
        MovieStory s(true, m);
        ASSERT_TRUE(s.started);
        s.e->ClickADV(true);
        ASSERT_TRUE(s.e->video->active());
        const float seconds = static_cast<float>(c.frames) / static_cast<float>(c.fps);
        EXPECT_NEAR(s.e->video->len(), seconds, 0.05f);
        ObjTiming* wait = s.e->timerScrWait();
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->id, "movie");
        EXPECT_NEAR(wait->te, seconds, 0.05f);
        const auto* player = dynamic_cast<const VideoDec*>(s.e->video->player());
        ASSERT_NE(player, nullptr);
        EXPECT_FLOAT_EQ(player->framerate(), static_cast<float>(c.fps));
        // A quarter of a second in: picture k shows from k / fps seconds.
        s.h.Frames(15);
        EXPECT_NEAR(player->framesShown(), 1 + c.fps / 4, 1);
        // It plays its whole length, no less.
        s.h.Frames(static_cast<int>(seconds * 60.0f) - 15 - 6);
        EXPECT_TRUE(s.e->video->active());
        EXPECT_TRUE(s.h.FramesUntil([&] { return !s.e->video->active(); }, 30));
    }
}

TEST(Movie, AClickHidesItEarly) {
    MovieStory s;
    ASSERT_TRUE(s.started);
    platform::GameObject* below = s.e->uiflow->top();
    s.e->ClickADV(true);
    ASSERT_TRUE(s.e->video->active());
    s.h.Frames(3);
    s.e->ClickADV(true);
    s.h.Frames(1);
    EXPECT_FALSE(s.e->video->active());
    EXPECT_FALSE(s.vobj().activeSelf());
    EXPECT_EQ(s.e->uiflow->top(), below);
    EXPECT_TRUE(s.h.FramesUntil([&] { return s.h.text() == "after"; }, 60));
}

TEST(Movie, AMissingMovieIsPassedOverWithALogLine) {
    log::Capture cap;
    MovieStory s(/*withFile=*/false);
    ASSERT_TRUE(s.started);
    s.e->ClickADV(true);
    EXPECT_FALSE(s.e->video->active());
    EXPECT_FALSE(s.vobj().activeSelf());
    EXPECT_TRUE(cap.contains("is missing; the movie is skipped")) << cap.text();
    EXPECT_TRUE(s.h.FramesUntil([&] { return s.h.text() == "after"; }, 10));
}

TEST(Movie, APreparedMovieDrawsNothingUntilItPlays) {
    MovieStory s;
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.e->video->Load(kClip + ".mp4"));
    EXPECT_TRUE(s.e->video->loaded());
    EXPECT_TRUE(s.vobj().activeSelf());
    EXPECT_FALSE(s.e->video->image->enabled());
    EXPECT_NE(s.e->uiflow->top(), &s.vobj());
    // An undecodable file is hidden like a missing one.
    WriteFile(s.h.gameDir / "video" / "broken.mp4", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    EXPECT_FALSE(s.e->video->Load("broken.mp4"));
    EXPECT_FALSE(s.e->video->loading());
    EXPECT_FALSE(s.vobj().activeSelf());
}

TEST(Movie, FrameRateRules) {
    struct Case {
        std::vector<double> rates;
        float fps;
        std::int32_t target;
    };
    const Case cases[] = {
        {{60, 90, 120}, 30.0f, 60},
        {{60, 90, 120}, 24.0f, 120},
        {{60, 90, 120}, 25.0f, 120},  // none divides: the largest
        {{59.94}, 30.0f, 60},         // never divides, rounded as the largest
        {{}, 24.0f, 60},              // no rate at all: 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(Video::DetermineTargetFramerate(c.rates, c.fps), c.target);
    }
    EXPECT_EQ(Video::RefreshRates({144, 60, 120, 60, 75}, 120), (std::vector<double>{60, 60, 75, 120}));
    EXPECT_TRUE(Video::RefreshRates({144}, 120).empty());
    EXPECT_EQ(Video::MaxRefreshRate({60, 120.5}), 120);  // halves to even
    EXPECT_EQ(Video::MaxRefreshRate({}), 60);
}

TEST(Movie, TheDownloadedCopyComesFirstWhateverTheCase) {
    const fs::path root = testing::FreshFolder("movie-path");
    const fs::path cache = root / "cache", packaged = root / "game";
    WriteFile(packaged / "video" / "op.mp4", {1});
    WriteFile(cache / "OP.mp4", {2});
    EXPECT_EQ(Video::getPath(cache.string(), packaged.string(), "op.mp4"), cache / "OP.mp4");
    fs::remove(cache / "OP.mp4");
    EXPECT_EQ(Video::getPath(cache.string(), packaged.string(), "OP.mp4"), packaged / "video" / "op.mp4");
    for (const char* bad : {"", "../op.mp4", "video/op.mp4", "..", "none.mp4"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Video::getPath(cache.string(), packaged.string(), bad));
    }
    fs::remove_all(root);
}

TEST(Movie, TheEngineSetsTheFrameRateTargetAroundAMovie) {
    MovieStory s;
    ASSERT_TRUE(s.started);
    s.h.appServices->SetResolutions({{1920, 1080, 60}, {1920, 1080, 120}});
    s.h.appServices->SetRefreshRate(120);
    s.e->video->Start();  // reads the rates again
    s.e->ClickADV(true);
    ASSERT_TRUE(s.e->video->active());
    // The clip plays at 30 frames a second: 60 divides by it.
    EXPECT_EQ(s.h.appServices->targetFrameRate(), 60);
    s.e->ClickADV(true);
    s.h.Frames(1);
    EXPECT_EQ(s.h.appServices->targetFrameRate(), 120);
}

}  // namespace
}  // namespace bramble
