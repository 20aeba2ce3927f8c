/*
 * Shows a layer's picture through a mask by giving its sprite a "TexClip" material and then
 * changing only that material's texture scale and offset and the sprite's alpha. Activate must
 * come first, as it builds the material. The moves then record their start and end values and
 * queue a step that receives the progress r from 0 to 1. Steps compute the view through ApplyZoom
 * and LerpPos, in that order, because the offset depends on the zoom. EndPos is the resting place:
 * later moves start from it and Export writes it.
 */
#include "media/image/cutin.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "media/image/light_entry.h"
#include "platform/render.h"

namespace bramble {

namespace {

constexpr std::string_view kFieldSep = "\x0E";  // U+000E

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Cutin::Cutin(ImageObj& objs) : s(objs), sr(objs.sr) {}

Cutin::~Cutin() { ImageData::Release(mask); }

// The new cut-in is built before the old one is deleted. Steps the old one had queued then find
// its life_ expired and do nothing.
Cutin& Cutin::Create(ImageObj& layer) {
    layer.clip = std::make_unique<Cutin>(layer);
    return *layer.clip;
}

const std::string& Cutin::Name() const { return s.Name(); }

float Cutin::alpha() const { return sr->color.a; }

void Cutin::SetWhiteAlpha(float a) { sr->color = platform::Color(1.0f, 1.0f, 1.0f, a); }

// The factors that stretch the picture to 1920 by 1080: a 960 by 540 picture gives 2 and 2. A
// layer without a picture gives 1, which avoids a division by zero.
platform::Vector3 Cutin::GetScale() const {
    const float w = static_cast<float>(s.txwidth());
    const float h = static_cast<float>(s.txheight());
    if (w <= 0.0f || h <= 0.0f) return platform::Vector3(1.0f, 1.0f, 1.0f);
    return platform::Vector3(1920.0f / w, 1080.0f / h, 1.0f);
}

void Cutin::ApplyZoom(float zoom) {
    // A zoom of 0 (or below) would scale the texture by infinity: the picture stays at 1.
    if (!(zoom > 0.0f)) zoom = 1.0f;
    Zoom = zoom;
    const platform::Vector3 g = GetScale();
    // A larger zoom samples a smaller part of the texture: for a 1920 by 1080 picture, zoom 2
    // gives a scale of 0.5, so half of each side fills the screen. The scale is kept even without
    // a material, since Export and the Transform methods read it.
    scale = platform::Vector3(g.x / zoom, g.y / zoom, 1.0f / zoom);
    if (mat) mat->mainTextureScale = platform::Vector2(scale.x, scale.y);
}

void Cutin::Activate(float zoom, std::shared_ptr<ImageData> maskdata) {
    // Passing the mask already held keeps its reference count as it is. A new mask is counted up
    // here and given back by the destructor or Destroy.
    if (maskdata != mask) {
        ImageData::Release(mask);
        mask = std::move(maskdata);
        if (mask) mask->RefUp();
    }
    mat = std::make_shared<platform::Material>(platform::Shader::Find("TexClip"), "TexClip");
    mat->SetTexture("_AlphaMask", mask ? mask->tx : nullptr);
    // 1 is the value at which CrossFade ends, so no earlier picture is mixed in.
    mat->SetFloat("_Blend", 1.0f);
    // HonorLight is read only here; setting it after Activate has no effect until the next
    // Activate.
    if (HonorLight) {
        if (const auto light = LayerContext::Get().CurrentLight()) light->Apply(*mat);
    }
    sr->SetSharedMaterial(mat);
    ApplyZoom(zoom);
    const platform::Vector3 g = GetScale();
    s.body.transform().SetLocalScale(platform::Vector3(g.x, g.y, 1.0f));
    s.TextureWrap(false);
    s.SetPivotAbs(static_cast<float>(s.txwidth()) / 2.0f, static_cast<float>(s.txheight()) / 2.0f);
}

// Turns a horizontal position into a texture offset. With a picture 1920 wide, zoom 1 and x 0 give
// 0, and x 192 gives -0.1. Zoom 2 and x 0 give 0.25, so with a scale of 0.5 the part from 0.25 to
// 0.75 shows: the zoom holds the middle.
float Cutin::TransformX(float x) const {
    const float w = static_cast<float>(s.txwidth());
    return scale.x / -1920.0f * (x - Zoom * 0.5f * w + 960.0f);
}

// Takes the full zoomed height, not half as TransformX does. A picture 1080 high at zoom 2 and y 0
// gives 0.5, so the part from 0.5 to 1 shows and the zoom holds one edge.
float Cutin::TransformY(float y) const {
    const float h = static_cast<float>(s.txheight());
    return scale.y / -1080.0f * (y - Zoom * h + 1080.0f);
}

// 0 stands for StartPos and 1 for EndPos. The result uses the present zoom, so it must be called
// again after each ApplyZoom.
void Cutin::LerpPos(float v) {
    v = Clamp01(v);
    const platform::Vector2 p = StartPos + (EndPos - StartPos) * v;
    if (mat) mat->mainTextureOffset = platform::Vector2(TransformX(p.x), TransformY(p.y));
}

void Cutin::QueueStep(const std::string& id, float t, std::function<void(Cutin&, float)> step) {
    // The queue may outlive the cut-in, and the raw pointer alone could not tell. life_ goes with
    // the object, so an expired copy means self must not be touched.
    std::weak_ptr<int> life = life_;
    Cutin* self = this;
    QueueAnimator(MakeCallback(id, t,
                               [life, self, step = std::move(step)](float r) {
                                   if (!life.expired()) step(*self, r);
                               }),
                  0.0f, true, false);
}

void Cutin::RunScroll(platform::Vector2 endPos) {
    EndPos = endPos;
    // Fast at first and slowing towards the end: at r 0.5 the picture has covered 0.75 of the way.
    // StartPos and MoveTime must be set beforehand.
    QueueStep("cut_" + Name(), MoveTime, [](Cutin& c, float r) { c.LerpPos(1.0f - (1.0f - r) * (1.0f - r)); });
}

void Cutin::ScrollFromCurrentPos(platform::Vector2 endPos) {
    StartPos = EndPos;
    EndPos = endPos;
    startAlpha = alpha();
    QueueStep("cut_" + Name(), MoveTime, [](Cutin& c, float r) {
        c.SetWhiteAlpha(c.startAlpha + Clamp01(r) * (c.EndAlpha - c.startAlpha));
        c.LerpPos(r);
    });
}

void Cutin::RunFadein() {
    // The picture stands still during the fade, and EndPos is set so that Export and later moves
    // know where it rests.
    EndPos = StartPos;
    EndAlpha = alpha();
    LerpPos(0.0f);
    // The present alpha is the target and is approached by the square of r: half way through, a
    // target of 1 has reached 0.25.
    QueueStep("cut_" + Name(), MoveTime, [](Cutin& c, float r) { c.SetWhiteAlpha(r * r * c.EndAlpha); });
}

void Cutin::RunZoom(float endZoom_) {
    EndPos = StartPos;
    startZoom = Zoom;
    endZoom = endZoom_;
    QueueStep("cut_" + Name(), MoveTime, [](Cutin& c, float r) {
        c.ApplyZoom(c.startZoom + Clamp01(r) * (c.endZoom - c.startZoom));
        c.LerpPos(0.0f);
    });
}

// Alpha and zoom change evenly while the position starts slowly with r squared. At the end the
// cut-in is transparent but still attached; only Destroy removes it.
void Cutin::Fadeout(platform::Vector2 endPos, float endZoom_) {
    StartPos = EndPos;
    EndPos = endPos;
    startAlpha = alpha();
    startZoom = Zoom;
    endZoom = endZoom_;
    QueueStep("cut_fadeout_" + Name(), MoveTime, [](Cutin& c, float r) {
        c.SetWhiteAlpha((1.0f - r) * c.startAlpha);
        c.ApplyZoom(c.startZoom + Clamp01(r) * (c.endZoom - c.startZoom));
        c.LerpPos(r * r);
    });
}

// Without a new picture, a positive time fades the cut-in out where it stands and overwrites
// MoveTime. With one, the old picture blends into the new. A time of 0 or less swaps at once.
void Cutin::CrossFade(std::shared_ptr<ImageData> idata, float fadeTime) {
    if (fadeTime > 0.0f && !idata) {
        MoveTime = fadeTime;
        Fadeout(EndPos, Zoom);
        return;
    }
    if (fadeTime > 0.0f) {
        if (mat) {
            // Has to be read before SetImageData below replaces the layer's picture.
            mat->SetTexture("_PrevTex", s.image ? s.image->tx : nullptr);
            mat->SetFloat("_Blend", 0.0f);
        }
        QueueStep("fi_" + Name(), fadeTime, [](Cutin& c, float r) {
            if (c.mat) c.mat->SetFloat("_Blend", r);
        });
    }
    s.SetImageData(std::move(idata), true, true);
    s.TextureWrap(false);
}

void Cutin::Destroy() {
    ImageObj& layer = s;
    // The local owner keeps this object alive until the function returns, while the layer already
    // counts as having no cut-in. The caller must not use the cut-in afterwards.
    std::unique_ptr<Cutin> self = std::move(layer.clip);
    ImageData::Release(mask);
    layer.SwapShader(0, true);
    layer.SetActive(false);
}

std::string Cutin::Export() const {
    const platform::Vector3 g = GetScale();
    // Undoes ApplyZoom: a picture factor of 2 and a scale of 0.8 give zoom 2.5.
    const float zoom = scale.x != 0.0f ? g.x / scale.x : Zoom;
    std::string out = "clp,";
    out += mask ? mask->fn : std::string();
    out += kFieldSep;
    out += number::Format(zoom);
    out += kFieldSep;
    // The cast drops the fraction, so 10.9 is saved as 10. During a move this is the target,
    // whereas alpha is saved as it is at this moment.
    out += std::to_string(static_cast<std::int32_t>(EndPos.x));
    out += kFieldSep;
    out += std::to_string(static_cast<std::int32_t>(EndPos.y));
    out += kFieldSep;
    out += std::to_string(static_cast<std::int32_t>(std::lround(Clamp01(alpha()) * 255.0f)));
    out += kFieldSep;
    out += HonorLight ? "True" : "False";
    return out;
}

void Cutin::Import(std::string_view data) {
    if (!data.starts_with("clp,")) throw std::invalid_argument("A cut-in state text begins with \"clp,\"");
    const std::vector<std::string> p = utf8::Split(data.substr(4), kFieldSep);
    if (p.size() < 6) throw FormatError("A cut-in state text has six fields");
    const float zoom = number::ParseFloat(p[1]);
    const std::int32_t x = number::ParseInt(p[2]);
    const std::int32_t y = number::ParseInt(p[3]);
    const std::optional<std::int32_t> a = number::TryParseInt(p[4]);
    const std::optional<bool> light = number::TryParseBool(p[5]);
    if (!light) throw FormatError("A cut-in's light flag is \"True\" or \"False\"");
    HonorLight = *light;
    // Start and end are equal, so the restored cut-in rests at the saved place. All fields are
    // parsed by now, so a bad one throws before the layer changes.
    StartPos = EndPos = platform::Vector2(static_cast<float>(x), static_cast<float>(y));
    Activate(zoom, LayerContext::Get().Grab(p[0]));
    LerpPos(1.0f);
    // A cut-in saved half faded comes back at the alpha it had.
    if (a) SetWhiteAlpha(Clamp01(static_cast<float>(*a) / 255.0f));
}

}  // namespace bramble
