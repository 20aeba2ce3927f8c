// The engine's side of the route flowchart: start-up and the jump to a node.

#include "core/log.h"
#include "engine/engine_main.h"
#include "menus/ui_flowchart.h"
#include "prefs/prompt.h"
#include "ops/script_ops.h"
#include "script/flowchart_state.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "state/save_data_file.h"
#include "ui/ui_flow.h"

namespace bramble {

void EngineMain::StartFlowchart() {
    // The graph and the stored state are in place before any label line or script load reads
    // the path, and before any system-file write could store an empty one.
    if (savedata && !savedata->GlobalDataString().empty())
        UIFlowchart::GlobalDataString = savedata->GlobalDataString();
    UIFlowchart::StartUp();
    if (UIFlowchart* model = UIFlowchart::Instance) {
        model->flags = &ops->flags();
        model->jumpToNode = [this](const UIFlowchart::Node& node) { JumpToFlowchartNode(node.ScriptName, node.Label); };
    }
    // A node's jump asks first through the screen stack's confirm dialog; the node's own task waits
    // for the answer.
    FlowchartScreen::openConfirm = [this](std::string_view) {
        return uiflow && uiflow->OpenConfirm(Prompt::dialog_sceanjump, []() -> platform::Task { co_return; });
    };
    FlowchartScreen::confirmRetVal = [this] { return uiflow ? uiflow->GetConfirmRetVal() : -1; };
}

void EngineMain::JumpToFlowchartNode(const std::string& script, const std::string& label) {
    uiflow->OpenGame();
    ReInit();
    // Nothing of the story before the jump stays below the node's script.
    runstack->Clear();
    try {
        runstack->CallScript(script);
    } catch (const std::exception& e) {
        log::Error("The flowchart cannot jump to \"" + label + "\": " + e.what());
        return;
    }
    for (std::size_t i = 0; i < actscr->lines.size(); ++i) {
        if (actscr->lines[i] == label) {
            actscr->scrCurLine = static_cast<std::int32_t>(i);
            break;
        }
    }
    ClickADV(false);
}

}  // namespace bramble
