/*
 * Runs timed changes of layers and objects: fades, moves, rotations, image sequences and
 * callbacks. An Init method gives an Animator its type, timer and start and delta values (st, dv).
 * QueueAnimator then hands it to the current AnimatorList, whose Process advances it until it is
 * no longer active. Finish jumps to the end state, and cancelling by name or suffix does the same
 * before removal. Ids tie the work on one target together, since queueing without a delay first
 * finishes an earlier animator of that id. Entries are erased only when no walk over the list is
 * running.
 */
#include "media/image/animator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/image/cutin.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "media/image/layer_effects.h"
#include "platform/render.h"

namespace bramble {

namespace {

// An empty suffix matches every id.
bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void LogAnimatorError(const Animator& a, std::string_view what, std::string_view message) {
    log::Error("Animator \"" + a.id + "\" failed while " + std::string(what) + ": " + std::string(message));
}

// Finish(force) that never throws: an error is logged. Returns false when the finish threw.
bool SafeFinish(Animator& a, bool force) {
    try {
        a.Finish(force);
        return true;
    } catch (const std::exception& e) {
        LogAnimatorError(a, "finishing", e.what());
    } catch (...) {
        LogAnimatorError(a, "finishing", "unknown error");
    }
    // Finish clears this flag as its last step, which a throw skips; without this line the timer
    // would stay active after a failed finish.
    if (a.timer) a.timer->active = false;
    return false;
}

}  // namespace

// --- Multi-fade steps ---------------------------------------------------------------------------

void Animator::MultiFadeStep::Execute(ImageObj& layer) {
    const LayerContext& ctx = LayerContext::Get();
    if (ctx.Skipping()) return;
    std::shared_ptr<ImageData> img = ctx.Grab(Name);
    layer.group.SetActive(true);
    // Only an image with the layer's own logical size is cross-faded; one of another size goes
    // through SetImageData instead. When Grab gives no image the layer keeps its picture but has
    // still been made active.
    if (img && img->logicalwidth() == layer.txwidth() && img->logicalheight() == layer.txheight()) {
        layer.SetImageData_XFade(img, FadeTime, 0.0f);
    } else if (img) {
        layer.SetImageData(img, true, true);
    }
    const bool suppressed = ctx.speakerThumbSuppressed && *ctx.speakerThumbSuppressed;
    if (!ChangeSpeakerThumb || suppressed || !ctx.speakerThumb || !img) return;
    const float h = static_cast<float>(img->height());
    // The thumb is cross-faded only if the new image is as tall as the recorded height. Otherwise
    // the image is set through SetImageData and its height recorded, so the next step of equal
    // height can fade.
    if (ctx.speakerThumbHeight && *ctx.speakerThumbHeight == h) {
        ctx.speakerThumb->SetImageData_XFade(img, FadeTime, 0.0f);
    } else {
        ctx.speakerThumb->SetImageData(img, true, true);
        if (ctx.speakerThumbHeight) *ctx.speakerThumbHeight = h;
    }
}

void Animator::MultiFadeMoveStep::Execute(ImageObj& layer) {
    // A layer with a clip moves by scrolling the clip's picture, any other by moving the layer
    // itself. Both read the same command text, and FadeTime is the leg length until the command
    // gives its own.
    if (layer.clip) {
        CutinAnimStep step;
        ScheduleShortAnimation(layer, Name, FadeTime, step);
    } else {
        DefaultAnimStep step;
        ScheduleShortAnimation(layer, Name, FadeTime, step);
    }
}

void Animator::MultiFadeVibrateStep::Execute(ImageObj& layer) {
    // The first character is skipped by its byte length, as it may take several bytes in UTF-8.
    // The rest is "level,ms": "v3,500" shakes at level 3 for 0.5 seconds. Text without a comma
    // throws FormatError.
    const std::size_t skip = utf8::ByteOffset(Name, 1);
    const std::string_view text = skip == std::string::npos ? std::string_view() : std::string_view(Name).substr(skip);
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) throw FormatError("A vibration step needs \"level,ms\": " + Name);
    const std::int32_t level = number::ParseInt(text.substr(0, comma));
    const std::int32_t ms = number::ParseInt(text.substr(comma + 1));
    ShakeAnim(layer.slot).Run(static_cast<float>(ms) / 1000.0f, 4, level, 0.0f);
}

