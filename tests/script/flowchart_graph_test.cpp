// The flowchart's graph file, the stored state's import, and the screen's path model.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "fixtures/flowchart_builder.h"
#include "script/flowchart_state.h"
#include "script/script_flags.h"

namespace bramble {
namespace {

using fixtures::FlowchartNodeSpec;
using N = FlowchartNodeSpec;
using Node = UIFlowchart::Node;
using NodePtr = UIFlowchart::NodePtr;

N Spec(std::uint16_t type, std::vector<std::uint16_t> next, std::string label, std::int8_t chapter = 1) {
    N n;
    n.type = type;
    n.successors = std::move(next);
    n.label = std::move(label);
    n.english = n.label.empty() ? "(none)" : n.label;
    n.chapter = chapter;
    return n;
}

NodePtr Read(const std::vector<N>& specs) {
    const auto bytes = fixtures::WriteFlowchart(specs);
    return UIFlowchart::ReadGraph(bytes.data(), bytes.size());
}

std::string Labels(const ObservableList<NodePtr>& list) {
    std::string out;
    for (const auto& n : list) out += "[" + n->Label + "]";
    return out;
}

class FlowchartGraph : public ::testing::Test {
  protected:
    void SetUp() override { UIFlowchart::ResetStatics(); }
    void TearDown() override { UIFlowchart::ResetStatics(); }
};

TEST_F(FlowchartGraph, ReadsEveryKindOfNode) {
    std::vector<N> g;
    g.push_back(Spec(N::Scene, {1, 2}, "start:", -3));
    g[0].script = "main";
    g[0].english = std::string(300, 'e');  // a two-byte length
    g[0].japanese = std::string(127, 'j');
    g[0].chineseSimplified = std::string(128, 'c');
    g[0].chineseTraditional = "溫室";
    g.push_back(Spec(N::Choice, {3}, ""));
    g[1].menuId = "seeds";
    g.push_back(Spec(N::Decision, {3, 4}, ""));
    g[2].conditions = {{13, -2, 2, 1}, {14, 5, 3, -1}};
    g.push_back(Spec(N::Option, {}, "opt:"));
    g[3].writes = {{12, -7}, {12, 3}};
    g[3].extra = {9, 9, 9};  // a later format's fields: passed over
    g.push_back(Spec(N::RouteEntry, {}, "route:"));
    g[4].route = 7;
    const NodePtr root = Read(g);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Chapter, -3);
    EXPECT_EQ(root->ScriptName, "main");
    EXPECT_EQ(root->NodeText.English.size(), 300u);
    EXPECT_EQ(root->NodeText.Japanese.size(), 127u);
    EXPECT_EQ(root->NodeText.ChineseSimplified.size(), 128u);
    EXPECT_EQ(root->NodeText.ChineseTraditional, "溫室");
    ASSERT_EQ(root->Successors.size(), 2u);
    const NodePtr choice = root->Successors[0], decision = root->Successors[1];
    EXPECT_EQ(choice->NodeType, Node::Type::Choice);
    EXPECT_EQ(choice->MenuID, "seeds");
    ASSERT_EQ(decision->Conditions.size(), 2u);
    EXPECT_EQ(decision->Conditions[0].Register, 13);
    EXPECT_EQ(decision->Conditions[0].Constant, -2);
    EXPECT_EQ(decision->Conditions[0].Operand, Node::Condition::Op::LessThan);
    EXPECT_EQ(decision->Conditions[1].RequiredRoutes, -1);
    // One node reached two ways is one node.
    EXPECT_EQ(choice->Successors[0], decision->Successors[0]);
    const NodePtr option = choice->Successors[0];
    ASSERT_TRUE(option->RegisterWrites);
    ASSERT_EQ(option->RegisterWrites->size(), 2u);
    EXPECT_EQ((*option->RegisterWrites)[0].Change, -7);
    EXPECT_EQ(decision->Successors[1]->RouteNumber, 7);
    EXPECT_EQ(decision->Successors[1]->Label, "route:");
}

TEST_F(FlowchartGraph, DamagedFilesAreRefused) {
    const auto good = fixtures::WriteFlowchart({Spec(N::Scene, {1}, "a:"), Spec(N::Scene, {}, "b:")});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (std::size_t cut : {1u, 3u, 6u, 10u, 14u}) cases.push_back({"truncated", {good.begin(), good.begin() + static_cast<long>(cut)}});
    cases.push_back({"successor past the nodes", fixtures::WriteFlowchart({Spec(N::Scene, {5}, "a:")})});
    cases.push_back({"cycle", fixtures::WriteFlowchart({Spec(N::Scene, {1}, "a:"), Spec(N::Scene, {0}, "b:")})});
    cases.push_back({"self loop", fixtures::WriteFlowchart({Spec(N::Scene, {0}, "a:")})});
    auto badOp = Spec(N::Decision, {}, "");
    badOp.conditions = {{1, 0, 4, 0}};
    cases.push_back({"operand", fixtures::WriteFlowchart({badOp})});
    cases.push_back({"type", fixtures::WriteFlowchart({Spec(9, {}, "a:")})});
    // A record length shorter than its fields: the reader must not read past the record.
    auto shortRecord = good;
    shortRecord[2] = 4;
    shortRecord[3] = 0;
    cases.push_back({"short record", shortRecord});
    // A string length that claims more than the file holds (five groups, all set).
    cases.push_back({"long string", {1, 0, 9, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}});
    cases.push_back({"count past the data", {0xFF, 0xFF, 1, 0}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(UIFlowchart::ReadGraph(c.bytes.data(), c.bytes.size()), FormatError);
    }
    const std::vector<std::uint8_t> none = {0, 0};
    EXPECT_EQ(UIFlowchart::ReadGraph(none.data(), none.size()), nullptr);
}

TEST_F(FlowchartGraph, StartUpWithoutAGraphLeavesAnEmptyChartAndHooksSafe) {
    UIFlowchart::StartUp();  // no package group: nothing found
    EXPECT_FALSE(UIFlowchart::root);
    EXPECT_TRUE(UIFlowchart::CurrentPath.empty());
    EXPECT_EQ(UIFlowchart::seenRoutes, 1u);
    ScriptFlags flags;
    EXPECT_EQ(flags.GetVal(12, false), 0);
}

// root -> a -> {b, c}; b -> d; c -> d; d -> e
class FlowchartModel : public FlowchartGraph {
  protected:
    void SetUp() override {
        FlowchartGraph::SetUp();
        std::vector<N> g{Spec(N::Scene, {1}, "root:"), Spec(N::Choice, {2, 3}, ""), Spec(N::Option, {4}, "b:"),
                         Spec(N::Option, {4}, "c:"), Spec(N::Decision, {5, 6}, ""), Spec(N::Scene, {}, "x:"),
                         Spec(N::Scene, {}, "y:")};
        g[2].writes = {{12, 2}, {12, 5}};
        g[3].writes = {{12, -1}};
        g[4].conditions = {{12, 7, 0, 0}, {12, 0, 3, 0}};
        UIFlowchart::root = Read(g);
        model = std::make_unique<UIFlowchart>();
        model->flags = &flags;
    }
    NodePtr Find(std::string_view label) { return UIFlowchart::FindNode(UIFlowchart::root, label); }
    NodePtr Decision() { return Find("b:")->Successors[0]; }
    ScriptFlags flags;
    std::unique_ptr<UIFlowchart> model;
};

TEST_F(FlowchartModel, ConditionsAndTheTwoRegisterSums) {
    model->shownPath.Add(UIFlowchart::root);
    model->shownPath.Add(Find("b:"));
    // The screen's condition sums every write of a node: 2 + 5.
    EXPECT_TRUE(model->ConditionPassed({12, 7, Node::Condition::Op::Equal, 0}));
    // The story's flag reads only a node's first write: 2.
    UIFlowchart::CurrentPath.AddRange(model->shownPath.Items());
    EXPECT_EQ(flags.GetVal(12, false), 2);
    EXPECT_EQ(model->GetOnlySuccessor(*Decision())->Label, "x:");

    struct Case {
        Node::Condition::Op op;
        std::int32_t constant;
        bool passes;
    };
    // A register never written sums to 0.
    for (const Case c : {Case{Node::Condition::Op::Equal, 0, true}, Case{Node::Condition::Op::NotEqual, 0, false},
                         Case{Node::Condition::Op::NotEqual, 3, true}, Case{Node::Condition::Op::LessThan, 1, true},
                         Case{Node::Condition::Op::LessThan, 0, false}, Case{Node::Condition::Op::AtLeast, 0, true},
                         Case{Node::Condition::Op::AtLeast, 1, false}})
        EXPECT_EQ(model->ConditionPassed({40, c.constant, c.op, 0}), c.passes) << static_cast<int>(c.op) << " " << c.constant;
    // Too few routes done: fails whatever the total.
    EXPECT_FALSE(model->ConditionPassed({40, 0, Node::Condition::Op::Equal, 2}));
    flags.SetVal(1, true, 1);
    flags.SetVal(4, true, 1);
    EXPECT_TRUE(model->ConditionPassed({40, 0, Node::Condition::Op::Equal, 2}));
    EXPECT_THROW(model->ConditionPassed({40, 0, static_cast<Node::Condition::Op>(4), 0}), std::invalid_argument);

    // Over c (-1) neither condition passes: the last successor.
    model->shownPath.RemoveAt(1);
    model->shownPath.Add(Find("c:"));
    EXPECT_EQ(model->GetOnlySuccessor(*Decision())->Label, "y:");
    EXPECT_EQ(model->GetOnlySuccessor(*Find("root:")->Successors[0]), nullptr);  // a choice
}

TEST_F(FlowchartModel, AdjustPathOverBranches) {
    struct Case {
        std::vector<const char*> start;
        const char* target;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Extends through the single successor to the choice, then to the option.
        {{"root:"}, "b:", "[root:][][b:]"},
        // Back over the option to the choice, then the other option.
        {{"root:", "", "b:"}, "c:", "[root:][][c:]"},
        // Over b the decision picks x; the path follows it.
        {{"root:", "", "b:"}, "x:", "[root:][][b:][][x:]"},
        // An empty path is rebuilt from the root; y lies behind the decision's second branch,
        // which the first-successor walk never meets.
        {{}, "y:", "[root:][][b:][][y:]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        model->shownPath.Clear();
        NodePtr at;
        for (const char* l : c.start) {
            at = at ? (std::string_view(l).empty() ? at->Successors[0] : UIFlowchart::FindNode(at, l)) : Find(l);
            model->shownPath.Add(at);
        }
        model->AdjustPath(Find(c.target));
        EXPECT_EQ(Labels(model->shownPath), c.expected);
    }
}

TEST_F(FlowchartModel, JumpCutsThePathAndAsksTheEngine) {
    std::string jumped;
    model->jumpToNode = [&](const Node& n) { jumped = n.ScriptName + " " + n.Label; };
    model->CopyCurrentPathToShown();
    model->JumpTo(Find("c:"));
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:][][c:]");
    EXPECT_EQ(jumped, "main c:");
}

TEST_F(FlowchartModel, FlowTextRoundTripsAndPassesOverUnknownLabels) {
    UIFlowchart::ImportData("root: b: gone: x:\nroot:  b:  x:\n1010");
    std::string seen;
    for (const auto& n : UIFlowchart::AllSeenNodes) seen += "[" + n->Label + "]";
    EXPECT_EQ(seen, "[root:][b:][x:]");
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:][][b:][][x:]");
    EXPECT_EQ(UIFlowchart::seenRoutes, 0b101u);
    const std::string flow = UIFlowchart::ExportData();
    EXPECT_EQ(flow, "root: b: x:\nroot:  b:  x:\n10100000000000000000000000000000");
}

TEST_F(FlowchartModel, DamagedStoredTextsKeepWhatTheyCan) {
    // Fewer than three lines: refused; a new reader's state.
    UIFlowchart::ImportData("root: b:\nroot:");
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:]");
    EXPECT_EQ(UIFlowchart::seenRoutes, 1u);
    // An unknown first label starts at the root; a label the graph does not lead to cuts there.
    UIFlowchart::ImportPath("renamed:  c:");
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:][][c:]");
    UIFlowchart::ImportPath("root:  b: nowhere: x:");
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:][][b:]");
    // A missing middle node is put back ("" between "root:" and "b:").
    UIFlowchart::ImportPath("root: b:");
    EXPECT_EQ(Labels(UIFlowchart::CurrentPath), "[root:][][b:]");
}

