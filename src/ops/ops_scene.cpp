// The scene, sprite and camera operations of ScriptOps.

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/log.h"
#include "core/utf8.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "media/image/layer_effects.h"
#include "media/image/screen_effects.h"
#include "ops/script_ops.h"
#include "platform/render.h"
#include "platform/render_device.h"

namespace bramble {

namespace {

// Given as x to Op_char, this value leaves the sprite where it is. It is compared exactly and only
// x is tested, so y and z are ignored along with it.
constexpr float kKeepPos = -5555.0f;

std::shared_ptr<platform::Material> EffectMat(EffectMaterial m) { return LayerContext::Get().Material(m); }

// The renderer draws with `shared`, in an instance of its own (its properties stay its own).
std::shared_ptr<platform::Material> UseOwn(platform::Renderer& r, EffectMaterial m) {
    r.SetSharedMaterial(EffectMat(m));
    // With no material in the context, an empty one stands in, because callers set properties on
    // the result without a null check.
    if (!r.sharedMaterial()) r.SetSharedMaterial(std::make_shared<platform::Material>(nullptr));
    return r.material();
}

// Callers run this before they queue their own animators; the other way round, FinishAll would end
// the new fade at once.
void CancelLoopsAndFinishAll() {
    if (AnimatorList* list = AnimatorList::Current()) {
        list->CancelLoops();
        list->FinishAll(false);
    }
}

// Null both for a missing object and for one without a sprite renderer, so callers need a single
// check.
platform::SpriteRenderer* XbgRenderer(platform::GameObject* xbg) {
    return xbg ? xbg->GetComponent<platform::SpriteRenderer>() : nullptr;
}

}  // namespace

// Stores the stage, then publishes its parts through the shared LayerContext. The callbacks
// capture this object, and the context keeps addresses of its speaker thumbnail state, so it must
// stay alive and in place while the context can use them.
void ScriptOps::AttachScene(SceneStage stage) {
    stage_ = std::move(stage);
    LayerContext& ctx = LayerContext::Get();
    ctx.grabImage = stage_.grabImage;
    ctx.skipping = [this] { return host_.Skipping(); };
    ctx.slots = stage_.chars;
    ctx.speakerThumb = stage_.speakerThumb;
    ctx.speakerThumbHeight = &SpeakerThumbHeight;
    ctx.speakerThumbSuppressed = &SpeakerThumbSuppressed;
    ctx.xbg = stage_.xbg;
    ctx.viewimg = stage_.viewimg;
    if (stage_.viewimg) ctx.gameView = &stage_.viewimg->gameObject();
    // The renderer and sprite are looked up at each call, not once here, so a sprite replaced
    // later is still found.
    ctx.copyViewToXbg = [this] {
        if (auto* sr = XbgRenderer(stage_.xbg); sr && sr->sprite) UpdateXbgTexture(sr->sprite->texture);
    };
}

// Null when the stage has no grabber. A result may also be flagged as a placeholder, which
// Op_scene refuses just as it refuses null.
std::shared_ptr<ImageData> ScriptOps::Grab(std::string_view id) const {
    return stage_.grabImage ? stage_.grabImage(id) : nullptr;
}

// A number out of range and an empty entry both give null, so operations test the result once and
// do nothing.
ImageObj* ScriptOps::Slot(std::int32_t slotnum) const {
    if (slotnum < 0 || slotnum >= static_cast<std::int32_t>(stage_.chars.size())) return nullptr;
    return stage_.chars[static_cast<std::size_t>(slotnum)];
}

void ScriptOps::HideTextWindow() {
    if (stage_.hideTextWindow) stage_.hideTextWindow();
}

// --- Whole-screen transitions --------------------------------------------------------------------

void ScriptOps::UpdateXbgTexture(const std::shared_ptr<platform::Texture>& tex) {
    platform::GameObject* xbg = stage_.xbg;
    if (!tex || !xbg) return;
    // The last composed frame: the game view's render texture copied on the device.
    auto* view = stage_.viewimg ? dynamic_cast<platform::RenderTexture*>(stage_.viewimg->texture.get()) : nullptr;
    platform::RenderDevice* device = platform::RenderDevice::Current();
    if (view && device) {
        // The texture takes the view's size before the device copy. It is resized in place, so the
        // cover sprite that holds it needs no new texture.
        if (tex->width() != view->width() || tex->height() != view->height()) {
            tex->Reinitialize(view->width(), view->height(), tex->format(), false);
        }
        device->CopyTexture(*view, *tex);
    }
    // This runs even when nothing could be copied: the cover is then shown with what its texture
    // already held.
    xbg->SetActive(true);
    // Stretches the cover to 1920 x 1080 units whatever the texture's size: 1280 x 720 gives a
    // scale of 1.5 on both axes. The lower bound of 1 keeps an empty texture from dividing by
    // zero.
    xbg->transform().SetLocalScale(platform::Vector3(1920.0f / static_cast<float>(std::max(tex->width(), 1)),
                                                     1080.0f / static_cast<float>(std::max(tex->height(), 1)), 1.0f));
}

// Lays a copy of the last composed frame over the scene and fades that copy out, so the new scene
// beneath can be set at full strength straight away. With a mask, the mask's texture shapes the
// fade.
void ScriptOps::SceneFade(std::int32_t fadeTime, const std::shared_ptr<ImageData>& maskdata) {
    platform::SpriteRenderer* sr = XbgRenderer(stage_.xbg);
    if (!sr) return;
    if (sr->sprite) UpdateXbgTexture(sr->sprite->texture);
    if (maskdata) {
        UseOwn(*sr, EffectMaterial::mask)->SetTexture("_AlphaMask", maskdata->tx);
    } else {
        // Also replaces a mask, mosaic or glitch material that an earlier transition left on the
        // cover.
        sr->SetSharedMaterial(EffectMat(EffectMaterial::static_));
    }
    const float t = static_cast<float>(fadeTime) / 1000.0f;
    auto fo = std::make_unique<Animator>(*stage_.xbg, "foXBG");
    fo->InitFade(t, false, 1.0f, 1.0f, 1.0f);
    QueueAnimator(std::move(fo), 0.0f, true, false);
    auto de = std::make_unique<Animator>(*stage_.xbg, "deXBG");
    // The cover is switched off slightly after the fade: with fadeTime 500 the fade lasts 0.5 s
    // and the cover goes at 0.55 s, so it is not cut off before its end.
    de->InitDeact(t + 0.05f);
    QueueAnimator(std::move(de), 0.0f, true, false);
    // An earlier fade-out may have left the alpha low; at full alpha the copy hides the change
    // beneath it from the start.
    sr->color.a = 1.0f;
}

// Without a name the background becomes "black", and the text window and the sprites are hidden as
// well.
void ScriptOps::Op_scene(const std::optional<std::string>& fname, const std::optional<std::string>& maskname,
                         std::int32_t fadeTime, bool scenechange) {
    if (scenechange) {
        if (stage_.clearCompositePool) stage_.clearCompositePool();
        if (stage_.unloadUnusedAssets) stage_.unloadUnusedAssets();
        // Moves a script queued but never ran stay out of the new scene.
        Animator::ClearMoveList();
    }
    ImageObj* bg = stage_.bg;
    std::shared_ptr<ImageData> image = Grab(fname ? std::string_view(*fname) : std::string_view("black"));
    // A background that cannot be found changes nothing: the old one stays.
    if (!image || image->placeholder || !bg) return;
    // A null mask is no error: SceneFade then does a plain fade.
    std::shared_ptr<ImageData> mask = maskname ? Grab(*maskname) : nullptr;
    // Comes before SceneFade, whose animators would otherwise be finished along with the old ones.
    if (scenechange) CancelLoopsAndFinishAll();
    if (fadeTime > 0 && !host_.Skipping()) SceneFade(fadeTime, mask);
    // Fade time 0 keeps the reset from starting a second cover fade. Wobble::None() is passed and
    // not an empty optional, since an empty one would carry the old wobble over into the new
    // scene.
    if (scenechange) Op_scene_zoom(platform::Vector2(0.0f, 0.0f), 1.0f, false, Wobble::None(), 0);
    // A grayscale background keeps the dark colour that tells its shader to draw in grayscale.
    bg->SetImageData(image, true, !bg->grayscale());
    // An instant change to a named picture leaves the text window open.
    if (!fname || fadeTime > 0) HideTextWindow();
    if (!fname) Op_clear();
}

void ScriptOps::Op_scene_zoom(float x, float y, float scale, bool blur, const std::optional<std::string>& wobble,
                              std::int32_t fadeTime) {
    std::optional<Wobble> w;
    // The text form is a list of fields parted by "|". No text leaves w empty, which means that
    // the current wobble is kept.
    if (wobble) w = Wobble::Parse(utf8::Split(*wobble, "|"));
    Op_scene_zoom(platform::Vector2(x, y), scale, blur, w, fadeTime);
}

void ScriptOps::Op_scene_zoom(platform::Vector2 pos, float scale, bool blur, const std::optional<Wobble>& wobble,
                              std::int32_t fadeTime) {
    if (!stage_.bg) return;
    // The cover goes up before the background jumps to its new place, so the jump shows as a fade
    // between two framings.
    if (fadeTime > 0 && !host_.Skipping()) SceneFade(fadeTime, nullptr);
    stage_.bg->SetPosAndScale(pos.x, pos.y, scale);
    SetSceneShader(*stage_.bg, blur, wobble);
}

void ScriptOps::SetSceneShader(ImageObj& bg, bool blur, const std::optional<Wobble>& wobble) {
    // The grayscale state and the present wobble are both read before SwapShader and SetColor
    // replace what they are read from.
    const bool gray = bg.grayscale();
    Wobble w = wobble ? *wobble : Wobble::ImportFromMaterial(bg);
    // One shader is chosen, in the order blur, wobble, grayscale, plain: a blurred scene with a
    // wobble gets 5, and a grayscale scene with a non-zero amplitude gets 7. The black colour set
    // below still carries the grayscale state in those cases.
    const std::int32_t mode = blur ? 5 : w.Amplitude != 0 ? 7 : gray ? 6 : 0;
    bg.SwapShader(mode, true);
    bg.SetColor(gray ? platform::Color(0.0f, 0.0f, 0.0f, 1.0f) : platform::Color::white());
    // Applied after the swap, so that the values land on the shader now in use.
    w.Apply(bg);
}

// Hides the sprites but leaves the marks in sceneSpriteValid alone; FlushInactiveSprites is what
// resets those.
void ScriptOps::Op_clear() {
    for (ImageObj* c : stage_.chars) {
        if (!c) continue;
        c->SetActive(false);
        c->SetOrder(-1, true);
    }
}

void ScriptOps::Op_scene_mosaic(const std::string& fname, std::int32_t animTime, bool scenechange) {
    std::shared_ptr<ImageData> image = Grab(fname);
    CancelLoopsAndFinishAll();
    ImageObj* bg = stage_.bg;
    if (!bg) return;
    if (animTime > 0 && !host_.Skipping()) {
        // Only the finest mosaic step depends on this size, so a missing picture can use the full
        // screen size.
        const platform::Vector2 size = image ? platform::Vector2(static_cast<float>(image->width()),
                                                                 static_cast<float>(image->height()))
                                             : platform::Vector2(1920.0f, 1080.0f);
        SceneMosaic(animTime, size);
        HideTextWindow();
    }
    // The reset follows SceneMosaic, which has by then copied the old framing to the cover.
    if (scenechange) {
        bg->SetPosAndScale(0.0f, 0.0f, 1.0f);
        bg->SetColor(platform::Color::white());
    }
    bg->SetImageData(image, true, true);
}

// Runs the same mosaic curve on two pictures at once: the old frame on the cover, which also fades
// out, and the background beneath, which receives the new picture. Must run before the background
// is given that picture.
void ScriptOps::SceneMosaic(std::int32_t animTime, platform::Vector2 imgSize) {
    platform::SpriteRenderer* xsr = XbgRenderer(stage_.xbg);
    ImageObj* bg = stage_.bg;
    if (!xsr || !bg) return;
    if (xsr->sprite) UpdateXbgTexture(xsr->sprite->texture);
    // Each renderer gets its own instance of the mosaic material, because the two pictures can
    // differ in size and so need different _Resolution values.
    std::shared_ptr<platform::Material> oldMat = UseOwn(*xsr, EffectMaterial::mosaic);
    std::shared_ptr<platform::Material> newMat = UseOwn(*bg->sr, EffectMaterial::mosaic);
    const float t = static_cast<float>(animTime) / 1000.0f;
    const platform::Vector2 minRes(0.015625f, 0.027777778f);
    const auto inverse = [](platform::Vector2 size) {
        // The finest step is one pixel as a fraction of the picture: 1920 gives 1/1920. A size of
        // 0 gives 1 and avoids the division.
        return platform::Vector2(size.x > 0.0f ? 1.0f / size.x : 1.0f, size.y > 0.0f ? 1.0f / size.y : 1.0f);
    };
    platform::Vector2 oldSize(1920.0f, 1080.0f);
    if (xsr->sprite && xsr->sprite->texture) {
        oldSize = platform::Vector2(static_cast<float>(xsr->sprite->texture->width()),
                                    static_cast<float>(xsr->sprite->texture->height()));
    }
    const auto resolutionStep = [minRes](std::shared_ptr<platform::Material> m, platform::Vector2 full) {
        // The closure holds the material by shared pointer, so it stays valid for as long as the
        // animator runs.
        return [m, full, minRes](float r) {
            // k falls from 1 to 0 at half time and climbs back, so the mosaic is coarsest in the
            // middle. For a width of 1920, x is 1/1920 at r = 0, about 0.0081 at r = 0.25 and
            // 0.015625 at r = 0.5. The upper bound holds k at 1 should r overshoot.
            const float k = std::min(1.0f, 2.0f * std::fabs(r - 0.5f));
            const platform::Vector2 res = minRes + (full - minRes) * k;
            m->SetVector("_Resolution", platform::Vector4(res.x, res.y, 0.0f, 0.0f));
        };
    };
    QueueAnimator(MakeCallback("mosaicOld", t, resolutionStep(oldMat, inverse(oldSize))), 0.0f, true, false);
    QueueAnimator(MakeCallback("mosaicNew", t, resolutionStep(newMat, inverse(imgSize))), 0.0f, true, false);
    auto fo = std::make_unique<Animator>(*stage_.xbg, "foXBG");
    fo->InitFade(t, false, 1.0f, 1.0f, 1.0f);
    QueueAnimator(std::move(fo), 0.0f, true, false);
    // The clean-up runs after the transition, when the cover or the background may be gone; the
    // handle and the weak pointer let it check before touching either.
    platform::Handle<platform::GameObject> xbg(stage_.xbg);
    std::weak_ptr<void> bgLife = bg->lifetime();
    QueueAnimator(MakeCallback("deXBG", 0.0f,
                               [xbg, bg, bgLife](float r) {
                                   // Acts only on completion, so both mosaic materials stay until
                                   // the fade is over.
                                   if (r < 1.0f) return;
                                   if (platform::GameObject* x = xbg.get()) {
                                       x->SetActive(false);
                                       if (auto* s = x->GetComponent<platform::SpriteRenderer>())
                                           s->SetSharedMaterial(EffectMat(EffectMaterial::static_));
                                   }
                                   if (!bgLife.expired()) bg->sr->SetSharedMaterial(EffectMat(EffectMaterial::static_));
                               }),
                  t + 0.05f, true, false);
    // Clears any tint or low alpha left by an earlier transition, so the old frame starts fully
    // visible.
    xsr->color = platform::Color::white();
}

// Restyles the cover and starts no fade of its own. It has to follow SceneFade, which puts its own
// material on the cover and would replace this one.
void ScriptOps::Op_scene_glitch_fade(bool jitter, bool whiten) {
    platform::SpriteRenderer* sr = XbgRenderer(stage_.xbg);
    if (!sr) return;
    std::shared_ptr<platform::Material> m = UseOwn(*sr, EffectMaterial::glitchfade);
    m->SetVector("_Resolution", platform::Vector4(1.0f / 60.0f, 0.02962963f, 0.0f, 0.0f));
    m->SetFloat("_MaxOffset", jitter ? 1.0f / 60.0f : 0.0f);
    m->SetFloat("_Whiten", whiten ? 1.0f : 0.0f);
}

void ScriptOps::Op_scene_glitch_trans() {
    // No property is set here, so the shared material serves without an instance of its own.
    if (platform::SpriteRenderer* sr = XbgRenderer(stage_.xbg)) sr->SetSharedMaterial(EffectMat(EffectMaterial::glitchtrans));
}

void ScriptOps::Op_scene_turn(const std::string& fname, std::int32_t fadeTime) {
    std::shared_ptr<ImageData> image = Grab(fname);
    CancelLoopsAndFinishAll();
    if (!stage_.bg) return;
    stage_.bg->SetImageData(image, true, true);
    // The effect object is a temporary that ends with this statement; whatever runs on afterwards
    // cannot rely on it.
    TurnEffect().Show(*stage_.bg, image, static_cast<float>(fadeTime) / 1000.0f);
}

void ScriptOps::Op_scene_grayscale(bool grayscale, const std::optional<std::string>& maskname, std::int32_t fadeTime) {
    CancelLoopsAndFinishAll();
    HideTextWindow();
    // The fade starts before the shader and colour change, so the picture blends from its old look
    // to the new one.
    if (fadeTime > 0 && !host_.Skipping()) SceneFade(fadeTime, maskname ? Grab(*maskname) : nullptr);
    if (!stage_.bg) return;
    // Shader and colour change together: 6 with black for grayscale, 0 with white for plain, the
    // same pairs that SetSceneShader uses.
    stage_.bg->SwapShader(grayscale ? 6 : 0, true);
    stage_.bg->SetColor(grayscale ? platform::Color(0.0f, 0.0f, 0.0f, 1.0f) : platform::Color::white());
}

// --- Camera --------------------------------------------------------------------------------------

void ScriptOps::Op_cameraExp(std::int32_t fadeTime, std::int32_t mode, float v) {
    HideTextWindow();
    // Modes 0, 1 and 2 stand for the fixed values -1, 1 and 0 and override v. With another mode v
    // passes through: mode 3 with 0.4 sets 0.4.
    if (mode == 0) v = -1.0f;
    if (mode == 1) v = 1.0f;
    if (mode == 2) v = 0.0f;
    if (ScreenExpose::inst) ScreenExpose::inst->SetExpose(v, static_cast<float>(fadeTime) / 1000.0f);
}

void ScriptOps::Op_cameraZoom(std::int32_t time, float zoom) {
    if (!stage_.scenecam) return;
    // Written as a negated test so that NaN is refused too, along with zero and negative factors.
    if (!(zoom > 0.0f)) {
        log::Warning("A camera zoom needs a factor above 0; the camera stays as it is");
        return;
    }
    const float start = stage_.scenecam->orthographicSize;
    // The orthographic size is half the visible height, so 540 shows all 1080 units. A zoom of 2
    // gives 270: half the height is visible and things look twice as large.
    const float end = 540.0f / zoom;
    platform::Handle<platform::Camera> cam(stage_.scenecam);
    QueueAnimator(MakeCallback("camerazoom", static_cast<float>(time) / 1000.0f,
                               [cam, start, end](float r) {
                                   // The camera may be destroyed while the zoom runs. Going from
                                   // 540 to 270, r = 0.5 gives 405; the clamp keeps the size
                                   // between the two ends.
                                   if (platform::Camera* c = cam.get())
                                       c->orthographicSize = start + std::clamp(r, 0.0f, 1.0f) * (end - start);
                               }),
                  0.0f, true, false);
}

void ScriptOps::MoveCam(platform::Vector2 pos, float t) {
    if (!stage_.scenecam) return;
    platform::GameObject& o = stage_.scenecam->gameObject();
    // The start is where the camera stands when the move is queued, not where an earlier move was
    // to end.
    const platform::Vector3 p = o.transform().localPosition();
    auto a = std::make_unique<Animator>(o, "mv_cam");
    a->InitMove(t, platform::Vector2(p.x, p.y), 1.0f, pos, 1.0f, 1.7f, 0);
    QueueAnimator(std::move(a), 0.0f, true, false);
}

// --- Sprites -------------------------------------------------------------------------------------

void ScriptOps::Op_char(const std::optional<std::string>& fname, std::int32_t slotnum, float x, float y, float z,
                        std::int32_t fadeTime, std::int32_t delayTime, bool updateThumb, bool legacyCoords) {
    ImageObj* cp = Slot(slotnum);
    if (!cp) return;
    ImageObj& c = *cp;
    const float fade = static_cast<float>(fadeTime) / 1000.0f;
    const float delay = static_cast<float>(delayTime) / 1000.0f;
    const std::string& name = c.Name();
    // A sprite with a pending "de_" animator is on its way out and counts as not shown, so it gets
    // neither the whole-screen fade nor an animated move.
    const bool shown = c.group.activeSelf() && !AnimatorExists("de_" + name);
    if (delay == 0.0f) CancelAnimator("fi_" + name);
    const bool skipping = host_.Skipping();

    if (!fname || fname->empty()) {
        if (fade > 0.0f && !skipping) {
            // Fading to no picture is the removal. Without a fade time, or while skipping, running
            // animations are finished first and the slot is hidden at once.
            c.SetImageData_XFade(nullptr, fade, delay);
        } else {
            c.FinishObjAnim();
            c.SetActive(false);
        }
        if (updateThumb && stage_.speakerThumb) stage_.speakerThumb->ClearImageData();
        return;
    }

    c.group.SetActive(true);
    std::shared_ptr<ImageData> img;
    bool wholeScreen = false;
    if (skipping) {
        c.ClearImageData();
        img = Grab(*fname);
        c.SetImageData(img, true, true);
    } else {
        img = Grab(*fname);
        // The same picture name means no picture change: only the position and the bookkeeping
        // below are then applied.
        const bool differs = !c.txid() || *c.txid() != *fname;
        const bool moves = x != kKeepPos && c.NeedAlternateCrossfade(x, y, z, legacyCoords);
        const bool resized = img && (img->logicalwidth() != c.txwidth() || img->logicalheight() != c.txheight());
        // A visible sprite that changes picture and also its place or size is not cross-faded
        // within its slot. The new state is set at once and the whole screen fades from the old
        // frame; a fade time of 0 makes it a plain cut.
        if (shown && c.image && differs && (moves || resized)) {
            // A fade-out or switch-off still pending would otherwise hide the picture about to be
            // set.
            CancelAnimator("fo_" + name);
            CancelAnimator("de_" + name);
            c.group.SetActive(true);
            c.SetImageData(img, true, true);
            if (fadeTime > 0) SceneFade(fadeTime, nullptr);
            wholeScreen = true;
        } else if (differs) {
            c.SetImageData_XFade(img, fade, delay);
        }
    }

    if (x != kKeepPos) {
        if (!legacyCoords) {
            c.SetPosAndScale(x, y, z);
        } else if (shown && !wholeScreen && fade > 0.0f) {
            // Only a sprite already on screen glides to its place. One that has just appeared, or
            // that is covered by the whole-screen fade, is put there directly.
            c.AnimPos(x, y, z, fade, 1.7f, 0, 0.0f);
        } else {
            c.SetPos(x, y, z);
        }
    }

    // The mark spares this slot in the next unforced flush. Slot() checked the number against
    // stage_.chars only, so sceneSpriteValid must have at least as many entries.
    sceneSpriteValid[static_cast<std::size_t>(slotnum)] = 1;
    // The name "a+b" gives data1 "a" and data2 "b"; parts after the second are not used.
    const std::vector<std::string> parts = utf8::Split(*fname, "+");
    c.data1 = parts.empty() ? std::string() : parts[0];
    if (parts.size() > 1) c.data2 = parts[1];

    if (updateThumb && stage_.speakerThumb && img) {
        ImageObj& thumb = *stage_.speakerThumb;
        thumb.SwapShader(8, true);
        const float h = static_cast<float>(img->height());
        // The thumbnail's position depends on its height, so only pictures of equal height are
        // cross-faded; another height is swapped in at once. Exact comparison works because
        // heights are whole numbers.
        if (SpeakerThumbHeight == h) {
            thumb.SetImageData_XFade(img, fade, 0.0f);
        } else {
            thumb.SetImageData(img, true, true);
            SpeakerThumbHeight = h;
        }
        const platform::Vector3 p = thumb.group.transform().localPosition();
        // Moves the thumbnail by half its scaled height and a fixed offset: scale 0.5 with height
        // 1000 gives y = -250 - 175 = -425. x and z are kept.
        thumb.group.transform().SetLocalPosition(platform::Vector3(p.x, thumb.scale() * -0.5f * h - 175.0f, p.z));
        if (stage_.maskSpeakerThumb) stage_.maskSpeakerThumb();
    }
}

void ScriptOps::Op_char_mask(const std::optional<std::string>& fname, std::int32_t slotnum, const std::string& maskname,
                             std::int32_t fadeTime) {
    // The next slot holds the old picture while it fades: the last slot has no next one.
    if (slotnum < 0 || slotnum + 1 >= static_cast<std::int32_t>(stage_.chars.size())) {
        log::Error("A masked sprite change needs a slot from 0 to 16; slot " + std::to_string(slotnum) + " refused");
        return;
    }
    ImageObj* cp = Slot(slotnum);
    ImageObj* tp = Slot(slotnum + 1);
    if (!cp || !tp) return;
    ImageObj& c = *cp;
    std::shared_ptr<ImageData> img = fname ? Grab(*fname) : nullptr;
    std::shared_ptr<ImageData> mask = Grab(maskname);
    const float t = static_cast<float>(fadeTime) / 1000.0f;
    // With no old picture there is nothing to cover, so the mask reveals the new one instead.
    if (!c.image) {
        Op_char_mask_show(img, mask, c, t);
        return;
    }
    if (!host_.Skipping()) {
        // The next slot is borrowed: its content is overwritten and it is hidden at the end, so it
        // must not hold a sprite still in use.
        ImageObj& tmp = *tp;
        tmp.group.SetActive(true);
        tmp.SetImageData(c.image, true, true);
        // One order higher, the old picture lies over the new one while the mask fades it out.
        tmp.SetOrder(c.order + 1, false);
        const float w = static_cast<float>(tmp.txwidth());
        const float h = static_cast<float>(tmp.txheight());
        // Slots below 10 take the full height as pivot y, the others half of it: an 800 x 1200
        // picture gets (400, 1200) in slot 3 and (400, 600) in slot 12.
        tmp.SetPivotAbs(w / 2.0f, slotnum < 10 ? h : h / 2.0f);
        tmp.SetPosAndScale(c.curpos.x, c.curpos.y, c.m_scale);
        UseOwn(*tmp.sr, EffectMaterial::mask)->SetTexture("_AlphaMask", mask ? mask->tx : nullptr);
        auto fo = std::make_unique<Animator>(tmp.body, "foXsprite");
        fo->InitFade(t, false, 1.0f, 1.0f, 1.0f);
        QueueAnimator(std::move(fo), 0.0f, true, false);
        std::weak_ptr<void> life = tmp.lifetime();
        // Gives the borrowed slot its plain shader back and hides it once the fade is done, unless
        // the layer has been destroyed meanwhile.
        QueueAnimator(MakeCallback("deXsprite", 0.0f,
                                   [life, tp](float r) {
                                       if (r < 1.0f || life.expired()) return;
                                       tp->SwapShader(0, true);
                                       tp->SetActive(false);
                                   }),
                      t + 0.05f, true, false);
    }
    // The new picture is set at once, beneath the fading copy. While skipping, this step is the
    // whole change.
    if (img) {
        c.SetImageData(img, true, true);
    } else {
        c.ClearImageData();
    }
}

void ScriptOps::Op_char_mask_show(const std::shared_ptr<ImageData>& imgdata, const std::shared_ptr<ImageData>& maskdata,
                                  ImageObj& c, float ftime) {
    c.group.SetActive(true);
    c.SetImageData(imgdata, true, true);
    UseOwn(*c.sr, EffectMaterial::mask_show)->SetTexture("_AlphaMask", maskdata ? maskdata->tx : nullptr);
    auto fi = std::make_unique<Animator>(c.body, "fisprite");
    fi->InitFade(ftime, true, 1.0f, 1.0f, 0.0f);
    QueueAnimator(std::move(fi), 0.0f, true, false);
    std::weak_ptr<void> life = c.lifetime();
    ImageObj* cp = &c;
    // Returns the sprite to the plain shader 0.05 s after the fade; sooner would cut the masked
    // reveal short.
    QueueAnimator(MakeCallback("desprite", 0.0f,
                               [life, cp](float r) {
                                   if (r >= 1.0f && !life.expired()) cp->SwapShader(0, true);
                               }),
                  ftime + 0.05f, true, false);
}

void ScriptOps::Op_char_turn(const std::optional<std::string>& fname, std::int32_t slotnum, float x, float y, float z,
                             std::int32_t fadeTime) {
    ImageObj* c = Slot(slotnum);
    if (!c) return;
    std::shared_ptr<ImageData> img = fname ? Grab(*fname) : nullptr;
    c->group.SetActive(true);
    c->SetPos(x, y, z);
    TurnEffect().Show(*c, img, static_cast<float>(fadeTime) / 1000.0f);
}

void ScriptOps::Op_char_ripple(const std::optional<std::string>& fname, std::int32_t slotnum, std::int32_t fadeTime) {
    ImageObj* cp = Slot(slotnum);
    if (!cp) return;
    ImageObj& c = *cp;
    std::shared_ptr<ImageData> img = fname && !fname->empty() ? Grab(*fname) : nullptr;
    // Skipping goes straight to the end state, with no ripple material or animators left to clean
    // up.
    if (host_.Skipping()) {
        if (img) {
            c.SetImageData(img, true, true);
        } else {
            c.ClearImageData();
        }
        return;
    }
    const float t = static_cast<float>(fadeTime) / 1000.0f;
    std::shared_ptr<platform::Material> m = UseOwn(*c.sr, EffectMaterial::ripple);
    // Two halves make one pulse: with fadeTime 1000, _Ripple climbs from 0 to 0.05 in 0.5 s, and
    // the second animator, delayed by that same 0.5 s, brings it back to 0. Both write to one
    // material, so they must not overlap.
    QueueAnimator(MakeCallback("addripple", t / 2.0f, [m](float r) { m->SetFloat("_Ripple", 0.05f * r); }), 0.0f, true,
                  false);
    QueueAnimator(MakeCallback("removeripple", t / 2.0f, [m](float r) { m->SetFloat("_Ripple", 0.05f * (1.0f - r)); }),
                  t / 2.0f, true, false);
    if (img) {
        c.group.SetActive(true);
        c.SetImageData(img, true, true);
        auto fi = std::make_unique<Animator>(c.body, "fisprite");
        fi->InitFade(t, true, 1.0f, 0.3f, 0.0f);
        QueueAnimator(std::move(fi), 0.0f, true, false);
    } else {
        auto fo = std::make_unique<Animator>(c.body, "fosprite");
        fo->InitFade(t, false, 1.0f, 0.3f, 1.0f);
        QueueAnimator(std::move(fo), 0.0f, true, false);
        std::weak_ptr<void> life = c.lifetime();
        // Hiding waits for the end of the fade-out; the shader is reset too, so the slot's next
        // picture starts without the ripple.
        QueueAnimator(MakeCallback("desprite", 0.0f,
                                   [life, cp](float r) {
                                       if (r < 1.0f || life.expired()) return;
                                       cp->SwapShader(0, true);
                                       cp->SetActive(false);
                                   }),
                      t + 0.05f, true, false);
    }
}

// Hides the slots that no Op_char has marked since their mark was last cleared. With force, every
// slot is hidden and loses its mark; without it, marked slots keep theirs.
void ScriptOps::FlushInactiveSprites(bool force) {
    for (std::size_t i = 0; i < stage_.chars.size(); ++i) {
        if (!force && sceneSpriteValid[i] != 0) continue;
        if (ImageObj* c = stage_.chars[i]) c->SetActive(false);
        sceneSpriteValid[i] = 0;
    }
    // The speaker thumbnail goes with the flush; the next speaker shows theirs afresh.
    if (stage_.speakerThumb) stage_.speakerThumb->SetActive(false);
    // No real picture has height 0, so the next thumbnail is set directly and not cross-faded from
    // the hidden one.
    SpeakerThumbHeight = 0.0f;
}

}  // namespace bramble
