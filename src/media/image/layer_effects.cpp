/*
 * Moves, distorts and replaces layer pictures by writing shader parameters into materials or by
 * queueing animator callbacks that outlive the small effect objects that started them. Float and
 * shake share a layer's single extra offset through an ownership mark on the layer, so the last
 * one started wins. Callbacks hold their state in shared pointers and test the layer's lifetime
 * token before they touch its raw pointer, because the layer may be gone by then. Looping effects
 * write their original arguments into the animator's meta text, from which a restart rebuilds
 * them. The page turn builds temporary tiles and hands the picture to the layer at the end.
 */
#include "media/image/layer_effects.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/random.h"
#include "core/utf8.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "platform/render.h"

namespace bramble {

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::string_view kRecordSep = "\x0F";  // U+000F
constexpr std::string_view kFieldSep = "\x0E";   // U+000E

// The count is a minimum, so further fields are accepted and returned too. With the prefix
// "float,", the text "float,3,2.000,5.000" gives "3", "2.000" and "5.000".
std::vector<std::string> FieldsAfter(std::string_view text, std::string_view prefix, std::size_t count) {
    if (!text.starts_with(prefix)) {
        throw FormatError("A state text must begin with \"" + std::string(prefix) + "\": " + std::string(text));
    }
    std::vector<std::string> p = utf8::Split(text.substr(prefix.size()), ",");
    if (p.size() < count) throw FormatError("A state text has too few fields: " + std::string(text));
    return p;
}

// Owns a layer's extra offset while the effect runs: the newest effect claims it, an older one
// then writes nothing, and only the owner puts it back to 0 when it goes.
struct OffsetHolder {
    ImageObj* layer = nullptr;
    std::weak_ptr<void> life;

    // The layer keeps this holder's address as its mark of ownership, so a holder must stay where
    // it is after claiming. Both users keep it inside a shared object for that reason.
    void Claim(ImageObj& l) {
        layer = &l;
        life = l.lifetime();
        l.offsetOwner = this;
    }
    void Set(platform::Vector3 offset) {
        // The lifetime test has to come first: once it has expired, layer dangles and its
        // offsetOwner may not be read.
        if (life.expired() || layer->offsetOwner != this) return;
        layer->offsetpos = offset;
        layer->UpdatePos();
    }
    // Runs when the last callback sharing the holder is dropped, so an effect that is cut short
    // still brings the layer back to rest. If a newer effect has claimed the offset, it is left to
    // that one.
    ~OffsetHolder() {
        if (!layer || life.expired() || layer->offsetOwner != this) return;
        layer->offsetOwner = nullptr;
        layer->offsetpos = platform::Vector3(0.0f, 0.0f, 0.0f);
        layer->UpdatePos();
    }
};

}  // namespace

// --- Wobble --------------------------------------------------------------------------------------

namespace {
// The texture height of a layer's picture of logical height h.
float TextureRows(const ImageObj& img, float h) {
    const std::shared_ptr<ImageData>& image = img.GetImage();
    return image && image->scalever > 1 ? h * static_cast<float>(image->scalever) : h;
}
}  // namespace

// Amplitude and speed are stored as fractions of the logical width: 8 pixels on a picture 800 wide
// become 0.01. A layer whose shader lacks the property is still accepted when curshader is 7.
void Wobble::Apply(ImageObj& img) {
    std::shared_ptr<platform::Material> shared = img.mat();
    const bool declares = shared && shared->shader() && shared->shader()->HasProperty("_Wobble");
    if (!declares && img.curshader != 7) return;
    if (Period == 0) Period = 1;
    const float w = static_cast<float>(img.txwidth());
    const float h = static_cast<float>(img.txheight());
    // Both values are divisors or factors below, so a layer without a size must leave before the
    // material is touched.
    if (w <= 0.0f || h <= 0.0f) return;
    // The parameters need a material to live in, so a renderer that draws with none gets an empty
    // one before material() is asked for it.
    if (!img.sr->drawnMaterial()) img.sr->SetSharedMaterial(std::make_shared<platform::Material>(nullptr));
    std::shared_ptr<platform::Material> m = img.sr->material();
    m->SetFloat("_Wobble", static_cast<float>(Amplitude) / w);
    m->SetFloat("_WobbleSpeed", Speed / w);
    // The program counts the waves over the texture's rows: a hi-res twin has twice as many.
    m->SetFloat("_WobblePeriod", TextureRows(img, h) / static_cast<float>(Period) * 4.0f * kPi);
}

