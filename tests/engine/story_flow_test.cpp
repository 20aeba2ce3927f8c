// Faults of a story's flow, each shown by a small story played headless through the real engine:
// the printed lines and the errors logged beside them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "story_run.h"

namespace bramble {
namespace {

using testing::PlayStory;
using testing::Story;

using Lines = std::vector<std::string>;

struct FlowCase {
    const char* name;
    std::string main;
    std::vector<std::pair<std::string, std::string>> others;
    Lines printed;
    const char* error;  // a part of a logged error, or nullptr when none may be logged
};

void Play(const FlowCase& c) {
    SCOPED_TRACE(c.name);
    const testing::StoryRun run = PlayStory(Story(c.main, c.others));
    EXPECT_EQ(run.code, kExitStoryEnded) << run.message;
    EXPECT_EQ(run.lines, c.printed);
    if (c.error) {
        EXPECT_TRUE(run.logged(c.error)) << run.errors;
    } else {
        EXPECT_EQ(run.errors, "");
    }
}

TEST(StoryFlow, MissingScriptsArePassedOver) {
    const FlowCase cases[] = {
        {"call", "【A】one\ncall nosuch\n【A】two\n", {}, {"【A】one", "【A】two"},
         "Script \"main\" line 2: Script not found: nosuch.bs5"},
        {"call with a label", "【A】one\ncall nosuch:part\n【A】two\n", {}, {"【A】one", "【A】two"},
         "nosuch.bs5"},
        {"jump", "【A】one\njump nosuch\n【A】two\n", {}, {"【A】one", "【A】two"},
         "Script \"main\" line 2: Script not found: nosuch.bs5"},
        // The caller is still the one returned to after a later call that works.
        {"a later call", "call nosuch\ncall sub\n【A】back\n", {{"sub", "【B】in sub\n"}},
         {"【B】in sub", "【A】back"}, "nosuch.bs5"},
    };
    for (const FlowCase& c : cases) Play(c);
}

TEST(StoryFlow, ConditionsAndBlocks) {
    const FlowCase cases[] = {
        // A condition that cannot be read counts as false.
        {"unreadable condition", "if lflg[1] = 1\n【A】then\nelse\n【A】otherwise\nendif\n【A】after\n", {},
         {"【A】otherwise", "【A】after"}, "line 1: the condition \"lflg[1] = 1\" cannot be read"},
        {"unreadable condition without else", "if lflg[1] & 1\n【A】then\nendif\n【A】after\n", {},
         {"【A】after"}, "cannot be read"},
        // Block words with comments behind them close the block as they run.
        {"commented else, false", "if lflg[1] == 1 // c\n【A】then\nelse // c\n【A】otherwise\nendif // c\n【A】after\n",
         {}, {"【A】otherwise", "【A】after"}, nullptr},
        {"commented else, true",
         "lflg[1] = 1\nif lflg[1] == 1 // c\n【A】then\nelse // c\n【A】otherwise\nendif // c\n【A】after\n", {},
         {"【A】then", "【A】after"}, nullptr},
        {"commented nested endif",
         "if lflg[1] == 0\nif lflg[2] == 1\n【A】inner\nendif // inner\n【A】outer\nendif\n【A】after\n", {},
         {"【A】outer", "【A】after"}, nullptr},
        {"missing endif", "if lflg[1] == 1\n【A】then\n", {}, {}, "\"if\" without \"endif\""},
        {"stray else", "【A】one\nelse\n【A】two\nendif\n【A】three\n", {}, {"【A】one", "【A】two", "【A】three"},
         "line 2: \"else\" outside every \"if\" block"},
        {"unknown command", "【A】one\nfrobnicate 3\n【A】two\n", {}, {"【A】one", "【A】two"},
         "line 2: unknown command \"frobnicate\""},
    };
    for (const FlowCase& c : cases) Play(c);
}

TEST(StoryFlow, LabelsAndLoops) {
    const FlowCase cases[] = {
        // A loop back to a label behind the line that showed text.
        {"loop back", "back:\n【A】round\nlflg[1] = lflg[1] + 1\nif lflg[1] < 3\njump :back\nendif\n【A】done\n", {},
         {"【A】round", "【A】round", "【A】round", "【A】done"}, nullptr},
        {"loop back past a comment",
         "back: // the loop\n【A】round\nlflg[1] = lflg[1] + 1\nif lflg[1] < 2\njump :back\nendif\n【A】done\n", {},
         {"【A】round", "【A】round", "【A】done"}, nullptr},
        {"label not found", "【A】one\njump :nowhere\n【A】two\n", {}, {"【A】one", "【A】two"},
         "line 2: label \"nowhere\" not found in \"main\""},
        {"call label not found", "call sub:nowhere\n【A】back\n", {{"sub", "【B】first\n"}},
         {"【B】first", "【A】back"}, "Script \"main\" line 1: label \"nowhere\" not found in \"sub\""},
        // A script calling itself for ever is stopped at the depth limit; the story goes on.
        {"endless recursion", "【A】one\ncall deep\n【A】two\n", {{"deep", "call deep\n"}}, {"【A】one", "【A】two"},
         "1000 calls are open"},
    };
    for (const FlowCase& c : cases) Play(c);
}

TEST(StoryFlow, AssignmentsThatReadOtherwiseThanTheyLook) {
    const FlowCase cases[] = {
        // The value stays as the language defines it; the author is told.
        {"compound add", "lflg[4] = 2\nlflg[4] += 5\nif lflg[4] == 5\n【A】five\nendif\n", {}, {"【A】five"},
         "line 2: \"lflg[4] += 5\" assigns the value after \"=\""},
        {"copy with arithmetic", "lflg[1] = 7\nlflg[2] = lflg[1] - 1\nif lflg[2] == 7\n【A】copied\nendif\n", {},
         {"【A】copied"}, "line 2: \"lflg[2] = lflg[1] - 1\" copies the register"},
        {"plain add", "lwrk[1] = 7\nlwrk[1] = lwrk[1] + 1\nif lwrk[1] == 8\n【A】eight\nendif\n", {}, {"【A】eight"},
         nullptr},
    };
    for (const FlowCase& c : cases) Play(c);
}

TEST(StoryFlow, FaultsInALoopAreReportedOnce) {
    const testing::StoryRun run = PlayStory(Story(
        "back:\n【A】round\nfrobnicate\nlflg[1] = lflg[1] + 1\nif lflg[1] < 3\njump :back\nendif\n"));
    EXPECT_EQ(run.lines, (Lines{"【A】round", "【A】round", "【A】round"}));
    std::size_t n = 0;
    for (auto p = run.errors.find("frobnicate"); p != std::string::npos; p = run.errors.find("frobnicate", p + 1)) ++n;
    EXPECT_EQ(n, 1u) << run.errors;
}

TEST(StoryFlow, AHugeBadLineIsQuotedShort) {
    const std::string huge(1'000'000, 'x');
    const testing::StoryRun run = PlayStory(Story("【A】one\nlflg[1] = " + huge + "\n【A】two\n"));
    EXPECT_EQ(run.lines, (Lines{"【A】one", "【A】two"}));
    EXPECT_TRUE(run.logged("line 2")) << run.errors.substr(0, 400);
    EXPECT_LT(run.errors.size(), 2000u);
}

}  // namespace
}  // namespace bramble