void Animator::MultiFadeStopVibrateStep::Execute(ImageObj& layer) { CancelAnimator("qk_" + layer.Name()); }

void Animator::MultiFadeEraseStep::Execute(ImageObj& layer) {
    layer.CancelAnimPos();
    if (layer.group.activeSelf()) layer.SetImageData_XFade(nullptr, 0.5f, 0.0f);
}

// --- Short moves ---------------------------------------------------------------------------------

void Animator::DefaultAnimStep::Schedule(ImageObj& o, float t, float delay, platform::Vector2 start,
                                         platform::Vector2 end, float exponent, std::int32_t rampType) {
    // A leg that goes nowhere queues nothing, but the caller still counts its time, so the legs
    // after it keep their start times.
    const platform::Vector2 d = end - start;
    if (d.x * d.x + d.y * d.y < 1e-10f) return;
    // All legs of a layer share this id. The one with delay 0 finishes whatever move came before;
    // the delayed ones are queued beside it and run in turn.
    auto a = std::make_unique<Animator>(o, "mv_" + o.Name());
    a->InitMove(t, start, o.m_scale, end, o.m_scale, exponent, rampType);
    QueueAnimator(std::move(a), delay, true, false);
}

platform::Vector2 Animator::DefaultAnimStep::GetPos(ImageObj& o) { return o.curpos; }

void Animator::DefaultAnimStep::Ended(ImageObj& o, platform::Vector2 end) {
    o.curlegacypos = LegacyPosFor(o, end, o.m_scale);
    o.targetpos = end;
    o.targetscale = o.m_scale;
}

