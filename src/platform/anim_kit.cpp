/*
 * Turns rig bytes into checked rig data and plays it as a tree of sprite objects. A request parses
 * the bytes on its own thread and hands over a read-only rig, from which LoadData builds textures
 * and child objects in the same order as the rig's lists, so one index serves both. Each frame
 * Advance moves the time and variable blends and Pose writes the sampled keys to the objects; the
 * late phase then draws them into the texture if one is in use. SyncTexture decides whether the
 * parts or the quad are visible, and drawn_ keeps the quad off until a draw has happened.
 */
#include "platform/anim_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

#include "core/byte_reader.h"
#include "core/error.h"
#include "core/log.h"
#include "platform/clock.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/render_shaders.h"
#include "platform/transform.h"

namespace bramble::platform {

namespace {

// Write stamps this number and Parse accepts no other, so a change of layout has to change both
// methods and this value together.
constexpr std::uint32_t kVersion = 1;
constexpr std::int32_t kMaxPictureSide = 4096;
// The largest render-to-texture side (what every GL 3.3 device takes).
constexpr std::int32_t kMaxTextureSide = 4096;

std::string ShortString(ByteReader& r) { return r.string(r.u8()); }

// Low byte first whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutF32(std::vector<std::uint8_t>& out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }
// The length is stored in one byte, so a longer name is refused rather than cut.
void PutShort(std::vector<std::uint8_t>& out, const std::string& s) {
    if (s.size() > 255) throw std::invalid_argument("A rig name is longer than 255 bytes: \"" + s + "\"");
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// Does not clamp: a `t` outside 0..1 runs past the end values, so callers pick the range first.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

// Outside the keys the nearest end key is held, and nothing blends from the last key back to the
// first when the loop wraps. With x = 0 at time 0 and x = 10 at time 2, t = 0.5 gives f = 0.25 and
// x = 2.5.
AnimKey AnimPart::Sample(float t) const {
    if (keys.empty()) return AnimKey{};
    if (t <= keys.front().time || keys.size() == 1) return keys.front();
    if (t >= keys.back().time) return keys.back();
    // Finds the first key later than `t`. The checks above rule out both the first key and the
    // end, so `next - 1` is a valid key. Of several keys at the same time the last becomes `a`,
    // which lets a part jump.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
    const AnimKey& b = *next;
    const AnimKey& a = *(next - 1);
    const float span = b.time - a.time;
    const float f = span > 0 ? (t - a.time) / span : 1.0f;
    AnimKey out;
    out.time = t;
    out.x = Lerp(a.x, b.x, f);
    out.y = Lerp(a.y, b.y, f);
    // Angles blend as plain numbers: from 350 to 10 the part turns back through 180, not forward
    // through 0.
    out.rotation = Lerp(a.rotation, b.rotation, f);
    out.scaleX = Lerp(a.scaleX, b.scaleX, f);
    out.scaleY = Lerp(a.scaleY, b.scaleY, f);
    out.alpha = Lerp(a.alpha, b.alpha, f);
    return out;
}

AnimRigData AnimRigData::Parse(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes, "character rig");
    // The length is tested first so that a file under 4 bytes gets this message instead of a read
    // error.
    if (r.remaining() < 4 || r.string(4) != "BRIG") throw FormatError("Not a character rig (no \"BRIG\" mark)", 0);
    const std::uint32_t version = r.u32();
    if (version != kVersion)
        throw FormatError("Character rig version " + std::to_string(version) + " is not supported", 4);
    AnimRigData rig;
    rig.loopLength = r.f32();
    // Advance takes the remainder by this length, which a zero, infinite or NaN value would spoil.
    if (!std::isfinite(rig.loopLength) || rig.loopLength <= 0)
        throw FormatError("Character rig loop length is not a positive number", 8);
    const std::uint32_t pictures = r.u32();
    // 4 bytes are the two u16 sizes that stand before a picture's pixels.
    r.requireItems(pictures, 4);
    for (std::uint32_t i = 0; i < pictures; ++i) {
        AnimPicture picture;
        picture.width = r.u16();
        picture.height = r.u16();
        if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
            picture.height > kMaxPictureSide)
            throw FormatError("Character rig picture " + std::to_string(i) + " has a bad size",
                              static_cast<std::int64_t>(r.position()));
        const auto pixels = r.bytes(static_cast<std::size_t>(picture.width) * picture.height * 4);
        picture.rgba.assign(pixels.begin(), pixels.end());
        rig.pictures.push_back(std::move(picture));
    }
    const std::uint32_t parts = r.u32();
    r.requireItems(parts, 30);
    for (std::uint32_t i = 0; i < parts; ++i) {
        AnimPart part;
        part.name = ShortString(r);
        part.picture = r.i32();
        part.parent = r.i32();
        part.pivotX = r.f32();
        part.pivotY = r.f32();
        part.variable = ShortString(r);
        part.value = r.i32();
        if (part.picture < -1 || part.picture >= static_cast<std::int32_t>(rig.pictures.size()))
            throw FormatError("Character rig part \"" + part.name + "\" names a missing picture",
                              static_cast<std::int64_t>(r.position()));
        // A part may only name an earlier one: part 2 can have parent -1, 0 or 1. This rules out
        // cycles and lets LoadData find the parent object already built.
        if (part.parent < -1 || part.parent >= static_cast<std::int32_t>(i))
            throw FormatError("Character rig part \"" + part.name + "\" has a parent that is not drawn before it",
                              static_cast<std::int64_t>(r.position()));
        const std::uint32_t keys = r.u32();
        // A key is seven f32 values, 28 bytes.
        r.requireItems(keys, 28);
        for (std::uint32_t k = 0; k < keys; ++k) {
            AnimKey key;
            key.time = r.f32();
            key.x = r.f32();
            key.y = r.f32();
            key.rotation = r.f32();
            key.scaleX = r.f32();
            key.scaleY = r.f32();
            key.alpha = r.f32();
            part.keys.push_back(key);
        }
        // Sample's binary search needs the keys in time order. The stable sort keeps keys of equal
        // time in file order, so which side of a jump comes first stays as written.
        std::stable_sort(part.keys.begin(), part.keys.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
        rig.parts.push_back(std::move(part));
    }
    if (!r.atEnd()) throw FormatError("Character rig has bytes after its last part", static_cast<std::int64_t>(r.position()));
    return rig;
}

// Mirrors Parse field by field, so the order of the calls is the file format. Picture and parent
// indexes are written as held; Parse is where they are checked.
std::vector<std::uint8_t> AnimRigData::Write() const {
    std::vector<std::uint8_t> out{'B', 'R', 'I', 'G'};
    PutU32(out, kVersion);
    PutF32(out, loopLength);
    PutU32(out, static_cast<std::uint32_t>(pictures.size()));
    for (const AnimPicture& p : pictures) {
        // Has to come before the casts below, which would drop the high bits of a side above
        // 65535.
        if (p.width <= 0 || p.height <= 0 || p.width > kMaxPictureSide || p.height > kMaxPictureSide ||
            p.rgba.size() != static_cast<std::size_t>(p.width) * p.height * 4)
            throw std::invalid_argument("A rig picture's size does not match its pixels");
        PutU16(out, static_cast<std::uint16_t>(p.width));
        PutU16(out, static_cast<std::uint16_t>(p.height));
        out.insert(out.end(), p.rgba.begin(), p.rgba.end());
    }
    PutU32(out, static_cast<std::uint32_t>(parts.size()));
    for (const AnimPart& part : parts) {
        PutShort(out, part.name);
        // An index of -1 goes out as 0xFFFFFFFF, which Parse reads back as -1 through i32.
        PutU32(out, static_cast<std::uint32_t>(part.picture));
        PutU32(out, static_cast<std::uint32_t>(part.parent));
        PutF32(out, part.pivotX);
        PutF32(out, part.pivotY);
        PutShort(out, part.variable);
        PutU32(out, static_cast<std::uint32_t>(part.value));
        PutU32(out, static_cast<std::uint32_t>(part.keys.size()));
        for (const AnimKey& k : part.keys) {
            // The order of this list must match the order in which Parse reads a key.
            for (float v : {k.time, k.x, k.y, k.rotation, k.scaleX, k.scaleY, k.alpha}) PutF32(out, v);
        }
    }
    return out;
}

// --- requests ---

AnimDataRequest::AnimDataRequest(std::string path, Reader reader) : path_(std::move(path)) {
    // Started in the constructor's body, when the members the thread writes to already exist. The
    // lambda holds `this`, so the request must stay at its address until the thread ends.
    thread_ = std::thread([this, reader = std::move(reader)] {
        try {
            std::optional<std::vector<std::uint8_t>> bytes;
            // With no reader set, `bytes` stays empty and the load ends as "not found".
            if (reader) bytes = reader(path_);
            if (!bytes) {
                error_ = "Character animation \"" + path_ + "\" was not found";
            } else {
                asset_ = std::make_shared<const AnimRigData>(AnimRigData::Parse(*bytes));
            }
        } catch (const std::exception& e) {
            // An exception that leaves a thread's function terminates the program, so it is turned
            // into a message here.
            error_ = "Character animation \"" + path_ + "\" does not load: " + e.what();
        }
        // Must stay the last step. The release store pairs with the acquire load in isDone, so
        // whoever sees true also sees the finished asset_ and error_ without a lock.
        done_.store(true, std::memory_order_release);
    });
}

// The thread writes to this object's members, and destroying a std::thread that is still joinable
// terminates the program. Dropping the last reference to a request can therefore block until its
// read ends.
AnimDataRequest::~AnimDataRequest() { Wait(); }

void AnimDataRequest::Wait() {
    // After the first join the thread is no longer joinable, so a repeated call, such as the
    // destructor's, does nothing.
    if (thread_.joinable()) thread_.join();
}

// The flag is tested before the pointer is touched, because the thread may still be writing it.
std::shared_ptr<const AnimRigData> AnimDataRequest::asset() const { return isDone() ? asset_ : nullptr; }

std::string AnimDataRequest::error() const { return isDone() ? error_ : std::string(); }

std::shared_ptr<AnimDataRequest> AnimKit::LoadAsync(const std::string& path) {
    // The request gets its own copy of the reader, so a later SetReader or ResetStatics does not
    // affect a load already started.
    return std::make_shared<AnimDataRequest>(path, reader_);
}

// --- the player ---

void AnimPlayer::LoadData(std::shared_ptr<const AnimRigData> rig) {
    Scene& scene = gameObject().scene();
    for (Handle<GameObject>& part : partObjects_) {
        if (GameObject* object = part.get()) scene.Destroy(object);
    }
    partObjects_.clear();
    textures_.clear();
    rig_ = std::move(rig);
    // An existing texture still shows the previous rig, so the quad stays off until the next draw.
    // The rig time, variables and colours carry over to the new rig.
    drawn_ = false;
    if (!rig_) {
        // Pose returns early without a rig, so the texture and quad have to be dropped from here.
        SyncTexture();
        return;
    }
    for (const AnimPicture& p : rig_->pictures) {
        auto texture = std::make_shared<Texture>(p.width, p.height, TextureFormat::RGBA32, false);
        texture->LoadRawTextureData(p.rgba, RowOrder::TopDown);
        texture->Apply(false);
        textures_.push_back(std::move(texture));
    }
    const auto shader = Shader::Find(shaders::kAnimPart);
    for (const AnimPart& part : rig_->parts) {
        // Parse only lets through parents with a smaller index, so the entry looked up here has
        // already been added.
        GameObject* parent = part.parent >= 0 ? partObjects_[static_cast<std::size_t>(part.parent)].get() : &gameObject();
        GameObject& object = scene.CreateObject(part.name, parent);
        object.SetLayer(gameObject().layer());
        if (part.picture >= 0) {
            auto& renderer = object.AddComponent<SpriteRenderer>();
            auto sprite = Sprite::Whole(textures_[static_cast<std::size_t>(part.picture)]);
            sprite->pivot = Vector2(part.pivotX, part.pivotY);
            renderer.sprite = std::move(sprite);
            // Each part gets a material of its own so that "_Gray" can be set for this player
            // alone. Without the shader the part keeps its default material and ApplyColors skips
            // the grayscale.
            if (shader) renderer.SetOwnMaterial(std::make_shared<Material>(shader, "AnimPart"));
        }
        // Added for parts without a picture too, so that partObjects_[i] stays the object of rig
        // part i.
        partObjects_.emplace_back(&object);
    }
    // Gives the new materials their grayscale, which Pose does not set; Pose then fills in the
    // transforms and alpha.
    ApplyColors();
    Pose();
}

void AnimPlayer::SetVariable(const std::string& name, float value, float transitionTime, std::int32_t easing) {
    (void)easing;  // every transition is linear
    Blend& blend = variables_[name];
    // Read before `to` changes, so a new target starts from the value shown now. If a blend from 0
    // to 4 over 2 seconds is redirected after 1 second, it goes on from 2. A name not set before
    // starts from 0.
    blend.from = Value(name);
    blend.to = value;
    blend.elapsed = 0;
    blend.duration = transitionTime > 0 ? transitionTime : 0;
    // Without a transition both ends take the new value, and Value returns `to` at once.
    if (blend.duration == 0) blend.from = value;
    Pose();
}

float AnimPlayer::Value(const std::string& name) const {
    const auto it = variables_.find(name);
    if (it == variables_.end()) return 0;
    const Blend& b = it->second;
    // Also keeps the division below away from a zero duration.
    if (b.duration <= 0 || b.elapsed >= b.duration) return b.to;
    return Lerp(b.from, b.to, b.elapsed / b.duration);
}

float AnimPlayer::GetVariable(const std::string& name) const { return Value(name); }

void AnimPlayer::SetVertexColor(Color color) {
    color_ = color;
    ApplyColors();
}

void AnimPlayer::SetGrayscale(float amount) {
    grayscale_ = std::clamp(amount, 0.0f, 1.0f);
    ApplyColors();
}

void AnimPlayer::ApplyColors() {
    if (GameObject* quad = quad_.get()) {
        // The quad stays white because the parts are tinted as they go into the texture; a tint
        // here would apply the colour twice.
        if (auto* renderer = quad->GetComponent<SpriteRenderer>()) renderer->color = Color(1.0f, 1.0f, 1.0f, color_.a);
    }
    for (Handle<GameObject>& part : partObjects_) {
        GameObject* object = part.get();
        if (!object) continue;
        if (auto* renderer = object->GetComponent<SpriteRenderer>()) {
            // The renderer's alpha includes the key's alpha, which only Pose works out, so it is
            // kept. A new vertex alpha reaches the parts with the next Pose.
            renderer->color = Color(color_.r, color_.g, color_.b, renderer->color.a);
            if (renderer->hasOwnMaterial()) renderer->material()->SetFloat("_Gray", grayscale_);
        }
    }
}

void AnimPlayer::Update() { Advance(gameObject().scene().clock().deltaTime()); }

void AnimPlayer::LateUpdate() { RenderToTexture(); }

void AnimPlayer::Advance(float dt) {
    time_ += dt;
    // Keeps the overshoot, so the motion stays even over the wrap: with a loop of 2 seconds, 2.2
    // becomes 0.2.
    if (rig_ && rig_->loopLength > 0) time_ = std::fmod(time_, rig_->loopLength);
    // Blends run on their own clock and do not wrap with the loop. Value ignores elapsed time past
    // the duration.
    for (auto& [name, blend] : variables_) blend.elapsed += dt;
    Pose();
}

void AnimPlayer::Pose() {
    if (!rig_) return;
    // Comes before PartAlpha, which looks at whether texture_ exists, and this call may create or
    // drop it.
    const bool inTexture = SyncTexture();
    const float alpha = PartAlpha();
    for (std::size_t i = 0; i < rig_->parts.size() && i < partObjects_.size(); ++i) {
        GameObject* object = partObjects_[i].get();
        if (!object) continue;
        const AnimPart& part = rig_->parts[i];
        const AnimKey key = part.Sample(time_);
        bool shown = true;
        // The blended value is rounded to the nearest whole number. In a blend from 0 to 2, parts
        // with value 1 show from 0.5 until just below 1.5, so values in between appear on the way.
        if (!part.variable.empty()) shown = std::lround(Value(part.variable)) == part.value;
        if (object->activeSelf() != shown) object->SetActive(shown);
        if (object->layer() != gameObject().layer()) object->SetLayer(gameObject().layer());
        Transform& t = object->transform();
        t.SetLocalPosition(Vector3(key.x, key.y, 0));
        t.SetLocalEulerAngles(Vector3(0, 0, key.rotation));
        t.SetLocalScale(Vector3(key.scaleX, key.scaleY, 1));
        if (auto* renderer = object->GetComponent<SpriteRenderer>()) {
            // Key alpha is limited to 0..1 and multiplied in: a vertex alpha of 0.5 and a key
            // alpha of 0.5 give 0.25 on screen, but 0.5 inside a texture, where the quad applies
            // the vertex alpha.
            renderer->color = Color(color_.r, color_.g, color_.b, alpha * std::clamp(key.alpha, 0.0f, 1.0f));
            // In a texture the parts are drawn by RenderToTexture only, never by a camera.
            if (renderer->enabled() == inTexture) renderer->SetEnabled(!inTexture);
        }
    }
}

bool AnimPlayer::SyncTexture() {
    // Any of these settings turning false drops the texture and quad at the next Pose, and the
    // parts are drawn directly again.
    const bool wanted = renderToTexture && rig_ && textureWidth > 0 && textureHeight > 0;
    Scene& scene = gameObject().scene();
    if (!wanted) {
        if (GameObject* quad = quad_.get()) {
            quad->SetActive(false);
            scene.Destroy(quad);
        }
        quad_.reset();
        if (texture_) texture_->Release();
        texture_.reset();
        drawn_ = false;
        return false;
    }
    // The clip and pivot below use these limited sizes, not the requested ones, so the rig's
    // origin stays at the centre of the real texture.
    const std::int32_t w = std::min(textureWidth, kMaxTextureSide), h = std::min(textureHeight, kMaxTextureSide);
    // A change of size needs a new texture, and clearing drawn_ keeps the quad hidden until the
    // parts are drawn into it.
    if (!texture_ || texture_->width() != w || texture_->height() != h) {
        if (texture_) texture_->Release();
        texture_ = std::make_shared<RenderTexture>(w, h);
        texture_->name = gameObject().name() + " (character)";
        texture_->Create();
        drawn_ = false;
    }
    GameObject* quad = quad_.get();
    if (quad == nullptr) {
        quad = &scene.CreateObject("RenderTexture", &gameObject());
        quad->AddComponent<SpriteRenderer>();
        quad_ = quad;
    }
    if (quad->layer() != gameObject().layer()) quad->SetLayer(gameObject().layer());
    // The part of the texture shown: the clip rectangle (cut to the texture) or all of it, placed
    // so that the rig's origin stays at the object's.
    const float cx = static_cast<float>(w) / 2.0f, cy = static_cast<float>(h) / 2.0f;
    Rect shown(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    if (clip) {
        const float x0 = std::max(cx + clipRect.xMin(), 0.0f), x1 = std::min(cx + clipRect.xMax(), static_cast<float>(w));
        const float y0 = std::max(cy + clipRect.yMin(), 0.0f), y1 = std::min(cy + clipRect.yMax(), static_cast<float>(h));
        // In a 2048 x 1024 texture the centre is (1024, 512). A clip with x from -300 to 300 and y
        // from -600 to 0 gives x 724 to 1324 and y 0 to 512, so the shown rectangle is 600 x 512.
        // Clips wholly outside end at size 0 instead of a negative one.
        shown = Rect(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
    }
    auto* renderer = quad->GetComponent<SpriteRenderer>();
    // This branch also keeps a zero width or height out of the pivot's division.
    if (shown.width <= 0.0f || shown.height <= 0.0f) {
        renderer->sprite.reset();  // an empty clip shows nothing
    } else if (!renderer->sprite || renderer->sprite->texture != texture_ || renderer->sprite->rect != shown) {
        // Built anew only when the texture or the rectangle has changed, since this runs with
        // every Pose.
        auto sprite = std::make_shared<Sprite>();
        sprite->texture = texture_;
        sprite->rect = shown;
        // The texture's centre as a fraction of the shown rectangle. A rectangle from (724, 0) of
        // size 600 x 512 gives (0.5, 1). The value may lie outside 0..1 when the clip leaves out
        // the origin.
        sprite->pivot = Vector2((cx - shown.x) / shown.width, (cy - shown.y) / shown.height);
        renderer->sprite = std::move(sprite);
    }
    renderer->color = Color(1.0f, 1.0f, 1.0f, color_.a);
    // Shown once the texture holds the parts (a new texture's contents are undefined).
    renderer->SetEnabled(drawn_);
    return true;
}

void AnimPlayer::RenderToTexture() {
    if (!texture_ || !rig_) return;
    if (RenderDevice* device = RenderDevice::Current()) {
        // Pose has switched these renderers off, so they are collected by hand, in rig order,
        // which is the drawing order.
        std::vector<const Renderer*> parts;
        parts.reserve(partObjects_.size());
        for (const Handle<GameObject>& part : partObjects_) {
            if (const GameObject* object = part.get()) {
                if (const auto* renderer = object->GetComponent<SpriteRenderer>()) parts.push_back(renderer);
            }
        }
        // The player's world-to-local matrix takes its own position, rotation and scale out of the
        // picture. The quad is a child of the player and applies them, so they must not be in the
        // texture as well.
        device->DrawPass(BuildRenderersPass(parts, gameObject().transform().worldToLocalMatrix(), texture_,
                                            gameObject().name()));
    }
    drawn_ = true;
    // Switched on here so that the quad does not have to wait for the next Pose.
    if (GameObject* quad = quad_.get()) {
        if (auto* renderer = quad->GetComponent<SpriteRenderer>()) renderer->SetEnabled(true);
    }
}

// Lets go of handles and resources without destroying the part objects or the quad itself; these
// were created below this object.
void AnimPlayer::OnDestroy() {
    partObjects_.clear();
    textures_.clear();
    rig_.reset();
    if (texture_) texture_->Release();
    texture_.reset();
    quad_.reset();
}

}  // namespace bramble::platform