// Reverses Apply with the same width and row count, so the two must change together. Rounding
// absorbs the float error of the division, while the speed keeps its fraction.
Wobble Wobble::ImportFromMaterial(ImageObj& img) {
    std::shared_ptr<platform::Material> m = img.mat();
    if (!m || !m->HasFloat("_Wobble")) return Wobble{0, 0, 0.0f};
    const float w = static_cast<float>(img.txwidth());
    const float h = static_cast<float>(img.txheight());
    Wobble out;
    out.Amplitude = static_cast<std::int32_t>(std::lround(m->GetFloat("_Wobble") * w));
    out.Speed = m->GetFloat("_WobbleSpeed") * w;
    const float period = m->GetFloat("_WobblePeriod");
    // A stored period of 0 would divide by zero, so it reads back as 0, which Apply later turns
    // into 1.
    out.Period = period != 0.0f ? static_cast<std::int32_t>(std::lround(TextureRows(img, h) * 4.0f * kPi / period)) : 0;
    return out;
}

std::string Wobble::Export() const {
    return std::string(kRecordSep) + std::to_string(Amplitude) + std::string(kFieldSep) + number::Format(Speed) +
           std::string(kFieldSep) + std::to_string(Period);
}

Wobble Wobble::Import(std::string_view data) {
    // Left in place, the leading separator would become part of the amplitude field and spoil its
    // number.
    if (data.starts_with(kRecordSep)) data.remove_prefix(kRecordSep.size());
    return Parse(utf8::Split(data, kFieldSep));
}

// Fields after the third are ignored.
Wobble Wobble::Parse(const std::vector<std::string>& p) {
    if (p.size() < 3) throw FormatError("Wobble parameters are amplitude, speed and period");
    Wobble w;
    w.Amplitude = number::ParseInt(p[0]);
    w.Speed = number::ParseFloat(p[1]);
    w.Period = number::ParseInt(p[2]);
    return w;
}

// --- Float ---------------------------------------------------------------------------------------

FloatAnim::FloatAnim(std::int32_t layer) : c(LayerContext::Get().Slot(layer)) {}

void FloatAnim::Run(float Yfreq, float Yamp) {
    if (!c) return;
    // Written as a negated comparison so that NaN is refused along with 0 and negative values. The
    // frequency is a divisor of the duration below.
    if (!(Yfreq > 0.0f)) {
        log::Warning("A float needs a frequency above 0; " + c->Name() + " does not float");
        return;
    }
    yamp = Yamp + 2.0f;
    auto holder = std::make_shared<OffsetHolder>();
    holder->Claim(*c);
    const float amp = yamp;
    // A frequency of 2 gives rounds of about 15.7 seconds. The sine is 0 at both ends of a round,
    // so the loop joins without a jump. The callback owns the holder, and dropping it resets the
    // offset.
    auto a = MakeCallback("fl_" + c->Name(), 31.415928f / Yfreq, [holder, amp](float r) {
        holder->Set(platform::Vector3(0.0f, std::sin(2.0f * kPi * r) * amp, 0.0f));
    });
    // Keeps the amplitude as passed in, without the 2 pixels added above, since Run adds them
    // again on a restart. Dropping two characters turns "ch3" into the slot number "3", and the
    // min keeps substr from throwing on a shorter name.
    a->meta = "float," + c->Name().substr(std::min<std::size_t>(2, c->Name().size())) + "," +
              number::FormatFixed(Yfreq, 3) + "," + number::FormatFixed(Yamp, 3);
    QueueAnimator(std::move(a), 0.0f, false, true);
}

