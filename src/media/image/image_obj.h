#pragma once

// One on-screen image layer (background, character slots, speaker thumbnail, click glyph) around
// three nested scene objects: the group (position, scale, order), its first child the rotation
// base, and that one's first child the body with the sprite renderer. A group without children
// is its own rotation base and body.
//
// Shader modes: 0 plain, 1 cross-fade from previmage ("_PrevTex"), 2 masked, 3 additive,
// 4 multiply, 5 blur, 6 grayscale, 7 wobble, 8 speaker thumbnail; each names one of the engine's
// effect materials (LayerContext).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "media/image/image_data.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace bramble {

namespace platform {
class SpriteRenderer;
class Material;
}  // namespace platform

class Cutin;
class CharacterAnimation;

class ImageObj {
public:
    // A layer on `group`. The body gets a sprite renderer when it has none.
    ImageObj(platform::GameObject& group, bool bust);
    // A layer on the scene object of that name (MissingMember when there is none).
    ImageObj(platform::Scene& scene, std::string_view name, bool bust);
    ~ImageObj();
    ImageObj(const ImageObj&) = delete;
    ImageObj& operator=(const ImageObj&) = delete;

    // Shows `idata` (counted up; the previous image counted down).
    void SetImageData(std::shared_ptr<ImageData> idata, bool clearPrevImg = true, bool resetcolor = true);
    // The cross-fade machine: to `idata` over fadeTime after delayTime (seconds); no image with a
    // time fades the layer out; no image without a time hides it.
    void SetImageData_XFade(std::shared_ptr<ImageData> idata, float fadeTime, float delayTime);
    void FadeIn(std::shared_ptr<ImageData> idata, float fadeTime, float delayTime, bool changeShader);
    // Fades the layer out from its alpha and deactivates it after.
    void FadeOut(float ftime, float dtime);
    void ClearImageData();
    const std::shared_ptr<ImageData>& GetImage() const { return image; }

    // Activates or deactivates the group; deactivating releases both images and resets the
    // shader, rotation, rotation target, body scale, clip and character animation.
    void SetActive(bool active);
    // The group is active in the scene and the body is on engine layer 8.
    bool visible() const;
    const std::string& Name() const;
    std::optional<std::string> txid() const;
    // The shown picture's logical size (a hi-res picture's texture size halved), as it is drawn.
    std::int32_t txwidth() const { return image ? image->logicalwidth() : 0; }
    std::int32_t txheight() const { return image ? image->logicalheight() : 0; }
    // The renderer's material (its own instance when it has one).
    std::shared_ptr<platform::Material> mat() const;

    // Throws std::invalid_argument "Unknown shader N" outside 0..8.
    void SwapShader(std::int32_t mode, bool alsoChangeMaterial);
    void RefreshMaterial();
    // Mode 1 back to 0 once the alpha has reached 1 (EndCrossFade: at once).
    void IdleCheck();
    void EndCrossFade();
    // The shown image's texture repeats (or clamps).
    void TextureWrap(bool wrap);

    // Position in the 1920 x 1080 reference frame, y downwards.
    void SetPosAndScale(float x, float y, float scale);
    void SetPos(float x, float y, float z);
    void UpdatePos() { SetPosAndScale(curpos.x, curpos.y, m_scale); }
    void AnimPos(float x, float y, float z, float t, float exponent, std::int32_t rampType, float delay);
    void CancelAnimPos();
    bool NeedAlternateCrossfade(float x, float y, float scale, bool legacyCoords) const;
    static float ZtoScale(float z);

    void SetPivotAbs(float xp, float yp);
    void SetPivotRel(float xp, float yp, std::int32_t txw, std::int32_t txh);
    void UpdatePivot(std::int32_t txw, std::int32_t txh);

    void SetRotate(float rot);
    void AnimRotate(float rot, float t, float exponent, std::int32_t rampType, float delay);
    void SetOrder(std::int32_t order, bool force);

    platform::Color color() const;
    void SetColor(platform::Color c);  // clears targetcolor
    // 1 while a previous image is held, else the sprite alpha.
    float alpha() const;
    void SetAlpha(float a);  // rgb kept
    // Finishes (forced) every live animator whose id ends with "_" + the group name.
    void FinishObjAnim();

    std::int32_t permshader() const { return curshader == 1 ? 0 : curshader; }
    bool grayscale() const;
    platform::Vector2 pos() const { return curpos; }
    platform::Vector3 legacypos() const { return curlegacypos; }
    float scale() const { return m_scale; }
    platform::Vector2 piv() const { return pivdif; }
    float initz() const { return initz_; }

    // Alive as long as the layer: animators hold it weakly.
    std::weak_ptr<void> lifetime() const { return life_; }

    platform::GameObject& group;
    platform::GameObject& rbase;
    platform::GameObject& body;
    platform::SpriteRenderer* sr = nullptr;
    std::shared_ptr<ImageData> image;
    std::shared_ptr<ImageData> previmage;
    platform::Vector2 curpos{0.0f, 0.0f};
    platform::Vector3 curlegacypos{0.0f, 0.0f, 0.0f};
    float m_scale = 1.0f;
    platform::Vector2 pivdif{0.0f, 0.0f};
    platform::Vector3 defaultpos{0.0f, 0.0f, 0.0f};
    platform::Vector3 defaultscale{1.0f, 1.0f, 1.0f};
    std::int32_t curshader = 0;
    bool bust;
    std::int32_t order = 0;
    float rotate = 0.0f;
    platform::Vector3 offsetpos{0.0f, 0.0f, 0.0f};
    // The float or shake that set offsetpos last (only it puts the offset back when it ends).
    const void* offsetOwner = nullptr;
    platform::Vector2 targetpos{-5555.0f, 0.0f};
    float targetscale = 1.0f;
    float targetrotate = -5400.0f;
    std::optional<platform::Color> targetcolor;
    std::string data1;
    std::string data2;
    std::unique_ptr<Cutin> clip;
    std::unique_ptr<CharacterAnimation> anim;
    std::int32_t slot = 0;

private:
    void initObj();
    // Index among the sprite slots, or -1.
    std::int32_t SlotIndex() const;

    float initz_ = 0.0f;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace bramble
