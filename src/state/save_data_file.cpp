#include "state/save_data_file.h"

#include "core/log.h"

namespace bramble {

namespace {
bool NotWritten() {
    static bool said = false;
    if (!said) {
        said = true;
        log::Warning("Save files are not built yet: nothing is saved.");
    }
    return false;
}

bool NotRead() {
    static bool said = false;
    if (!said) {
        said = true;
        log::Warning("Save files are not built yet: nothing is loaded.");
    }
    return false;
}
}  // namespace

SaveDataFile::SaveDataFile(std::string persistentDataPath) : persistentDataPath_(std::move(persistentDataPath)) {}

bool SaveDataFile::SaveFile(std::int32_t slot) {
    (void)slot;
    return NotWritten();
}

bool SaveDataFile::Autosave() { return SaveFile(kAutosaveSlot); }

bool SaveDataFile::SaveQsave() { return SaveFile(kFirstQuickSlot); }

bool SaveDataFile::SaveGlobalData() { return NotWritten(); }

bool SaveDataFile::LoadFile(std::int32_t slot) {
    (void)slot;
    return NotRead();
}

bool SaveDataFile::LoadQsave() { return NotRead(); }

bool SaveDataFile::LoadGlobalData() { return NotRead(); }

bool SaveDataFile::LoadNewestFile() { return NotRead(); }

}  // namespace bramble
