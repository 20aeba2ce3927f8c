/*
 * Keeps the reader's progress through the flowchart in static state and turns it into text and
 * back. Nodes are written as their labels, so reading a path back needs the graph: ImportPath
 * finds the first label from the root and then follows successors label by label. SearchDistinct
 * is the shared depth-first walk behind the lookups, and its visitor decides whether to go deeper,
 * skip or stop. The graph's root has to be set before a path is imported, otherwise the path stays
 * empty.
 */
#include "script/flowchart_state.h"

#include "core/error.h"
#include "core/log.h"
#include "media/assets/util_text.h"

namespace bramble {

const std::string& UIFlowchart::Node::Text::Get() const { return Get(UtilText::CurrentLanguage()); }

const std::string& UIFlowchart::Node::Text::Get(std::int32_t lang) const {
    switch (lang) {
        case 0: return English;
        case 1: return Japanese;
        case 2: return ChineseSimplified;
        case 3: return ChineseTraditional;
        default: throw InvalidOperation("Invalid language " + std::to_string(lang));
    }
}

bool UIFlowchart::NodeSet::Add(const NodePtr& node) {
    // Nodes are compared by address, not by label. order_ holds the shared pointers, which keeps
    // the raw addresses in members_ valid.
    if (!members_.insert(node.get()).second) return false;
    order_.push_back(node);
    return true;
}

void UIFlowchart::NodeSet::Clear() {
    order_.clear();
    members_.clear();
}

void UIFlowchart::MarkRouteSeen(std::int32_t route) {
    // The mask keeps the shift below 32, where it is defined: route 33 marks bit 1, and -1 marks
    // bit 31.
    const auto bit = static_cast<std::uint32_t>(route) & 31u;
    seenRoutes |= 1u << bit;
}

void UIFlowchart::ResetPath() {
    CurrentPath.Clear();
    if (root) CurrentPath.Add(root);
}

namespace {

// A node with an empty label still gets its separator, so labels "a", "", "b" give two spaces in a
// row, and SplitLabels returns the same three.
std::string JoinLabels(const auto& nodes) {
    std::string out;
    bool first = true;
    for (const auto& node : nodes) {
        if (!first) out += ' ';
        first = false;
        out += node->Label;
    }
    return out;
}

}  // namespace

UIFlowchart::NodePtr UIFlowchart::SuccessorLabelled(const NodePtr& node, std::string_view label) {
    for (const auto& next : node->Successors)
        if (next && next->Label == label) return next;
    return nullptr;
}

// Splits at each white-space character: consecutive separators give empty labels.
std::vector<std::string_view> UIFlowchart::SplitLabels(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::string UIFlowchart::ExportPath() { return JoinLabels(CurrentPath); }

std::string UIFlowchart::ExportData() {
    std::string out = JoinLabels(AllSeenNodes);
    out += '\n';
    out += ExportPath();
    out += '\n';
    // Route 0 comes first, the order ImportData reads: a value of 5 is written as "101" and 29
    // zeros.
    for (std::uint32_t bit = 0; bit < 32; ++bit) out += (seenRoutes >> bit) & 1u ? '1' : '0';
    return out;
}

UIFlowchart::NodePtr UIFlowchart::SearchDistinct(const NodePtr& from, const std::function<Visit(const NodePtr&)>& visit) {
    if (!from) return nullptr;
    // An explicit stack, so that a deep graph cannot run the call stack out; a node reached a
    // second way has been searched already, so it is not searched again.
    std::vector<NodePtr> pending{from};
    std::unordered_set<const Node*> searched;
    while (!pending.empty()) {
        NodePtr node = pending.back();
        pending.pop_back();
        // Checked on popping, not on pushing: a node may wait in the stack several times, but is
        // visited at its first turn in depth-first order.
        if (!searched.insert(node.get()).second) continue;
        const Visit v = visit(node);
        if (v == Visit::Found) return node;
        if (v == Visit::Skip) continue;
        for (auto it = node->Successors.rbegin(); it != node->Successors.rend(); ++it)
            if (*it) pending.push_back(*it);
    }
    return nullptr;
}

UIFlowchart::NodePtr UIFlowchart::FindNode(const NodePtr& from, std::string_view label) {
    return SearchDistinct(from, [label](const NodePtr& n) { return n->Label == label ? Visit::Found : Visit::Below; });
}

void UIFlowchart::ImportPath(std::string_view text) {
    const auto labels = SplitLabels(text);
    ResetPath();
    // SplitLabels gives at least one label, an empty one for empty text. The search covers the
    // whole graph, so the first label need not be the root's.
    NodePtr current = FindNode(root, labels.empty() ? std::string_view{} : labels.front());
    if (!current && root) {
        // A first label the graph does not have: the path starts at the root.
        log::Warning("The stored flowchart path starts at a node the graph does not have; it starts at the root.");
        current = root;
    }
    // Label 0 chose the starting node, so matching begins with the second.
    std::size_t i = 1;
    while (current && i < labels.size()) {
        NodePtr next = SuccessorLabelled(current, labels[i]);
        if (next) {
            ++i;
        } else {
            // One unlabelled step: a successor that leads on to the label; the label is tried
            // again from it.
            for (const auto& step : current->Successors) {
                if (step && SuccessorLabelled(step, labels[i])) {
                    next = step;
                    break;
                }
            }
        }
        if (!next) {
            log::Warning("The stored flowchart path was cut at \"" + std::string(labels[i]) +
                         "\", a node the graph does not lead to.");
            break;
        }
        CurrentPath.Add(next);
        current = next;
    }
}

// Instance is left as it is, and a live screen keeps its own fullFlowchart.
void UIFlowchart::ResetStatics() {
    CurrentPath.Items().clear();
    AllSeenNodes.Clear();
    seenRoutes = 0;
    root.reset();
    GlobalDataString.reset();
    graphLoaded = false;
}

}  // namespace bramble
