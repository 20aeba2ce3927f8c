#pragma once

// The engine's side of the load and save screens: the save folder's listing, the loads, saves and
// deletes of the save data, and the text window shown again when they close.

#include <cstdint>
#include <vector>

#include "menus/ui_saveload.h"

namespace bramble {

class EngineMain;

class EngineSaveLoadHost final : public UILoadSave::Host {
  public:
    explicit EngineSaveLoadHost(EngineMain& engine) : e_(engine) {}

    std::vector<SaveDataFile::SaveMetaInfoSimple> EnumerateSaves() override;
    bool ExistSlot(std::int32_t slot) override;
    bool LoadSlot(std::int32_t slot) override;
    bool SaveSlot(std::int32_t slot) override;
    void DeleteSlot(std::int32_t slot) override;
    bool Autosave() override;
    void ShowTextWindow() override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
