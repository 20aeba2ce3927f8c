// The flowchart's graph file, its start-up, the FLOW import and the screen's path model.

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/byte_reader.h"
#include "core/error.h"
#include "core/log.h"
#include "media/assets/file_read.h"
#include "script/flowchart_state.h"
#include "script/script_flags.h"

namespace bramble {

namespace {

using Node = UIFlowchart::Node;
using NodePtr = UIFlowchart::NodePtr;

// A length in 7-bit groups, least significant first; at most five bytes (32 bits).
std::uint32_t ReadLength(ByteReader& r) {
    // Each byte gives seven bits, and a clear top bit ends the number: bytes 0x96 0x01 give 22 +
    // (1 << 7) = 150. A fifth byte that still has its top bit set ends the loop and is refused.
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint8_t b = r.u8();
        value |= static_cast<std::uint32_t>(b & 0x7Fu) << shift;
        if ((b & 0x80u) == 0) return value;
    }
    r.fail("string length too long");
}

std::string ReadString(ByteReader& r) {
    const std::uint32_t n = ReadLength(r);
    return r.string(n);
}

// Reinterprets the byte as two's complement, so 0xFF becomes -1 and 0x80 becomes -128; register
// changes, constants and chapters can then be negative.
std::int32_t Signed8(std::uint8_t b) { return static_cast<std::int32_t>(static_cast<std::int8_t>(b)); }

// Refuses a graph in which a node leads back to itself.
void CheckAcyclic(const std::vector<NodePtr>& nodes) {
    // Successors are held as pointers, while the visit states are kept by position, so this maps
    // each pointer back to its position. ReadGraph takes successors from the same vector only, so
    // the lookup below finds each one.
    std::unordered_map<const Node*, std::size_t> index;
    for (std::size_t i = 0; i < nodes.size(); ++i) index.emplace(nodes[i].get(), i);
    // 0 not visited, 1 on the current walk, 2 done.
    std::vector<std::uint8_t> state(nodes.size(), 0);
    for (std::size_t start = 0; start < nodes.size(); ++start) {
        if (state[start] != 0) continue;
        // Each entry holds a node and the number of its next successor to look at. This explicit
        // stack stands in for recursion, so a long chain of nodes costs heap and not call stack.
        std::vector<std::pair<std::size_t, std::size_t>> walk{{start, 0}};
        state[start] = 1;
        while (!walk.empty()) {
            auto& [at, next] = walk.back();
            const auto& successors = nodes[at]->Successors;
            if (next == successors.size()) {
                state[at] = 2;
                walk.pop_back();
                continue;
            }
            // The successor number must advance before the emplace_back below: growing the vector
            // may move its entries, and `at` and `next` are references into it.
            const std::size_t to = index.at(successors[next++].get());
            // State 1 means the node is still on the walk, so this edge closes a loop. State 2 is
            // harmless: in 0 -> 1, 0 -> 2, 1 -> 3, 2 -> 3, node 3 is met a second time but is
            // already done.
            if (state[to] == 1)
                throw FormatError("flowchart.dat: node " + std::to_string(to) + " leads back to itself");
            if (state[to] == 0) {
                state[to] = 1;
                walk.emplace_back(to, 0);
            }
        }
    }
}

std::vector<std::string_view> SplitAt(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The index runs one past the end so that the last field is emitted too: "a\nb" gives two
    // fields, "a\n" gives "a" and an empty one, and empty text gives one empty field. The views
    // point into `text`, which must outlive them.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

}  // namespace

// Runs on SearchDistinct with a visitor that answers Below for each node, so the search never
// stops early and its null result can be dropped.
void UIFlowchart::ForEachDistinctNode(const NodePtr& from, const std::function<void(const NodePtr&)>& action) {
    SearchDistinct(from, [&action](const NodePtr& n) {
        action(n);
        return Visit::Below;
    });
}

namespace {

// The nodes from `from` to `target` (both included): the first-successor walk when it meets the
// target, else the first path a breadth-first search finds; empty when the target is not below.
std::vector<NodePtr> PathBetween(const NodePtr& from, const NodePtr& target) {
    if (!from || !target) return {};
    // With A -> B, C and both leading to D, the target D is met here as A, B, D. The target C is
    // missed, because this walk takes first successors only, and the search below gives A, C. The
    // walk ends because the graph has no cycles.
    std::vector<NodePtr> walk{from};
    for (NodePtr at = from; at;) {
        if (at == target) return walk;
        at = at->Successors.empty() ? nullptr : at->Successors.front();
        if (at) walk.push_back(at);
    }
    // Holds the node each one was first reached from and doubles as the visited set: emplace fails
    // for a known node, which is then not queued again. The start maps to null, which ends the
    // walk back from the target.
    std::unordered_map<const Node*, NodePtr> cameFrom;
    std::deque<NodePtr> queue{from};
    cameFrom.emplace(from.get(), nullptr);
    while (!queue.empty()) {
        NodePtr at = queue.front();
        queue.pop_front();
        if (at == target) {
            std::vector<NodePtr> path;
            for (NodePtr n = at; n; n = cameFrom.at(n.get())) path.push_back(n);
            std::reverse(path.begin(), path.end());
            return path;
        }
        for (const auto& next : at->Successors)
            if (next && cameFrom.emplace(next.get(), at).second) queue.push_back(next);
    }
    return {};
}

}  // namespace

UIFlowchart::NodePtr UIFlowchart::ReadGraph(const std::uint8_t* data, std::size_t size) {
    ByteReader r(data, size, "flowchart.dat");
    const std::uint16_t count = r.u16();
    // Every record has at least its length field.
    r.requireItems(count, 2);
    // All nodes are created before any record is read, because a record may name a successor with
    // a higher number than its own.
    std::vector<NodePtr> nodes;
    nodes.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) nodes.push_back(std::make_shared<Node>());
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t length = r.u16();
        const std::size_t start = r.position();
        // The record gets a reader of its own, limited to its length, so a damaged field cannot
        // read on into the next record.
        ByteReader rec(r.bytes(length).data(), length, "flowchart.dat node " + std::to_string(i));
        Node& node = *nodes[i];
        const std::uint16_t type = rec.u16();
        if (type > static_cast<std::uint16_t>(Node::Type::RouteEntry))
            rec.fail("unknown node type " + std::to_string(type));
        node.NodeType = static_cast<Node::Type>(type);
        const std::uint16_t successors = rec.u16();
        // Checks that the record can hold the announced entries, at two bytes each, before any is
        // read or stored.
        rec.requireItems(successors, 2);
        for (std::uint16_t s = 0; s < successors; ++s) {
            const std::uint16_t to = rec.u16();
            if (to >= count) rec.fail("successor " + std::to_string(to) + " is not a node");
            node.Successors.push_back(nodes[to]);
        }
        node.ScriptName = ReadString(rec);
        node.Label = ReadString(rec);
        node.NodeText.English = ReadString(rec);
        node.NodeText.Japanese = ReadString(rec);
        node.NodeText.ChineseSimplified = ReadString(rec);
        node.NodeText.ChineseTraditional = ReadString(rec);
        node.Chapter = Signed8(rec.u8());
        switch (node.NodeType) {
            case Node::Type::Choice: node.MenuID = ReadString(rec); break;
            case Node::Type::Option: {
                const std::uint8_t n = rec.u8();
                rec.requireItems(n, 2);
                // Engaged even when n is 0, so an Option node without writes holds an empty list,
                // while nodes of other types hold none.
                node.RegisterWrites.emplace();
                for (std::uint8_t k = 0; k < n; ++k) {
                    Node::RegisterWrite w;
                    w.Index = rec.u8();
                    w.Change = Signed8(rec.u8());
                    node.RegisterWrites->push_back(w);
                }
                break;
            }
            case Node::Type::Decision: {
                const std::uint8_t n = rec.u8();
                // A condition takes four bytes: register, constant, operator and required routes,
                // in that order.
                rec.requireItems(n, 4);
                for (std::uint8_t k = 0; k < n; ++k) {
                    Node::Condition c;
                    c.Register = rec.u8();
                    c.Constant = Signed8(rec.u8());
                    const std::uint8_t op = rec.u8();
                    if (op > 3) rec.fail("Invalid condition");
                    c.Operand = static_cast<Node::Condition::Op>(op);
                    c.RequiredRoutes = Signed8(rec.u8());
                    node.Conditions.push_back(c);
                }
                break;
            }
            case Node::Type::RouteEntry: node.RouteNumber = rec.u8(); break;
            case Node::Type::Scene:
            case Node::Type::Continued: break;
        }
        // The record may carry more than this reader knows: the next one starts after it.
        r.seek(start + length);
    }
    // This has to wait until all successors are linked. ForEachNode, PathBetween and AdjustPath
    // rely on it, as their loops keep no record of visited nodes and would not end on a cycle.
    CheckAcyclic(nodes);
    return nodes.empty() ? nullptr : nodes.front();
}

