#pragma once

// The character animation kit: a rig of textured parts whose transforms follow keyframes, with
// named variables choosing which parts show (an expression, a language), a vertex colour, a
// grayscale amount and an optional render into a texture. Rig files are written by the
// animation tool (tools/anim_writer) in this layout, little-endian:
//
//   "BRIG" u32 version (1)  f32 loop length in seconds
//   u32 pictures, each: u16 width, u16 height, width x height x 4 bytes R G B A, top row first
//   u32 parts, each (drawn in file order):
//       u8 length + name; i32 picture index (-1: none, a pure pivot); i32 parent part (-1: the
//       rig); f32 pivot x, y (0..1 of the picture); u8 length + variable name ("" for always
//       shown), i32 value it must have; u32 keys, each: f32 time, x, y, rotation (degrees),
//       scale x, scale y, alpha
//
// Keys of a part are sorted by time; a part's transform is the linear blend of the keys around
// the rig time (the time wraps at the loop length), before the first key the first key's.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bramble::platform {

class RenderTexture;
class Texture;
class SpriteRenderer;

struct AnimKey {
    float time = 0;
    float x = 0, y = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float alpha = 1;
};

struct AnimPart {
    std::string name;
    std::int32_t picture = -1;
    std::int32_t parent = -1;
    float pivotX = 0.5f, pivotY = 0.5f;
    std::string variable;
    std::int32_t value = 0;
    std::vector<AnimKey> keys;

    // The transform at rig time `t` (keys sorted; none gives the identity).
    AnimKey Sample(float t) const;
};

struct AnimPicture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

// A parsed rig file.
struct AnimRigData {
    float loopLength = 1.0f;
    std::vector<AnimPicture> pictures;
    std::vector<AnimPart> parts;

    // FormatError for anything that is no rig file of this version or does not fit its bytes.
    static AnimRigData Parse(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Write() const;
};

// An asynchronous load of a rig file: read and parsed on a thread of its own. Done once the
// thread has finished, with the rig or a failure message.
class AnimDataRequest {
public:
    using Reader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;

    AnimDataRequest(std::string path, Reader reader);
    // Joins the reading thread.
    ~AnimDataRequest();
    AnimDataRequest(const AnimDataRequest&) = delete;
    AnimDataRequest& operator=(const AnimDataRequest&) = delete;

    const std::string& path() const { return path_; }
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    // Blocks until done (the reading thread is joined).
    void Wait();
    // The rig once done and loaded, else null.
    std::shared_ptr<const AnimRigData> asset() const;
    // The reason once done without a rig.
    std::string error() const;

private:
    std::string path_;
    std::shared_ptr<const AnimRigData> asset_;
    std::string error_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The kit's entry: where rig files are read from (the asset lookup, set by the player's start).
class AnimKit {
public:
    static void SetReader(AnimDataRequest::Reader reader) { reader_ = std::move(reader); }
    static std::shared_ptr<AnimDataRequest> LoadAsync(const std::string& path);
    static void ResetStatics() { reader_ = nullptr; }

private:
    static inline AnimDataRequest::Reader reader_;
};

// Plays one rig on its object: one child object with a sprite renderer per part.
class AnimPlayer final : public Component {
public:
    AnimPlayer() = default;

    // The rig is drawn in its own pixels, one per unit of the object (no fitting to a size).
    // Every rig of this kit is drawn so; the switch is kept for the callers that set it.
    bool fixedScale = false;

    // Builds the parts of `rig` (the previous rig's parts go). Null clears.
    void LoadData(std::shared_ptr<const AnimRigData> rig);
    bool loaded() const { return rig_ != nullptr; }
    const AnimRigData* rig() const { return rig_.get(); }

    // Sets a variable; with a transition time above 0 a numeric blend toward the value runs
    // (the parts switch when the blended value passes the half-way mark). `easing` 0 is linear.
    void SetVariable(const std::string& name, float value, float transitionTime, std::int32_t easing);
    // The variable's value now (0 when never set).
    float GetVariable(const std::string& name) const;

    // The vertex colour: 0.5 grey draws the pictures as they are (the kit doubles it).
    Color vertexColor() const { return color_; }
    void SetVertexColor(Color color);
    float grayscale() const { return grayscale_; }
    void SetGrayscale(float amount);

    // Render-to-texture: the parts are drawn into a texture of textureWidth x textureHeight
    // pixels, one to a unit of the object, the rig's origin at its centre, and the texture is
    // shown on a quad at the rig's place (a child object "RenderTexture") in place of the parts.
    // The vertex colour's alpha then fades the whole character, so overlapping parts never show
    // through each other. With `clip` the quad shows only clipRect (units from the rig's origin)
    // of the texture. The settings apply from the next Pose.
    bool renderToTexture = false;
    std::int32_t textureWidth = 2048;
    std::int32_t textureHeight = 1024;
    bool clip = false;
    Rect clipRect{};

    // Draws the parts into the texture now (the late phase of every frame does it, once the
    // frame's poses and fades are done). Nothing without render-to-texture or a device.
    void RenderToTexture();
    // The texture drawn into (null without render-to-texture) and the quad showing it.
    const std::shared_ptr<RenderTexture>& renderTexture() const { return texture_; }
    GameObject* textureQuad() const { return quad_.get(); }

    // Advances the rig time (game time) and poses the parts.
    void Update() override;
    void LateUpdate() override;
    // Moves the rig time and the variable blends on by dt seconds, then poses the parts.
    void Advance(float dt);
    void OnDestroy() override;
    // Poses the parts at the current time (tests and the first frame).
    void Pose();
    float time() const { return time_; }
    std::size_t partObjectCount() const { return partObjects_.size(); }

private:
    struct Blend {
        float from = 0, to = 0, elapsed = 0, duration = 0;
    };
    void ApplyColors();
    float Value(const std::string& name) const;
    // Makes, keeps or drops the texture and its quad as the settings ask; true while the parts
    // are drawn into the texture.
    bool SyncTexture();
    // The alpha the parts are drawn with (the quad takes the vertex alpha in a texture).
    float PartAlpha() const { return texture_ ? 1.0f : color_.a; }

    std::shared_ptr<const AnimRigData> rig_;
    std::vector<std::shared_ptr<Texture>> textures_;
    std::vector<Handle<GameObject>> partObjects_;
    std::shared_ptr<RenderTexture> texture_;
    Handle<GameObject> quad_;
    bool drawn_ = false;  // the texture holds the parts' picture
    std::map<std::string, Blend, std::less<>> variables_;
    Color color_{0.5f, 0.5f, 0.5f, 1.0f};
    float grayscale_ = 0;
    float time_ = 0;
};

}  // namespace bramble::platform
