// Reads the input as a flowchart graph file. A damaged file must be refused with FormatError; a
// graph that reads is walked, searched and its texts exported and imported again. Nothing else
// may escape or crash.
#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "script/flowchart_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    UIFlowchart::ResetStatics();
    try {
        UIFlowchart::root = UIFlowchart::ReadGraph(data, size);
    } catch (const FormatError&) {
        return 0;
    }
    UIFlowchart::ResetPath();
    if (UIFlowchart::root) {
        UIFlowchart::AllSeenNodes.Add(UIFlowchart::root);
        for (const auto& next : UIFlowchart::root->Successors) {
            UIFlowchart::CurrentPath.Add(next);
            UIFlowchart::AllSeenNodes.Add(next);
        }
    }
    UIFlowchart::FindRouteEntry(UIFlowchart::root, 1);
    UIFlowchart::FindNode(UIFlowchart::root, "missing:");
    const std::string flow = UIFlowchart::ExportData();
    UIFlowchart::ImportData(flow);
    if (UIFlowchart::ExportData().size() < 32) __builtin_trap();
    UIFlowchart::ResetStatics();
    return 0;
}
