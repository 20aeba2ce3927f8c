/*
 * Drives effects on the whole view: exposure, inversion, desaturation, blur and flashes, plus the
 * thumbnail picture. Setters change plain fields at once or queue an animator that moves them over
 * time, and the components' Update copies the fields to the image on screen. The first component
 * of each kind to start becomes the shared instance, through which the flash and the thumbnail
 * request find their target.
 */
#include "media/image/screen_effects.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "media/image/animator.h"
#include "media/image/layer_context.h"
#include "platform/codecs/picture_codec.h"
#include "platform/render.h"
#include "platform/render_device.h"

namespace bramble {

ScreenExpose* ScreenExpose::inst = nullptr;
ScreenBlur* ScreenBlur::inst = nullptr;
ScreenCap* ScreenCap::inst = nullptr;

namespace {

// A callback that runs only while the component lives.
template <class C, class F>
std::unique_ptr<Animator> ComponentStep(C& component, std::string id, float t, F step) {
    // The handle yields null once the component is destroyed, so steps still queued then do
    // nothing.
    platform::Handle<C> h(&component);
    return MakeCallback(std::move(id), t, [h, step](float r) {
        if (C* c = h.get()) step(*c, r);
    });
}

}  // namespace

// --- Exposure ------------------------------------------------------------------------------------

ScreenExpose::~ScreenExpose() {
    // A second component never took the place of the first, so its end must not clear the shared
    // pointer.
    if (inst == this) inst = nullptr;
}

void ScreenExpose::Start() {
    if (!inst) inst = this;
    ri_ = gameObject().GetComponent<platform::RawImage>();
}

// The channels carry parameters for the material rather than a tint: red is exposure and green is
// what remains of the saturation. A negative exposure lowers alpha instead, so -0.25 gives red 0
// and alpha 0.75. Inversion takes over green and leaves exposure and desaturation unused.
platform::Color ScreenExpose::ViewColor(platform::Color current) const {
    if (invert > 0.0f) return platform::Color(current.r, invert, current.b, 1.0f);
    if (exposure >= 0.0f) return platform::Color(exposure, 1.0f - desat, current.b, 1.0f);
    return platform::Color(0.0f, 1.0f - desat, current.b, 1.0f + exposure);
}

std::shared_ptr<platform::Material> ScreenExpose::ViewMaterial() const {
    const LayerContext& ctx = LayerContext::Get();
    // Inversion is tested first here as in ViewColor, and the order must stay the same in both,
    // because the meaning of green depends on the material.
    if (invert > 0.0f) return ctx.Material(EffectMaterial::invert);
    return ctx.Material(desat > 0.0f ? EffectMaterial::desat : EffectMaterial::whiteout);
}

void ScreenExpose::Update() {
    if (!ri_) ri_ = gameObject().GetComponent<platform::RawImage>();
    if (!ri_) return;
    ri_->color = ViewColor(ri_->color);
    std::shared_ptr<platform::Material> m = ViewMaterial();
    // An empty material slot leaves the current material in place.
    if (m && ri_->material != m) ri_->material = m;
}

void ScreenExpose::SetExpose(float v) {
    exposure = v;
    targetexp_ = v;
}

void ScreenExpose::SetExpose(float v, float t) {
    if (t <= 0.0f) {
        SetExpose(v);
        return;
    }
    // Start and target are stored in the component, and the step reads them from there on each
    // run. The fade starts from the current exposure, so it does not jump.
    beginexp = exposure;
    targetexp_ = v;
    QueueAnimator(ComponentStep(*this, "camxp", t,
                                [](ScreenExpose& e, float r) { e.exposure = e.beginexp + (e.targetexp_ - e.beginexp) * r; }),
                  0.0f, true, false);
}

void ScreenExpose::SetInvert(float v, float t) {
    if (t <= 0.0f) {
        invert = v;
        targetinv_ = v;
        return;
    }
    begininv = invert;
    targetinv_ = v;
    QueueAnimator(ComponentStep(*this, "scrinv", t,
                                [](ScreenExpose& e, float r) { e.invert = e.begininv + (e.targetinv_ - e.begininv) * r; }),
                  0.0f, true, false);
}

void ScreenExpose::SetDesat(float v, float t) {
    // Unlike exposure and inversion, the start and target are captured by the step itself, and
    // progress is clamped so that desat stays between them.
    const float begin = desat;
    auto step = ComponentStep(*this, "scrdesat", t, [begin, v](ScreenExpose& e, float r) {
        e.desat = begin + std::clamp(r, 0.0f, 1.0f) * (v - begin);
    });
    if (!QueueAnimator(std::move(step), 0.0f, true, false)) desat = v;  // no animator list: at once
}

// Leaves the exposure as it is.
void ScreenExpose::Reset(float t) {
    SetInvert(0.0f, t);
    SetDesat(0.0f, t);
}

// --- Blur ----------------------------------------------------------------------------------------

ScreenBlur::~ScreenBlur() {
    if (inst == this) inst = nullptr;
}

void ScreenBlur::Start() {
    if (!inst) inst = this;
}

void ScreenBlur::Update() {
    // Written on every update to whichever image kinds the object has, so an alpha set elsewhere
    // does not last.
    if (auto* img = gameObject().GetComponent<platform::Image>()) img->color.a = blur;
    if (auto* raw = gameObject().GetComponent<platform::RawImage>()) raw->color.a = blur;
}

void ScreenBlur::SetBlur(float v) {
    blur = v;
    targetv_ = v;
}

void ScreenBlur::SetBlur(float v, float t) {
    // A time of 0 or below is immediate, as for the exposure.
    if (t <= 0.0f) {
        SetBlur(v);
        return;
    }
    beginv = blur;
    targetv_ = v;
    QueueAnimator(ComponentStep(*this, "camblur", t,
                                [](ScreenBlur& b, float r) { b.blur = b.beginv + (b.targetv_ - b.beginv) * r; }),
                  0.0f, true, false);
}

// --- Flash ---------------------------------------------------------------------------------------

FlashAnim::FlashAnim(float t, std::int32_t n) : fl1(1.5f * t), ft(1.5f * t * static_cast<float>(n)) {}

float FlashAnim::ExposureAt(float r) const {
    if (r >= 1.0f || fl1 <= 0.0f) return 0.0f;
    // The factor is 1.5 pi over one flash, so the sine is positive for the first two thirds and
    // cut to 0 for the last, which makes the gap. With t 0.2 and n 3, a flash lasts 0.3 of 0.9
    // seconds and peaks at 0.1.
    return std::max(std::sin(std::fmod(ft * r, fl1) * 4.712389f / fl1), 0.0f);
}

void FlashAnim::Run() const {
    // The callback works on a copy, since this object may be gone before the flash ends. The last
    // step sets the exposure to 0, whatever it was before.
    const FlashAnim self = *this;
    QueueAnimator(MakeCallback("flash", ft,
                               [self](float r) {
                                   if (ScreenExpose::inst) ScreenExpose::inst->SetExpose(self.ExposureAt(r));
                               }),
                  0.1f, true, false);
}

// --- Thumbnail -----------------------------------------------------------------------------------

ScreenCap::~ScreenCap() {
    if (inst == this) inst = nullptr;
}

void ScreenCap::Awake() {
    minicam = gameObject().GetComponent<platform::Camera>();
    if (!minicam) minicam = &gameObject().AddComponent<platform::Camera>();
}

void ScreenCap::Start() {
    if (!inst) inst = this;
    // The object stays inactive between pictures. TakePicRT switches it on just for the render.
    gameObject().SetActive(false);
}

bool ScreenCap::TakePic() { return inst && inst->TakePicRT(); }

bool ScreenCap::TakePicRT() {
    // Cleared first so that a failure cannot leave the previous picture behind. Despite its name
    // the buffer receives JPEG data.
    pngdata.clear();
    auto rt = std::make_shared<platform::RenderTexture>(kWidth, kHeight, 0);
    rt->Create();
    const bool wasActive = gameObject().activeSelf();
    gameObject().SetActive(true);
    std::vector<std::uint8_t> rgba;
    platform::RenderDevice* device = platform::RenderDevice::Current();
    if (minicam) {
        minicam->targetTexture = rt;
        minicam->Render();
        minicam->targetTexture = nullptr;
    }
    // The pixels must be read before the render texture is released below.
    if (device) rgba = device->ReadPixels(*rt, platform::PixelRect{0, 0, kWidth, kHeight});
    gameObject().SetActive(wasActive);
    rt->Release();
    const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight * 4;
    if (rgba.size() != size) {
        // No device (or a short read): a black picture of the right size.
        rgba.assign(size, 0);
        for (std::size_t i = 3; i < size; i += 4) rgba[i] = 255;
    }
    try {
        // Rows bottom first, as every device gives them; the encoder writes them top first.
        pngdata = platform::EncodeJpeg(rgba, kWidth, kHeight, kJpegQuality);
    } catch (const std::exception& e) {
        log::Error(std::string("The save thumbnail could not be encoded: ") + e.what());
        pngdata.clear();
    }
    // A missing device still counts as success with the black picture. Only an encoding that fails
    // or yields nothing returns false.
    return !pngdata.empty();
}

}  // namespace bramble
