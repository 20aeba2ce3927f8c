#pragma once

// Render state of the scene: textures, sprites, shaders, materials and the components that
// hold them (cameras, sprite renderers, canvases, raw images). State only: nothing here draws.
// The renderer reads these objects when it exists; until then tests read them directly.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace bramble::platform {

enum class TextureFormat : std::int32_t { ARGB32 = 0, RGBA32 = 1 };
enum class TextureWrapMode : std::int32_t { Clamp = 0, Repeat = 1 };
enum class FilterMode : std::int32_t { Point = 0, Bilinear = 1 };

// A picture in memory (rows bottom-up). Pixels are optional: a texture made for a size only
// (a snapshot target) has none until something writes them.
class Texture {
public:
    Texture(std::int32_t width, std::int32_t height, TextureFormat format = TextureFormat::ARGB32,
            bool mipmaps = false);
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipmaps_; }
    // Gives the texture a new size and format; its pixels are dropped.
    void Reinitialize(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps);

    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    FilterMode filterMode = FilterMode::Bilinear;
    std::string name;
    // Four bytes a pixel in the texture's format, bottom row first; empty when never written.
    std::vector<std::uint8_t> pixels;

private:
    std::int32_t width_;
    std::int32_t height_;
    TextureFormat format_;
    bool mipmaps_;
};

// A texture a camera renders into. Release drops its contents; a new size applies from then.
class RenderTexture : public Texture {
public:
    RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depthBits = 0);
    std::int32_t depthBits() const { return depthBits_; }
    bool created() const { return created_; }
    void Create() { created_ = true; }
    void Release();
    // Release, then the new size (each side at least 1).
    void Resize(std::int32_t width, std::int32_t height);

private:
    std::int32_t depthBits_;
    bool created_ = false;
};

// A rectangle of a texture with a pivot, drawn at pixelsPerUnit pixels per world unit.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;                       // in texture pixels
    Vector2 pivot{0.5f, 0.5f};       // relative to the rectangle
    float pixelsPerUnit = 1.0f;

    // A sprite over the whole texture, pivot at the centre, one pixel per unit.
    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture);
};

// A shader known by name, with the properties it declares (names only: values live in materials).
class Shader {
public:
    explicit Shader(std::string name, std::vector<std::string> properties = {});
    const std::string& name() const { return name_; }
    bool HasProperty(std::string_view property) const;
    const std::vector<std::string>& properties() const { return properties_; }

    // Shaders registered by name; Find gives the registered one or makes and registers a shader
    // without declared properties.
    static std::shared_ptr<Shader> Register(std::string name, std::vector<std::string> properties);
    static std::shared_ptr<Shader> Find(std::string_view name);
    static void ResetRegistry();  // tests

private:
    std::string name_;
    std::vector<std::string> properties_;
};

// A shader with named values. Copying a material copies its values (a renderer's own instance is
// such a copy of its shared material).
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    // Replaces only the shader; the values stay.
    void SetShader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }

    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    float GetFloat(const std::string& property) const;  // 0 when unset
    bool HasFloat(const std::string& property) const { return floats_.count(property) != 0; }
    void SetColor(const std::string& property, Color value) { colors_[property] = value; }
    Color GetColor(const std::string& property) const;  // opaque white when unset
    void SetVector(const std::string& property, Vector4 value) { vectors_[property] = value; }
    Vector4 GetVector(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;

    Vector2 mainTextureOffset{0.0f, 0.0f};
    Vector2 mainTextureScale{1.0f, 1.0f};
    std::int32_t renderQueue = 3000;

private:
    std::shared_ptr<Shader> shader_;
    std::string name_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    std::vector<std::string> keywords_;
};

// A component that draws with a material: the shared material, or its own instance once one is
// asked for (a copy of the shared one, made on first use).
class Renderer : public Component {
public:
    Renderer() = default;
    // A copy (a cloned object) gets its own copy of the material instance, if there is one.
    Renderer(const Renderer& other);

    std::shared_ptr<Material> sharedMaterial() const { return shared_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The renderer's own material, created on first call as a copy of the shared one.
    std::shared_ptr<Material> material();
    bool hasOwnMaterial() const { return own_ != nullptr; }
    // The material drawn with: the own instance when there is one, else the shared material.
    std::shared_ptr<Material> drawnMaterial() const { return own_ ? own_ : shared_; }

    std::int32_t sortingOrder = 0;

private:
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> own_;
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

// A quad mesh drawn with a material (the template of layer effects).
class MeshRenderer : public Renderer {};

// An orthographic camera. cullingMask holds one bit per engine layer number.
class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 540.0f;
    float depth = 0.0f;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    // Where it renders: a render texture, or the screen when null.
    std::shared_ptr<RenderTexture> targetTexture;

    bool Culls(std::int32_t layer) const;
    // One synchronous render; counted until the renderer exists.
    void Render() { ++renderCount_; }
    std::int32_t renderCount() const { return renderCount_; }

private:
    std::int32_t renderCount_ = 0;
};

enum class CanvasRenderMode : std::int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceCamera;
    Camera* worldCamera = nullptr;  // not owned
    std::int32_t sortingOrder = 0;
};

// Alpha over a whole UI subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// The alpha of a picture kept in memory for pointer hit tests (the texture itself may drop its
// pixels once uploaded). Rows bottom-up like the texture's.
struct AlphaMask {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> alpha;
    // The mask of a texture's pixels; null when the texture holds none.
    static std::shared_ptr<const AlphaMask> FromTexture(const Texture& texture);
    // Alpha 0..1 at a texture pixel (0 outside).
    float At(std::int32_t x, std::int32_t y) const;
};

// A UI element showing a texture (the game view's render texture, the transition snapshot).
class RawImage : public Component {
public:
    std::shared_ptr<Texture> texture;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Material> material;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    // Takes pointer hits (the event system raycasts to it).
    bool raycastTarget = true;
};

// A UI element showing a sprite: the whole rectangle (Simple) or a part of it by fillAmount
// (Filled: horizontal or vertical from fillOrigin, or radial around the centre).
class Image : public Component {
public:
    enum class Type : std::int32_t { Simple = 0, Filled = 1 };
    enum class FillMethod : std::int32_t { Horizontal = 0, Vertical = 1, Radial360 = 2 };

    std::shared_ptr<Sprite> sprite;
    // Shown instead of sprite while set (a button's state sprite).
    std::shared_ptr<Sprite> overrideSprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    // The colour a control's state multiplies in (colour-tint transitions).
    Color tint{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Material> material;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top, 3 left.
    std::int32_t fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;
    // Points whose picture alpha is below this take no pointer hits (0: the whole rectangle takes
    // them). Needs alphaMask; without one the whole rectangle takes hits.
    float alphaHitTestMinimumThreshold = 0.0f;
    std::shared_ptr<const AlphaMask> alphaMask;

    // The sprite drawn now.
    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    void SetFillAmount(float amount);
    // Sizes the object's rectangle to the sprite's size in pixels (no sprite: unchanged).
    void SetNativeSize();
    // Whether a point of the object's local rectangle (0..1 across it) is drawn: inside the fill
    // and, with a threshold, over alpha at least the threshold.
    bool IsRaycastLocationValid(Vector2 normalized) const;
};

}  // namespace bramble::platform
