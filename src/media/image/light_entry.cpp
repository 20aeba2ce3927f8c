#include "media/image/light_entry.h"

#include "platform/render.h"

namespace bramble {

bool operator==(const LightEntry& a, const LightEntry& b) {
    const float dr = a.light.r - b.light.r;
    const float dg = a.light.g - b.light.g;
    const float db = a.light.b - b.light.b;
    const float da = a.light.a - b.light.a;
    return a.brightness == b.brightness && a.contrast == b.contrast &&
           dr * dr + dg * dg + db * db + da * da < 9.9999994e-11f;
}

void LightEntry::Apply(platform::Material& material) const {
    material.SetColor("_Light", light);
    material.SetFloat("_Brightness", static_cast<float>(brightness) / 256.0f);
    material.SetFloat("_Contrast", static_cast<float>(contrast) / 256.0f);
}

}  // namespace bramble
