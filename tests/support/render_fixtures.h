#pragma once

// Small in-memory pictures and scenes for the render tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"

namespace bramble::test_support {

// The asymmetric fixture: the top half red, the bottom half blue (opaque), as raw bytes of the
// format with rows top-down (as a decoder or a picture file gives them).
inline std::vector<std::uint8_t> AsymmetricTopDown(platform::TextureFormat format, std::int32_t w, std::int32_t h) {
    const std::int32_t bpp = platform::BytesPerPixel(format);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * bpp));
    for (std::int32_t y = 0; y < h; ++y) {
        const bool top = y < h / 2;
        const std::uint8_t r = top ? 255 : 0, b = top ? 0 : 255;
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = bytes.data() + static_cast<std::size_t>((y * w + x) * bpp);
            switch (format) {
                case platform::TextureFormat::ARGB32: p[0] = 255, p[1] = r, p[2] = 0, p[3] = b; break;
                case platform::TextureFormat::RGBA32: p[0] = r, p[1] = 0, p[2] = b, p[3] = 255; break;
                case platform::TextureFormat::RGB24: p[0] = r, p[1] = 0, p[2] = b; break;
            }
        }
    }
    return bytes;
}

inline std::shared_ptr<platform::Texture> AsymmetricTexture(std::int32_t w = 4, std::int32_t h = 4,
                                                            platform::TextureFormat format = platform::TextureFormat::ARGB32) {
    auto tex = std::make_shared<platform::Texture>(w, h, format);
    tex->LoadRawTextureData(AsymmetricTopDown(format, w, h), platform::RowOrder::TopDown);
    tex->filterMode = platform::FilterMode::Point;
    return tex;
}

inline std::shared_ptr<platform::Texture> SolidTexture(platform::Color c, std::int32_t w = 4, std::int32_t h = 4) {
    auto tex = std::make_shared<platform::Texture>(w, h, platform::TextureFormat::RGBA32);
    tex->Fill(c);
    tex->filterMode = platform::FilterMode::Point;
    return tex;
}

// A camera looking at the origin from z = -100 with the given half height, drawing every layer.
inline platform::Camera& AddCamera(platform::Scene& scene, const char* name, float orthoSize,
                                   std::shared_ptr<platform::RenderTexture> target = nullptr) {
    platform::GameObject& o = scene.CreateObject(name);
    o.transform().SetLocalPosition(platform::Vector3(0, 0, -100));
    auto& cam = o.AddComponent<platform::Camera>();
    cam.orthographicSize = orthoSize;
    cam.targetTexture = std::move(target);
    return cam;
}

// A sprite object showing the whole texture at (x, y, z), optionally with a material.
inline platform::SpriteRenderer& AddSprite(platform::Scene& scene, const char* name, std::shared_ptr<platform::Texture> tex,
                                           platform::Vector3 pos = {}, std::shared_ptr<platform::Material> material = nullptr) {
    platform::GameObject& o = scene.CreateObject(name);
    o.transform().SetLocalPosition(pos);
    auto& sr = o.AddComponent<platform::SpriteRenderer>();
    sr.sprite = platform::Sprite::Whole(std::move(tex));
    if (material) sr.SetSharedMaterial(std::move(material));
    return sr;
}

}  // namespace bramble::test_support
