#pragma once

// Save slots and the global system file. Writing and reading them is not built yet: every save
// reports that nothing was written (false) and every load that nothing was loaded (false); the
// reader's existing files are never touched.

#include <cstdint>
#include <optional>
#include <string>

namespace bramble {

class SaveDataFile {
public:
    enum class Type : std::int32_t { Save = 0, VoiceBookmark = 1 };

    // First of the quick-save slots and the last one; slot 0 is the autosave.
    static constexpr std::int32_t kAutosaveSlot = 0;
    static constexpr std::int32_t kFirstQuickSlot = 24;
    static constexpr std::int32_t kLastQuickSlot = 35;

    // The save folder lies under the persistent data folder.
    explicit SaveDataFile(std::string persistentDataPath);
    SaveDataFile(const SaveDataFile&) = delete;
    SaveDataFile& operator=(const SaveDataFile&) = delete;

    // Each returns whether the file was written (or read). Not built yet: false (said once).
    bool SaveFile(std::int32_t slot);
    bool Autosave();
    bool SaveQsave();
    bool SaveGlobalData();
    bool LoadFile(std::int32_t slot);
    bool LoadQsave();
    bool LoadGlobalData();
    bool LoadNewestFile();

    const std::string& persistentDataPath() const { return persistentDataPath_; }

private:
    std::string persistentDataPath_;
};

}  // namespace bramble
