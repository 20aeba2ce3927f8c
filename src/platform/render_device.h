#pragma once

// Render devices: what draws the scene's cameras. A device is made by the app (the OpenGL device
// in backends/gl) or a test (the recording device, platform/recording_device.h) and made current;
// cameras, texture uploads, copies and read-backs reach it through RenderDevice::Current().
//
// A camera's picture is a RenderPass: its target, clear colour and draw list. The draw list holds
// the camera's sprite and mesh renderers (on objects active in the scene, on an engine layer the
// camera culls in) in the draw order: render queue, then depth back to front (larger view depth
// first), then creation order; then the interface images of the canvases that name the camera
// (by canvas sorting order, each canvas in hierarchy order). Positions are given in the target's
// normalised device coordinates, x right and y up, -1..1.
//
// Every pixel a device gives back (ReadPixels, ReadScreen) is RGBA bytes, bottom row first.
//
// Everything here runs on the main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/render.h"

namespace bramble::platform {

class Scene;

// One quad to draw.
struct DrawItem {
    std::size_t order = 0;       // position in its pass
    std::string objectName;      // the object drawn
    const Component* source = nullptr;
    std::shared_ptr<Material> material;    // never null (the default sprite material when none)
    std::shared_ptr<Texture> mainTexture;  // the picture; null draws white
    Matrix4x4 transform;                   // the object's local-to-world matrix
    // Corners bottom left, top left, top right, bottom right (before any rotation): in world
    // space, in the target's device coordinates, and their texture coordinates.
    std::array<Vector3, 4> world{};
    std::array<Vector2, 4> ndc{};
    std::array<Vector2, 4> uv{};
    Color color = Color::white();
    std::int32_t renderQueue = 3000;
    float depth = 0.0f;  // along the camera's view
    std::uint64_t creation = 0;
    bool ui = false;

    const std::string& materialName() const { return material->name(); }
    const std::string& shaderName() const { return material->shader()->name(); }
    // Faces the camera: the corners run clockwise on the target, as an unturned quad's do.
    bool frontFacing() const;
};

struct RenderPass {
    std::string cameraName;
    std::shared_ptr<RenderTexture> target;  // null: the screen
    std::int32_t width = 0, height = 0;     // target size in pixels
    bool clear = true;
    Color clearColor = Color::clear();
    std::vector<DrawItem> draws;
};

// The draw list of one camera onto a target of the given size (see the top of this file).
RenderPass BuildRenderPass(const Camera& camera, std::int32_t targetWidth, std::int32_t targetHeight);

// The draw list of the given sprite and mesh renderers on active objects, enabled or not (a part
// drawn only into a texture keeps its renderer off for the cameras), seen through `view` (world
// to the target's own space, whose origin is the target's centre) onto `target` at one unit to a
// pixel, in a camera's draw order; cleared to transparent. `name` stands for the camera's name.
RenderPass BuildRenderersPass(std::span<const Renderer* const> renderers, const Matrix4x4& view,
                              std::shared_ptr<RenderTexture> target, std::string name);

// The default material of a renderer without one (a shared, plain sprite material).
std::shared_ptr<Material> DefaultSpriteMaterial();
std::shared_ptr<Material> DefaultUIMaterial();

class RenderDevice {
public:
    RenderDevice() = default;
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // The device cameras and textures use (null: none; cameras only count their renders).
    static RenderDevice* Current();
    static void SetCurrent(RenderDevice* device);

    virtual std::string name() const = 0;
    // The screen target in pixels.
    virtual std::int32_t screenWidth() const = 0;
    virtual std::int32_t screenHeight() const = 0;

    // Takes a texture's CPU contents (Texture::Apply). Render textures are not uploaded.
    virtual void Upload(Texture& texture) = 0;
    // Clears (when asked) and draws a pass into its target.
    virtual void DrawPass(const RenderPass& pass) = 0;
    // Pixels of a rectangle of a render texture (RGBA in straight alpha, as a texture's CPU copy
    // holds them), or of the screen as shown (premultiplied colours, that is over black); bottom
    // row first.
    virtual std::vector<std::uint8_t> ReadPixels(const RenderTexture& source, PixelRect rect) = 0;
    virtual std::vector<std::uint8_t> ReadScreen(PixelRect rect) = 0;
    // The whole contents of a render texture into a texture of the same size, on the device (the
    // texture's CPU copy is not changed). A size mismatch throws std::invalid_argument.
    virtual void CopyTexture(const RenderTexture& source, Texture& destination) = 0;
    virtual void DiscardContents(RenderTexture& texture) { (void)texture; }
    // Around the cameras of one frame; EndFrame shows the frame (a window swaps its buffers).
    virtual void BeginFrame() {}
    virtual void EndFrame() {}

    // One camera into its target now (a synchronous render).
    void RenderCamera(Camera& camera);
    // Every camera enabled on an active object, by depth (ties in scene order), then EndFrame.
    void RenderFrame(const Scene& scene);
    // Frames completed by RenderFrame.
    std::int64_t framesRendered() const { return frames_; }

private:
    std::int64_t frames_ = 0;
};

// The whole contents of a render texture into a texture on the current device (nothing without
// a device).
void CopyTexture(const RenderTexture& source, Texture& destination);

// Converts `texture`'s CPU bytes to RGBA, bottom row first (transparent black when it has none).
std::vector<std::uint8_t> ToRgba(const Texture& texture);

// Devices hold colours multiplied by their alpha: filtering and blending such colours never let
// the colour of a transparent texel into a visible edge, and a picture drawn over a cleared
// target reads back as itself. Textures keep straight alpha on the CPU side; the conversion
// happens once on the way in and once on the way out.
//
// `texture`'s CPU bytes as premultiplied RGBA, bottom row first, into `out` (resized; transparent
// black when it has none).
void ToPremultipliedRgba(const Texture& texture, std::vector<std::uint8_t>& out);
// Premultiplied RGBA bytes back to straight alpha, in place (alpha 0 gives transparent black).
void Unpremultiply(std::span<std::uint8_t> rgba);

}  // namespace bramble::platform
