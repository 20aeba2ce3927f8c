#pragma once

// What the image layers and their effects reach outside themselves: the image store, the
// engine's effect materials and sprite slots, the speaker thumbnail, skip mode and the game view.
// The engine fills the one instance at start-up and resets it when it goes away; tests fill it
// with their own parts. Every member may be empty: the layers then do without it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "media/image/image_data.h"

namespace bramble {

class LightEntry;

namespace platform {
class GameObject;
class Material;
class RawImage;
class Camera;
}  // namespace platform

class ImageObj;

// The engine's effect materials, in the engine's order.
enum class EffectMaterial : std::size_t {
    xfade = 0, static_, mask, mask_show, mosaic, noise, blur, wobble, ripple, clip, whiteout, invert,
    desat, static_add, static_mul, msaa, glitchfade, glitchtrans
};

struct LayerContext {
    // Imaging::ImgCacheGrabFile: the picture for an image id, or null.
    std::function<std::shared_ptr<ImageData>(std::string_view)> grabImage;
    // EngineMain::skipping.
    std::function<bool()> skipping;
    std::array<std::shared_ptr<platform::Material>, 18> materials;
    // The sprite slots ch0 .. ch17.
    std::array<ImageObj*, 18> slots{};
    ImageObj* speakerThumb = nullptr;
    // ScriptOps::SpeakerThumbHeight and SpeakerThumbSuppressed.
    float* speakerThumbHeight = nullptr;
    const bool* speakerThumbSuppressed = nullptr;
    // The object of the composed game view (shaken as a whole) and its raw image.
    platform::GameObject* gameView = nullptr;
    platform::RawImage* viewimg = nullptr;
    // The cross-fade layer and a copy of the current frame into it (the page turn's old frame).
    platform::GameObject* xbg = nullptr;
    std::function<void()> copyViewToXbg;
    // The game pad's vibration (a no-op where none rumbles).
    std::function<void()> stopVibration;
    // Imaging::light: the character light bust layers apply to their pictures, or none.
    std::function<std::shared_ptr<const LightEntry>()> light;

    std::shared_ptr<platform::Material> Material(EffectMaterial m) const {
        return materials[static_cast<std::size_t>(m)];
    }
    std::shared_ptr<ImageData> Grab(std::string_view id) const { return grabImage ? grabImage(id) : nullptr; }
    bool Skipping() const { return skipping && skipping(); }
    std::shared_ptr<const LightEntry> CurrentLight() const { return light ? light() : nullptr; }
    // The slot 0..17, or null.
    ImageObj* Slot(std::int32_t n) const {
        return n >= 0 && n < static_cast<std::int32_t>(slots.size()) ? slots[static_cast<std::size_t>(n)] : nullptr;
    }

    static LayerContext& Get() {
        static LayerContext inst;
        return inst;
    }
    static void Reset() { Get() = LayerContext{}; }
};

}  // namespace bramble
