/*
 * Drives one picture layer over nested scene objects: group carries position, scale and depth,
 * rbase the rotation, and body the renderer and pivot offset. A new picture usually enters through
 * SetImageData_XFade, which swaps it at once or passes it to FadeIn or FadeOut. Timed changes are
 * queued as animators named by a prefix and the object's name, so later calls can cancel or finish
 * them by name. The layer holds one count on image and one on previmage, the picture being faded
 * from; returning to shader 0 releases the latter.
 */
#include "media/image/image_obj.h"

#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "media/image/light_entry.h"
#include "core/number.h"
#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "media/image/cutin.h"
#include "media/image/layer_context.h"
#include "platform/render.h"

namespace bramble {

namespace {

// An object without children stands in for its own child, so group, rbase and body may be one and
// the same object.
platform::GameObject& FirstChildOrSelf(platform::GameObject& o) {
    return o.childCount() > 0 ? *o.child(0) : o;
}

// Skips a two-character prefix: "ab12" gives 12. Shorter names, and names with no number after the
// prefix, give 0.
std::int32_t SlotOf(const std::string& name) {
    if (name.size() <= 2) return 0;
    return number::TryParseInt(std::string_view(name).substr(2)).value_or(0);
}

platform::GameObject& FindNamed(platform::Scene& scene, std::string_view name) {
    if (platform::GameObject* found = scene.Find(name)) return *found;
    throw MissingMember("The scene has no object \"" + std::string(name) + "\".");
}

// The shared effect material of a shader mode.
EffectMaterial MaterialOfMode(std::int32_t mode) {
    switch (mode) {
        case 0: return EffectMaterial::static_;
        case 1: return EffectMaterial::xfade;
        case 2: return EffectMaterial::mask;
        case 3: return EffectMaterial::static_add;
        case 4: return EffectMaterial::static_mul;
        case 5: return EffectMaterial::blur;
        case 6: return EffectMaterial::desat;
        case 7: return EffectMaterial::wobble;
        case 8: return EffectMaterial::msaa;
        default: throw std::invalid_argument("Unknown shader " + std::to_string(mode));
    }
}

}  // namespace

ImageObj::ImageObj(platform::GameObject& group_, bool bust_)
    : group(group_), rbase(FirstChildOrSelf(group_)), body(FirstChildOrSelf(rbase)), bust(bust_) {
    initObj();
}

ImageObj::ImageObj(platform::Scene& scene, std::string_view name, bool bust_)
    : ImageObj(FindNamed(scene, name), bust_) {}

ImageObj::~ImageObj() {
    ImageData::Release(image);
    ImageData::Release(previmage);
}

void ImageObj::initObj() {
    sr = body.GetComponent<platform::SpriteRenderer>();
    if (!sr) sr = &body.AddComponent<platform::SpriteRenderer>();
    const platform::Vector3 p = group.transform().localPosition();
    curlegacypos = platform::Vector3(p.x, p.y, 0.0f);
    defaultpos = p;
    defaultscale = group.transform().localScale();
    m_scale = defaultscale.x;
    offsetpos = platform::Vector3(0.0f, 0.0f, 0.0f);
    targetpos = platform::Vector2(-5555.0f, 0.0f);
    targetscale = 1.0f;
    targetrotate = -5400.0f;
    initz_ = p.z;
    slot = SlotOf(group.name());
}

void ImageObj::SetImageData(std::shared_ptr<ImageData> idata, bool clearPrevImg, bool resetcolor) {
    // Setting the same picture again leaves the counts alone but still refreshes the sprite and
    // colour.
    if (idata != image) {
        ImageData::Release(image);
        image = std::move(idata);
        if (image) image->RefUp();
    }
    sr->sprite = image ? image->sprite : nullptr;
    if (resetcolor) SetColor(platform::Color::white());
    // A bust layer shows its picture under the character light, when one is set.
    if (bust) {
        if (const auto light = LayerContext::Get().CurrentLight()) {
            if (const auto material = mat()) light->Apply(*material);
        }
    }
    // FadeIn passes false here, since it has just stored the picture it fades from in previmage.
    if (clearPrevImg) ImageData::Release(previmage);
}

void ImageObj::SetImageData_XFade(std::shared_ptr<ImageData> idata, float fadeTime, float delayTime) {
    if (clip) {
        clip->CrossFade(std::move(idata), fadeTime);
        return;
    }
    if (idata && idata == image) return;
    // A hidden layer has nothing to fade from, so the picture is set at once and the times are
    // ignored.
    if (!group.activeSelf()) {
        if (idata) {
            SetImageData(idata, true, true);
        } else {
            SetActive(false);
        }
        return;
    }
    // Held for the call: releasing previmage must not drop the picture being shown next.
    std::shared_ptr<ImageData> hold = idata;
    if (hold) hold->RefUp();
    ImageData::Release(previmage);
    if (fadeTime > 0.0f || delayTime > 0.0f) {
        if (!idata) {
            CancelAnimator("fi_" + Name());
            CancelAnimator("fx_" + Name());
            FadeOut(fadeTime, delayTime);
        } else {
            // A fade-out still pending from before would dim the new picture, and its "de_"
            // animator would then hide the layer.
            CancelAnimator("fo_" + Name());
            CancelAnimator("de_" + Name());
            group.SetActive(true);
            if (curshader == 0 || curshader == 1) {
                FadeIn(idata, fadeTime, delayTime, true);
            } else if (curshader == 8) {
                FadeIn(idata, fadeTime, delayTime, false);
            } else {
                // Other shaders are kept and the picture is swapped without blending; a fade-in is
                // queued only when the layer was empty.
                if (!image) {
                    auto a = std::make_unique<Animator>(body, "fi_" + Name());
                    a->InitFade(fadeTime, true, 1.0f, 1.0f, 0.0f);
                    QueueAnimator(std::move(a), delayTime, true, false);
                }
                SetImageData(idata, true, false);
            }
        }
    } else if (idata) {
        SwapShader(0, false);
        SetImageData(idata, true, true);
    } else {
        // No picture and no time: the layer is hidden rather than shown with nothing.
        SetActive(false);
    }
    if (hold) ImageData::Release(hold);
}

void ImageObj::FadeOut(float ftime, float dtime) {
    auto fo = std::make_unique<Animator>(body, "fo_" + Name());
    // Read before SwapShader below: alpha() gives 1 while previmage is set, and the swap to shader
    // 0 releases previmage.
    const float a = alpha();
    fo->InitFade(ftime, false, a, 1.0f, a);
    QueueAnimator(std::move(fo), dtime, true, false);
    if (curshader == 1) SwapShader(0, false);
    // Uses the same time and delay as the fade, so the layer is not hidden while it is still
    // fading.
    auto de = std::make_unique<Animator>(*this, "de_" + Name());
    de->InitDeact(ftime);
    QueueAnimator(std::move(de), dtime, true, false);
}

void ImageObj::FadeIn(std::shared_ptr<ImageData> idata, float fadeTime, float delayTime, bool changeShader) {
    auto fi = std::make_unique<Animator>(body, "fi_" + Name());
    fi->InitFade(fadeTime, true, 1.0f, 1.0f, 0.0f);
    QueueAnimator(std::move(fi), delayTime, true, false);
    if (image && group.activeInHierarchy()) {
        ImageData::Release(previmage);
        previmage = image;
        // Needs a count of its own, because SetImageData below releases the one held through
        // image.
        previmage->RefUp();
        if (changeShader) SwapShader(1, false);
        if (auto m = mat()) m->SetTexture("_PrevTex", previmage->tx);
    } else if (changeShader) {
        SwapShader(0, false);
    }
    SetImageData(std::move(idata), false, true);
    // Must follow SetImageData, whose colour reset to white makes the layer opaque again.
    SetAlpha(0.0f);
}

void ImageObj::ClearImageData() {
    ImageData::Release(image);
    ImageData::Release(previmage);
    sr->sprite = nullptr;
}

void ImageObj::SetActive(bool active) {
    group.SetActive(active);
    // Showing only switches the group on. Hiding also gives up both pictures, the shader, the
    // rotation and the animations, so a layer shown again needs its picture set anew.
    if (active) return;
    ClearImageData();
    SwapShader(0, true);
    SetRotate(0.0f);
    targetrotate = -5400.0f;
    body.transform().SetLocalScale(defaultscale);
    clip.reset();
    anim.reset();
}

bool ImageObj::visible() const { return group.activeInHierarchy() && body.layer() == 8; }

const std::string& ImageObj::Name() const { return group.name(); }

std::optional<std::string> ImageObj::txid() const {
    if (!image) return std::nullopt;
    return image->fn;
}

std::shared_ptr<platform::Material> ImageObj::mat() const { return sr->drawnMaterial(); }

// With alsoChangeMaterial, or when there is no material yet, the renderer takes the shared
// material itself. Otherwise its own material stays and only the shader on it changes. An unknown
// mode throws in MaterialOfMode before anything is altered.
void ImageObj::SwapShader(std::int32_t mode, bool alsoChangeMaterial) {
    const EffectMaterial which = MaterialOfMode(mode);
    std::shared_ptr<platform::Material> shared = LayerContext::Get().Material(which);
    if (alsoChangeMaterial || !sr->drawnMaterial()) {
        sr->SetSharedMaterial(shared);
    } else if (shared) {
        sr->material()->SetShader(shared->shader());
    }
    curshader = mode;
    if (mode == 0) ImageData::Release(previmage);
}

void ImageObj::RefreshMaterial() {
    if (group.activeSelf()) SwapShader(curshader, true);
}

void ImageObj::IdleCheck() {
    // In a crossfade the new picture's alpha rises from 0, so full alpha means the old one no
    // longer shows and can be released.
    if (curshader == 1 && sr->color.a >= 1.0f) SwapShader(0, false);
}

void ImageObj::EndCrossFade() {
    if (curshader == 1) SwapShader(0, false);
}

void ImageObj::TextureWrap(bool wrap) {
    if (image && image->tx) {
        // The wrap mode sits on the texture, so it changes for every layer that shares this
        // picture.
        image->tx->wrapMode = wrap ? platform::TextureWrapMode::Repeat : platform::TextureWrapMode::Clamp;
    }
}

void ImageObj::SetPosAndScale(float x, float y, float scale) {
    if (clip) return;
    curpos = platform::Vector2(x, y);
    const float pad = image ? static_cast<float>(image->pad / 2) : 0.0f;
    const platform::Vector3 old = group.transform().localPosition();
    // Callers count y downwards while the scene counts it upwards, hence the minus: y 100 with pad
    // 20 and no offset gives -(10 + 0 + 100) = -110. The old z is kept because SetOrder stores the
    // depth there.
    group.transform().SetLocalPosition(platform::Vector3(offsetpos.x + x, -(pad + offsetpos.y + y), old.z));
    group.transform().SetLocalScale(platform::Vector3(scale, scale, scale));
    m_scale = scale;
}

void ImageObj::SetPos(float x, float y, float z) {
    curlegacypos = platform::Vector3(x, y, z);
    const float s = ZtoScale(z);
    SetPosAndScale(s * x, s * y, s);
}

void ImageObj::AnimPos(float x, float y, float z, float t, float exponent, std::int32_t rampType, float delay) {
    const float s = ZtoScale(z);
    curlegacypos = platform::Vector3(x, y, z);
    // The targets are recorded at the call, before any delay has run, while the move starts from
    // the position and scale held now.
    targetpos = platform::Vector2(s * x, s * y);
    targetscale = s;
    auto a = std::make_unique<Animator>(*this, "mv_" + Name());
    a->InitMove(t, curpos, m_scale, targetpos, s, exponent, rampType);
    QueueAnimator(std::move(a), delay, true, false);
}

void ImageObj::CancelAnimPos() { CancelAnimator("mv_" + Name()); }

bool ImageObj::NeedAlternateCrossfade(float x, float y, float scale, bool legacyCoords) const {
    // In legacy coordinates `scale` carries z, so it is converted just as SetPos does before
    // comparing.
    if (legacyCoords) {
        const float s = ZtoScale(scale);
        x *= s;
        y *= s;
        scale = s;
    }
    const float dx = x - curpos.x;
    const float dy = y - curpos.y;
    return !(dx * dx + dy * dy < 1e-10f && scale == m_scale);
}

// z = 0 gives 1, z = -100 gives 1 + 0.1555 = 1.1555, and z = 100 gives 1 - 0.13048 + 0.01 -
// 0.00029 = about 0.8792.
float ImageObj::ZtoScale(float z) {
    if (z == 0.0f) return 1.0f;
    if (z < 0.0f) return 1.0f - 0.001555f * z;
    const double d = z;
    return static_cast<float>(1.0 - 0.0013048 * d + 0.000001 * d * d - 0.000000000294174 * d * d * d);
}

void ImageObj::SetPivotAbs(float xp, float yp) {
    pivdif = platform::Vector2(xp, yp);
    UpdatePivot(-1, -1);
    UpdatePos();
}

void ImageObj::SetPivotRel(float xp, float yp, std::int32_t txw, std::int32_t txh) {
    pivdif = platform::Vector2(xp, yp);
    UpdatePivot(txw, txh);
    UpdatePos();
}

void ImageObj::UpdatePivot(std::int32_t txw, std::int32_t txh) {
    // With a single object the pivot offset would overwrite the layer's own position.
    if (&group == &body) return;
    if (txw < 0) txw = txwidth();
    if (txh < 0) txh = txheight();
    const float w = static_cast<float>(txw) / 2.0f;
    const float h = static_cast<float>(txh) / 2.0f;
    // A 400 x 300 texture with pivot (100, 50) puts body at (200 - 100, 50 - 150) = (100, -100).
    // As rbase does the turning, the picture then rotates about that pivot.
    body.transform().SetLocalPosition(platform::Vector3(w - pivdif.x, pivdif.y - h, 0.0f));
    if (&rbase != &group) {
        rbase.transform().SetLocalPosition(bust && !clip ? platform::Vector3(0.0f, -540.0f, 0.0f)
                                                         : platform::Vector3(0.0f, 0.0f, 0.0f));
    }
}

void ImageObj::SetRotate(float rot) {
    rotate = rot;
    rbase.transform().SetLocalEulerAngles(platform::Vector3(0.0f, 0.0f, rot));
}

void ImageObj::AnimRotate(float rot, float t, float exponent, std::int32_t rampType, float delay) {
    auto a = std::make_unique<Animator>(*this, "ro_" + Name());
    a->InitRotate(t, rotate, rot, exponent, rampType);
    targetrotate = rot;
    QueueAnimator(std::move(a), delay, true, false);
}

std::int32_t ImageObj::SlotIndex() const {
    const LayerContext& ctx = LayerContext::Get();
    for (std::size_t i = 0; i < ctx.slots.size(); ++i) {
        if (ctx.slots[i] == this) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void ImageObj::SetOrder(std::int32_t order_, bool force) {
    order = order_;
    // The slot index breaks ties between equal orders: order 5 in slot 3 gives -5.03. A layer in
    // no slot has index -1 and gives -4.99; force gives plain -5.
    const float depth = force ? -static_cast<float>(order_)
                              : -(static_cast<float>(order_) + static_cast<float>(SlotIndex()) / 100.0f);
    const platform::Vector3 p = group.transform().localPosition();
    group.transform().SetLocalPosition(platform::Vector3(p.x, p.y, depth));
}

platform::Color ImageObj::color() const { return sr->color; }

void ImageObj::SetColor(platform::Color c) {
    sr->color = c;
    targetcolor.reset();
}

float ImageObj::alpha() const { return previmage ? 1.0f : sr->color.a; }

void ImageObj::SetAlpha(float a) { sr->color.a = a; }

bool ImageObj::grayscale() const {
    const std::int32_t p = permshader();
    return (p == 5 || p == 6 || p == 7) && sr->color.g < 0.5f;
}

void ImageObj::FinishObjAnim() {
    // Matching on the suffix reaches this layer's animators whatever their prefix, such as "fi_",
    // "mv_" or "ro_".
    if (AnimatorList* list = AnimatorList::Current()) list->FinishSuffix("_" + Name());
}

}  // namespace bramble
