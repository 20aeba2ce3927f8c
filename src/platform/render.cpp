/*
 * Keeps the CPU side of drawing: texture bytes, pooled render textures, shader and material
 * settings, and the hit tests of images. Texture bytes are stored bottom row first; callers write
 * them, then Apply passes the texture to the current device, which may report back through
 * DeviceTookContents so that the CPU copy can go. Materials hold a shader and fall back on its
 * float defaults, while a renderer copies its shared material once it is asked for its own. The
 * texture pool and the shader registry are process-wide, made at first use and used without a
 * lock.
 */
#include "platform/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "core/background_free.h"
#include "core/error.h"
#include "platform/render_device.h"
#include "platform/render_shaders.h"
#include "platform/transform.h"

namespace bramble::platform {

namespace {

// Atomic, so objects made on several threads still get different numbers; counting starts at 1,
// which leaves 0 unused.
std::atomic<std::uint64_t> nextTextureId{1};
std::atomic<std::uint64_t> nextRendererIndex{1};

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float FromByte(std::uint8_t b) { return static_cast<float>(b) / 255.0f; }

}  // namespace

std::int32_t BytesPerPixel(TextureFormat format) { return format == TextureFormat::RGB24 ? 3 : 4; }

// ---------------------------------------------------------------------------------------------
// Texture

Texture::Texture(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      format_(format),
      mipmaps_(mipmaps),
      id_(nextTextureId.fetch_add(1)) {
    liveTextures_.fetch_add(1, std::memory_order_relaxed);
}

Texture::~Texture() {
    // A full-screen picture's bytes are freed off this thread (the device's copy goes with device_).
    BackgroundFree::Bytes(std::move(pixels));
    liveTextures_.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t Texture::liveCount() { return liveTextures_.load(std::memory_order_relaxed); }

void Texture::Reinitialize(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    format_ = format;
    mipmaps_ = mipmaps;
    // New storage starts readable, even if Apply had given up the CPU copy before. Zeroed bytes
    // are not made here but by EnsurePixels on the first write.
    readable_ = true;
    BackgroundFree::Bytes(std::move(pixels));
    device_.reset();
    Touch();
}

std::size_t Texture::byteSize() const {
    // Each factor is widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, too much for 32
    // signed bits.
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
           static_cast<std::size_t>(BytesPerPixel(format_));
}

void Texture::NeedReadable(const char* what) const {
    // Apply(true) turns readable_ off; a raw load, Fill or Reinitialize turns it back on, since
    // each of them replaces the contents as a whole.
    if (!readable_) {
        throw InvalidOperation(std::string(what) + ": the texture \"" + name +
                               "\" is not readable (its contents were uploaded without a CPU copy)");
    }
}

void Texture::EnsurePixels() {
    // Bytes are allocated on the first write, all zero. Comparing the size, not just emptiness,
    // also replaces bytes left from another size or format.
    if (pixels.size() != byteSize()) pixels.assign(byteSize(), 0);
}

void Texture::LoadRawTextureData(std::span<const std::uint8_t> bytes, RowOrder order) {
    // The check comes before any change, so a refused load leaves the texture as it was.
    if (bytes.size() != byteSize()) {
        throw std::invalid_argument("Raw texture data of " + std::to_string(bytes.size()) + " bytes for a " +
                                    std::to_string(width_) + " x " + std::to_string(height_) + " texture of " +
                                    std::to_string(byteSize()) + " bytes");
    }
    readable_ = true;
    if (order == RowOrder::BottomUp) {
        pixels.assign(bytes.begin(), bytes.end());
    } else {
        pixels.resize(byteSize());
        const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(BytesPerPixel(format_));
        for (std::int32_t y = 0; y < height_; ++y) {
            // Row y is taken from the other end: in a texture 3 high, row 0 comes from source row
            // 2 and row 1 from source row 1.
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row,
                        bytes.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
        }
    }
    Touch();
}

std::vector<std::uint8_t> Texture::GetRawTextureData(RowOrder order) const {
    NeedReadable("GetRawTextureData");
    // A texture without bytes yet reads as zeros. The result is a copy, so flipping it below does
    // not touch the texture.
    std::vector<std::uint8_t> out = pixels.size() == byteSize() ? pixels : std::vector<std::uint8_t>(byteSize(), 0);
    if (order == RowOrder::TopDown) {
        const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(BytesPerPixel(format_));
        // Half the height is enough, as each swap settles two rows: with 5 rows, 0 and 4 then 1
        // and 3 trade places and the middle stays.
        for (std::int32_t y = 0; y < height_ / 2; ++y) {
            std::swap_ranges(out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * row),
                             out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * row),
                             out.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height_ - 1 - y) * row));
        }
    }
    return out;
}