UIFlowchart::NodePtr UIFlowchart::LoadGraph() {
    // The old root goes first, so a missing or damaged file leaves no root. ReadGraph throws
    // before the assignment below, so a partly read graph is never kept.
    root.reset();
    const auto bytes = FileReadAll("flowchart.dat", AssetIO::SubDir::ext);
    if (!bytes) {
        log::Warning("The flowchart is empty: flowchart.dat was not found.");
        return nullptr;
    }
    try {
        root = ReadGraph(bytes->data(), bytes->size());
    } catch (const std::exception& e) {
        log::Error(std::string("The flowchart has no graph: ") + e.what());
    }
    return root;
}

// The graph must be read before the stored state, since the state is text and its labels are
// looked up from the root.
void UIFlowchart::StartUp() {
    LoadGraph();
    graphLoaded = true;
    // A screen built before this point copied a root that was not read yet, so it is given the new
    // one here; later screens take it in their constructor.
    if (Instance) Instance->fullFlowchart = root;
    if (GlobalDataString) {
        ImportData(*GlobalDataString);
        return;
    }
    ResetPath();
    if (root) AllSeenNodes.Add(root);
    MarkRouteSeen(0);
}

void UIFlowchart::ImportData(std::string_view text) {
    // The three lines are those ExportData writes: seen labels, path labels, route characters.
    const auto lines = SplitAt(text, '\n');
    if (lines.size() < 3) {
        log::Error("The stored flowchart data is damaged (fewer than three lines); it starts anew.");
        ResetPath();
        if (root) AllSeenNodes.Add(root);
        MarkRouteSeen(0);
        return;
    }
    if (root) AllSeenNodes.Add(root);
    const auto seen = SplitLabels(lines[0]);
    NodePtr previous = root;
    std::size_t skipped = 0;
    // Starts at 1 because the first label stands for the root, which was added above.
    for (std::size_t i = 1; i < seen.size() && root; ++i) {
        // The successors of the last node found are tried before the whole graph. If two nodes
        // share a label, this picks the one that follows on, where FindNode would give the first
        // in depth-first order.
        NodePtr node = previous ? SuccessorLabelled(previous, seen[i]) : nullptr;
        if (!node) node = FindNode(root, seen[i]);
        // A label the graph no longer has (a changed game) is passed over, so that the nodes
        // after it are kept.
        if (!node) {
            ++skipped;
            continue;
        }
        AllSeenNodes.Add(node);
        previous = node;
    }
    if (skipped != 0)
        log::Warning("The stored flowchart data names " + std::to_string(skipped) +
                     " node(s) the graph does not have; they were passed over.");
    ImportPath(lines[1]);
    const std::string_view routes = lines[2];
    for (std::size_t i = 0; i < routes.size(); ++i) {
        // Character i is route i, so "101" sets bits 0 and 2. Bits without a character keep their
        // value, and a character past the 32nd falls on a bit already set or cleared.
        const std::uint32_t bit = 1u << (i % 32);
        if (routes[i] != '0')
            seenRoutes |= bit;
        else
            seenRoutes &= ~bit;
    }
}

