#include "script/flowchart_state.h"

#include "core/error.h"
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
    if (!members_.insert(node.get()).second) return false;
    order_.push_back(node);
    return true;
}

void UIFlowchart::NodeSet::Clear() {
    order_.clear();
    members_.clear();
}

void UIFlowchart::MarkRouteSeen(std::int32_t route) {
    const auto bit = static_cast<std::uint32_t>(route) & 31u;
    seenRoutes |= 1u << bit;
}

void UIFlowchart::ResetStatics() {
    CurrentPath.Items().clear();
    AllSeenNodes.Clear();
    seenRoutes = 0;
}

}  // namespace bramble
