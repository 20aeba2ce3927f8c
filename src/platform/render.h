#pragma once

// Render state of the scene: textures, render textures, sprites, shaders, materials and the
// components that hold them (cameras, sprite renderers, canvases, raw images). State only: the
// drawing is done by a render device (platform/render_device.h), which cameras reach through
// RenderDevice::Current().
//
// Pixel rows: every texture stores its rows bottom-up (row 0 is the bottom of the picture, so
// v = 0 is the bottom, as the game data's texture offsets assume). Producers of pixels say which
// order they give (RowOrder) and the one conversion happens when the bytes enter a texture
// (LoadRawTextureData) or leave it (GetRawTextureData, for encoders).

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace bramble::platform {

class RenderDevice;

// Byte layouts, per pixel: ARGB32 = A, R, G, B; RGBA32 = R, G, B, A; RGB24 = R, G, B.
enum class TextureFormat : std::int32_t { ARGB32 = 0, RGBA32 = 1, RGB24 = 2 };
enum class TextureWrapMode : std::int32_t { Clamp = 0, Repeat = 1 };
enum class FilterMode : std::int32_t { Point = 0, Bilinear = 1 };
// The order of the rows in a run of pixel bytes.
enum class RowOrder : std::uint8_t { BottomUp = 0, TopDown = 1 };

std::int32_t BytesPerPixel(TextureFormat format);

// A rectangle of whole pixels, origin at the bottom left.
struct PixelRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What a render device keeps of a texture (its GPU copy, or the recording device's bytes). Owned
// by the texture; destroyed with it, on the main thread.
class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
    // The texture revision these contents were made from.
    std::uint64_t revision = 0;
};

// A picture (rows bottom-up). Its CPU copy `pixels` is optional: a texture made for a size only
// (a snapshot target) has none until something writes it, and an upload that makes it
// non-readable drops it once the device holds the contents.
class Texture {
public:
    Texture(std::int32_t width, std::int32_t height, TextureFormat format = TextureFormat::ARGB32,
            bool mipmaps = false);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    TextureFormat format() const { return format_; }
    bool mipmaps() const { return mipmaps_; }
    // A number no other texture of this run has.
    std::uint64_t id() const { return id_; }
    // Textures alive in the process (render textures included).
    static std::size_t liveCount();
    // Gives the texture a new size and format; its pixels are dropped and it is readable again.
    void Reinitialize(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps);
    std::size_t byteSize() const;

    // Replaces the contents with raw bytes in the texture's format, rows in `order`. The byte
    // count must be width x height x bytes per pixel (std::invalid_argument otherwise).
    void LoadRawTextureData(std::span<const std::uint8_t> bytes, RowOrder order);
    // The contents in the texture's format, rows in `order`; InvalidOperation when not readable.
    // A texture never written gives transparent black (zero bytes).
    std::vector<std::uint8_t> GetRawTextureData(RowOrder order) const;
    // Every pixel the same colour (rounded to bytes).
    void Fill(Color color);
    // One pixel, (0, 0) at the bottom left; InvalidOperation when not readable, out_of_range off it.
    Color GetPixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, Color color);
    // Copies a rectangle of a render texture's contents into this texture at (destX, destY)
    // (through the current device). The rectangle is clipped to both textures.
    void ReadPixels(const class RenderTexture& source, PixelRect rect, std::int32_t destX, std::int32_t destY);

    // Hands the contents to the current render device (if any). With makeNoLongerReadable the CPU
    // copy is dropped once a device holds it, and CPU reads throw from then on.
    void Apply(bool makeNoLongerReadable = false);
    bool isReadable() const { return readable_; }

    // Bumped by every change of the contents; devices compare it with their copy's.
    std::uint64_t revision() const { return revision_; }
    void Touch() { ++revision_; }
    DeviceTexture* deviceTexture() const { return device_.get(); }
    void SetDeviceTexture(std::unique_ptr<DeviceTexture> data) { device_ = std::move(data); }
    // Called by a device once it holds revision() of the contents: drops the CPU copy of a
    // non-readable texture.
    void DeviceTookContents();

    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    FilterMode filterMode = FilterMode::Bilinear;
    std::string name;
    // The CPU copy: bytes in the texture's format, bottom row first; empty when never written or
    // dropped after a non-readable upload. Code that writes it directly (rather than through
    // LoadRawTextureData, Fill or SetPixel) calls Touch() afterwards when the texture was drawn
    // before, so devices take the new contents.
    std::vector<std::uint8_t> pixels;

private:
    static inline std::atomic<std::size_t> liveTextures_{0};
    void NeedReadable(const char* what) const;
    void EnsurePixels();

    std::int32_t width_;
    std::int32_t height_;
    TextureFormat format_;
    bool mipmaps_;
    bool readable_ = true;
    std::uint64_t id_;
    std::uint64_t revision_ = 1;
    std::unique_ptr<DeviceTexture> device_;
};

// A texture a camera renders into (ARGB32). Its contents live on the device. Release drops them;
// a new size applies from then.
class RenderTexture : public Texture {
public:
    RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depthBits = 0);
    std::int32_t depthBits() const { return depthBits_; }
    bool created() const { return created_; }
    void Create() { created_ = true; }
    void Release();
    // Release, then the new size (each side at least 1).
    void Resize(std::int32_t width, std::int32_t height);
    // The contents are no longer needed (the next render may start from anything).
    void DiscardContents();

    // Temporary render textures: GetTemporary hands out a released one of the same size and depth
    // or makes one; ReleaseTemporary gives it back (null is ignored).
    static std::shared_ptr<RenderTexture> GetTemporary(std::int32_t width, std::int32_t height,
                                                       std::int32_t depthBits = 0);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    static std::size_t pooledTemporaryCount();
    static void ReleaseAllTemporaries();  // tests, device shutdown

    // The render texture the next ReadPixels-style caller treats as current (nullptr: the screen).
    static std::shared_ptr<RenderTexture> active();
    static void SetActive(std::shared_ptr<RenderTexture> texture);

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

