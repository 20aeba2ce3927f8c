#pragma once

// The engine's side of the title screen: the global flags and run options it reads, its
// background pictures, the music and voice it plays and the routines its buttons start.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "menus/ui_title.h"

namespace bramble {

class EngineMain;

class EngineTitleHost final : public UITitle::Host {
  public:
    explicit EngineTitleHost(EngineMain& engine) : e_(engine) {}

    std::int32_t GlobalFlag(std::int32_t n) const override;
    bool UnlockGallery() const override;
    std::string Version() const override;
    std::int32_t StoredBackground() const override;
    void StoreBackground(std::int32_t index) override;
    std::shared_ptr<ImageData> GrabImage(std::string_view name) override;
    void ReleaseImage(std::shared_ptr<ImageData>& image) override;
    void ClearScene() override;
    void PlaySysVoice(std::string_view name) override;
    bool MusicPlaying(std::string_view file) const override;
    void PlayMusic(std::string_view file) override;
    void FadeOutMusic(std::int32_t fadeTimeMs) override;
    void WaitOnAnimator(Animator& animator) override;
    void DeactivateCharacterLayer(float delay, float seconds) override;
    void Prestory() override;
    void NewGame() override;
    bool AfterStory() override;
    bool LoadNewest() override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
