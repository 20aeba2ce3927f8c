// Runs of the headless player as the `bramble` command makes them: the same options give the
// same printed lines, and a failure is reported once.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/widgets.h"
#include "story_run.h"

namespace bramble {
namespace {

using testing::PlayStory;
using testing::Story;

// Plays small generated games through the player and checks exit codes, printed lines and failure
// messages. Whole runs go through PlayStory or RunHeadless; the stall tests hold a HeadlessSession
// themselves, to shorten its stall time and read its message. The engine keeps static state, so
// the tests that build their own options reset it before a run and again afterwards, and write
// into a fresh folder. The last test needs no engine: it feeds the choice prompt from string
// streams.
TEST(HeadlessRun, TheSameOptionsGiveTheSameRun) {
    const auto game = Story("【A】one\n【A】two\n【A】three\n【A】four\n【A】five\n");
    // Small frame limits cut the run off at different early points, where a line printed one frame
    // sooner or later would make two runs differ.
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
    // Bounds the run in case the failure does not end it.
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
    // Log and error stream are searched as one text, so a message written once to each would count
    // as two and fail.
    const std::string all = logged + err.str();
    std::size_t n = 0;
    for (auto p = all.find("could not be retrieved"); p != std::string::npos;
         p = all.find("could not be retrieved", p + 1)) ++n;
    EXPECT_EQ(n, 1u) << "[" << all << "]";
}

// Start-up scripts that never bring the story or the title up: the run ends with exit 1 and one
// message naming the script once nothing has advanced for the stall time.
TEST(HeadlessRun, AStuckStartUpEndsWithAMessage) {
    struct Case {
        const char* what;
        const char* logo;
    };
    // Start-up needs both the late load and the title: the last two scripts each do one and leave
    // out the other, the first does neither.
    const Case cases[] = {{"garbage", "\x01\x02 garbage ###\n@@@\nnot a command\n"},
                          {"no title", "@LoadLate\n"},
                          {"no late load", "@OpenTitleMenu\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ResetEngineStatics();
        const std::filesystem::path root = testing::FreshFolder("stall");
        auto game = Story("【A】one\n");
        game.System("scripts/logo.bs5", c.logo);
        game.Write(root / "game");
        RunOptions options;
        options.gameDir = (root / "game").string();
        options.headless = true;
        options.saveDir = (root / "save").string();
        options.maxFrames = 100000000;  // the stall watch ends it long before
        std::vector<std::string> lines;
        int code = -1;
        std::string message;
        const auto start = std::chrono::steady_clock::now();
        {
            std::string logged;
            // Declared before the session, so it is destroyed after it and still collects errors
            // logged while the session closes.
            testing::ErrorLog errors(logged);
            HeadlessSession session(options, [&](const std::string& l) { lines.push_back(l); });
            // Shortened so that each case ends quickly; the 20 s limit below is real time and
            // leaves room for a slow machine.
            session.stallSeconds = 0.3;
            code = session.Run();
            // Copied out here because the session is gone by the time it is checked.
            message = session.message();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        testing::ResetEngineStatics();
        PrefContainer::Reset();
        std::filesystem::remove_all(root);
        EXPECT_EQ(code, kExitError);
        EXPECT_TRUE(lines.empty());
        EXPECT_NE(message.find("the script logo.bs5 stopped"), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        EXPECT_LT(took, 20.0);
    }
}

// In a window the run goes on showing why it stopped, until the reader closes it: then exit 1.
TEST(HeadlessRun, AStuckStartUpInAWindowSaysSoUntilClosed) {
    testing::ResetEngineStatics();
    const std::filesystem::path root = testing::FreshFolder("stallwin");
    auto game = Story("【A】one\n");
    game.System("scripts/logo.bs5", "@LoadLate\n");
    game.Write(root / "game");
    RunOptions options;
    options.gameDir = (root / "game").string();
    options.headless = true;
    options.saveDir = (root / "save").string();
    std::optional<int> code;
    std::string message;
    bool shown = false;
    {
        SessionDevices devices;
        // Makes the session stay open after a stall, although options.headless is still set.
        devices.interactive = true;
        HeadlessSession session(options, {}, std::move(devices));
        session.stallSeconds = 0.2;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Step gives no value while the run goes on. The deadline keeps the test from hanging if
        // no stall is ever noticed.
        while (session.stallMessage().empty() && std::chrono::steady_clock::now() < until) {
            code = session.Step();
            if (code) break;
        }
        ASSERT_FALSE(code.has_value()) << session.message();
        // Ten more steps after the stall show that the message alone does not end the run.
        for (int i = 0; i < 10 && !code; ++i) code = session.Step();
        EXPECT_FALSE(code.has_value());
        const platform::GameObject* note = session.scene().Find("StallMessage");
        ASSERT_NE(note, nullptr);
        const auto* text = note->GetComponent<platform::Text>();
        ASSERT_NE(text, nullptr);
        // Read inside the block, since the text object belongs to the session's scene.
        shown = text->text().find("the script logo.bs5 stopped") != std::string::npos;
        session.appServices().RequestQuit();
        // The quit may take several steps to finish. If 120 are not enough, code stays empty and
        // the comparison with kExitError fails.
        for (int i = 0; i < 120 && !code; ++i) code = session.Step();
        message = session.message();
    }
    testing::ResetEngineStatics();
    PrefContainer::Reset();
    std::filesystem::remove_all(root);
    EXPECT_TRUE(shown);
    EXPECT_EQ(code, kExitError);
    EXPECT_NE(message.find("the script logo.bs5 stopped"), std::string::npos) << message;
}

TEST(HeadlessRun, AskChoiceReadsUntilAnAnswerInRange) {
    struct Case {
        const char* input;
        std::optional<int> answer;
        int asked;  // prompts written
    };
    // Each rejected line costs one more prompt: "x", "0" and "4" are refused before " 3 " is taken
    // with its spaces, so four prompts. "2x" is refused as a whole, then the input ends at the
    // second prompt and there is no answer.
    const Case cases[] = {{"2\n", 2, 1}, {"x\n0\n4\n 3 \n", 3, 4}, {"", std::nullopt, 1}, {"2x\n", std::nullopt, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(AskChoice(3, in, out), c.answer);
        std::size_t prompts = 0;
        for (auto p = out.str().find("choose 1-3: "); p != std::string::npos; p = out.str().find("choose 1-3: ", p + 1))
            ++prompts;
        EXPECT_EQ(prompts, static_cast<std::size_t>(c.asked));
    }
}

}  // namespace
}  // namespace bramble
