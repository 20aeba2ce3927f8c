#pragma once

// A cut-in: a picture shown through a mask over the whole screen on a sprite slot, which can
// scroll, fade and zoom inside the mask. Attached to its layer (ImageObj::clip) from Create until
// Destroy or the layer's hiding. Its state travels in a one-line text ("clp," + six fields
// separated by U+000E: mask id, zoom, end x, end y, alpha 0..255, light flag).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "media/image/image_data.h"
#include "platform/math.h"

namespace bramble {

namespace platform {
class Material;
class SpriteRenderer;
}  // namespace platform

class ImageObj;

class Cutin {
public:
    enum class Animation : std::int32_t { Scroll = 0, Fade = 1, Zoom = 2 };

    explicit Cutin(ImageObj& objs);
    ~Cutin();
    Cutin(const Cutin&) = delete;
    Cutin& operator=(const Cutin&) = delete;

    // A new cut-in owned by the layer (replacing an attached one).
    static Cutin& Create(ImageObj& layer);

    void Activate(float zoom, std::shared_ptr<ImageData> mask);
    void RunScroll(platform::Vector2 endPos);
    void ScrollFromCurrentPos(platform::Vector2 endPos);
    void RunFadein();
    void RunZoom(float endZoom);
    void Fadeout(platform::Vector2 endPos, float endZoom);
    void CrossFade(std::shared_ptr<ImageData> idata, float fadeTime);
    // Releases the mask, detaches from the layer (this object goes), plain shader, layer hidden.
    void Destroy();
    std::string Export() const;
    // Throws std::invalid_argument for a text without "clp,", FormatError for bad fields.
    void Import(std::string_view data);

    platform::Vector3 GetScale() const;
    void LerpPos(float v);
    float TransformX(float x) const;
    float TransformY(float y) const;
    const std::string& Name() const;
    float alpha() const;

    platform::Vector2 StartPos{0.0f, 0.0f};
    platform::Vector2 EndPos{0.0f, 0.0f};
    float MoveTime = 0.0f;
    float Zoom = 1.0f;
    bool HonorLight = false;
    float EndAlpha = 1.0f;
    ImageObj& s;
    std::shared_ptr<platform::Material> mat;
    platform::SpriteRenderer* sr = nullptr;
    float startAlpha = 1.0f;
    platform::Vector3 scale{1.0f, 1.0f, 1.0f};
    std::shared_ptr<ImageData> mask;
    float startZoom = 1.0f;
    float endZoom = 1.0f;

private:
    void ApplyZoom(float zoom);
    void SetWhiteAlpha(float a);
    // Queues a callback that runs only while this cut-in still exists.
    void QueueStep(const std::string& id, float t, std::function<void(Cutin&, float)> step);

    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace bramble