namespace {

// The depth z whose scale (ImageObj::ZtoScale, falling as z grows) is `scale`.
float DepthForScale(float scale) {
    // At 1 and above the scale is linear in depth, so it is inverted directly: a scale of 1.311
    // gives z = -200.
    if (scale >= 1.0f) return (1.0f - scale) / 0.001555f;
    float lo = 0.0f, hi = 2040.0f;  // ZtoScale(2040) is just above 0
    if (scale <= ImageObj::ZtoScale(hi)) return hi;
    for (int k = 0; k < 40; ++k) {
        // Scale falls as depth grows, so a scale still too large at mid means the wanted depth
        // lies further on, and lo moves up.
        const float mid = (lo + hi) / 2.0f;
        (ImageObj::ZtoScale(mid) > scale ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0f;
}

}  // namespace

platform::Vector3 Animator::LegacyPosFor(const ImageObj& layer, platform::Vector2 pos, float scale) {
    float z = layer.curlegacypos.z;
    // The present depth is kept if it already yields this scale, which avoids the small error of
    // converting a scale back to a depth.
    if (std::fabs(ImageObj::ZtoScale(z) - scale) > 1e-6f) z = DepthForScale(scale);
    const float s = ImageObj::ZtoScale(z);
    // Legacy coordinates are those before scaling: at scale 0.5 the position (100, 50) becomes
    // (200, 100). A scale of 0 cannot be divided by, so the position is then stored unchanged.
    return s > 0.0f ? platform::Vector3(pos.x / s, pos.y / s, z) : platform::Vector3(pos.x, pos.y, z);
}

void Animator::CutinAnimStep::Schedule(ImageObj& o, float t, float delay, platform::Vector2 start,
                                       platform::Vector2 end, float exponent, std::int32_t rampType) {
    (void)start, (void)exponent, (void)rampType;
    // The callback may run after the layer has gone, so it holds a weak lifetime token and tests
    // it before touching the raw pointer.
    std::weak_ptr<void> life = o.lifetime();
    ImageObj* layer = &o;
    QueueAnimator(MakeCallback("mv_" + o.Name(), 0.0f,
                               [life, layer, t, end](float r) {
                                   // The callback does its work only at the end of its own timer,
                                   // which is given length 0. The queue delay sets when the scroll
                                   // begins, and the clip then does the move itself over t
                                   // seconds.
                                   if (r < 1.0f || life.expired() || !layer->clip) return;
                                   layer->clip->EndAlpha = 1.0f;
                                   layer->clip->MoveTime = t;
                                   layer->clip->ScrollFromCurrentPos(platform::Vector2(end.x, -end.y));
                               }),
                  delay, true, false);
}

platform::Vector2 Animator::CutinAnimStep::GetPos(ImageObj& o) {
    if (!o.clip) return o.curpos;
    // The end position holds y negated (texture pixels, y upwards); the base is read back in the
    // script's convention, so the targets written from it land where they are meant to.
    return platform::Vector2(o.clip->EndPos.x, -o.clip->EndPos.y);
}

namespace {

// A decimal number at `i` (digits and one "."), advancing `i`; none when there is no digit.
std::optional<float> ReadNumber(std::string_view text, std::size_t& i) {
    const std::size_t begin = i;
    bool digits = false;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
        digits = digits || text[i] != '.';
        ++i;
    }
    // A lone "." holds no digit and gives none, though `i` has already moved past it. A run such
    // as "1.2.3" is taken whole and left to the float parser to judge.
    if (!digits) return std::nullopt;
    return number::TryParseFloat(text.substr(begin, i - begin));
}

}  // namespace

// Reads a chain of moves, each a direction, a distance and options after commas, and schedules
// them one after another through stepFunc. Returns the total time in seconds. A malformed number
// throws FormatError, but legs already scheduled by then stay queued.
float Animator::ScheduleShortAnimation(ImageObj& imgobj, std::string_view command, float stepLength,
                                       IScheduleShortAnimationStep& stepFunc) {
    const platform::Vector2 base = stepFunc.GetPos(imgobj);
    platform::Vector2 cur = base;
    float delay = 0.0f;
    std::size_t i = 0;
    const auto bad = [&] {
        return FormatError("Input string was not in a correct format: short move \"" + std::string(command) + "\"");
    };
    // A command needs at least a direction and one digit, so a single character left at the end is
    // ignored.
    while (i + 1 < command.size()) {
        const char dir = command[i++];
        const std::optional<float> n = ReadNumber(command, i);
        if (!n) throw bad();
        bool noret = false;
        bool sin = false;
        while (i < command.size() && command[i] == ',') {
            ++i;
            const std::string_view rest = command.substr(i);
            if (rest.size() >= 5 && rest.starts_with("noret")) {
                noret = true;
                i += 5;
            } else if (rest.size() >= 3 && rest.starts_with("sin")) {
                sin = true;
                i += 3;
            } else {
                const std::optional<float> len = ReadNumber(command, i);
                if (!len) throw bad();
                // The length is in milliseconds for the way out and back together: ">20,400" sets
                // 0.2 seconds a leg, 0.4 in all. With "noret" only one such leg runs. The value
                // also holds for later commands in the chain until another is given.
                stepLength = *len / 2000.0f;
            }
        }
        // Distances count from the base, not from where the last move stopped. After ">20,noret",
        // a "^10" goes from 20 right of the base to 10 above it and is no longer to the right.
        platform::Vector2 target = base;
        switch (dir) {
            case '<': target.x -= *n; break;
            case '>': target.x += *n; break;
            case '^': target.y -= *n; break;
            case '_': target.y += *n; break;
            default: break;
        }
        const float exponent = sin ? 3.0f : 1.0f;
        // With "sin" the way out slows towards its end and the way back starts slowly, so the
        // motion is gentle at the turning point. With exponent 1 the ramp type has no effect.
        stepFunc.Schedule(imgobj, stepLength, delay, cur, target, exponent, sin ? 0 : 1);
        delay += stepLength;
        if (noret) {
            cur = target;
        } else {
            stepFunc.Schedule(imgobj, stepLength, delay, target, base, exponent, sin ? 1 : 0);
            delay += stepLength;
            cur = base;
        }
    }
    const platform::Vector2 moved = cur - base;
    // Only a chain that ends away from its base changes the layer's recorded position; one that
    // returns leaves the records alone.
    if (moved.x * moved.x + moved.y * moved.y >= 1e-10f) stepFunc.Ended(imgobj, cur);
    return delay;
}

// --- Move list -----------------------------------------------------------------------------------

void Animator::AddMove(float x, float y, float z, float r, float tp, float t) {
    // The queue is flat, six floats a step, and ExecMoveList reads it back in this order and
    // stride. Here x, y, z and r are changes, tp is an absolute transparency and t is the step's
    // length.
    rqueue.insert(rqueue.end(), {x, y, z, r, tp, t});
}

void Animator::ExecMoveList() {
    ImageObj* l = layer();
    if (!l) {
        rqueue.clear();
        return;
    }
    const std::string name = l->Name();
    platform::Vector2 pos = l->curpos;
    float scale = l->m_scale;
    float angle = l->rotate;
    float alpha = l->alpha();
    float runDelay = 0.0f;
    Animator* lastMove = nullptr;
    Animator* lastRot = nullptr;
    // The steps are taken out before any is queued, because queueing can finish other animators
    // and run their code. The clear gives the moved-from vector a known, empty state.
    const std::vector<float> steps = std::move(rqueue);
    rqueue.clear();
    for (std::size_t k = 0; k + 6 <= steps.size(); k += 6) {
        const float x = steps[k], y = steps[k + 1], z = steps[k + 2], r = steps[k + 3], tp = steps[k + 4],
                    t = steps[k + 5];
        const platform::Vector2 endPos = pos + platform::Vector2(x, y);
        const float endScale = scale + z;
        if (x != 0.0f || y != 0.0f || z != 0.0f) {
            auto a = std::make_unique<Animator>(*l, "mv_" + name);
            a->InitMove(t, pos, scale, endPos, endScale, 1.0f, 0);
            // Each step starts out as chained, so reaching its end does not overwrite the layer's
            // targets while later steps still have to run. The mark is taken off the last move and
            // the last rotation after the loop.
            a->chain = true;
            lastMove = QueueAnimator(std::move(a), runDelay, false, false);
        }
        pos = endPos;
        scale = endScale;
        if (r != 0.0f) {
            auto a = std::make_unique<Animator>(*l, "ro_" + name);
            a->InitRotate(t, angle, angle + r, 1.0f, 0);
            a->chain = true;
            lastRot = QueueAnimator(std::move(a), runDelay, false, false);
            angle += r;
        }
        // A negative tp leaves the alpha as it is. Otherwise 0 is opaque and 256 fully clear, so
        // 64 gives an alpha of 0.75.
        if (tp >= 0.0f) {
            const float target = 1.0f - tp / 256.0f;
            if (target != alpha) {
                auto a = std::make_unique<Animator>(l->body, "fx_" + name);
                if (target > alpha) {
                    // InitFade takes an end alpha when fading in but an amount to lose when fading
                    // out. Going from 1.0 to 0.75 therefore passes 0.25 with 1.0 as the start.
                    a->InitFade(t, true, target, 1.0f, alpha);
                } else {
                    a->InitFade(t, false, alpha - target, 1.0f, alpha);
                }
                QueueAnimator(std::move(a), runDelay, false, false);
                alpha = target;
            }
        }
        // Time moves on even if the step changed nothing, so a step of zeros with a negative tp
        // acts as a pause.
        runDelay += t;
    }
    if (lastMove) lastMove->chain = false;
    if (lastRot) lastRot->chain = false;
    // The targets are written after queueing, since finishing an older move or rotation of this
    // layer there may overwrite them.
    l->targetpos = pos;
    l->targetscale = scale;
    l->targetrotate = angle;
    // The script's next position counts from where the list ends.
    l->curlegacypos = LegacyPosFor(*l, pos, scale);
}

// --- Animator ------------------------------------------------------------------------------------

Animator::Animator(platform::GameObject& o, std::string idName) : id(std::move(idName)), obj(&o), hadObj_(true) {}

// The layer's lifetime token is kept beside the raw pointer, and layer() gives the pointer out
// only while the token lives.
Animator::Animator(ImageObj& o, std::string idName)
    : id(std::move(idName)), obj(&o.group), imgobj_(&o), imgLife_(o.lifetime()), hadObj_(true), hadLayer_(true) {}

Animator::Animator(DelegateFunc callback, std::string idName) : id(std::move(idName)), delfunc(std::move(callback)) {}

ImageObj* Animator::layer() const { return hadLayer_ && !imgLife_.expired() ? imgobj_ : nullptr; }

// The had flags tell a target that has gone from one that was never given. A pure callback has
// neither and always counts as alive.
bool Animator::TargetsAlive() const {
    if (hadLayer_ && imgLife_.expired()) return false;
    if (hadObj_ && !obj) return false;
    return true;
}

std::string Animator::TargetName() const {
    platform::GameObject* o = obj.get();
    return o ? o->name() : std::string();
}

void Animator::NewTimer(float span, std::string timerId) {
    timer = std::make_unique<ObjTiming>(span, false, std::move(timerId));
}

float Animator::Ramp(float x) const {
    if (exponent == 1.0f) return x;
    // Type 1 starts slowly and any other type ends slowly. At exponent 3 the halfway point x = 0.5
    // gives 0.125 for type 1 and 0.875 otherwise.
    if (rampType == 1) return std::pow(x, exponent);
    return 1.0f - std::pow(1.0f - x, exponent);
}

void Animator::FindFadeTargets() {
    platform::GameObject* o = obj.get();
    if (!o) return;
    sr = o->GetComponent<platform::SpriteRenderer>();
    rawImage = o->GetComponent<platform::RawImage>();
    im = rawImage ? nullptr : o->GetComponent<platform::Image>();
    cg = o->GetComponent<platform::CanvasGroup>();
}

// Sets up an alpha change. `target` is the end alpha for a fade in, but the amount to take away
// for a fade out. A negative `initial` means no start was given: fading in then begins at 0 and
// fading out at 1.
void Animator::InitFade(float t, bool fadeIn, float target, float exponent_, float initial) {
    type = AnimType::Fade;
    NewTimer(GetTime(t), "fa_" + id);
    exponent = exponent_;
    rampType = 0;
    if (fadeIn) {
        st.x = std::max(initial, 0.0f);
        dv.x = target - st.x;
    } else {
        st.x = initial >= 0.0f ? initial : 1.0f;
        dv.x = -target;
    }
    FindFadeTargets();
    RecordSlotFadeEnd();
}

void Animator::RetargetFadeIn(float target) {
    // A falling fade is left alone. For the others the start stays and only the distance changes,
    // so the alpha can jump if this is called midway.
    if (type != AnimType::Fade || dv.x < 0.0f) return;
    dv.x = target - st.x;
    RecordSlotFadeEnd();
}

std::optional<float> Animator::FadeEnd() const {
    if (type != AnimType::Fade || !IsActive()) return std::nullopt;
    return st.x + dv.x;
}

void Animator::RecordSlotFadeEnd() {
    // A fade of a sprite slot's body records where the slot's colour ends (the snapshot of a line
    // shown mid-fade keeps the end state).
    platform::GameObject* o = obj.get();
    // The slot is found through the object's grandparent, whose name must be "ch" and a number:
    // "ch12" leads to slot 12. For any other name, or a number without a slot, nothing is
    // recorded.
    platform::GameObject* grand = o && o->parent() ? o->parent()->parent() : nullptr;
    if (grand && grand->name().size() > 2 && grand->name().starts_with("ch")) {
        if (const auto n = number::TryParseInt(std::string_view(grand->name()).substr(2))) {
            if (ImageObj* slotLayer = LayerContext::Get().Slot(*n)) {
                platform::Color c = slotLayer->color();
                c.a = st.x + dv.x;
                slotLayer->targetcolor = c;
            }
        }
    }
}

void Animator::InitMultiFade(std::vector<std::unique_ptr<MultiFadeStep>> queue) {
    if (queue.empty()) return;
    type = AnimType::MultiFade;
    // The timer runs until the last step's own fade is over: a last step at 2 seconds with a 0.5
    // second fade gives 2.5. The queue must be in order of time, as Advance looks only at its
    // front.
    const MultiFadeStep& last = *queue.back();
    ImageObj* l = layer();
    NewTimer(last.Time + last.FadeTime, "mf_" + (l ? l->Name() : TargetName()));
    fqueue = std::move(queue);
}

void Animator::InitDeact(float t) {
    type = AnimType::Deact;
    NewTimer(GetTime(t), "de_" + TargetName());
    platform::GameObject* o = obj.get();
    rawImage = o ? o->GetComponent<platform::RawImage>() : nullptr;
}

void Animator::InitMove(float t, platform::Vector2 startPos, float startScale, platform::Vector2 endPos,
                        float endScale, float exponent_, std::int32_t rampType_) {
    type = AnimType::Move;
    NewTimer(GetTime(t), "mv_" + TargetName());
    exponent = exponent_;
    rampType = rampType_;
    // The z part carries the scale through the move. For an object without a layer, Advance writes
    // that value as the local z position instead.
    st = platform::Vector3(startPos.x, startPos.y, startScale);
    dv = platform::Vector3(endPos.x - startPos.x, endPos.y - startPos.y, endScale - startScale);
}

void Animator::InitRotate(float t, float rbegin, float rend, float exponent_, std::int32_t rampType_) {
    type = AnimType::Rotate;
    NewTimer(GetTime(t), "ro_" + TargetName());
    exponent = exponent_;
    rampType = rampType_;
    // Only z is used, for the angle. Nothing is wrapped, so going from 350 to 370 turns 20 degrees
    // forward.
    st = platform::Vector3(0.0f, 0.0f, rbegin);
    dv = platform::Vector3(0.0f, 0.0f, rend - rbegin);
}

void Animator::InitGeneric(float t) {
    type = AnimType::Generic;
    NewTimer(GetTime(t), "ge_" + id);
}

void Animator::ApplyFade(float r) {
    const float alpha = st.x + dv.x * Ramp(r);
    // Just one component gets the alpha, the first one found in this order, so a canvas group
    // counts only on an object without a sprite or image.
    if (platform::SpriteRenderer* s = sr.get()) {
        s->color.a = alpha;
    } else if (platform::RawImage* ri = rawImage.get()) {
        ri->color.a = alpha;
    } else if (platform::Image* i = im.get()) {
        i->color.a = alpha;
    } else if (platform::CanvasGroup* g = cg.get()) {
        g->alpha = alpha;
    }
    platform::GameObject* o = obj.get();
    if (o && !o->activeSelf()) o->SetActive(true);
}

void Animator::Advance(bool dryrun, float deltaTime) {
    if (!TargetsAlive()) {
        // The object or layer it was made for has gone: dropped by the next pass.
        if (timer) timer->active = false;
        return;
    }
    // The pass that uses up the delay also returns here, so the animation starts on the next pass
    // and any time left over from the delay is dropped.
    if (delay > 0.0f) {
        delay -= deltaTime;
        return;
    }
    if (!timer) return;
    // Progress is read before the timer moves at the bottom, so a pass applies what the one before
    // it had reached.
    const float r = timer->r;
    ImageObj* l = layer();
    platform::GameObject* o = obj.get();
    switch (type) {
        case AnimType::Fade:
            ApplyFade(r);
            break;
        case AnimType::MultiFade:
            if (!fqueue.empty()) {
                // At most one step runs in a pass. Once the timer has ended, the steps not yet
                // reached are dropped except the last, so a finished sequence shows its final step
                // without playing those between.
                const bool ended = !timer->active || r >= 1.0f;
                if (ended) fqueue.erase(fqueue.begin(), fqueue.end() - 1);
                if (ended || timer->t >= fqueue.front()->Time) {
                    // The step leaves the queue before it runs, so one that throws is not run a
                    // second time.
                    std::unique_ptr<MultiFadeStep> step = std::move(fqueue.front());
                    fqueue.erase(fqueue.begin());
                    if (l) step->Execute(*l);
                }
            }
            break;
        case AnimType::Deact:
            if (r >= 1.0f) {
                if (rawImage && o) o->SetActive(false);
                if (l) {
                    l->SetActive(false);
                } else if (o) {
                    o->SetActive(false);
                }
            }
            break;
        case AnimType::Move: {
            const float k = Ramp(r);
            const float x = st.x + dv.x * k;
            const float y = st.y + dv.y * k;
            const float s = st.z + dv.z * k;
            if (l) {
                l->SetPosAndScale(x, y, s);
                // A chained move skips this, so the targets written by ExecMoveList stay in place
                // until its last move ends.
                if (r >= 1.0f && !chain) l->targetpos.x = -5555.0f;
            } else if (o) {
                o->transform().SetLocalPosition(platform::Vector3(x, y, s));
            }
            break;
        }
        case AnimType::Rotate: {
            const float angle = st.z + dv.z * Ramp(r);
            if (l) {
                l->SetRotate(angle);
                if (r >= 1.0f && !chain) l->targetrotate = -5400.0f;
            } else if (o) {
                o->transform().SetLocalEulerAngles(platform::Vector3(0.0f, 0.0f, angle));
            }
            break;
        }
        case AnimType::Generic:
            // The callback is called on every pass with the current progress, so one meant to act
            // once must test r itself, as the cut-in scroll does.
            if (delfunc) delfunc(r);
            break;
    }
    // A dry run applies the current state and leaves the timer alone; Queue uses it to show a
    // fade's start and Finish to show an end.
    if (!dryrun) {
        timer->Advance(deltaTime);
        if (loop && timer->r >= 1.0f) timer->Reset();
    }
}

void Animator::LateAdvance() {
    if (lateDel && TargetsAlive()) lateDel();
}

void Animator::Finish(bool force) {
    if (!timer || !timer->active || !(allowCancel || force)) return;
    // The delay has to go first, or Advance would return while it is pending and the end state
    // would never be applied.
    delay = 0.0f;
    timer->Done();
    // The end state, applied without moving the timer: a looping animator must not restart here.
    Advance(true, 0.0f);
    timer->active = false;
}

// --- Free helpers --------------------------------------------------------------------------------

Animator* QueueAnimator(std::unique_ptr<Animator> animator, float delayTime, bool skippable, bool looping) {
    // Without a current list the animator is destroyed and null returned. Otherwise the list owns
    // it, and the pointer holds only until the list removes the entry.
    AnimatorList* list = AnimatorList::Current();
    if (!list || !animator) return nullptr;
    return &list->Queue(std::move(animator), delayTime, skippable, looping);
}

void CancelAnimator(std::string_view id) {
    if (AnimatorList* list = AnimatorList::Current()) list->CancelName(id);
}

void CancelAnimatorSuffix(std::string_view suffix) {
    if (AnimatorList* list = AnimatorList::Current()) list->CancelSuffix(suffix);
}

bool AnimatorExists(std::string_view id) {
    AnimatorList* list = AnimatorList::Current();
    return list && list->Exists(id);
}

std::unique_ptr<Animator> MakeCallback(std::string id, float t, Animator::DelegateFunc callback) {
    auto a = std::make_unique<Animator>(std::move(callback), std::move(id));
    a->InitGeneric(t);
    return a;
}

// --- AnimatorList -------------------------------------------------------------------------------

class AnimatorList::WalkScope {
public:
    // Marks a walk over the entries. Walks nest when an animator's code queues or cancels others,
    // and only the end of the outermost one erases dead entries, so indexes and references in
    // outer walks stay good.
    explicit WalkScope(AnimatorList& list) : list_(list) { ++list_.walking_; }
    ~WalkScope() {
        if (--list_.walking_ == 0) list_.Sweep();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    AnimatorList& list_;
};

void AnimatorList::Remove(std::size_t index) {
    if (walking_ > 0) {
        // The entry keeps its place until the sweep. Each loop over the list therefore has to skip
        // dead entries.
        items_[index].dead = true;
    } else {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void AnimatorList::Sweep() {
    std::erase_if(items_, [](const Entry& e) { return e.dead; });
}

Animator& AnimatorList::Queue(std::unique_ptr<Animator> animator, float delayTime, bool skippable, bool looping) {
    if (!animator) throw std::invalid_argument("Queue needs an animator");
    Animator& a = *animator;
    {
        WalkScope walk(*this);
        // Only a named animator without a delay takes the place of an earlier one, and only of the
        // first with its id. Delayed ones are added beside it, which lets a move list queue
        // several steps under the same id.
        if (delayTime == 0.0f && !a.id.empty()) {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (items_[i].dead || items_[i].animator->id != a.id) continue;
                Animator& old = *items_[i].animator;
                old.loop = false;
                // The old animator reaches its end state before the new one is added, so the new
                // one's values are the last to be applied.
                SafeFinish(old, true);
                Remove(i);
                break;
            }
        }
        items_.push_back(Entry{std::move(animator), false});
        // A fade shows its starting alpha now and not only at the next Process. The delay is set
        // further down because Advance does nothing while one is pending.
        if (a.type == Animator::AnimType::Fade) {
            try {
                a.Advance(true, 0.0f);
            } catch (const std::exception& e) {
                LogAnimatorError(a, "starting", e.what());
            }
        }
    }
    a.loop = looping;
    a.allowCancel = skippable;
    a.delay = delayTime;
    return a;
}

void AnimatorList::FinishAll(bool force) {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead) continue;
        Animator& a = *items_[i].animator;
        // Animators marked uianim are left running even when force is set.
        if (a.uianim || !(a.allowCancel || force)) continue;
        SafeFinish(a, force);
        Remove(i);
    }
}

void AnimatorList::CancelName(std::string_view id) {
    WalkScope walk(*this);
    // Every animator with this id is finished, delayed ones too. The size is read anew on each
    // turn, so one queued under the same id while another finishes is caught as well.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead || items_[i].animator->id != id) continue;
        SafeFinish(*items_[i].animator, true);
        Remove(i);
    }
}

