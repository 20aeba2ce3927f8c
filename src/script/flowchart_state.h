#pragma once

// The route flowchart's reader state, shared by the interpreter (which extends the path as the
// story reaches labels and sums local flags above 11 over it), the save files and the flowchart
// screen. The node type, the statics and their text forms live here; the flowchart screen reads
// the graph and builds its navigation on top of them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/observable_list.h"

namespace bramble {

class ScriptFlags;

class UIFlowchart {
public:
    class Node;
    using NodePtr = std::shared_ptr<Node>;

    class Node {
    public:
        enum class Type : std::int32_t { Scene = 0, Choice = 1, Option = 2, Continued = 3, Decision = 4, RouteEntry = 5 };

        struct Text {
            std::string English;
            std::string Japanese;
            std::string ChineseSimplified;
            std::string ChineseTraditional;
            // The text of the current language; InvalidOperation for a language other than
            // en, jp, cn or tc.
            const std::string& Get() const;
            const std::string& Get(std::int32_t lang) const;
            // The text form: the English text.
            const std::string& ToString() const { return English; }
        };

        struct RegisterWrite {
            std::int32_t Index = 0;
            std::int32_t Change = 0;
        };

        struct Condition {
            enum class Op : std::int32_t { Equal = 0, NotEqual = 1, LessThan = 2, AtLeast = 3 };
            std::int32_t Register = 0;
            std::int32_t Constant = 0;
            Op Operand = Op::Equal;
            std::int32_t RequiredRoutes = 0;
        };

        Type NodeType = Type::Scene;
        Text NodeText;
        std::vector<NodePtr> Successors;
        std::int32_t Chapter = 0;
        std::string ScriptName;
        std::string Label;
        std::optional<std::vector<RegisterWrite>> RegisterWrites;  // Option nodes
        std::string MenuID;                                        // Choice nodes
        std::vector<Condition> Conditions;                         // Decision nodes
        std::int32_t RouteNumber = 0;                              // RouteEntry nodes

        // The text form: the English text.
        const std::string& ToString() const { return NodeText.English; }
    };

    // A set of nodes enumerated in the order of first insertion.
    class NodeSet {
    public:
        // True when the node was not in the set yet.
        bool Add(const NodePtr& node);
        bool Contains(const NodePtr& node) const { return members_.contains(node.get()); }
        std::size_t Count() const { return order_.size(); }
        void Clear();
        auto begin() const { return order_.begin(); }
        auto end() const { return order_.end(); }

    private:
        std::vector<NodePtr> order_;
        std::unordered_set<const Node*> members_;
    };

    // The path of the running story, root first.
    static inline ObservableList<NodePtr> CurrentPath;
    // Every node ever reached.
    static inline NodeSet AllSeenNodes;
    // Bit i set: route i has been entered.
    static inline std::uint32_t seenRoutes = 0;

    // The root of the graph once the flowchart screen has read it; null before.
    static inline NodePtr root;

    // Sets bit (route modulo 32) of seenRoutes.
    static void MarkRouteSeen(std::int32_t route);

    // The path of a new story: the root alone (empty while no graph is read).
    static void ResetPath();

    // The path text of the save slots: the label of every path node, joined by single spaces.
    static std::string ExportPath();
    // The global data text: the seen nodes' labels, the path text and one character per route
    // ("1" when seen), three lines joined by "\n".
    static std::string ExportData();
    // Rebuilds the path from its text along the graph's successors (one unlabelled step may be
    // passed over); it stops at the first label the graph does not lead to.
    static void ImportPath(std::string_view text);

    // Depth first, the root before its successors in order: the first node with the label.
    static NodePtr FindNode(const NodePtr& from, std::string_view label);

    // Empties the three and forgets the root (tests; program start). Event handlers of CurrentPath stay connected.
    static void ResetStatics();

    // --- The graph file ---

