#pragma once

// Effects over the whole composed game view: exposure, inversion and desaturation
// (ScreenExpose, on the game view's raw image), the full-screen blur overlay (ScreenBlur), a
// flash of exposure pulses (FlashAnim), and the save-thumbnail capture (ScreenCap).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

namespace platform {
class Camera;
class Material;
class RawImage;
class Image;
}  // namespace platform

class ScreenExpose : public platform::Component {
public:
    ~ScreenExpose() override;
    void Start() override;
    // Writes the effect state into the view's colour and picks its material.
    void Update() override;

    // Exposure -1 (black) .. 0 (normal) .. 1 (white), at once.
    void SetExpose(float v);
    // The same over t seconds ("camxp"); a time of 0 or below is at once.
    void SetExpose(float v, float t);
    void Blackout(float t) { SetExpose(-1.0f, t); }
    void Whiteout(float t) { SetExpose(1.0f, t); }
    void Reveal(float t) { SetExpose(0.0f, t); }
    // Inversion over t ("scrinv"; 0 or below: at once); desaturation always through "scrdesat".
    void SetInvert(float v, float t);
    void SetDesat(float v, float t);
    // Inversion and desaturation to 0 over t.
    void Reset(float t);
    // The colour and material the view gets for the current state (also what Update applies).
    platform::Color ViewColor(platform::Color current) const;
    std::shared_ptr<platform::Material> ViewMaterial() const;

    float targetexp() const { return targetexp_; }
    float targetinv() const { return targetinv_; }

    float exposure = 0.0f;
    float desat = 0.0f;
    float invert = 0.0f;
    float beginexp = 0.0f;
    float begininv = 0.0f;
    std::int32_t curshader = 0;  // 0 exposure, 1 invert, 2 desaturate

    // The first one that started.
    static ScreenExpose* inst;

private:
    float targetexp_ = 0.0f;
    float targetinv_ = 0.0f;
    platform::RawImage* ri_ = nullptr;
};

// The strength of a full-screen blur overlay (the alpha of its image).
class ScreenBlur : public platform::Component {
public:
    ~ScreenBlur() override;
    void Start() override;
    void Update() override;
    void SetBlur(float v);
    // Over t seconds ("camblur"); a time of 0 or below is at once.
    void SetBlur(float v, float t);
    float targetv() const { return targetv_; }

    float beginv = 0.0f;
    float blur = 0.0f;
    static ScreenBlur* inst;

private:
    float targetv_ = 0.0f;
};

// Exposure pulses: n pulses of 1.5 t seconds, each white in its first third, back in the second.
class FlashAnim {
public:
    FlashAnim(float t, std::int32_t n);
    void Run() const;
    // The exposure at progress r.
    float ExposureAt(float r) const;

    float fl1 = 0.0f;
    float ft = 0.0f;
};

// Renders the small thumbnail of a save: 322 x 181 pixels, JPEG, through the current render
// device (without one the picture is black).
class ScreenCap : public platform::Component {
public:
    static constexpr std::int32_t kWidth = 322;
    static constexpr std::int32_t kHeight = 181;
    static constexpr std::int32_t kJpegQuality = 75;

    ~ScreenCap() override;
    void Awake() override;
    void Start() override;
    // Captures with the instance; does nothing without one. Returns whether a picture was made.
    static bool TakePic();
    bool TakePicRT();
    // The last capture's JPEG bytes (empty: none); the save writer takes and clears them.
    const std::vector<std::uint8_t>& picture() const { return pngdata; }

    static inline std::vector<std::uint8_t> pngdata;
    platform::Camera* minicam = nullptr;
    static ScreenCap* inst;
};

}  // namespace bramble
