#pragma once

// The route flowchart's reader state, shared by the interpreter (which extends the path as the
// story reaches labels and sums local flags above 11 over it), the save files and the flowchart
// screen. Only the node type and the statics live here; the flowchart screen builds the graph,
// its texts and its navigation on top of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

    // Sets bit (route modulo 32) of seenRoutes.
    static void MarkRouteSeen(std::int32_t route);

    // Empties the three (tests; program start). Event handlers of CurrentPath stay connected.
    static void ResetStatics();
};

}  // namespace bramble