    // The FLOW text the system file held at start-up, or nothing (set by the system file reader).
    static inline std::optional<std::string> GlobalDataString;
    // The start-up has read the graph (found or not) and imported the stored state.
    static inline bool graphLoaded = false;

    // Reads a graph file: the root (node 0), or null for a file of no nodes. The file is outside
    // data: every count, length and node number is checked against the bytes and the node count,
    // a node leading back to itself through its successors is refused, and the record length
    // must hold the fields read. Damage throws FormatError naming the problem.
    static NodePtr ReadGraph(const std::uint8_t* data, std::size_t size);
    // Reads "flowchart.dat" through the game data lookup and keeps its root. A missing or damaged
    // file is logged once and leaves the chart empty (no root).
    static NodePtr LoadGraph();
    // Start-up: the graph read and the stored state imported (GlobalDataString), or a new state
    // (the root alone on the path, the root seen, route 0 seen). Runs before the first script line.
    static void StartUp();

    // Restores the seen nodes, the path and the seen routes from a FLOW text. A label the graph
    // no longer has is passed over; a text of fewer than three lines is refused (logged) and
    // gives the state of a new reader.
    static void ImportData(std::string_view text);

    // The action on the root and then, in order, on each successor's subtree (a node reached
    // along several ways is visited each time).
    static void ForEachNode(const NodePtr& from, const std::function<void(const NodePtr&)>& action);
    // Each node reachable from `from` once, depth first in successor order.
    static void ForEachDistinctNode(const NodePtr& from, const std::function<void(const NodePtr&)>& action);
    // Depth first: the RouteEntry node of that route (not searching below route entries), or null.
    static NodePtr FindRouteEntry(const NodePtr& from, std::int32_t route);

    // --- The screen's model (one instance, on the flowchart screen) ---

    UIFlowchart();
    virtual ~UIFlowchart();
    UIFlowchart(const UIFlowchart&) = delete;
    UIFlowchart& operator=(const UIFlowchart&) = delete;

    // The screen's instance, or null while none exists.
    static inline UIFlowchart* Instance = nullptr;

    // The root of the graph (the chart read at start-up).
    NodePtr fullFlowchart;
    // The path the screen works on; item events drive the node widgets.
    ObservableList<NodePtr> shownPath;
    std::int32_t shownRouteNumber = 0;
    std::vector<std::string> RouteNames{"zoral"};
    // The flags the conditions read (global flags 1 to 5); none reads 0.
    const ScriptFlags* flags = nullptr;
    // What a jump asks of the engine: enter game mode, reinitialise, load the node's script and
    // start at its label line, click. Unset: the path changes and nothing else happens.
    std::function<void(const Node& node)> jumpToNode;

    // Whether a decision's condition holds over shownPath. "Invalid condition" for an operand
    // above 3.
    bool ConditionPassed(const Node::Condition& condition) const;
    // The single successor, or the branch a decision's conditions choose; null otherwise.
    NodePtr GetOnlySuccessor(const Node& node) const;
    // Moves shownPath so that it ends at the node.
    void AdjustPath(const NodePtr& node);
    // The path cut at the node becomes the story's path and the story continues from the node.
    void JumpTo(const NodePtr& node);
    void CopyCurrentPathToShown();
    // Every node seen and every route of RouteNames entered; the screen shows it when active.
    void UnlockEverything();

protected:
    // The labels of a path or seen line: split at each white-space character (consecutive
    // separators give empty labels).
    static std::vector<std::string_view> SplitLabels(std::string_view text);
    // The first successor with the label, or null.
    static NodePtr SuccessorLabelled(const NodePtr& node, std::string_view label);
    enum class Visit { Below, Found, Skip };
    // Depth first over each node once, in successor order: Found ends the search with the node,
    // Skip does not search below it.
    static NodePtr SearchDistinct(const NodePtr& from, const std::function<Visit(const NodePtr&)>& visit);

    // Shows the current position again (the screen, when it is active).
    virtual void RefreshShown() {}
};

}  // namespace bramble
