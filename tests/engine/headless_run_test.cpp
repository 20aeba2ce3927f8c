// Runs of the headless player as the `bramble` command makes them: the same options give the
// same printed lines, and a failure is reported once.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "story_run.h"

namespace bramble {
namespace {

using testing::PlayStory;
using testing::Story;

TEST(HeadlessRun, TheSameOptionsGiveTheSameRun) {
    const auto game = Story("【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n");
    for (std::int64_t frames : {2, 3, 4, 6}) {
        SCOPED_TRACE(frames);
        const testing::StoryRun first = PlayStory(game, frames);
        for (int run = 0; run < 4; ++run) {
            const testing::StoryRun again = PlayStory(game, frames);
            EXPECT_EQ(again.code, first.code);
            EXPECT_EQ(again.lines, first.lines);
        }
    }
}

TEST(HeadlessRun, AFailedAssetPackIsReportedOnce) {
    testing::ResetEngineStatics();
    const std::filesystem::path root = testing::FreshFolder("nopack");
    auto game = Story("【A】one\n");
    game.WithoutAssetPack();
    game.Write(root / "game");
    RunOptions options;
    options.gameDir = (root / "game").string();
    options.headless = true;
    options.saveDir = (root / "save").string();
    options.maxFrames = 600;
    std::string logged;
    std::ostringstream out, err;
    int code = -1;
    {
        testing::ErrorLog errors(logged);
        code = RunHeadless(options, out, err);
    }
    testing::ResetEngineStatics();
    PrefContainer::Reset();
    std::filesystem::remove_all(root);
    EXPECT_EQ(code, kExitError);
    const std::string all = logged + err.str();
    std::size_t n = 0;
    for (auto p = all.find("could not be retrieved"); p != std::string::npos;
         p = all.find("could not be retrieved", p + 1)) ++n;
    EXPECT_EQ(n, 1u) << "[" << all << "]";
}

}  // namespace
}  // namespace bramble
