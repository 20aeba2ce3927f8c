/*
 * Lets the sprite gallery compose its pictures on the engine's own character and background
 * layers. Showing and hiding go through the script operations, while a move acts on the layer
 * directly; the queries read the layer through Layer. An imported picture is decoded by
 * LoadCustomBackground, kept in custom_ and shown by ShowBackground under its reserved name.
 * ShowSpriteGallery connects all this to the gallery screen before it opens.
 */
#include "engine/engine_sprites.h"

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "ops/script_ops.h"
#include "platform/codecs/picture_codec.h"
#include "platform/widgets.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

// Gives null for a slot out of range as well as for an empty one, so the queries need one check
// and then answer with neutral values: scale 1, position and size 0.
ImageObj* EngineSpriteGalleryHost::Layer(std::int32_t slot) const {
    if (slot < 0 || slot >= static_cast<std::int32_t>(e_.chars.size())) return nullptr;
    return e_.chars[static_cast<std::size_t>(slot)].get();
}

bool EngineSpriteGalleryHost::LayerShows(std::int32_t slot) const {
    const ImageObj* c = Layer(slot);
    return c && c->group.activeSelf() && c->GetImage() != nullptr;
}

float EngineSpriteGalleryHost::LayerScale(std::int32_t slot) const {
    const ImageObj* c = Layer(slot);
    return c ? c->scale() : 1.0f;
}

platform::Vector2 EngineSpriteGalleryHost::LayerPos(std::int32_t slot) const {
    const ImageObj* c = Layer(slot);
    return c ? c->pos() : platform::Vector2(0, 0);
}

platform::Vector2 EngineSpriteGalleryHost::LayerPictureSize(std::int32_t slot) const {
    const ImageObj* c = Layer(slot);
    if (!c) return {0, 0};
    return {static_cast<float>(c->txwidth()), static_cast<float>(c->txheight())};
}

void EngineSpriteGalleryHost::ShowCharacter(std::int32_t slot, const std::string& image, platform::Vector2 pos,
                                            float scale) {
    if (e_.ops) e_.ops->Op_char(image, slot, pos.x, pos.y, scale, 200, 0, false, false);
}

void EngineSpriteGalleryHost::MoveCharacter(std::int32_t slot, platform::Vector2 pos) {
    // Passes the layer's own scale back in, so only the position changes.
    if (ImageObj* c = Layer(slot)) c->SetPosAndScale(pos.x, pos.y, c->scale());
}

void EngineSpriteGalleryHost::HideCharacter(std::int32_t slot) {
    if (e_.ops) e_.ops->Op_char(std::nullopt, slot, 0.0f, 0.0f, 0.0f, 200, 0, false, true);
}

void EngineSpriteGalleryHost::ShowBackground(const std::string& image, bool scenechange) {
    // The reserved name is answered from custom_ and never reaches Op_scene. Before a picture has
    // been imported, the request does nothing.
    if (image == SpriteGalleryModel::kCustomBackgroundImage) {
        if (custom_ && e_.bgIObj) e_.bgIObj->SetImageData(custom_, true, true);
        return;
    }
    if (!e_.ops) return;
    // Looking through the backgrounds is no reading: no picture of the galleries is unlocked.
    std::function<void(std::string_view)> unlock;
    // The hook is exchanged for an empty one during the operation and put back on both ways out;
    // without the catch, an exception would leave unlocking switched off for the rest of the run.
    if (e_.imaging) std::swap(unlock, e_.imaging->hooks.unlock);
    try {
        e_.ops->Op_scene(image, std::nullopt, 200, scenechange);
    } catch (...) {
        if (e_.imaging) std::swap(unlock, e_.imaging->hooks.unlock);
        throw;
    }
    if (e_.imaging) std::swap(unlock, e_.imaging->hooks.unlock);
}

std::optional<std::string> EngineSpriteGalleryHost::BackgroundShown() const {
    if (!e_.bgIObj || !e_.bgIObj->GetImage()) return std::nullopt;
    return e_.bgIObj->txid();
}

void EngineSpriteGalleryHost::Sfx(std::string_view name) {
    if (e_.uiflow) e_.uiflow->Sfx(name);
}

float EngineSpriteGalleryHost::ScreenHeight() const {
    // The screen size may still be 0 before the first size notification, and callers need a height
    // above 0.
    return UIEnvironment::screenSize.y > 0.0f ? UIEnvironment::screenSize.y : 1080.0f;
}

// Takes over the font, its size and the line spacing from the text window. If any object on the
// way there is missing, the text keeps its own style.
void EngineSpriteGalleryHost::StyleText(platform::Text& text) {
    platform::GameObject* adv = e_.uiflow ? e_.uiflow->adv : nullptr;
    platform::GameObject* o = adv ? adv->Find("AdvCanvas/ADVTEXT") : nullptr;
    const auto* source = o ? o->GetComponent<platform::Text>() : nullptr;
    if (!source) return;
    text.SetFont(source->font());
    text.SetFontSize(source->fontSize());
    text.SetLineSpacing(source->lineSpacing());
}

// custom_ is replaced only after both the decoding and the making of the texture have worked, so a
// failed import leaves the earlier picture in use.
bool EngineSpriteGalleryHost::LoadCustomBackground(const std::vector<std::uint8_t>& bytes) {
    ImageData::ImageBuffer buffer;
    std::string error;
    const bool ok = platform::DecodePictureInto(
        bytes, platform::PixelLayout::Argb,
        [&buffer](std::int32_t w, std::int32_t h) {
            buffer.width = w;
            buffer.height = h;
            // Four bytes a pixel, multiplied as size_t so that large sides do not overflow 32
            // bits: 1920 x 1080 needs 8294400 bytes.
            buffer.Data.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
            return buffer.Data.data();
        },
        &error);
    if (!ok) {
        log::Warning("The imported picture does not decode: " + error);
        return false;
    }
    auto image = std::make_shared<ImageData>();
    image->ImageFromBuffer(SpriteGalleryModel::kCustomBackgroundImage, std::move(buffer));
    if (!image->tx) return false;
    custom_ = std::move(image);
    return true;
}

}  // namespace bramble

#include "engine/engine_bridge.h"

namespace bramble {

void EngineBridge::ShowSpriteGallery() {
    platform::GameObject* screen = e_.uiflow ? e_.uiflow->galleryChar : nullptr;
    auto* gallery = screen ? screen->GetComponent<UIGallerySprite>() : nullptr;
    if (!gallery) return;
    // The host is made at the first opening and then kept by the gallery, so an imported
    // background is still there when the gallery is opened again.
    if (!gallery->host()) gallery->SetHost(std::make_unique<EngineSpriteGalleryHost>(e_));
    gallery->SetUIFlow(e_.uiflow);
    gallery->ShowSpriteGallery();
}

}  // namespace bramble
