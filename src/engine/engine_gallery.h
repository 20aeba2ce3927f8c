#pragma once

// The engine's side of the CG and replay galleries: the unlock library, the list files, the image
// cache and archives, the SD viewer's character layer and the replay's single-script run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/ui_gallery.h"

namespace bramble {

class EngineMain;

class EngineGalleryHost final : public UIGallery::Host {
  public:
    explicit EngineGalleryHost(EngineMain& engine) : e_(engine) {}

    bool AllAges() const override;
    bool Seen(std::string_view name) const override;
    std::optional<std::vector<std::string>> ReadList(std::string_view file) override;
    std::shared_ptr<ImageData> GrabImage(std::string_view name) override;
    bool OpenArchive(std::string_view name, bool loading) override;
    void CloseArchive(std::string_view name) override;
    void PlaySysVoice(std::string_view name) override;
    bool StartReplay(std::string_view label) override;
    void ShowAnimation(std::string_view name, std::int32_t variant) override;
    void SetAnimationVariant(std::int32_t variant) override;
    void HideAnimation() override;
    void ClearAssetCache() override;
    void CrossFade(std::int32_t fadeTimeMs) override;

    // The line index of "label:" in the script "replay", or none.
    static std::optional<std::int32_t> ReplayLine(std::string_view label);

  private:
    EngineMain& e_;
};

}  // namespace bramble
