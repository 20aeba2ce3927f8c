// The flowchart screen headless: layout tables, the overview, route switching, the enabled
// nodes, scrolling numbers, navigation and the node widgets' enter actions.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "fixtures/flowchart_builder.h"
#include "menus/ui_flowchart.h"
#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "script/flowchart_state.h"

namespace bramble {
namespace {

using N = fixtures::FlowchartNodeSpec;
using platform::Vector2;

// The numbers in next are positions in the list handed to Graph, so putting a node in the middle
// means renumbering the links to those after it. english is copied from n.label because label has
// already been moved from by then.
N Spec(std::uint16_t type, std::vector<std::uint16_t> next, std::string label, std::int8_t chapter = 1) {
    N n;
    n.type = type;
    n.successors = std::move(next);
    n.label = std::move(label);
    n.english = n.label;
    n.chapter = chapter;
    return n;
}

class FlowchartScreenTest : public ::testing::Test {
  protected:
    // The graph, the seen nodes, the story's path and the seen routes are statics of UIFlowchart,
    // so they outlive the scene and would leak from one test into the next. They are cleared
    // before anything is built and again in TearDown.
    void SetUp() override {
        UIFlowchart::ResetStatics();
        events = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
        platform::GameObject& area = scene.CreateUIObject("UIArea");
        area.rectTransform()->SetSizeDelta(Vector2(1920, 1080));
        platform::GameObject& screenObject = scene.CreateUIObject("Flowchart", &area);
        screenObject.rectTransform()->SetSizeDelta(Vector2(1920, 1080));
        screen = &BuildFlowchartScreen(scene, screenObject);
        screen->definitionFile = "missing.csv";
    }
    void TearDown() override { UIFlowchart::ResetStatics(); }

    // Reads the graph; every node seen unless listed.
    void Graph(const std::vector<N>& specs, std::vector<std::string> unseen = {}) {
        const auto bytes = fixtures::WriteFlowchart(specs);
        UIFlowchart::root = UIFlowchart::ReadGraph(bytes.data(), bytes.size());
        screen->fullFlowchart = UIFlowchart::root;
        UIFlowchart::ForEachNode(UIFlowchart::root, [&](const UIFlowchart::NodePtr& n) {
            if (std::find(unseen.begin(), unseen.end(), n->Label) == unseen.end()) UIFlowchart::AllSeenNodes.Add(n);
        });
    }
    UIFlowchart::NodePtr Find(std::string_view label) { return UIFlowchart::FindNode(UIFlowchart::root, label); }
    Flowchart::FlowchartNode* W(std::string_view label) { return screen->WidgetOf(Find(label)); }
    // A label with no widget gives a point that no layout here uses, so the comparison fails under
    // that label instead of crashing on null.
    Vector2 At(std::string_view label) {
        auto* w = W(label);
        return w ? w->gameObject().rectTransform()->anchoredPosition() : Vector2(9999, 9999);
    }
    // The placed chapter lines and arrows now (destroyed ones go at the end of the frame).
    std::vector<platform::GameObject*> Children(platform::GameObject& parent, bool arrows) {
        std::vector<platform::GameObject*> out;
        for (auto* c : parent.children())
            if (!c->destroyRequested() && (arrows || c->GetComponent<Flowchart::ChapterLine>())) out.push_back(c);
        return out;
    }
    std::vector<platform::GameObject*> ChapterLines() { return Children(screen->FlowchartArea->gameObject(), false); }
    // The arrows sit under the first child of the area, so the chart must have been built before
    // this is called: front() on an empty list is undefined.
    std::vector<platform::GameObject*> Arrows() {
        return Children(*screen->FlowchartArea->gameObject().children().front(), true);
    }

