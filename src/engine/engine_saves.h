#pragma once

// The engine's side of the save files and the backlog: what a slot file and the system file are
// made of, what a load resets, and the live parts a backlog snapshot reads and a restore writes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/game_stage.h"
#include "state/save_data_file.h"

namespace bramble {

class EngineMain;

class EngineSaves final : public SaveDataFile::Host {
  public:
    explicit EngineSaves(EngineMain& engine);
    EngineSaves(const EngineSaves&) = delete;
    EngineSaves& operator=(const EngineSaves&) = delete;

    // Fills the stage from the engine's parts and gives it to the backlog and the save files.
    void Attach();
    void Detach();
    // The previous-line request of the text window and the mode panel: back to the line before
    // the newest (nothing, logged, with fewer than two lines). Returns whether it went back.
    bool PreviousLine();

    std::vector<std::uint8_t> CaptureThumbnail() override;
    std::string CurrentMessage() override;
    std::string ExportPath() override;
    void ImportPath(std::string_view text) override;
    std::int32_t EpisodeNumber() override;
    bool AutosaveAllowed() override;
    bool RequireDownload(std::int32_t episode) override;
    void ReInit() override;
    void NewGame() override;
    void ShowTip(const std::string& text) override;
    std::string ExportGlobalFlags() override;
    void ImportGlobalFlags(std::string_view text) override;
    std::string ExportPrefs() override;
    void ImportPrefs(std::string_view text) override;
    std::string ExportReadLines() override;
    void ImportReadLines(std::string_view text) override;
    std::string ExportUnlocks() override;
    std::optional<std::string> ExportFlowchartData() override;
    void ImportUnlocks(std::string_view text) override;
    std::int64_t PlayTime() override;
    void SetPlayTime(std::int64_t seconds) override;
    double SecondsSinceStart() override;

    GameStage stage;

  private:
    EngineMain& e_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace bramble
