#pragma once

// The engine's side of the backlog screen: the backlog it shows, the voices it replays on the
// voice channels, the voice bookmark holder, the text window it shows again and its font.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "menus/ui_backlog.h"

namespace bramble {

class EngineMain;

class EngineBacklogHost final : public UIBacklog::Host {
  public:
    explicit EngineBacklogHost(EngineMain& engine) : e_(engine) {}

    const Backlog* backlog() const override;
    void PlaySysVoice(std::string_view name) override;
    std::optional<std::string> VoiceName(std::int32_t k) const override;
    void PlayVoice(const std::string& file, std::int32_t k) override;
    void SetVoiceName(std::int32_t k, std::optional<std::string> name) override;
    void SetBookmark(const BacklogEntry* entry) override;
    void ShowTextWindow() override;
    std::shared_ptr<platform::Font> TextFont() const override;
    std::int32_t FontIndex() const override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
