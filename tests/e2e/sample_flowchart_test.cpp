// The route flowchart over the sample game, through the real engine: the path grows as the story
// passes its labels, the screen lays the graph out, and a node jumps the story back to its line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "engine/scene_builder.h"
#include "menus/ui_flowchart.h"
#include "ops/script_ops.h"
#include "script/flowchart_state.h"
#include "script/script_flags.h"
#include "state/save_data_file.h"
#include "ui/ui_confirm.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

std::string PathText() { return UIFlowchart::ExportPath(); }

struct Session {
    explicit Session(std::vector<int> choices, bool keepSaves = false) : keep(keepSaves) {
        options.choices = std::move(choices);
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-flowchart-" + std::to_string(::getpid()))).string();
        if (!keep) fs::remove_all(options.saveDir);
        fs::create_directories(options.saveDir);
        options.maxFrames = 6000;
        run = std::make_unique<HeadlessSession>(options, [this](const std::string& line) { lines.push_back(line); });
    }
    ~Session() {
        run.reset();
        if (!keep) fs::remove_all(options.saveDir);
    }
    // Steps until a line starting with `text` was shown.
    void StepUntilLine(const std::string& text) {
        const auto shown = [&] {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
        };
        while (!shown()) ASSERT_FALSE(run->Step().has_value()) << run->message();
    }
    FlowchartScreen& screen() { return *run->objects().uiflow->flowchart->GetComponent<FlowchartScreen>(); }
    bool keep = false;
    RunOptions options;
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> run;
};

TEST(SampleFlowchart, PathGrowsLaysOutAndJumpsBack) {
    Session s({1, 2});
    s.StepUntilLine("【Tomas】Sunflowers");
    EXPECT_EQ(PathText(), "prologue: trays: evening: seeds: sunflowers: sunflower_route:");
    // The sunflower option's register write is read back by the story's flag 12.
    EXPECT_EQ(s.run->engine().ops->flags().GetVal(12, false), 1);
    EXPECT_EQ(UIFlowchart::seenRoutes & 0b111u, 0b011u);

    UIFlow& flow = *s.run->objects().uiflow;
    FlowchartScreen::Open(flow);
    ASSERT_FALSE(s.run->Step().has_value()) << s.run->message();
    FlowchartScreen& screen = s.screen();
    // Opened on the route the story is on.
    EXPECT_EQ(screen.ShownRouteNumber(), 1);
    ASSERT_NE(screen.WidgetOf(UIFlowchart::FindNode(UIFlowchart::root, "ending:")), nullptr);

    // The common route: the chain, the choice's two options and their route entries below a
    // chapter line.
    screen.OpenRoute(0);
    ASSERT_FALSE(s.run->Step().has_value());
    struct Expect {
        const char* label;
        float x, y;
        bool active;
    };
    for (const Expect& e : {Expect{"prologue:", 0, -175, true}, Expect{"trays:", 0, -350, true},
                            Expect{"evening:", 0, -525, true}, Expect{"seeds:", 0, -700, true},
                            Expect{"sunflowers:", -225, -875, true}, Expect{"beans:", 225, -875, false},
                            Expect{"sunflower_route:", -225, -1225, true}, Expect{"bean_route:", 225, -1225, false}}) {
        SCOPED_TRACE(e.label);
        auto* w = screen.WidgetOf(UIFlowchart::FindNode(UIFlowchart::root, e.label));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->gameObject().rectTransform()->anchoredPosition(), platform::Vector2(e.x, e.y));
        EXPECT_EQ(w->gameObject().activeSelf(), e.active);
    }

    // Jumping to the evening: the path is cut there and the story goes on from its line.
    auto* evening = screen.WidgetOf(UIFlowchart::FindNode(UIFlowchart::root, "evening:"));
    ASSERT_NE(evening, nullptr);
    EXPECT_FALSE(evening->Disabled());
    s.lines.clear();
    evening->OnEnter();
    // The jump asks first; the reader says yes.
    for (int i = 0; i < 60 && !flow.sysConfirm->activeInHierarchy(); ++i) ASSERT_FALSE(s.run->Step().has_value());
    UIConfirm* confirm = flow.sysConfirm->GetComponentInChildren<UIConfirm>(true);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(flow.sysConfirm->activeInHierarchy());
    confirm->ChoiceClick(1);
    s.StepUntilLine("By evening the rain had stopped");
    EXPECT_EQ(flow.top(), flow.adv);
    EXPECT_EQ(PathText(), "prologue: trays: evening:");
    EXPECT_EQ(s.run->engine().ops->flags().GetVal(12, false), 0);
    // This time the beans: the other route.
    s.StepUntilLine("【Tomas】Beans");
    EXPECT_EQ(PathText(), "prologue: trays: evening: seeds: beans: bean_route:");
    EXPECT_EQ(s.run->engine().ops->flags().GetVal(12, false), -1);
    EXPECT_EQ(UIFlowchart::seenRoutes & 0b111u, 0b111u);
}

TEST(SampleFlowchart, SeenNodesAndRoutesLastBeyondTheRun) {
    UIFlowchart::ResetStatics();  // nothing seen by an earlier test in this process
    {
        Session first({2});
        first.keep = true;
        EXPECT_EQ(first.run->Run(), kExitStoryEnded) << first.run->message();
        // As quitting does.
        ASSERT_TRUE(first.run->engine().savedata->SaveGlobalData());
    }
    UIFlowchart::ResetStatics();
    Session second({1}, true);
    struct Cleanup {
        std::string dir;
        ~Cleanup() { fs::remove_all(dir); }
    } cleanup{second.options.saveDir};
    second.StepUntilLine("Rain had drummed");
    std::string seen;
    for (const auto& n : UIFlowchart::AllSeenNodes) seen += n->Label + " ";
    EXPECT_EQ(seen, "prologue: trays: evening: seeds: beans: bean_route: ending: ");
    EXPECT_EQ(UIFlowchart::seenRoutes & 0b111u, 0b101u);
    // A new story's path starts at the root again.
    EXPECT_EQ(PathText(), "prologue:");
}

}  // namespace
}  // namespace bramble