void AnimatorList::CancelSuffix(std::string_view suffix) {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead || !EndsWith(items_[i].animator->id, suffix)) continue;
        SafeFinish(*items_[i].animator, true);
        Remove(i);
    }
}

void AnimatorList::CancelLoops() {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Loops are removed without Finish, so their target keeps the state last applied.
        if (!items_[i].dead && items_[i].animator->loop) Remove(i);
    }
}

void AnimatorList::FinishSuffix(std::string_view suffix) {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Finished animators stay in the list here, unlike in CancelSuffix; the next Process finds
        // them inactive and removes them.
        if (!items_[i].dead && EndsWith(items_[i].animator->id, suffix)) SafeFinish(*items_[i].animator, true);
    }
}

bool AnimatorList::Exists(std::string_view id) const { return FindFirst(id) != nullptr; }

Animator* AnimatorList::FindFirst(std::string_view id) const {
    // Entries stand in the order they were queued, so the earliest one with this id wins, even if
    // it is still delayed or already finished.
    for (const Entry& e : items_) {
        if (!e.dead && e.animator->id == id) return e.animator.get();
    }
    return nullptr;
}

void AnimatorList::Process(float deltaTime) {
    WalkScope walk(*this);
    // An animator queued by another during this pass lands at the end of the list and is advanced
    // in the same pass.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead) continue;
        Animator& a = *items_[i].animator;
        // Removal comes at the start of a later turn, so an animator that ends in one pass is
        // still in the list until the next.
        if (!a.IsActive()) {
            Remove(i);
            continue;
        }
        try {
            a.Advance(false, deltaTime);
        } catch (const std::exception& e) {
            LogAnimatorError(a, "advancing", e.what());
            // After a failure the end state is tried once. If that works the entry is inactive and
            // goes in the next pass; if it throws too, the entry is removed now.
            if (!SafeFinish(a, true)) Remove(i);
        } catch (...) {
            LogAnimatorError(a, "advancing", "unknown error");
            if (!SafeFinish(a, true)) Remove(i);
        }
    }
}

