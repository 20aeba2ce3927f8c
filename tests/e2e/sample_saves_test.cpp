// The sample played headless with saves as a reader makes them: a quick save in the middle, a
// quick load after playing on, and a second run that goes on from the newest save ("Continue").

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/engine_saves.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "state/backlog.h"
#include "state/save_data_file.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

struct Player {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;

    explicit Player(const fs::path& saveDir, bool continueStory = false, std::optional<double> quitAfter = {}) {
        RunOptions options;
        options.continueStory = continueStory;
        options.quitAfterSeconds = quitAfter;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = saveDir.string();
        options.maxFrames = 20000;
        options.choices = {1};
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); });
    }
    EngineMain& engine() { return session->engine(); }
    // Steps until `count` lines have been shown (or the run ends).
    void Until(std::size_t count) {
        while (lines.size() < count) ASSERT_FALSE(session->Step().has_value()) << session->message();
        // The line has settled (the frame after it was shown).
        session->Step();
    }
};

TEST(SampleSaves, QuickSaveQuickLoadAndContinue) {
    const fs::path dir = fs::temp_directory_path() / ("bramble-e2e-saves-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> afterSave;
    std::string savedLine;
    {
        Player a(dir);
        a.Until(5);
        savedLine = a.lines.back();
        a.engine().QuickSave();
        ASSERT_TRUE(a.engine().savedata->ExistFileIdx(24)) << a.engine().savedata->lastError();
        a.Until(9);
        afterSave.assign(a.lines.begin() + 5, a.lines.end());
        const std::size_t before = a.lines.size();
        ASSERT_TRUE(a.engine().savedata->LoadQsave()) << a.engine().savedata->lastError();
        EXPECT_EQ(a.engine().backlog->entries.size(), 5u);
        a.Until(before + afterSave.size() + 1);
        // The restored line shows again, then the story goes on as it did after the save.
        std::vector<std::string> again(a.lines.begin() + static_cast<std::ptrdiff_t>(before), a.lines.end());
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(again.front(), savedLine);
        again.erase(again.begin());
        again.resize(afterSave.size());
        EXPECT_EQ(again, afterSave);
    }
    {
        Player b(dir);  // a second run
        while (!b.session->newGameStarted()) ASSERT_FALSE(b.session->Step().has_value()) << b.session->message();
        b.Until(1);
        const std::size_t before = b.lines.size();
        ASSERT_TRUE(b.engine().savedata->LoadNewestFile()) << b.engine().savedata->lastError();
        b.Until(before + afterSave.size() + 1);
        std::vector<std::string> cont(b.lines.begin() + static_cast<std::ptrdiff_t>(before), b.lines.end());
        EXPECT_EQ(cont.front(), savedLine);
        cont.erase(cont.begin());
        cont.resize(afterSave.size());
        EXPECT_EQ(cont, afterSave);

        // Back one line, twice: the line before goes on to the next one again.
        const std::size_t count = b.engine().backlog->entries.size();
        ASSERT_GE(count, 2u);
        const std::string previous = b.lines[b.lines.size() - 2];
        const std::string newest = b.lines.back();
        const std::size_t shown = b.lines.size();
        ASSERT_TRUE(b.engine().saves->PreviousLine());
        EXPECT_EQ(b.engine().backlog->entries.size(), count - 1);
        b.Until(shown + 2);
        EXPECT_EQ(b.lines[shown], previous);
        EXPECT_EQ(b.lines[shown + 1], newest);
    }
    {
        Player c(dir / "fresh");  // a new game: a previous line with a single line recorded does nothing
        c.Until(1);
        ASSERT_EQ(c.engine().backlog->entries.size(), 1u);
        EXPECT_FALSE(c.engine().saves->PreviousLine());
    }
    fs::remove_all(dir);
}

TEST(SampleSaves, QuitAutosavesAndContinueGoesOn) {
    const fs::path dir = fs::temp_directory_path() / ("bramble-e2e-quit-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::vector<std::string> first;
    {
        Player a(dir, false, 4.0);  // the reader closes the window four seconds in
        ASSERT_EQ(a.session->Run(), kExitStoryEnded) << a.session->message();
        first = a.lines;
        ASSERT_GE(first.size(), 2u);
        EXPECT_TRUE(fs::exists(dir / "SaveData" / "Vestory 000000.dat")) << "the quit autosaves";
    }
    {
        Player b(dir, true);  // --continue
        b.Until(2);
        EXPECT_EQ(b.lines[0], first.back()) << "the newest save's line shows again";
    }
    {
        Player fresh(dir / "none", true);  // nothing saved: a new game
        fresh.Until(1);
        EXPECT_TRUE(fresh.session->newGameStarted());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace bramble