void Texture::Fill(Color color) {
    // Set first, since SetPixel refuses a texture that is not readable; a fill overwrites every
    // pixel, so contents given up earlier do not matter.
    readable_ = true;
    EnsurePixels();
    for (std::int32_t y = 0; y < height_; ++y) {
        for (std::int32_t x = 0; x < width_; ++x) SetPixel(x, y, color);
    }
}

Color Texture::GetPixel(std::int32_t x, std::int32_t y) const {
    NeedReadable("GetPixel");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("GetPixel outside the texture");
    if (pixels.size() != byteSize()) return Color::clear();
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                             static_cast<std::size_t>(x)) * bpp;
    switch (format_) {
        case TextureFormat::ARGB32:
            return {FromByte(p[1]), FromByte(p[2]), FromByte(p[3]), FromByte(p[0])};
        case TextureFormat::RGBA32:
            return {FromByte(p[0]), FromByte(p[1]), FromByte(p[2]), FromByte(p[3])};
        case TextureFormat::RGB24:
            return {FromByte(p[0]), FromByte(p[1]), FromByte(p[2]), 1.0f};
    }
    return Color::clear();
}

void Texture::SetPixel(std::int32_t x, std::int32_t y, Color c) {
    NeedReadable("SetPixel");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("SetPixel outside the texture");
    EnsurePixels();
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format_));
    std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                       static_cast<std::size_t>(x)) * bpp;
    switch (format_) {
        case TextureFormat::ARGB32:
            p[0] = ToByte(c.a), p[1] = ToByte(c.r), p[2] = ToByte(c.g), p[3] = ToByte(c.b);
            break;
        case TextureFormat::RGBA32:
            p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
            break;
        case TextureFormat::RGB24:
            p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b);
            break;
    }
    Touch();
}

void Texture::ReadPixels(const RenderTexture& source, PixelRect rect, std::int32_t destX, std::int32_t destY) {
    NeedReadable("ReadPixels");
    // Clip to the source, then to this texture.
    std::int32_t x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    std::int32_t x1 = std::min(rect.x + rect.width, source.width()), y1 = std::min(rect.y + rect.height, source.height());
    // What was cut on the left or bottom moves the destination along: rect.x = -3 gives x0 = 0 and
    // adds 3 to destX, so each pixel lands where it would have without clipping.
    destX += x0 - rect.x;
    destY += y0 - rect.y;
    // A negative destination skips source pixels instead: destX = -2 adds 2 to x0.
    if (destX < 0) x0 -= destX, destX = 0;
    if (destY < 0) y0 -= destY, destY = 0;
    // Only the room left in this texture is taken: width 10 with destX 8 allows at most 2 columns.
    x1 = std::min(x1, x0 + (width_ - destX));
    y1 = std::min(y1, y0 + (height_ - destY));
    if (x1 <= x0 || y1 <= y0) return;
    const PixelRect clipped{x0, y0, x1 - x0, y1 - y0};
    // RGBA bytes, bottom row first.
    std::vector<std::uint8_t> rgba;
    if (RenderDevice* device = RenderDevice::Current()) {
        rgba = device->ReadPixels(source, clipped);
    } else {
        rgba.assign(static_cast<std::size_t>(clipped.width) * static_cast<std::size_t>(clipped.height) * 4u, 0);
    }
    EnsurePixels();
    for (std::int32_t y = 0; y < clipped.height; ++y) {
        for (std::int32_t x = 0; x < clipped.width; ++x) {
            const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(clipped.width) +
                                                   static_cast<std::size_t>(x)) * 4u;
            // SetPixel puts the RGBA values in this texture's own byte order. Only CPU bytes
            // change here; Apply sends them on.
            SetPixel(destX + x, destY + y, {FromByte(p[0]), FromByte(p[1]), FromByte(p[2]), FromByte(p[3])});
        }
    }
}