    platform::Scene scene;
    platform::EventSystem* events = nullptr;
    FlowchartScreen* screen = nullptr;
};

TEST_F(FlowchartScreenTest, LayoutTable) {
    struct Case {
        const char* what;
        std::vector<N> graph;
        std::map<std::string, Vector2> positions;
    };
    // Each step down is 175, starting with r at -175, and siblings stand 450 apart around the
    // middle: two at -225 and 225, three at -450, 0 and 450, four from -675 to 675. Route entries
    // and extra scenes differ: the main line stays at 0 and the side path moves right, by 450 or
    // 225.
    const std::vector<Case> cases = {
        {"chain", {Spec(N::Scene, {1}, "r:"), Spec(N::Scene, {}, "a:")}, {{"r:", {0, -175}}, {"a:", {0, -350}}}},
        {"choice of three",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Choice, {2, 3, 4}, "c:"), Spec(N::Option, {}, "o1:"), Spec(N::Option, {}, "o2:"),
          Spec(N::Option, {}, "o3:")},
         {{"c:", {0, -350}}, {"o1:", {-450, -525}}, {"o2:", {0, -525}}, {"o3:", {450, -525}}}},
        {"branch of two",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Decision, {2, 3}, "d:"), Spec(N::Scene, {}, "a:"), Spec(N::Scene, {}, "b:")},
         {{"d:", {0, -350}}, {"a:", {-225, -525}}, {"b:", {225, -525}}}},
        {"branch of three",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Decision, {2, 3, 4}, "d:"), Spec(N::Scene, {}, "a:"), Spec(N::Scene, {}, "b:"),
          Spec(N::Scene, {}, "c:")},
         {{"a:", {-450, -525}}, {"b:", {0, -525}}, {"c:", {450, -525}}}},
        {"route entry decision",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Decision, {2, 3}, "d:"), Spec(N::RouteEntry, {4}, "e:"), Spec(N::Scene, {}, "s:"),
          Spec(N::Scene, {}, "in:")},
         {{"e:", {450, -525}}, {"s:", {0, -525}}}},
        {"extra scene decision: the scene rejoins the main line, which is centred",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Decision, {2, 3}, "d:"), Spec(N::Scene, {3}, "x:"), Spec(N::Scene, {4}, "m:"),
          Spec(N::Scene, {}, "after:")},
         {{"x:", {225, -525}}, {"m:", {0, -700}}, {"after:", {0, -875}}}},
        {"merge",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Choice, {2, 3}, "c:"), Spec(N::Option, {4}, "o1:"), Spec(N::Option, {4}, "o2:"),
          Spec(N::Scene, {}, "m:")},
         {{"o1:", {-225, -525}}, {"o2:", {225, -525}}, {"m:", {0, -700}}}},
        {"four paths are spread as branches",
         {Spec(N::Scene, {1}, "r:"), Spec(N::Decision, {2, 3, 4, 5}, "d:"), Spec(N::Scene, {}, "a:"), Spec(N::Scene, {}, "b:"),
          Spec(N::Scene, {}, "c:"), Spec(N::Scene, {}, "e:")},
         {{"a:", {-675, -525}}, {"b:", {-225, -525}}, {"c:", {225, -525}}, {"e:", {675, -525}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIFlowchart::ResetStatics();
        Graph(c.graph);
        screen->BuildFlowchart(UIFlowchart::root);
        for (const auto& [label, pos] : c.positions) EXPECT_EQ(At(label), pos) << label;
    }
    // The offsets table itself stops at three paths, so the four-path layout above can't come from
    // asking it for a Branch of 4.
    EXPECT_THROW(FlowchartScreen::GetPathOffsets(FlowchartScreen::DecisionType::Branch, 4), NotImplemented);
    try {
        FlowchartScreen::GetPathOffsets(FlowchartScreen::DecisionType::ExtraScene, 1);
    } catch (const NotImplemented& e) {
        EXPECT_STREQ(e.what(), "Flowchart only supports decision nodes with two or three paths");
    }
}

TEST_F(FlowchartScreenTest, ChapterLinesArrowsAndUnseenNodes) {
    Graph({Spec(N::Scene, {1}, "r:"), Spec(N::Scene, {2}, "a:", 2), Spec(N::Scene, {3}, "b:", 2), Spec(N::Scene, {}, "u:", 2)},
          {"u:"});
    screen->BuildFlowchart(UIFlowchart::root);
    EXPECT_EQ(At("a:"), Vector2(0, -525));  // a new chapter: 350 below
    EXPECT_EQ(At("b:"), Vector2(0, -700));
    // A chapter line takes a row of its own: CHAPTER 1 at 0, r at -175, CHAPTER 2 at -350, a at
    // -525. That extra row is where the 350 between r and a comes from.
    const auto lines = ChapterLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->name(), "CHAPTER 1");
    EXPECT_EQ(lines[0]->rectTransform()->anchoredPosition(), Vector2(0, 0));
    EXPECT_EQ(lines[1]->name(), "CHAPTER 2");
    EXPECT_EQ(lines[1]->rectTransform()->anchoredPosition(), Vector2(0, -350));
    // The unseen node takes its room but is hidden and has no arrow.
    EXPECT_EQ(At("u:"), Vector2(0, -875));
    EXPECT_FALSE(W("u:")->gameObject().activeSelf());
    const auto arrows = Arrows();
    ASSERT_EQ(arrows.size(), 2u);
    // Straight down from the bottom of r (110 high) to the top of a.
    const auto* first = arrows[0]->rectTransform();
    // Nodes are placed by their top edge, so the bottom of r is -175 - 110 = -285, and from there
    // to the top of a at -525 is 240.
    EXPECT_EQ(first->anchoredPosition(), Vector2(0, -285));
    EXPECT_FLOAT_EQ(first->sizeDelta().y, 240.0f);
    EXPECT_NEAR(std::fmod(first->localEulerAngles().z + 360.0f, 360.0f), 0.0f, 1e-3);
    // The area holds everything down to the lowest node.
    EXPECT_FLOAT_EQ(screen->FlowchartArea->sizeDelta().y, 110.0f + 875.0f);
}