TEST_F(FlowchartModel, RouteEntriesAndUnlock) {
    std::vector<N> g{Spec(N::Scene, {1, 2}, "r:"), Spec(N::RouteEntry, {3}, "e1:"), Spec(N::RouteEntry, {3}, "e2:"),
                     Spec(N::Scene, {}, "s:")};
    g[1].route = 1;
    g[2].route = 2;
    UIFlowchart::root = Read(g);
    model = std::make_unique<UIFlowchart>();
    EXPECT_EQ(UIFlowchart::FindRouteEntry(UIFlowchart::root, 2)->Label, "e2:");
    EXPECT_EQ(UIFlowchart::FindRouteEntry(UIFlowchart::root, 3), nullptr);
    int visits = 0;
    UIFlowchart::ForEachNode(UIFlowchart::root, [&](const NodePtr&) { ++visits; });
    EXPECT_EQ(visits, 5);  // s is visited once per way in
    model->RouteNames = {"a", "b", "c"};
    model->UnlockEverything();
    EXPECT_EQ(UIFlowchart::AllSeenNodes.Count(), 4u);
    EXPECT_EQ(UIFlowchart::seenRoutes, 0b111u);
}

TEST_F(FlowchartGraph, TheSampleGraphReads) {
    const NodePtr root = Read(fixtures::SampleFlowchart());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Label, "prologue:");
    EXPECT_TRUE(UIFlowchart::FindRouteEntry(root, 1));
    EXPECT_TRUE(UIFlowchart::FindRouteEntry(root, 2));
    const auto large = fixtures::WriteFlowchart(fixtures::LargeFlowchart(2000));
    EXPECT_TRUE(UIFlowchart::ReadGraph(large.data(), large.size()));
}

}  // namespace
}  // namespace bramble
