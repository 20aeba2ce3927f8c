// The sample's title screen through the real engine: the player starts on it, its column follows
// the global flags, its background choice is clamped and kept, the title music and voice play, and
// its "continue" starts the story (a new game without saves, the newest save with one).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/audio/audio_channel.h"
#include "menus/ui_title.h"
#include "ops/script_commands.h"
#include "ops/script_ops.h"
#include "script/script_flags.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "prefs/engine_prefs.h"
#include "state/save_data_file.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// Drives the sample through its title screen and looks at the live title, flow, flags and
// preferences between steps. A TitleRun owns one session on a given save folder and collects its
// story lines; Until steps it until enough lines have come, which takes it through the title into
// the story. The fixture supplies the folder and clears it around each test, so only runs within
// one test can see each other's saves. Tests that change flags or backgrounds first run to the
// first line, then call the title directly. The layout test needs no session.
struct TitleRun {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;

    // The callback keeps this object's address, so a TitleRun has to stay where it was built. The
    // lines are declared before the session and so are destroyed after it, which keeps the
    // callback's target alive for the session's whole life.
    explicit TitleRun(const fs::path& saveDir) {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = saveDir.string();
        // Bounds the waiting loops: a session that never reaches its goal ends with a code, and
        // the assertion on Step then fails.
        options.maxFrames = 20000;
        options.choices = {1};
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); });
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    UITitle& title() { return *session->objects().title; }
    // Steps until at least count lines have arrived, then once more, so the checks that follow see
    // the state one step after the line came out. An assertion that fails in here leaves this
    // helper only, not the calling test.
    void Until(std::size_t count) {
        while (lines.size() < count) ASSERT_FALSE(session->Step().has_value()) << session->message();
        session->Step();
    }
};