void Texture::Apply(bool makeNoLongerReadable) {
    if (!readable_) return;  // nothing new to hand over
    // The flag has to fall before Upload, because DeviceTookContents, which a device may call
    // during it, frees the bytes only when readable_ is false. With no device the bytes stay,
    // though the readers already refuse them.
    if (makeNoLongerReadable) readable_ = false;
    if (RenderDevice* device = RenderDevice::Current()) device->Upload(*this);
}

void Texture::DeviceTookContents() {
    // For a device to call once it has its own copy; a texture that is still readable keeps its
    // bytes for GetPixel and later edits.
    if (!readable_) BackgroundFree::Bytes(std::move(pixels));
}

// ---------------------------------------------------------------------------------------------
// RenderTexture

namespace {
struct TemporaryPool {
    std::vector<std::shared_ptr<RenderTexture>> free;
    std::shared_ptr<RenderTexture> active;
};
TemporaryPool& Temporaries() {
    static TemporaryPool pool;
    return pool;
}
}  // namespace

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depthBits)
    : Texture(width, height, TextureFormat::ARGB32, false), depthBits_(depthBits) {}

// The object stays usable: RecordingDevice gives it a new zeroed buffer when it is next drawn to
// or sampled.
void RenderTexture::Release() {
    created_ = false;
    pixels.clear();
    SetDeviceTexture(nullptr);
    Touch();
}

void RenderTexture::Resize(std::int32_t width, std::int32_t height) {
    Release();
    Reinitialize(width, height, format(), false);
}

void RenderTexture::DiscardContents() {
    if (RenderDevice* device = RenderDevice::Current()) device->DiscardContents(*this);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(std::int32_t width, std::int32_t height,
                                                           std::int32_t depthBits) {
    // Clamped as the constructor does, or a request for 0 x 0 would not match the 1 x 1 texture
    // that an earlier one made.
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto& pool = Temporaries().free;
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        if ((*it)->width() == width && (*it)->height() == height && (*it)->depthBits() == depthBits) {
            auto rt = *it;
            pool.erase(it);
            // The picture from its last use may still be in it, so a caller that needs an empty
            // target must clear it.
            return rt;
        }
    }
    auto rt = std::make_shared<RenderTexture>(width, height, depthBits);
    rt->Create();
    return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return;
    auto& pool = Temporaries().free;
    // The pool must hold a texture once only: if it were listed twice, two GetTemporary calls
    // would hand the same texture to two users.
    if (std::find(pool.begin(), pool.end(), texture) == pool.end()) pool.push_back(texture);
}

std::size_t RenderTexture::pooledTemporaryCount() { return Temporaries().free.size(); }

void RenderTexture::ReleaseAllTemporaries() { Temporaries().free.clear(); }

