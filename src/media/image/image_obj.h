#pragma once

// One on-screen image layer (background, character slots, speaker thumbnail, click glyph) around
// three nested scene objects: the group (position, scale, order), its first child the rotation
// base, and that one's first child the body with the sprite renderer. A group without children
// is its own rotation base and body.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/image/image_data.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace bramble {

namespace platform {
class SpriteRenderer;
class Material;
}  // namespace platform

class ImageObj {
public:
    // A layer on `group`. The body gets a sprite renderer when it has none.
    ImageObj(platform::GameObject& group, bool bust);
    ImageObj(const ImageObj&) = delete;
    ImageObj& operator=(const ImageObj&) = delete;

    // Shows `idata` (counted up; the previous image counted down).
    void SetImageData(std::shared_ptr<ImageData> idata, bool clearPrevImg = true, bool resetcolor = true);
    void ClearImageData();
    const std::shared_ptr<ImageData>& GetImage() const { return image; }

    // Activates or deactivates the group; deactivating releases both images and resets the
    // rotation, the rotation target and the body's scale.
    void SetActive(bool active);
    // The group is active in the scene and the body is on engine layer 8.
    bool visible() const;
    const std::string& Name() const;
    std::int32_t txwidth() const { return image ? image->width() : 0; }
    std::int32_t txheight() const { return image ? image->height() : 0; }

    // Position in the 1920 x 1080 reference frame, y downwards.
    void SetPosAndScale(float x, float y, float scale);
    void SetPos(float x, float y, float z);
    void UpdatePos() { SetPosAndScale(curpos.x, curpos.y, m_scale); }
    void SetRotate(float rot);
    static float ZtoScale(float z);
    // The shown image's texture repeats (or clamps).
    void TextureWrap(bool wrap);

    platform::GameObject& group;
    platform::GameObject& rbase;
    platform::GameObject& body;
    platform::SpriteRenderer* sr = nullptr;
    std::shared_ptr<ImageData> image;
    std::shared_ptr<ImageData> previmage;
    platform::Vector2 curpos{0.0f, 0.0f};
    platform::Vector3 curlegacypos{0.0f, 0.0f, 0.0f};
    float m_scale = 1.0f;
    std::int32_t curshader = 0;
    bool bust;
    std::int32_t order = 0;
    float rotate = 0.0f;
    platform::Vector3 offsetpos{0.0f, 0.0f, 0.0f};
    platform::Vector3 defaultpos{0.0f, 0.0f, 0.0f};
    platform::Vector3 defaultscale{1.0f, 1.0f, 1.0f};
    platform::Vector2 targetpos{-5555.0f, 0.0f};
    float targetscale = 1.0f;
    float targetrotate = -5400.0f;
    std::string data1;
    std::string data2;
    std::int32_t slot = 0;
};

}  // namespace bramble