void AnimatorList::LateProcess() {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead) continue;
        Animator& a = *items_[i].animator;
        if (!a.IsActive() || !a.lateDel) continue;
        try {
            a.LateAdvance();
        } catch (const std::exception& e) {
            // A failing late step is only logged: the animator stays active, and the step runs
            // again on the next pass.
            LogAnimatorError(a, "running its late step", e.what());
        }
    }
}

bool AnimatorList::AnyActiveNonUI() const {
    return std::any_of(items_.begin(), items_.end(),
                       [](const Entry& e) { return !e.dead && !e.animator->uianim && e.animator->IsActive(); });
}

bool AnimatorList::AllLoopOrDelayed() const {
    return std::all_of(items_.begin(), items_.end(),
                       [](const Entry& e) { return e.dead || e.animator->loop || e.animator->delay > 0.0f; });
}

std::size_t AnimatorList::size() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const Entry& e) { return !e.dead; }));
}

std::vector<Animator*> AnimatorList::Live() const {
    std::vector<Animator*> out;
    for (const Entry& e : items_) {
        if (!e.dead) out.push_back(e.animator.get());
    }
    return out;
}

void AnimatorList::Clear() {
    // Nothing is finished, so targets stay as they were last drawn. During a walk the entries are
    // only marked, because the walk may still be using one of them.
    if (walking_ > 0) {
        for (Entry& e : items_) e.dead = true;
    } else {
        items_.clear();
    }
}

}  // namespace bramble
