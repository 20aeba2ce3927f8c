#pragma once

// The engine's side of the sprite gallery: the character layers and the background layer it
// composes on (through the script operations), the text window's font for its text inputs, and
// the imported background picture.

#include <memory>

#include "menus/sprite_gallery.h"

namespace bramble {

class EngineMain;
class ImageData;
class ImageObj;

class EngineSpriteGalleryHost : public UIGallerySprite::Host {
  public:
    explicit EngineSpriteGalleryHost(EngineMain& engine) : e_(engine) {}

    bool LayerShows(std::int32_t slot) const override;
    float LayerScale(std::int32_t slot) const override;
    platform::Vector2 LayerPos(std::int32_t slot) const override;
    platform::Vector2 LayerPictureSize(std::int32_t slot) const override;
    void ShowCharacter(std::int32_t slot, const std::string& image, platform::Vector2 pos, float scale) override;
    void MoveCharacter(std::int32_t slot, platform::Vector2 pos) override;
    void HideCharacter(std::int32_t slot) override;
    void ShowBackground(const std::string& image, bool scenechange) override;
    std::optional<std::string> BackgroundShown() const override;
    void Sfx(std::string_view name) override;
    float ScreenHeight() const override;
    void StyleText(platform::Text& text) override;
    bool LoadCustomBackground(const std::vector<std::uint8_t>& bytes) override;

  private:
    ImageObj* Layer(std::int32_t slot) const;

    EngineMain& e_;
    std::shared_ptr<ImageData> custom_;
};

}  // namespace bramble