// How a shader's output meets what is already drawn.
enum class BlendMode : std::uint8_t {
    Alpha = 0,     // src x a + dst x (1 - a)
    Additive = 1,  // src x a + dst
    Multiply = 2,  // dst x src
    Opaque = 3,    // src
};

// What a registered shader declares besides its property names.
struct ShaderOptions {
    BlendMode blend = BlendMode::Alpha;
    bool cullBack = false;  // faces turned away from the camera are not drawn
    // Values of float properties a material has not set (others read 0).
    std::vector<std::pair<std::string, float>> floatDefaults;
};

// A shader known by name, with the properties it declares (names only: values live in materials).
class Shader {
public:
    explicit Shader(std::string name, std::vector<std::string> properties = {}, ShaderOptions options = {});
    const std::string& name() const { return name_; }
    bool HasProperty(std::string_view property) const;
    const std::vector<std::string>& properties() const { return properties_; }
    BlendMode blend() const { return options_.blend; }
    bool cullBack() const { return options_.cullBack; }
    std::optional<float> FloatDefault(std::string_view property) const;

    // Shaders registered by name. The registry starts with the player's catalogue
    // (platform/render_shaders.h). Find gives the registered one, or makes and registers a shader
    // without declared properties.
    static std::shared_ptr<Shader> Register(std::string name, std::vector<std::string> properties,
                                            ShaderOptions options = {});
    static std::shared_ptr<Shader> Find(std::string_view name);
    static bool IsRegistered(std::string_view name);
    static void ResetRegistry();  // tests: back to the catalogue, global keywords and values cleared

    // Global keywords and values, seen by every material.
    static void EnableKeyword(const std::string& keyword);
    static void DisableKeyword(const std::string& keyword);
    static bool IsKeywordEnabled(const std::string& keyword);
    static void SetGlobalFloat(const std::string& property, float value);
    static float GetGlobalFloat(const std::string& property);  // 0 when unset

private:
    std::string name_;
    std::vector<std::string> properties_;
    ShaderOptions options_;
};

// A shader with named values. Copying a material copies its values (a renderer's own instance is
// such a copy of its shared material).
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    // Replaces only the shader; the values stay. A null shader is refused (std::invalid_argument).
    void SetShader(std::shared_ptr<Shader> shader);
    // The shader declares the property.
    bool HasProperty(std::string_view property) const { return shader_->HasProperty(property); }

    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    // The value set, else the shader's default, else 0.
    float GetFloat(const std::string& property) const;
    bool HasFloat(const std::string& property) const { return floats_.count(property) != 0; }
    void SetColor(const std::string& property, Color value) { colors_[property] = value; }
    Color GetColor(const std::string& property) const;  // opaque white when unset
    bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }
    void SetVector(const std::string& property, Vector4 value) { vectors_[property] = value; }
    Vector4 GetVector(const std::string& property) const;
    bool HasVector(const std::string& property) const { return vectors_.count(property) != 0; }
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;
    // On for the material itself or globally.
    bool IsKeywordActive(const std::string& keyword) const;

    // Every value set, by name (for draw lists and devices).
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }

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
    Renderer();
    // A copy (a cloned object) gets its own copy of the material instance, if there is one, and a
    // creation index of its own.
    Renderer(const Renderer& other);

    std::shared_ptr<Material> sharedMaterial() const { return shared_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The renderer's own material, created on first call as a copy of the shared one.
    std::shared_ptr<Material> material();
    bool hasOwnMaterial() const { return own_ != nullptr; }
    // Makes `material` the renderer's own (a per-use material it keeps, not a shared one).
    void SetOwnMaterial(std::shared_ptr<Material> material) { own_ = std::move(material); }
    // The material drawn with: the own instance when there is one, else the shared material.
    std::shared_ptr<Material> drawnMaterial() const { return own_ ? own_ : shared_; }
    // Order of creation among all renderers (the last tie-break of the draw order).
    std::uint64_t creationIndex() const { return creationIndex_; }

    std::int32_t sortingOrder = 0;

private:
    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> own_;
    std::uint64_t creationIndex_;
};

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

// A quad mesh (one unit square centred on the object) drawn with a material (the template of
// layer effects). Its texture is the material's "_MainTex".
class MeshRenderer : public Renderer {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

// How a camera starts its picture.
enum class CameraClearFlags : std::uint8_t { SolidColor = 0, Nothing = 1 };

// An orthographic camera looking along +z. cullingMask holds one bit per engine layer number.
class Camera : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 540.0f;
    float depth = 0.0f;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    // Where it renders: a render texture, or the screen when null.
    std::shared_ptr<RenderTexture> targetTexture;

    bool Culls(std::int32_t layer) const;
    // One synchronous render into the target through the current device (counted either way).
    void Render();
    std::int32_t renderCount() const { return renderCount_; }
    // Counted by the devices for every picture this camera made (synchronous or in a frame).
    void CountRender() { ++renderCount_; }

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
