#include "platform/render.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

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
