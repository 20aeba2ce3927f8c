// The flowchart's path state and its text forms, as the save files write and read them.

#include "script/flowchart_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bramble {
namespace {

using NodePtr = UIFlowchart::NodePtr;

NodePtr MakeNode(std::string label, std::vector<NodePtr> successors = {}) {
    auto n = std::make_shared<UIFlowchart::Node>();
    n->Label = std::move(label);
    n->Successors = std::move(successors);
    return n;
}

std::string PathLabels() {
    std::string out;
    for (const auto& node : UIFlowchart::CurrentPath) out += "[" + node->Label + "]";
    return out;
}

class FlowchartState : public ::testing::Test {
  protected:
    void SetUp() override { UIFlowchart::ResetStatics(); }
    void TearDown() override { UIFlowchart::ResetStatics(); }
};

TEST_F(FlowchartState, TextsForTheSaveFiles) {
    const auto root = MakeNode("");  // the root may have no label of its own
    const auto a = MakeNode("a1");
    const auto b = MakeNode("b2");
    UIFlowchart::AllSeenNodes.Add(root);
    UIFlowchart::AllSeenNodes.Add(b);
    UIFlowchart::AllSeenNodes.Add(a);
    UIFlowchart::CurrentPath.Add(root);
    UIFlowchart::CurrentPath.Add(a);
    UIFlowchart::MarkRouteSeen(1);
    UIFlowchart::MarkRouteSeen(33);  // modulo 32: route 1 again
    UIFlowchart::MarkRouteSeen(30);
    EXPECT_EQ(UIFlowchart::ExportPath(), " a1");
    EXPECT_EQ(UIFlowchart::ExportData(), " b2 a1\n a1\n01000000000000000000000000000010");
}

TEST_F(FlowchartState, ResetPathLeavesTheRootAlone) {
    UIFlowchart::CurrentPath.Add(MakeNode("stale"));
    UIFlowchart::ResetPath();
    EXPECT_EQ(PathLabels(), "");  // no graph read yet
    UIFlowchart::root = MakeNode("start");
    UIFlowchart::CurrentPath.Add(MakeNode("stale"));
    UIFlowchart::ResetPath();
    EXPECT_EQ(PathLabels(), "[start]");
}

TEST_F(FlowchartState, ImportPathFollowsTheGraph) {
    // start -> (unlabelled) -> a -> b ; start -> c ; a -> x
    const auto b = MakeNode("b");
    const auto x = MakeNode("x");
    const auto a = MakeNode("a", {x, b});
    const auto blank = MakeNode("", {a});
    const auto c = MakeNode("c");
    UIFlowchart::root = MakeNode("start", {c, blank});
    struct Case {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        {"start a b", "[start][][a][b]"},  // one unlabelled step passed over
        {"start  a", "[start][][a]"},      // the empty label names the unlabelled node itself
        {"start c", "[start][c]"},
        {"start a nosuch b", "[start][][a]"},  // stops at a label the graph does not lead to
        {"start", "[start]"},
        {"", "[start]"},
        {"elsewhere a", "[start][][a]"},  // the first label is found nowhere: the walk starts at the root
        {"a x", "[start][x]"},  // the first label is searched through the graph
    };
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.text);
        UIFlowchart::ImportPath(c2.text);
        EXPECT_EQ(PathLabels(), c2.path);
    }
}

TEST_F(FlowchartState, FindNodeSearchesDepthFirstInSuccessorOrder) {
    const auto deepHit = MakeNode("t");
    const auto shallowHit = MakeNode("t");
    const auto left = MakeNode("l", {deepHit});
    const auto root = MakeNode("r", {left, shallowHit});
    EXPECT_EQ(UIFlowchart::FindNode(root, "t"), deepHit);
    EXPECT_EQ(UIFlowchart::FindNode(root, "r"), root);
    EXPECT_EQ(UIFlowchart::FindNode(root, "none"), nullptr);
    EXPECT_EQ(UIFlowchart::FindNode(nullptr, "t"), nullptr);

    // A ladder of diamonds reaches the bottom along 2^40 ways; each node is searched once.
    NodePtr below = MakeNode("bottom");
    for (int i = 0; i < 40; ++i) {
        const auto l = MakeNode("", {below});
        const auto r = MakeNode("", {below});
        below = MakeNode("", {l, r});
    }
    EXPECT_EQ(UIFlowchart::FindNode(below, "missing"), nullptr);
}

}  // namespace
}  // namespace bramble