// A slot number out of range or an empty slot yields no layer, and Run then does nothing.
void FloatAnim::Again(std::string_view meta) {
    const std::vector<std::string> p = FieldsAfter(meta, "float,", 3);
    FloatAnim(number::ParseInt(p[0])).Run(number::ParseFloat(p[1]), number::ParseFloat(p[2]));
}

// --- Shake ---------------------------------------------------------------------------------------

ShakeAnim::ShakeAnim(std::int32_t layer) {
    // At most one of c and obj is set, and Run uses that to tell a layer from the view. With
    // neither, Run returns at once.
    if (layer == kWholeView) {
        obj = LayerContext::Get().gameView;
    } else {
        c = LayerContext::Get().Slot(layer);
    }
}

// The distance of v from its nearest whole number is 0 to 0.5, which is stretched to -1 to 1. A
// product of 0 gives -1, 0.25 gives 0 and 0.5 gives 1, so a shake starts at full deflection.
float ShakeAnim::sawtooth(float x, float f) {
    const float v = x * f;
    return std::fabs(v - std::floor(v + 0.5f)) * 4.0f - 1.0f;
}

void ShakeAnim::Run(float t, std::int32_t dir, std::int32_t level, float delay) {
    if (!c && !obj) return;
    if (c ? !c->group.activeInHierarchy() : !obj->activeInHierarchy()) return;
    // The axes get separately drawn frequencies around 13, so that they drift apart instead of
    // moving along one fixed line.
    xfreq = 13.3f + 2.0f * random::Value() - 1.0f;
    yfreq = 13.1f + 2.0f * random::Value() - 1.0f;
    // The view's half is an integer division: level 3 gives 5 pixels on a layer but 2 on the view.
    const float amp = c ? static_cast<float>(level + 2) : static_cast<float>((level + 2) / 2);
    xamp = dir == 2 ? 0.0f : amp;
    yamp = dir == 0 ? 0.0f : amp;
    loop = t < 0.0f;
    const std::string name = c ? c->Name() : obj->name();

    // Shared by the callback's copies and this method, because the ShakeAnim itself may be gone
    // while the shake runs. The self pointer does not own the animator.
    struct State {
        OffsetHolder holder;
        platform::Handle<platform::GameObject> view;
        Animator* self = nullptr;
        float xfreq, yfreq, xamp, yamp;
        bool loop;
    };
    auto st = std::make_shared<State>();
    if (c) st->holder.Claim(*c);
    st->view = obj;
    st->xfreq = xfreq;
    st->yfreq = yfreq;
    st->xamp = xamp;
    st->yamp = yamp;
    st->loop = loop;
    // A negative time only means looping and is no duration, so a looping shake runs in rounds of
    // 1 second.
    auto anim = MakeCallback("qk_" + name, loop ? 1.0f : t, [st](float r) {
        ImageObj* layer = st->holder.life.expired() ? nullptr : st->holder.layer;
        platform::GameObject* view = st->view.get();
        const bool active = layer ? layer->group.activeInHierarchy() : (view && view->activeInHierarchy());
        // A target that is hidden or destroyed ends the looping through the animator's own flag.
        // The self pointer is still null if a step runs before QueueAnimator has returned.
        if (!active && st->self) st->self->loop = false;
        platform::Vector3 offset(0.0f, 0.0f, 0.0f);
        // The final step leaves the offset at zero, so the target comes to rest exactly in place.
        if (r >= 1.0f) {
            if (const auto& stop = LayerContext::Get().stopVibration) stop();
        } else {
            // A timed shake fades out linearly: halfway through, an amplitude of 5 reaches at most
            // 2.5 pixels. A looping one keeps its full strength.
            const float env = st->loop ? 1.0f : 1.0f - r;
            offset = platform::Vector3(st->xamp * sawtooth(r, st->xfreq) * env, st->yamp * sawtooth(r, st->yfreq) * env,
                                       0.0f);
        }
        if (layer) {
            st->holder.Set(offset);
        } else if (view) {
            // The view has no offset owner, so x and y are overwritten outright and its resting
            // place is 0, 0. Only z is carried over.
            const platform::Vector3 p = view->transform().localPosition();
            view->transform().SetLocalPosition(platform::Vector3(offset.x, offset.y, p.z));
        }
    });
    if (loop) {
        // Stores the negative time itself, so that a restart loops again. Timed shakes get no text
        // and are not restarted.
        anim->meta = "shake," + name.substr(std::min<std::size_t>(2, name.size())) + "," + number::Format(t) + "," +
                     std::to_string(dir) + "," + std::to_string(level);
    }
    a = QueueAnimator(std::move(anim), delay, !loop, loop);
    st->self = a;
}