// GoogleTest builds a new fixture for each test, and the folder's name depends only on the process
// id, so tests in one process reuse the same path. Clearing it both before and after keeps a save
// from one test, or from a killed run, away from the next.
class SampleTitle : public ::testing::Test {
protected:
    SampleTitle() : dir(fs::temp_directory_path() / ("bramble-e2e-title-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~SampleTitle() override { fs::remove_all(dir); }
    fs::path dir;
};

// Stops at the moment the new game is requested, while the title is still up, to check the screen
// before the story replaces it.
TEST_F(SampleTitle, ComesFirstAndContinueStartsANewGameWithoutSaves) {
    TitleRun run(dir);
    // Up to the title: the reader presses "continue" through its button.
    while (!run.session->newGameStarted()) ASSERT_FALSE(run.session->Step().has_value()) << run.session->message();
    UITitle& title = run.title();
    EXPECT_TRUE(title.Entered());
    EXPECT_EQ(run.flow().top(), run.flow().titleMenu);
    // A fresh system file: no "start", "afterstory", "extra" or "episode".
    EXPECT_EQ(title.column(), (std::vector<std::string>{"prestory", "continue", "load", "option"}));
    EXPECT_TRUE(title.leaving()) << "continue was pressed";
    EXPECT_EQ(title.background(), 0);
    ASSERT_NE(title.definition(), nullptr);
    // The title's voice and music come 0.5 s after it shows; the story starts 1 s after the press.
    for (int i = 0; i < 40; ++i) ASSERT_FALSE(run.session->Step().has_value());
    // The forty steps have to end after the music's start and before the story's: the music is
    // checked here, and the mode below must still be the title's.
    const AudioChannel* bgm = run.engine().achannels.bgm;
    ASSERT_NE(bgm, nullptr);
    // A channel without a file name compares as an empty string, so it fails the check instead of
    // throwing.
    EXPECT_EQ(bgm->fn.value_or(""), UITitle::kTitleMusic);
    EXPECT_EQ(run.flow().mode, UIFlow::RunState::title);
    run.Until(1);
    EXPECT_EQ(run.flow().mode, UIFlow::RunState::game);
    EXPECT_EQ(run.lines.front(), "Rain had drummed on the glass roof of the old greenhouse since dawn.");
    // A second press (a double tap) started nothing more: the story is on its first line.
    EXPECT_EQ(run.lines.size(), 1u);
}

// All rows run in one session, so each writes every input again; a flag left from the row before
// would otherwise change the column.
TEST_F(SampleTitle, TheColumnAndTheBackgroundChoosersFollowTheGlobalFlags) {
    TitleRun run(dir);
    run.Until(1);
    UITitle& title = run.title();
    ScriptFlags& flags = run.engine().ops->flags();
    struct Case {
        int flag0, flag1, flag2, flag3;
        bool unlockGallery;
        std::vector<std::string> column;
        bool chooser;
    };
    // Flag 1 brings "start" and "episode". Flag 0 brings "afterstory" and "extra", which the
    // fourth row gets with flag 0 unset and the gallery unlocked. Flag 2 or 3 brings the
    // background chooser.
    const std::vector<Case> cases = {
        {0, 0, 0, 0, false, {"prestory", "continue", "load", "option"}, false},
        {1, 1, 0, 0, false, {"prestory", "start", "afterstory", "continue", "load", "option", "extra", "episode"}, false},
        {0, 1, 1, 0, false, {"prestory", "start", "continue", "load", "option", "episode"}, true},
        {0, 0, 0, 1, true, {"prestory", "afterstory", "continue", "load", "option", "extra"}, true},
        {2, 2, 2, 2, false, {"prestory", "continue", "load", "option"}, false},  // only exactly 1 counts
    };
    for (const Case& c : cases) {
        flags.SetVal(0, true, c.flag0);
        flags.SetVal(1, true, c.flag1);
        flags.SetVal(2, true, c.flag2);
        flags.SetVal(3, true, c.flag3);
        run.engine().runopts.UnlockGallery = c.unlockGallery;
        // The column is rebuilt from the flags by this call, so it has to come after they are set.
        title.ShowTitleMenu();
        EXPECT_EQ(title.column(), c.column) << c.flag0 << c.flag1 << c.flag2 << c.flag3;
        // The column steps 102 down from the first button, at x 98.
        UIDefine& def = *title.definition();
        // "prestory" heads the column in every row, so its height serves as the origin for the
        // others.
        const float y0 = def.Find("prestory")->Transform()->anchoredPosition().y;
        for (std::size_t k = 0; k < c.column.size(); ++k) {
            const platform::Vector2 at = def.Find(c.column[k])->Transform()->anchoredPosition();
            // Positions follow the place in the visible column, so a hidden button leaves no gap:
            // the third one shown sits 204 below the first, whichever it is. The fraction is cut
            // off toward zero.
            EXPECT_FLOAT_EQ(at.y, std::trunc(y0 - 102.0f * static_cast<float>(k))) << c.column[k];
            EXPECT_FLOAT_EQ(at.x, 98.0f) << c.column[k];
        }
        // Only these four come and go; the other four buttons are in every row.
        for (const char* hidden : {"start", "afterstory", "extra", "episode"}) {
            const bool shown = std::find(c.column.begin(), c.column.end(), hidden) != c.column.end();
            EXPECT_EQ(def.Find(hidden)->obj->activeSelf(), shown) << hidden;
        }
        platform::GameObject* chooser = run.flow().titleMenu->Find("TitleBtnGrp/background_select");
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->activeSelf(), c.chooser);
        // The chooser appears for either flag, but each picture follows its own: the third row
        // shows "bg2" without "bg3", the fourth the reverse.
        EXPECT_EQ(def.Find("bg2")->obj->activeSelf(), c.flag2 == 1);
        EXPECT_EQ(def.Find("bg3")->obj->activeSelf(), c.flag3 == 1);
    }
}

TEST_F(SampleTitle, TheBackgroundIsClampedStoredAndSetByTheScript) {
    TitleRun run(dir);
    run.Until(1);
    UITitle& title = run.title();
    EnginePrefs& prefs = *run.engine().prefs;
    struct Case {
        int asked, shown;
    };
    // The valid indexes are 0 to 2. A request of 7 becomes 2 and -1 becomes 0, and the preference
    // must hold the clamped number, not the one asked for.
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {7, 2}, {-1, 0}, {0, 0}}) {
        title.SetBackgroundImage(c.asked);
        EXPECT_EQ(title.background(), c.shown) << c.asked;
        EXPECT_EQ(prefs.titleBackground.value, c.shown) << c.asked;
    }
    // The picture shown is the chosen one; choosing it again reloads nothing.
    title.SetBackgroundImage(1);
    platform::GameObject* bg = run.flow().titleMenu->Find("bg");
    ASSERT_NE(bg, nullptr);
    const auto sprite = bg->GetComponent<platform::Image>()->sprite;
    ASSERT_NE(sprite, nullptr);
    title.SetBackgroundImage(1);
    EXPECT_EQ(bg->GetComponent<platform::Image>()->sprite, sprite);
    // The script's command counts from 1 (0 asks for the first background too).
    ASSERT_TRUE(run.engine().ops->commands().DoCmd("SetTitleMenuBackground", {"3"}).value_or(false));
    // "3" counted from 1 is index 2, the last background.
    EXPECT_EQ(title.background(), 2);
    ASSERT_TRUE(run.engine().ops->commands().DoCmd("SetTitleMenuBackground", {"0"}).value_or(false));
    // The background was 2 just before, so reaching 0 shows that the command took effect. A
    // command that is not reported as done fails the assertion above.
    EXPECT_EQ(title.background(), 0);
}

// Two sessions use the same folder one after the other. The inner block destroys the first before
// the second starts, so the second can know the position only from what was saved.
TEST_F(SampleTitle, ContinueGoesOnFromTheNewestSave) {
    std::string saved;
    {
        TitleRun a(dir);
        a.Until(3);
        // Taken after at least three lines, so it is not the story's opening; a second run that
        // wrongly began a new game would show a different first line.
        saved = a.lines.back();
        ASSERT_TRUE(a.engine().savedata->SaveFile(5)) << a.engine().savedata->lastError();
    }
    TitleRun b(dir);
    b.Until(1);
    EXPECT_EQ(b.lines.front(), saved);
}

// The expected sizes scale a 1920 by 1080 picture by the larger of the two ratios, so no edge is
// left bare. An area of 2520 by 1080 needs 2520 / 1920 = 1.3125, giving a height of 1417.5; one of
// 1440 by 1080 needs 1, so the picture is wider than the area.
TEST(TitleLayout, TheBackgroundCoversTheUIArea) {
    struct Case {
        platform::Vector2 area, size;
    };
    for (const Case& c : std::vector<Case>{{{2520, 1080}, {2520, 1417.5f}},
                                          {{1440, 1080}, {1920, 1080}},
                                          {{1920, 1080}, {1920, 1080}}}) {
        const platform::Vector2 s = UITitle::CoverSize(c.area);
        EXPECT_FLOAT_EQ(s.x, c.size.x);
        EXPECT_FLOAT_EQ(s.y, c.size.y);
    }
}

}  // namespace
}  // namespace bramble
