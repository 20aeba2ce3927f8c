#pragma once

// Effects over the whole composed game view: exposure, inversion and desaturation
// (ScreenExpose, on the game view's raw image), and the save-thumbnail capture (ScreenCap).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene.h"

namespace bramble {

class ScreenExpose : public platform::Component {
public:
    ~ScreenExpose() override;
    void Start() override;

    // Exposure -1 (black) .. 0 (normal) .. 1 (white), at once.
    void SetExpose(float v);
    // The same over t seconds. The timed change is not built yet: applied at once (said once).
    void SetExpose(float v, float t);
    void SetInvert(float v, float t);
    void SetDesat(float v, float t);
    // Inversion and desaturation to 0 (over t seconds; at once for now).
    void Reset(float t);

    float targetexp() const { return targetexp_; }
    float targetinv() const { return targetinv_; }

    float exposure = 0.0f;
    float desat = 0.0f;
    float invert = 0.0f;
    std::int32_t curshader = 0;

    // The first one that started.
    static ScreenExpose* inst;

private:
    float targetexp_ = 0.0f;
    float targetinv_ = 0.0f;
};

// Renders the small thumbnail of a save.
class ScreenCap : public platform::Component {
public:
    ~ScreenCap() override;
    void Start() override;
    // Captures the screen for a save's thumbnail. Not built yet: captures nothing (said once)
    // and returns false.
    bool TakePic();
    // The last capture's JPEG bytes (empty: none).
    const std::vector<std::uint8_t>& picture() const { return picture_; }

    static ScreenCap* inst;

private:
    std::vector<std::uint8_t> picture_;
};

}  // namespace bramble
