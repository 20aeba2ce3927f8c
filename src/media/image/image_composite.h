#pragma once

// The composite renderer: up to six layers (whole images, or face parts cut from a part sheet)
// drawn with an off-screen camera into one texture, which becomes a composite picture.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "media/image/composite_texture_pool.h"
#include "media/image/image_data.h"
#include "media/image/imaging.h"
#include "platform/math.h"

namespace bramble {

namespace platform {
class Camera;
class GameObject;
class Material;
class Scene;
class RenderTexture;
class SpriteRenderer;
class Texture;
}  // namespace platform

class ImageComposite {
public:
    static constexpr std::int32_t kLayers = 6;
    static constexpr std::int32_t kPad = 4;
    // The engine layer of the layer objects; the composite camera culls in only this one.
    static constexpr std::int32_t kEngineLayer = 30;

    class ImgLayer {
    public:
        ImgLayer(ImageComposite& p, std::int32_t curid);
        ~ImgLayer();
        ImgLayer(const ImgLayer&) = delete;
        ImgLayer& operator=(const ImgLayer&) = delete;

        // Shows a whole image at the offset (y upwards), or empties the layer when null.
        void SetImageData(std::shared_ptr<ImageData> idata, platform::Vector2 offset);
        // Shows one cell of a part sheet, placed on the sheet's base sprite.
        void SetImageDataSubsect(std::shared_ptr<ImageData> idata, const Imaging::FaceDef& face, std::int32_t pos);
        // The shared material for the image's layer mode; std::invalid_argument "Invalid layer
        // mode" for another mode.
        void SetShader(const ImageData& image);

        std::int32_t scalever() const { return scalever_; }
        const std::shared_ptr<ImageData>& image() const { return image_; }
        platform::GameObject* layerobj = nullptr;
        platform::SpriteRenderer* sr = nullptr;
        std::int32_t layernum;

    private:
        ImageComposite& parent_;
        std::shared_ptr<ImageData> image_;
        std::shared_ptr<platform::Material> ownMaterial_;  // a face part's, freed with the layer's use
        std::int32_t scalever_ = 1;
    };

    // Finds "compgrp" and its camera "CompCam" among the scene's root objects (MissingMember when
    // absent).
    ImageComposite(Imaging& imaging, platform::Scene& scene);
    // `compgrp` must have at least six children, each with a sprite renderer (missing ones are
    // made); `camera` renders them. Warms the camera up.
    ImageComposite(Imaging& imaging, platform::GameObject& compgrp, platform::Camera& camera);
    ~ImageComposite();
    ImageComposite(const ImageComposite&) = delete;
    ImageComposite& operator=(const ImageComposite&) = delete;

    // Puts one layer entry on a layer (0 to 5).
    void AddLayer(std::string_view fname, std::int32_t layerIdx, platform::Vector2 offset);
    // Renders the layers into a new texture (from the pool) and resets. Null when nothing with a
    // size was added (no empty render texture is made).
    std::shared_ptr<platform::Texture> CreateTex(bool allowpad, std::int32_t& pad, std::int32_t& scalever,
                                                 std::shared_ptr<platform::RenderTexture>& comprt);
    // Every layer gets no image; the box shrinks to the origin.
    void Reset();
    // Layers were added since the last reset (a composite is being made).
    bool building() const { return building_; }
    // Locks (true) or unlocks (false) the renderer while a composite is made.
    void Using(bool locking);

    // The materials whole-image layers draw with (the engine's effect materials); without them
    // the composite uses its own.
    void SetMaterials(std::shared_ptr<platform::Material> normal, std::shared_ptr<platform::Material> multiply);

    const ImgLayer& layer(std::int32_t i) const { return *layers_[static_cast<std::size_t>(i)]; }
    platform::Vector3 areaMin() const { return areaMin_; }
    platform::Vector3 areaMax() const { return areaMax_; }
    platform::Camera& rcam() { return rcam_; }

    std::int32_t activelayers = 0;

private:
    void Grow(platform::Vector3 p);
    // Draws the active layers, back to front, into the render texture as the camera sees them.
    void DrawLayers(platform::RenderTexture& target, platform::Vector3 centre) const;

    Imaging& imaging_;
    platform::Camera& rcam_;
    platform::GameObject& compobj_;
    std::array<std::unique_ptr<ImgLayer>, kLayers> layers_;
    platform::Vector3 areaMin_{};
    platform::Vector3 areaMax_{};
    std::shared_ptr<platform::Material> staticMaterial_;
    std::shared_ptr<platform::Material> multiplyMaterial_;
    std::mutex mutex_;
    bool building_ = false;
};

}  // namespace bramble
