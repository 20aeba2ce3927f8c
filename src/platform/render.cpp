#include "platform/render.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/transform.h"

namespace bramble::platform {

Texture::Texture(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format), mipmaps_(mipmaps) {}

void Texture::Reinitialize(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmaps) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    format_ = format;
    mipmaps_ = mipmaps;
    pixels.clear();
}

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depthBits)
    : Texture(width, height, TextureFormat::ARGB32, false), depthBits_(depthBits) {}

void RenderTexture::Release() {
    created_ = false;
    pixels.clear();
}

void RenderTexture::Resize(std::int32_t width, std::int32_t height) {
    Release();
    Reinitialize(width, height, format(), false);
}

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> texture) {
    auto sprite = std::make_shared<Sprite>();
    if (texture) {
        sprite->rect = Rect(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    }
    sprite->texture = std::move(texture);
    return sprite;
}

Shader::Shader(std::string name, std::vector<std::string> properties)
    : name_(std::move(name)), properties_(std::move(properties)) {}

bool Shader::HasProperty(std::string_view property) const {
    return std::find(properties_.begin(), properties_.end(), property) != properties_.end();
}

namespace {
std::unordered_map<std::string, std::shared_ptr<Shader>>& ShaderRegistry() {
    static std::unordered_map<std::string, std::shared_ptr<Shader>> registry;
    return registry;
}
}  // namespace

std::shared_ptr<Shader> Shader::Register(std::string name, std::vector<std::string> properties) {
    auto shader = std::make_shared<Shader>(name, std::move(properties));
    ShaderRegistry()[std::move(name)] = shader;
    return shader;
}

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& registry = ShaderRegistry();
    auto it = registry.find(std::string(name));
    if (it != registry.end()) return it->second;
    return Register(std::string(name), {});
}

void Shader::ResetRegistry() { ShaderRegistry().clear(); }

Material::Material(std::shared_ptr<Shader> shader, std::string name)
    : shader_(std::move(shader)), name_(std::move(name)) {
    if (!shader_) throw std::invalid_argument("A material needs a shader");
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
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

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      shared_(other.shared_),
      own_(other.own_ ? std::make_shared<Material>(*other.own_) : nullptr) {}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    own_.reset();
}

std::shared_ptr<Material> Renderer::material() {
    if (!own_ && shared_) {
        own_ = std::make_shared<Material>(*shared_);
        own_->SetName(shared_->name() + " (Instance)");
    }
    return own_;
}

bool Camera::Culls(std::int32_t layer) const {
    if (layer < 0 || layer > 31) return false;
    return (cullingMask & (1u << static_cast<std::uint32_t>(layer))) != 0;
}

}  // namespace bramble::platform

namespace bramble::platform {

// ---- AlphaMask ----

std::shared_ptr<const AlphaMask> AlphaMask::FromTexture(const Texture& texture) {
    const std::size_t count = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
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
    fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
    const std::shared_ptr<Sprite>& s = activeSprite();
    RectTransform* rt = gameObject().rectTransform();
    if (!s || !rt) return;
    const float ppu = s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 1.0f;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(Vector2(s->rect.width / ppu, s->rect.height / ppu));
}

namespace {

// Whether a point (0..1 across the rectangle) lies in the filled part.
bool InsideFill(const Image& im, Vector2 p) {
    if (im.type != Image::Type::Filled) return true;
    const float f = im.fillAmount;
    if (f >= 1.0f) return true;
    if (f <= 0.0f) return false;
    switch (im.fillMethod) {
        case Image::FillMethod::Horizontal:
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
            return swept <= f * 2 * kPi;
        }
    }
    return true;
}

}  // namespace

bool Image::IsRaycastLocationValid(Vector2 p) const {
    if (!InsideFill(*this, p)) return false;
    if (alphaHitTestMinimumThreshold <= 0.0f) return true;
    const std::shared_ptr<Sprite>& s = activeSprite();
    if (!alphaMask || !s) return true;
    const auto x = static_cast<std::int32_t>(std::floor(s->rect.x + p.x * s->rect.width));
    const auto y = static_cast<std::int32_t>(std::floor(s->rect.y + p.y * s->rect.height));
    return alphaMask->At(std::min(x, alphaMask->width - 1), std::min(y, alphaMask->height - 1)) >=
           alphaHitTestMinimumThreshold;
}

}  // namespace bramble::platform