void ShakeAnim::Again(std::string_view meta) {
    const std::vector<std::string> p = FieldsAfter(meta, "shake,", 4);
    // The view's object name goes through the same two-character cut as a slot's, so "viewImg"
    // arrives here as "ewImg". Anything else must be a slot number.
    const std::int32_t target = p[0] == "ewImg" ? kWholeView : number::ParseInt(p[0]);
    ShakeAnim(target).Run(number::ParseFloat(p[1]), number::ParseInt(p[2]), number::ParseInt(p[3]), 0.0f);
}

// --- Page turn -----------------------------------------------------------------------------------

float TurnEffect::DiagonalAngle(float progress, std::int32_t k) {
    // Each diagonal turns during a quarter of the progress, the highest first: diagonal 45 turns
    // from 0 to 0.25 and diagonal 0 from 0.75 to 1. The clamp holds a diagonal at 0 before its
    // turn and at 180 after it.
    return std::clamp((progress * 60.0f + static_cast<float>(k) - 45.0f) / 15.0f, 0.0f, 1.0f) * 180.0f;
}

namespace {

platform::Quaternion TurnRotation(float degrees) {
    // About the axis (-1, 1, 0), normalised.
    const float half = degrees * kPi / 360.0f;
    // Dividing by the square root of 2 normalises the axis and keeps the quaternion at unit
    // length. For 180 degrees it is about (-0.707, 0.707, 0, 0).
    const float s = std::sin(half) / std::sqrt(2.0f);
    return platform::Quaternion(-s, s, 0.0f, std::cos(half));
}

}  // namespace

