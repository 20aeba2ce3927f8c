#pragma once

// A canvas exactly the size of its camera's target (one reference pixel a texel) holding one
// Text widget over the whole canvas, white on black; and the picture its glyph quads should make,
// worked out from the atlas: for the text tests of both render devices.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "platform/text/text_layout.h"
#include "platform/transform.h"
#include "platform/widgets.h"

namespace bramble::test_support {

// Makes a device current (with a fresh shader catalogue) while it lives.
class CurrentDevice {
public:
    explicit CurrentDevice(platform::RenderDevice* device) {
        platform::Shader::ResetRegistry();
        platform::RenderDevice::SetCurrent(device);
    }
    ~CurrentDevice() {
        platform::RenderDevice::SetCurrent(nullptr);
        platform::Shader::ResetRegistry();
    }
    CurrentDevice(const CurrentDevice&) = delete;
    CurrentDevice& operator=(const CurrentDevice&) = delete;
};

struct TextScene {
    platform::Scene scene;
    std::int32_t width, height;
    std::shared_ptr<platform::RenderTexture> target;
    platform::Camera* camera = nullptr;
    platform::GameObject* canvasObject = nullptr;
    platform::Text* text = nullptr;

    TextScene(std::int32_t w, std::int32_t h) : width(w), height(h) {
        target = std::make_shared<platform::RenderTexture>(w, h);
        platform::GameObject& camObj = scene.CreateObject("TextCam");
        camObj.transform().SetLocalPosition(platform::Vector3(0, 0, -100));
        camera = &camObj.AddComponent<platform::Camera>();
        camera->orthographicSize = static_cast<float>(h) / 2;
        camera->targetTexture = target;
        camera->backgroundColor = platform::Color::black();
        canvasObject = &scene.CreateUIObject("TextCanvas");
        canvasObject->rectTransform()->SetSizeDelta(platform::Vector2(static_cast<float>(w), static_cast<float>(h)));
        canvasObject->AddComponent<platform::Canvas>().worldCamera = camera;
        platform::GameObject& label = scene.CreateUIObject("Label", canvasObject);
        label.rectTransform()->SetSizeDelta(platform::Vector2(static_cast<float>(w), static_cast<float>(h)));
        text = &label.AddComponent<platform::Text>();
        text->SetColor(platform::Color::white());
    }

    // Renders the camera on the current device and reads back the red channel (0..1), rows
    // bottom-up.
    std::vector<float> Draw() {
        camera->Render();
        const auto rgba = platform::RenderDevice::Current()->ReadPixels(*target, {0, 0, width, height});
        std::vector<float> red(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4] / 255.0f;
        return red;
    }

    // What the glyph quads should put in each pixel: the atlas coverage under the quad times the
    // quad's alpha, composited over black (rows bottom-up).
    std::vector<float> Expected() const {
        std::vector<float> out(static_cast<std::size_t>(width) * height, 0.0f);
        const platform::Rect canvas = canvasObject->rectTransform()->rect();
        for (const platform::GlyphQuad& q : text->BuildQuads()) {
            const platform::Texture& page = *q.texture;
            const int x0 = static_cast<int>(std::lround(q.rect.xMin() - canvas.xMin()));
            const int y0 = static_cast<int>(std::lround(q.rect.yMin() - canvas.yMin()));
            const int tx0 = static_cast<int>(std::lround(q.uv.xMin() * page.width()));
            const int ty0 = static_cast<int>(std::lround(q.uv.yMin() * page.height()));
            const int w = static_cast<int>(std::lround(q.rect.width)), h = static_cast<int>(std::lround(q.rect.height));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int px = x0 + x, py = y0 + y;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    const std::size_t texel = (static_cast<std::size_t>(ty0 + y) * page.width() + (tx0 + x)) * 4 + 3;
                    const float a = page.pixels[texel] / 255.0f * q.color.a;
                    float& dst = out[static_cast<std::size_t>(py) * width + px];
                    dst = a * q.color.r + (1 - a) * dst;
                }
            }
        }
        return out;
    }
};

}  // namespace bramble::test_support
