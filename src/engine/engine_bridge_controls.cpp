// The screen stack's host for the openers and the confirm prompts.

#include "engine/engine_bridge.h"
#include "engine/engine_main.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "state/backlog.h"
#include "state/save_data_file.h"

namespace bramble {

bool EngineBridge::TakeBacklogRequest() {
    return e_.advmain && e_.advmain->TakeBacklogRequest();
}

void EngineBridge::FinishAllAnimators() {
    e_.AnimatorFinishAll(false);
}

void EngineBridge::HideNamePlate() {
    if (e_.advmain) e_.advmain->NameGrp_Hide(0);
}

void EngineBridge::ExecEntry(std::int32_t eidx) {
    if (!e_.backlog) return;
    const auto count = static_cast<std::int64_t>(e_.backlog->entries.size());
    const std::int64_t index = eidx < 0 ? count + eidx : eidx;
    if (index < 0 || index >= count) return;
    e_.backlog->ExecEntry(static_cast<std::size_t>(index));
}

bool EngineBridge::Autosave() {
    return e_.savedata && e_.savedata->Autosave();
}

bool EngineBridge::ScriptRunSingle() const {
    return e_.scriptRunSingle;
}

void EngineBridge::PlaySysVoice(std::string_view name) {
    if (e_.ops) e_.ops->Op_voice_sys(std::string(name), 0);
}

bool EngineBridge::PromptEnabled(Prompt p) const {
    return !e_.prefs || e_.prefs->ConfirmPrompt(p);
}

void EngineBridge::DisablePrompt(Prompt p) {
    if (!e_.prefs) return;
    e_.prefs->confirmPrompts.at(p)->Set(false);
    e_.DebouncedSaveGlobalData();
}

}  // namespace bramble