void UIFlowchart::ForEachNode(const NodePtr& from, const std::function<void(const NodePtr&)>& action) {
    if (!from) return;
    // An explicit stack (the graph is acyclic, checked when read), so depth costs no call stack.
    std::vector<NodePtr> pending{from};
    while (!pending.empty()) {
        NodePtr node = pending.back();
        pending.pop_back();
        action(node);
        // Pushed in reverse, so the first successor is popped first and its whole subtree is
        // visited before the second one.
        for (auto it = node->Successors.rbegin(); it != node->Successors.rend(); ++it)
            if (*it) pending.push_back(*it);
    }
}

UIFlowchart::NodePtr UIFlowchart::FindRouteEntry(const NodePtr& from, std::int32_t route) {
    // A route entry answers for itself; nothing below it is searched.
    return SearchDistinct(from, [route](const NodePtr& n) {
        if (n->NodeType != Node::Type::RouteEntry) return Visit::Below;
        return n->RouteNumber == route ? Visit::Found : Visit::Skip;
    });
}

// --- The screen's model ---

UIFlowchart::UIFlowchart() {
    // The newest screen becomes the instance. The destructor clears the pointer only if it still
    // names that screen, so destroying an older one leaves a newer one registered.
    Instance = this;
    fullFlowchart = root;
}

UIFlowchart::~UIFlowchart() {
    if (Instance == this) Instance = nullptr;
}