TEST_F(FlowchartScreenTest, OverviewAndRouteSwitching) {
    Graph({Spec(N::Scene, {1, 2}, "r:"), Spec(N::RouteEntry, {3}, "e1:"), Spec(N::RouteEntry, {4}, "e2:"),
           Spec(N::Scene, {}, "s1:"), Spec(N::Scene, {}, "s2:")});
    Find("e1:")->RouteNumber = 1;
    Find("e2:")->RouteNumber = 2;
    screen->RouteNames = {"a", "b", "c"};
    // Bit n stands for route n, so 0b101 means that routes 0 and 2 were seen. With three names the
    // routes are 0 to 2, and the overview takes the next number, 3.
    UIFlowchart::seenRoutes = 0b101;
    screen->BuildOverview();
    EXPECT_EQ(screen->ShownRouteNumber(), 3);
    std::vector<Vector2> rows;
    for (auto* c : screen->FlowchartArea->gameObject().children())
        if (!c->destroyRequested() && c->GetComponent<Flowchart::FlowchartNode>())
            rows.push_back(c->rectTransform()->anchoredPosition());
    EXPECT_EQ(rows, (std::vector<Vector2>{{-600, 0}, {-300, 0}, {-600, -200}, {-300, -200}}));
    // Entering a route entry of the overview shows that route, asking nothing.
    Flowchart::FlowchartNode* entry = nullptr;
    for (auto* c : screen->FlowchartArea->gameObject().children())
        if (auto* w = c->GetComponent<Flowchart::FlowchartNode>(); w && w->Node() && w->Node()->Label == "e2:") entry = w;
    ASSERT_NE(entry, nullptr);
    entry->OnEnter();
    EXPECT_EQ(screen->ShownRouteNumber(), 2);
    // Shown by itself, the route begins with what follows its entry: s2 stands at -175, the place
    // r has in the full chart.
    EXPECT_EQ(At("s2:"), Vector2(0, -175));

    struct Case {
        std::uint32_t seen;
        std::int32_t from;
        bool next;
        std::int32_t to;
    };
    // Going forward passes routes whose bit is clear and also the overview, then wraps: with
    // 0b011, 1 goes past 2 and 3 to 0, and with 0b101, 0 goes past 1 to 2. Going back from the
    // overview at 3 with 0b011 lands on 1.
    for (const Case c : {Case{0b011, 1, false, 0}, Case{0b011, 0, false, 2}, Case{0b011, 1, true, 0}, Case{0b011, 0, true, 1},
                         Case{0b011, 3, true, 0}, Case{0b011, 3, false, 1}, Case{0b101, 0, true, 2}}) {
        SCOPED_TRACE(std::to_string(c.seen) + " " + std::to_string(c.from) + (c.next ? " next" : " prev"));
        UIFlowchart::seenRoutes = c.seen;
        screen->SetShownRouteNumber(c.from);
        if (c.next)
            screen->NextRoute();
        else
            screen->PrevRoute();
        EXPECT_EQ(screen->ShownRouteNumber(), c.to);
    }
}

