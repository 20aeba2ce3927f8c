#pragma once

// The route flowchart's reader state, shared by the interpreter (which extends the path as the
// story reaches labels and sums local flags above 11 over it), the save files and the flowchart
// screen. The node type, the statics and their text forms live here; the flowchart screen reads
// the graph and builds its navigation on top of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/observable_list.h"

namespace bramble {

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
};

}  // namespace bramble