std::shared_ptr<RenderTexture> RenderTexture::active() { return Temporaries().active; }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) { Temporaries().active = std::move(texture); }

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture) {
    auto sprite = std::make_shared<Sprite>();
    if (texture) {
        // The size is read before the texture is moved below. A null texture is allowed and leaves
        // the rect at its default.
        sprite->rect = Rect(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    }
    sprite->texture = std::move(texture);
    return sprite;
}

// ---------------------------------------------------------------------------------------------
// Shader

Shader::Shader(std::string name, std::vector<std::string> properties, ShaderOptions options)
    : name_(std::move(name)), properties_(std::move(properties)), options_(std::move(options)) {}

bool Shader::HasProperty(std::string_view property) const {
    return std::find(properties_.begin(), properties_.end(), property) != properties_.end();
}

std::optional<float> Shader::FloatDefault(std::string_view property) const {
    for (const auto& [n, v] : options_.floatDefaults) {
        if (n == property) return v;
    }
    return std::nullopt;
}

namespace {
struct ShaderGlobals {
    std::unordered_map<std::string, std::shared_ptr<Shader>> registry;
    std::set<std::string, std::less<>> keywords;
    std::map<std::string, float, std::less<>> floats;
    bool seeded = false;
};
ShaderGlobals& Globals() {
    static ShaderGlobals globals;
    // A flag and not the static's own set-up decides on the seeding, so ResetRegistry can make it
    // happen again.
    if (!globals.seeded) {
        globals.seeded = true;
        for (const ShaderDefinition& def : ShaderCatalogue()) {
            globals.registry[def.name] = std::make_shared<Shader>(def.name, def.properties, def.options);
        }
    }
    return globals;
}
}  // namespace

std::shared_ptr<Shader> Shader::Register(std::string name, std::vector<std::string> properties, ShaderOptions options) {
    auto shader = std::make_shared<Shader>(name, std::move(properties), std::move(options));
    // An earlier shader of this name is replaced for later Find calls, while materials that hold
    // it keep it alive. The name can be moved only here, as the line above still needs it.
    Globals().registry[std::move(name)] = shader;
    return shader;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& registry = Globals().registry;
    auto it = registry.find(std::string(name));
    if (it != registry.end()) return it->second;
    // An unknown name is registered on the spot with no properties, so the result is not null and
    // IsRegistered is true from then on.
    return Register(std::string(name), {});
}

bool Shader::IsRegistered(std::string_view name) { return Globals().registry.count(std::string(name)) != 0; }

void Shader::ResetRegistry() {
    ShaderGlobals& g = Globals();
    g.registry.clear();
    g.keywords.clear();
    g.floats.clear();
    g.seeded = false;
    // Fills the registry again at once with new shader objects; those held by materials stay alive
    // but are no longer the ones Find returns.
    Globals();
}

void Shader::EnableKeyword(const std::string& keyword) { Globals().keywords.insert(keyword); }
void Shader::DisableKeyword(const std::string& keyword) { Globals().keywords.erase(keyword); }
bool Shader::IsKeywordEnabled(const std::string& keyword) { return Globals().keywords.count(keyword) != 0; }
void Shader::SetGlobalFloat(const std::string& property, float value) { Globals().floats[property] = value; }
float Shader::GetGlobalFloat(const std::string& property) {
    const auto& f = Globals().floats;
    auto it = f.find(property);
    return it == f.end() ? 0.0f : it->second;
}

// ---------------------------------------------------------------------------------------------
// Material

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : shader_(std::move(shader)), name_(std::move(name)) {
    // GetFloat uses shader_ without a check, so neither the constructor nor SetShader lets it be
    // null.
    if (!shader_) throw std::invalid_argument("A material needs a shader");
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    if (!shader) throw std::invalid_argument("A material needs a shader");
    shader_ = std::move(shader);
}

float Material::GetFloat(const std::string& property) const {
    // The material's own value wins, even if it is 0; then comes the shader's default, then 0.
    auto it = floats_.find(property);
    if (it != floats_.end()) return it->second;
    return shader_->FloatDefault(property).value_or(0.0f);
}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}

Vector4 Material::GetVector(const std::string& property) const {
    auto it = vectors_.find(property);
    return it == vectors_.end() ? Vector4() : it->second;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    textures_[property] = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::EnableKeyword(const std::string& keyword) {
    if (!IsKeywordEnabled(keyword)) keywords_.push_back(keyword);
}

void Material::DisableKeyword(const std::string& keyword) { std::erase(keywords_, keyword); }

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

bool Material::IsKeywordActive(const std::string& keyword) const {
    // Disabling a keyword on the material does not override the global one: either is enough.
    return IsKeywordEnabled(keyword) || Shader::IsKeywordEnabled(keyword);
}

// ---------------------------------------------------------------------------------------------
// Renderer, Camera

Renderer::Renderer() : creationIndex_(nextRendererIndex.fetch_add(1)) {}

// A clone keeps the same shared material but gets its own copy of own_, so editing one renderer's
// material does not change the other's. It takes a new creation index and does not inherit the old
// one.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      shared_(other.shared_),
      own_(other.own_ ? std::make_shared<Material>(*other.own_) : nullptr),
      creationIndex_(nextRendererIndex.fetch_add(1)) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    // The private copy came from the old material, so it must go, or material() would keep
    // returning it.
    own_.reset();
}

std::shared_ptr<Material> Renderer::material() {
    // The copy is made on the first call; later changes to the shared material's own values do not
    // show in it. With no material set the result is null.
    if (!own_ && shared_) {
        own_ = std::make_shared<Material>(*shared_);
        own_->SetName(shared_->name() + " (Instance)");
    }
    return own_;
}

bool Camera::Culls(std::int32_t layer) const {
    // Shifting a 32-bit value by 32 or more is undefined, so such layers are turned away first. A
    // mask of 33 accepts layers 0 and 5.
    if (layer < 0 || layer > 31) return false;
    return (cullingMask & (1u << static_cast<std::uint32_t>(layer))) != 0;
}

void Camera::Render() {
    if (RenderDevice* device = RenderDevice::Current()) {
        device->RenderCamera(*this);
    } else {
        CountRender();
    }
}

}  // namespace bramble::platform