bool UIFlowchart::ConditionPassed(const Node::Condition& condition) const {
    std::int64_t routes = 0;
    // Adds up the values of global flags 1 to 5; without flags the sum is 0, which still passes a
    // requirement of 0 or less.
    for (std::int32_t g = 1; g <= 5; ++g) routes += flags ? flags->GetVal(g, true) : 0;
    if (routes < condition.RequiredRoutes) return false;
    // Every write of a node counts here (the interpreter's sum takes a node's first one only).
    std::int64_t total = 0;
    // The register's value is the sum of its changes along shownPath: writes of +2 and -1 give 1,
    // which passes AtLeast 1 and fails Equal 2. A register nothing wrote to counts as 0.
    for (const auto& node : shownPath) {
        if (!node || !node->RegisterWrites) continue;
        for (const auto& w : *node->RegisterWrites)
            if (w.Index == condition.Register) total += w.Change;
    }
    switch (condition.Operand) {
        case Node::Condition::Op::Equal: return total == condition.Constant;
        case Node::Condition::Op::NotEqual: return total != condition.Constant;
        case Node::Condition::Op::LessThan: return total < condition.Constant;
        case Node::Condition::Op::AtLeast: return total >= condition.Constant;
    }
    throw std::invalid_argument("Invalid condition");
}

UIFlowchart::NodePtr UIFlowchart::GetOnlySuccessor(const Node& node) const {
    if (node.Successors.size() == 1) return node.Successors.front();
    if (node.NodeType != Node::Type::Decision || node.Successors.empty()) return nullptr;
    // Condition i belongs to successor i and the first that holds wins. With two conditions and
    // three successors, the third is taken when both fail; the last successor is the fallback in
    // any case.
    const std::size_t n = std::min(node.Conditions.size(), node.Successors.size());
    for (std::size_t i = 0; i < n; ++i)
        if (ConditionPassed(node.Conditions[i])) return node.Successors[i];
    return node.Successors.back();
}

void UIFlowchart::AdjustPath(const NodePtr& node) {
    if (!node) return;
    // Extend through the nodes that follow without a choice (bounded: the graph is acyclic).
    while (!shownPath.empty() && shownPath.Last() != node) {
        const NodePtr next = shownPath.Last() ? GetOnlySuccessor(*shownPath.Last()) : nullptr;
        if (!next) break;
        shownPath.Add(next);
    }
    // Steps back until the last node leads straight to the target. For the path R, A, B and a
    // target C that follows A, B is dropped and C is added. If no node on the path leads there,
    // the path ends up empty.
    while (!shownPath.empty() && shownPath.Last() != node) {
        const auto& successors = shownPath.Last()->Successors;
        if (std::find(successors.begin(), successors.end(), node) != successors.end())
            shownPath.Add(node);
        else
            shownPath.RemoveAt(shownPath.Count() - 1);
    }
    if (!shownPath.empty()) return;
    // Builds the path anew, from the shown route's entry if there is one, else from the root. A
    // node below neither becomes a path of its own, so shownPath still ends at the node.
    NodePtr start = fullFlowchart;
    if (shownRouteNumber != 0)
        if (NodePtr entry = FindRouteEntry(fullFlowchart, shownRouteNumber)) start = entry;
    auto path = PathBetween(start, node);
    if (path.empty() && start != fullFlowchart) path = PathBetween(fullFlowchart, node);
    if (path.empty()) path.push_back(node);
    shownPath.AddRange(path);
}

void UIFlowchart::JumpTo(const NodePtr& node) {
    if (!node) return;
    AdjustPath(node);
    // The story's path is replaced before the callback runs, so the engine continues with the new
    // path already in place.
    CurrentPath.Clear();
    CurrentPath.AddRange(shownPath.Items());
    if (jumpToNode) jumpToNode(*node);
}

void UIFlowchart::CopyCurrentPathToShown() {
    shownPath.Clear();
    shownPath.AddRange(CurrentPath.Items());
}

void UIFlowchart::UnlockEverything() {
    // Each node once: adding is idempotent, and a graph of many merges would otherwise be walked
    // once per way into each node.
    ForEachDistinctNode(fullFlowchart, [](const NodePtr& n) { AllSeenNodes.Add(n); });
    // The position in RouteNames is the route number, so the default single name marks route 0
    // alone.
    for (std::size_t i = 0; i < RouteNames.size(); ++i) MarkRouteSeen(static_cast<std::int32_t>(i));
    RefreshShown();
}

}  // namespace bramble
