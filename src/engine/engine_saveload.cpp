/*
 * Passes the slot screens' requests to the engine's save data, and answers with an empty list or
 * false when there is none. LoadSlot and SaveSlot also refuse while scriptRunSingle is set; the
 * other slot calls do not test that flag here.
 */
#include "engine/engine_saveload.h"

#include <exception>
#include <string>

#include "core/log.h"
#include "engine/engine_bridge.h"
#include "engine/engine_main.h"
#include "screens/ui_adv.h"
#include "state/save_data_file.h"

namespace bramble {

std::vector<SaveDataFile::SaveMetaInfoSimple> EngineSaveLoadHost::EnumerateSaves() {
    if (!e_.savedata) return {};
    return e_.savedata->EnumerateSaves(SaveDataFile::Type::SaveFile);
}

bool EngineSaveLoadHost::ExistSlot(std::int32_t slot) {
    return e_.savedata && e_.savedata->ExistFileIdx(slot);
}

bool EngineSaveLoadHost::LoadSlot(std::int32_t slot) {
    if (!e_.savedata || e_.scriptRunSingle) return false;
    return e_.savedata->LoadFile(slot);
}

bool EngineSaveLoadHost::SaveSlot(std::int32_t slot) {
    if (!e_.savedata || e_.scriptRunSingle) return false;
    return e_.savedata->SaveFile(slot);
}

void EngineSaveLoadHost::DeleteSlot(std::int32_t slot) {
    if (!e_.savedata) return;
    // The method returns nothing, so a failed delete shows only in the log and does not reach the
    // screen as an exception.
    try {
        e_.savedata->DeleteFile(slot);
    } catch (const std::exception& ex) {
        log::Error("Slot " + std::to_string(slot) + " cannot be deleted: " + ex.what());
    }
}

bool EngineSaveLoadHost::Autosave() { return e_.savedata && e_.savedata->Autosave(); }

void EngineSaveLoadHost::ShowTextWindow() {
    if (e_.advmain && e_.uiflow && e_.uiflow->mode == UIFlow::RunState::game) e_.advmain->AdvGrp_Show(true, true);
}

// The screen stack's openers ask for the save or the load screen on the shared object.
void EngineBridge::EnableSlotScreen(bool save) {
    // The qualified name picks the free function; unqualified, the lookup would stop at this
    // member, which takes one argument.
    if (e_.uiflow && e_.uiflow->saveui) bramble::EnableSlotScreen(*e_.uiflow->saveui, save);
}

}  // namespace bramble