namespace bramble::platform {

// ---- AlphaMask ----

std::shared_ptr<const AlphaMask> AlphaMask::FromTexture(const Texture& texture) {
    const std::size_t count = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
    // Four bytes per pixel are needed, so an RGB24 texture or one whose bytes were freed gives no
    // mask.
    if (texture.pixels.size() < count * 4 || count == 0) return nullptr;
    auto mask = std::make_shared<AlphaMask>();
    mask->width = texture.width();
    mask->height = texture.height();
    mask->alpha.resize(count);
    // ARGB keeps alpha first, RGBA last.
    const std::size_t at = texture.format() == TextureFormat::ARGB32 ? 0 : 3;
    for (std::size_t i = 0; i < count; ++i) mask->alpha[i] = texture.pixels[i * 4 + at];
    return mask;
}

float AlphaMask::At(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] / 255.0f;
}

// ---- Image ----

void Image::SetFillAmount(float amount) {
    // NaN would pass through clamp unchanged, as its comparisons are false, so it is caught first
    // and counts as empty.
    fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
    const std::shared_ptr<Sprite>& s = activeSprite();
    RectTransform* rt = gameObject().rectTransform();
    if (!s || !rt) return;
    // Keeps the divisor above zero; a sprite of 200 x 100 at 2 pixels per unit gets a size delta
    // of 100 x 50.
    const float ppu = s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 1.0f;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(Vector2(s->rect.width / ppu, s->rect.height / ppu));
}

namespace {

// Whether a point (0..1 across the rectangle) lies in the filled part.
bool InsideFill(const Image& im, Vector2 p) {
    if (im.type != Image::Type::Filled) return true;
    const float f = im.fillAmount;
    // The ends are settled first: at f = 0 the test p.x <= f would still let in the edge p.x = 0.
    if (f >= 1.0f) return true;
    if (f <= 0.0f) return false;
    switch (im.fillMethod) {
        case Image::FillMethod::Horizontal:
            // Origin 1 fills from the far side: at f = 0.3 it takes x from 0.7 up, while any other
            // origin takes x up to 0.3.
            return im.fillOrigin == 1 ? p.x >= 1.0f - f : p.x <= f;
        case Image::FillMethod::Vertical:
            return im.fillOrigin == 1 ? p.y >= 1.0f - f : p.y <= f;
        case Image::FillMethod::Radial360: {
            constexpr float kPi = 3.14159265358979f;
            // Angle of the point around the centre, counter-clockwise from the +x axis.
            const float a = std::atan2(p.y - 0.5f, p.x - 0.5f);
            // The origin's direction: bottom, right, top, left.
            static constexpr float kOrigin[4] = {-kPi / 2, 0.0f, kPi / 2, kPi};
            const float origin = kOrigin[std::clamp(im.fillOrigin, 0, 3)];
            float swept = im.fillClockwise ? origin - a : a - origin;
            while (swept < 0) swept += 2 * kPi;
            while (swept >= 2 * kPi) swept -= 2 * kPi;
            // Clockwise from the bottom, the middle of the left edge has a = pi, so swept is -3/2
            // pi, then 1/2 pi after the wrap: a quarter turn, inside at f = 0.3 and outside at
            // 0.2.
            return swept <= f * 2 * kPi;
        }
    }
    return true;
}

}  // namespace

bool Image::IsRaycastLocationValid(Vector2 p) const {
    if (!InsideFill(*this, p)) return false;
    // A threshold of 0 or less asks for no alpha test, and without a mask or sprite the filled
    // area alone decides.
    if (alphaHitTestMinimumThreshold <= 0.0f) return true;
    const std::shared_ptr<Sprite>& s = activeSprite();
    if (!alphaMask || !s) return true;
    const auto x = static_cast<std::int32_t>(std::floor(s->rect.x + p.x * s->rect.width));
    const auto y = static_cast<std::int32_t>(std::floor(s->rect.y + p.y * s->rect.height));
    // On a sprite that reaches the texture's right edge, p.x = 1 gives x = width, one too far; min
    // brings it back to the last column, so that edge does not read as transparent.
    return alphaMask->At(std::min(x, alphaMask->width - 1), std::min(y, alphaMask->height - 1)) >=
           alphaHitTestMinimumThreshold;
}

}  // namespace bramble::platform