// Tiles are grouped under one object per diagonal, so 46 rotations a frame move all 510 tiles. A
// second animator, queued to finish later, gives the layer its picture and removes the tiles.
void TurnEffect::Show(ImageObj& objs, std::shared_ptr<ImageData> imgdata, float time) {
    const LayerContext& ctx = LayerContext::Get();
    std::shared_ptr<ImageData> image = imgdata;
    if (!image) {
        image = std::make_shared<ImageData>();
        image->ImageFromBlank("#000000", 1920, 1080);
        if (image->tx) {
            image->tx->pixels.assign(static_cast<std::size_t>(image->tx->width()) * image->tx->height() * 4, 0);
            for (std::size_t i = 0; i < image->tx->pixels.size(); i += 4) image->tx->pixels[i] = 255;  // A of ARGB
        }
    }
    // Holds the picture for as long as the tiles show it. The matching Release is in the end
    // callback.
    image->RefUp();
    // The copy must be made before the sprite is read below, or the old side would show an earlier
    // frame. Without a cross-fade layer the old side has no texture.
    if (ctx.copyViewToXbg) ctx.copyViewToXbg();
    std::shared_ptr<platform::Texture> oldFrame;
    if (ctx.xbg) {
        if (auto* xsr = ctx.xbg->GetComponent<platform::SpriteRenderer>(); xsr && xsr->sprite) {
            oldFrame = xsr->sprite->texture;
        }
    }

    platform::Scene& scene = objs.group.scene();
    platform::GameObject& parent = scene.CreateObject("TurnEffect", &objs.group);
    parent.transform().SetLocalPosition(platform::Vector3(32.0f, 32.0f, -0.1f));
    auto diagonals = std::make_shared<std::vector<platform::Handle<platform::GameObject>>>(kDiagonals);
    const auto shader = platform::Shader::Find("Quad");
    for (std::int32_t i = 0; i < kRows; ++i) {
        for (std::int32_t j = 0; j < kColumns; ++j) {
            const std::int32_t d = i + j;
            auto& slotHandle = (*diagonals)[static_cast<std::size_t>(d)];
            // Diagonals are created when their first tile comes up, since several row and column
            // pairs share one.
            if (!slotHandle) {
                platform::GameObject& diag = scene.CreateObject(std::to_string(d), &parent);
                diag.transform().SetLocalPosition(platform::Vector3(64.0f * d - 960.0f, -540.0f, 0.0f));
                slotHandle = &diag;
            }
            platform::GameObject& tile = scene.CreateObject("tile", slotHandle.get());
            // The diagonal's x of 64 (i + j) - 960 less 64 i leaves 64 j - 960, so the tile lands
            // in its own column and row. The shift runs along the rotation axis, so every tile of
            // a diagonal turns in place about its own centre.
            tile.transform().SetLocalPosition(platform::Vector3(-64.0f * i, 64.0f * i, 0.0f));
            const platform::Vector2 texScale(1.0f / 30.0f, 64.0f / 1080.0f);
            const platform::Vector2 texOffset(static_cast<float>(j) / 30.0f, static_cast<float>(i) * 64.0f / 1080.0f);
            for (std::int32_t side = 0; side < 2; ++side) {
                platform::GameObject& quad = scene.CreateObject(side == 0 ? "old" : "new", &tile);
                quad.transform().SetLocalScale(platform::Vector3(64.0f, 64.0f, 1.0f));
                auto& mr = quad.AddComponent<platform::MeshRenderer>();
                auto m = std::make_shared<platform::Material>(shader, "Quad");
                m->SetTexture("_MainTex", side == 0 ? oldFrame : image->tx);
                m->mainTextureScale = texScale;
                m->mainTextureOffset = texOffset;
                mr.SetSharedMaterial(m);
                // The new side starts half a turn round, and the diagonal's own 180 degrees
                // complete the circle and bring it upright to the front.
                if (side == 1) quad.transform().SetLocalRotation(TurnRotation(180.0f));
            }
        }
    }

    auto progress = std::make_shared<float>(0.0f);
    auto turn = MakeCallback("turn", time, [progress](float r) { *progress = r; });
    // The rotations are written in the late pass, once per frame, before anything reads them.
    turn->lateDel = [progress, diagonals] {
        for (std::size_t k = 0; k < diagonals->size(); ++k) {
            if (platform::GameObject* d = (*diagonals)[k].get()) {
                d->transform().SetLocalRotation(TurnRotation(DiagonalAngle(*progress, static_cast<std::int32_t>(k))));
            }
        }
    };
    QueueAnimator(std::move(turn), 0.0f, true, false);

    platform::Handle<platform::GameObject> parentHandle(&parent);
    std::weak_ptr<void> life = objs.lifetime();
    ImageObj* layer = &objs;
    const bool hasNew = imgdata != nullptr;
    auto holder = std::make_shared<std::shared_ptr<ImageData>>(image);
    // Does its work on the step that reaches 1. The layer may have been destroyed during the turn,
    // in which case only the tiles and the picture reference are cleaned up.
    auto end = MakeCallback("endturn", 0.0f, [holder, life, layer, hasNew, parentHandle, diagonals](float r) {
        if (r < 1.0f || !*holder) return;
        if (!life.expired()) {
            if (hasNew) {
                layer->SetImageData(*holder, true, true);
                layer->SetPivotAbs(static_cast<float>(layer->txwidth()) / 2.0f, static_cast<float>(layer->txheight()) / 2.0f);
            } else {
                layer->SetActive(false);
            }
        }
        // Destroying the parent takes the diagonals, tiles and quads below it along.
        if (platform::GameObject* p = parentHandle.get()) p->scene().Destroy(p);
        ImageData::Release(*holder);
        diagonals->clear();
    });
    // The extra 0.05 seconds let the turn reach its last angle before the tiles are removed.
    QueueAnimator(std::move(end), time + 0.05f, true, false);
}

}  // namespace bramble
