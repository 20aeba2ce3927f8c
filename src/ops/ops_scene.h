#pragma once

// What the scene, sprite and camera operations of ScriptOps act on: the engine's layers, the
// cross-fade layer, the game view, the scene camera, and a few engine actions. The engine fills
// it once at start-up (ScriptOps::AttachScene); tests fill it with their own objects. Any member
// may be empty: the operations then leave that part alone.

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "media/image/image_data.h"

namespace bramble {

namespace platform {
class Camera;
class GameObject;
class RawImage;
}  // namespace platform

class ImageObj;
class ScriptBramble;

struct SceneStage {
    std::array<ImageObj*, 18> chars{};
    ImageObj* bg = nullptr;
    ImageObj* speakerThumb = nullptr;
    // The cross-fade layer: a full-screen sprite above the background.
    platform::GameObject* xbg = nullptr;
    // The composed game view (its texture holds the last frame) and the scene camera.
    platform::RawImage* viewimg = nullptr;
    platform::Camera* scenecam = nullptr;
    // Imaging::ImgCacheGrabFile.
    std::function<std::shared_ptr<ImageData>(std::string_view)> grabImage;
    // UIAdv::AdvGrp_Hide(true, true).
    std::function<void()> hideTextWindow;
    // UIAdv::MaskSpeakerThumbnail.
    std::function<void()> maskSpeakerThumb;
    // A scene change: the composite texture pool emptied, unused assets unloaded.
    std::function<void()> clearCompositePool;
    std::function<void()> unloadUnusedAssets;
    // The game pad's vibration (a no-op where none rumbles).
    std::function<void()> vibratePad;
    // The interpreter, for the commands' waits, thumbnails and voice labels.
    ScriptBramble* interpreter = nullptr;
};

}  // namespace bramble
