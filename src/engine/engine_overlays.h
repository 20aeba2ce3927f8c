#pragma once

// The engine's side of the mode panel and the side menu: the saves, jumps, modes and voices their
// buttons reach.

#include <cstdint>

#include "screens/ui_adv_mode.h"

namespace bramble {

class EngineMain;

class EngineOverlayHost final : public OverlayHost {
  public:
    explicit EngineOverlayHost(EngineMain& engine) : e_(engine) {}

    void QuickSave() override;
    void QuickLoad() override;
    void JumpToPrev(std::int32_t target) override;
    void JumpToNext(std::int32_t target) override;
    void PreviousLine() override;
    void OpenBacklog() override;
    void ToggleAutoMode() override;
    void ReplayVoice() override;
    void ToggleTextWindow() override;
    bool Skipping() const override;
    bool AutoMode() const override;
    void HoldSkip() override;
    bool VoiceMeantToPlay() const override;
    bool ScriptRunSingle() const override;
    bool ChoiceShown() const override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