TEST_F(FlowchartScreenTest, EnablingFollowsTheShownPathAndOptionsAskOnTheSecondEnter) {
    Graph({Spec(N::Scene, {1}, "r:"), Spec(N::Choice, {2, 3}, "c:"), Spec(N::Option, {4}, "o1:"), Spec(N::Option, {4}, "o2:"),
           Spec(N::Scene, {}, "m:")});
    std::vector<std::string> jumps;
    // Takes the place of a real jump and just records the label, so the test can tell that
    // choosing an option has not yet moved the story.
    screen->jumpToNode = [&](const UIFlowchart::Node& n) { jumps.push_back(n.Label); };
    // Two paths are in play: CurrentPath is the story's, shownPath is what the screen tries out.
    // Both begin with r alone, so c is the first choice still open and everything behind it is
    // disabled.
    UIFlowchart::CurrentPath.Add(UIFlowchart::root);
    screen->CopyCurrentPathToShown();
    screen->BuildFlowchart(UIFlowchart::root);
    EXPECT_FALSE(W("r:")->Disabled());
    EXPECT_FALSE(W("c:")->Disabled());  // the first node that needs a choice
    EXPECT_TRUE(W("o1:")->Disabled());
    EXPECT_TRUE(W("m:")->Disabled());
    // A disabled option behind an enabled choice can be selected and entered.
    EXPECT_TRUE(W("o1:")->Selectable());
    EXPECT_TRUE(W("o1:")->AllowEnterAction());
    W("o1:")->OnEnter();
    EXPECT_EQ(UIFlowchart::ExportPath(), "r:");  // the story's path is not touched
    // The three are r, c and o1. m is not on the path but is enabled all the same, since nothing
    // between o1 and m needs choosing.
    EXPECT_EQ(screen->shownPath.Count(), 3u);
    EXPECT_FALSE(W("o1:")->Disabled());
    EXPECT_FALSE(W("m:")->Disabled());
    EXPECT_TRUE(W("o1:")->SelectedBorder->activeSelf());
    EXPECT_TRUE(jumps.empty());
    // The other option: the first one's chain is disabled again.
    W("o2:")->OnEnter();
    EXPECT_TRUE(W("o1:")->Disabled());
    EXPECT_FALSE(W("o1:")->SelectedBorder->activeSelf());
    // The second confirmation asks (here: no prompt, so yes) and jumps.
    W("o2:")->OnEnter();
    scene.tasks().RunTasks();
    EXPECT_EQ(jumps, std::vector<std::string>{"o2:"});
    // The confirmed jump carries the shown path over to the story's, which still held r alone
    // after the first option was entered.
    EXPECT_EQ(UIFlowchart::ExportPath(), "r: c: o2:");

    // A "no" leaves the story as it was and selects the widget again.
    jumps.clear();
    // The prompt opens just for the expected key, and a return value of 0 is the "no". r is
    // already enabled, so a single enter is enough to ask.
    screen->openConfirm = [](std::string_view prompt) { return prompt == "dialog_sceanjump"; };
    screen->confirmRetVal = [] { return 0; };
    W("r:")->OnEnter();
    scene.tasks().RunTasks();
    EXPECT_TRUE(jumps.empty());
    EXPECT_EQ(events->currentSelectedGameObject(), &W("r:")->gameObject());
    screen->openConfirm = nullptr;
    screen->confirmRetVal = nullptr;
}

TEST_F(FlowchartScreenTest, ScrollNumbersAndNavigation) {
    Graph({Spec(N::Scene, {1}, "r:"), Spec(N::Choice, {2, 3, 4}, "c:"), Spec(N::Option, {5}, "o1:"), Spec(N::Option, {5}, "o2:"),
           Spec(N::Option, {5}, "o3:"), Spec(N::Scene, {}, "m:")});
    screen->BuildFlowchart(UIFlowchart::root);
    // The view is 960 high.
    struct Case {
        float area, y, position;
    };
    // Position 1 is the top and 0 the bottom. The node is centred in the view: at -1500 in an area
    // of 2000 the view starts 1500 - 480 = 1020 down, out of 2000 - 960 = 1040 that can scroll,
    // and 1 - 1020 / 1040 is 0.01923. At -175 and -3000 the result is clamped. An area no higher
    // than the view gives 1, as there is nothing to scroll.
    for (const Case c : {Case{960, -175, 1}, Case{500, -175, 1}, Case{2000, -175, 1}, Case{2000, -1500, 0.01923f},
                         Case{2000, -3000, 0}}) {
        SCOPED_TRACE(c.area);
        screen->FlowchartArea->SetSizeDelta(Vector2(1400, c.area));
        W("m:")->gameObject().rectTransform()->SetAnchoredPosition(Vector2(0, c.y));
        EXPECT_NEAR(screen->GetPosition(*W("m:")), c.position, 1e-4);
    }
    // The table moved m and resized the area by hand, so the layout is rebuilt before the
    // navigation is read.
    screen->BuildFlowchart(UIFlowchart::root);
    const auto nav = [&](std::string_view label) { return W(label)->Button->navigation; };
    const auto button = [&](std::string_view label) { return &W(label)->gameObject(); };
    EXPECT_EQ(nav("r:").selectOnDown.get(), button("c:"));
    // c has no neighbour in its own row, so left and right go down to the outer options, o1 and
    // o3.
    EXPECT_EQ(nav("c:").selectOnLeft.get(), button("o1:"));
    EXPECT_EQ(nav("c:").selectOnRight.get(), button("o3:"));
    EXPECT_EQ(nav("o2:").selectOnLeft.get(), button("o1:"));
    EXPECT_EQ(nav("o2:").selectOnRight.get(), button("o3:"));
    EXPECT_EQ(nav("o2:").selectOnUp.get(), button("c:"));
    EXPECT_EQ(nav("o1:").selectOnDown.get(), button("m:"));
    EXPECT_EQ(nav("o3:").selectOnRight.get(), nullptr);  // no common route button in this scene
    // Three options lead to m; going up takes the first of them.
    EXPECT_EQ(nav("m:").selectOnUp.get(), button("o1:"));
}

}  // namespace
}  // namespace bramble
