#include "media/image/animator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/log.h"
#include "media/image/image_obj.h"
#include "platform/render.h"

namespace bramble {

namespace {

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
    if (a.timer) a.timer->active = false;
    return false;
}

}  // namespace

void Animator::MultiFadeStep::Execute(ImageObj& layer) {
    (void)layer;
    log::InfoOnce("Multi-step image changes are not built yet; the step does nothing.");
}

Animator::Animator(platform::GameObject& o, std::string idName) : id(std::move(idName)), obj(&o) {}

Animator::Animator(ImageObj& o, std::string idName) : id(std::move(idName)), obj(&o.group), imgobj(&o) {}

Animator::Animator(DelegateFunc callback, std::string idName) : id(std::move(idName)), delfunc(std::move(callback)) {}

void Animator::NewTimer(float span, std::string timerId) {
    timer = std::make_unique<ObjTiming>(span, false, std::move(timerId));
}

float Animator::Ramp(float x) const {
    if (exponent == 1.0f) return x;
    if (rampType == 1) return std::pow(x, exponent);
    return 1.0f - std::pow(1.0f - x, exponent);
}

void Animator::FindFadeTargets() {
    if (!obj) return;
    sr = obj->GetComponent<platform::SpriteRenderer>();
    rawImage = obj->GetComponent<platform::RawImage>();
    im = rawImage ? nullptr : obj->GetComponent<platform::Image>();
    cg = obj->GetComponent<platform::CanvasGroup>();
}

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
        dv.x = initial < 0.0f ? -target : st.x - target;
    }
    FindFadeTargets();
}

void Animator::InitMultiFade(std::vector<std::unique_ptr<MultiFadeStep>> queue) {
    if (queue.empty()) throw std::invalid_argument("A multi-step image change needs at least one step");
    type = AnimType::MultiFade;
    const MultiFadeStep& last = *queue.back();
    const std::string layerName = imgobj ? imgobj->Name() : (obj ? obj->name() : std::string());
    NewTimer(last.Time + last.FadeTime, "mf_" + layerName);
    fqueue = std::move(queue);
}

void Animator::InitDeact(float t) {
    type = AnimType::Deact;
    NewTimer(GetTime(t), "de_" + (obj ? obj->name() : std::string()));
    rawImage = obj ? obj->GetComponent<platform::RawImage>() : nullptr;
}

void Animator::InitMove(float t, platform::Vector2 startPos, float startScale, platform::Vector2 endPos,
                        float endScale, float exponent_, std::int32_t rampType_) {
    type = AnimType::Move;
    NewTimer(GetTime(t), "mv_" + (obj ? obj->name() : std::string()));
    exponent = exponent_;
    rampType = rampType_;
    st = platform::Vector3(startPos.x, startPos.y, startScale);
    dv = platform::Vector3(endPos.x - startPos.x, endPos.y - startPos.y, endScale - startScale);
}

void Animator::InitRotate(float t, float rbegin, float rend, float exponent_, std::int32_t rampType_) {
    type = AnimType::Rotate;
    NewTimer(GetTime(t), "ro_" + (obj ? obj->name() : std::string()));
    exponent = exponent_;
    rampType = rampType_;
    st = platform::Vector3(0.0f, 0.0f, rbegin);
    dv = platform::Vector3(0.0f, 0.0f, rend - rbegin);
}

void Animator::InitGeneric(float t) {
    type = AnimType::Generic;
    NewTimer(GetTime(t), "ge_" + id);
}

void Animator::ApplyFade(float r) {
    const float alpha = st.x + dv.x * Ramp(r);
    if (sr) {
        sr->color.a = alpha;
    } else if (rawImage) {
        rawImage->color.a = alpha;
    } else if (im) {
        im->color.a = alpha;
    } else if (cg) {
        cg->alpha = alpha;
    }
    if (obj && !obj->activeSelf()) obj->SetActive(true);
}

void Animator::Advance(bool dryrun, float deltaTime) {
    if (delay > 0.0f) {
        delay -= deltaTime;
        return;
    }
    if (!timer) return;
    const float r = timer->r;
    switch (type) {
        case AnimType::Fade:
            ApplyFade(r);
            break;
        case AnimType::MultiFade:
            if (!fqueue.empty()) {
                if (!timer->active || r >= 1.0f) {
                    fqueue.erase(fqueue.begin(), fqueue.end() - 1);
                }
                if (!timer->active || r >= 1.0f || timer->t >= fqueue.front()->Time) {
                    std::unique_ptr<MultiFadeStep> step = std::move(fqueue.front());
                    fqueue.erase(fqueue.begin());
                    if (imgobj) step->Execute(*imgobj);
                }
            }
            break;
        case AnimType::Deact:
            if (r >= 1.0f) {
                if (rawImage && obj) obj->SetActive(false);
                if (imgobj) {
                    imgobj->SetActive(false);
                } else if (obj) {
                    obj->SetActive(false);
                }
            }
            break;
        case AnimType::Move: {
            const float k = Ramp(r);
            const float x = st.x + dv.x * k;
            const float y = st.y + dv.y * k;
            const float s = st.z + dv.z * k;
            if (imgobj) {
                imgobj->SetPosAndScale(x, y, s);
                if (r >= 1.0f && !chain) imgobj->targetpos.x = -5555.0f;
            } else if (obj) {
                obj->transform().SetLocalPosition(platform::Vector3(x, y, s));
            }
            break;
        }
        case AnimType::Rotate: {
            const float angle = st.z + dv.z * Ramp(r);
            if (imgobj) {
                imgobj->SetRotate(angle);
                if (r >= 1.0f && !chain) imgobj->targetrotate = -5400.0f;
            } else if (obj) {
                obj->transform().SetLocalEulerAngles(platform::Vector3(0.0f, 0.0f, angle));
            }
            break;
        }
        case AnimType::Generic:
            if (delfunc) delfunc(r);
            break;
    }
    if (!dryrun) {
        timer->Advance(deltaTime);
        if (loop && timer->r >= 1.0f) timer->Reset();
    }
}

void Animator::LateAdvance() {
    if (lateDel) lateDel();
}

void Animator::Finish(bool force) {
    if (!timer || !timer->active || !(allowCancel || force)) return;
    delay = 0.0f;
    timer->Done();
    // The end state, applied without moving the timer: a looping animator must not restart here.
    Advance(true, 0.0f);
    timer->active = false;
}

// --- AnimatorList -------------------------------------------------------------------------------

class AnimatorList::WalkScope {
public:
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
        if (delayTime == 0.0f && !a.id.empty()) {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (items_[i].dead || items_[i].animator->id != a.id) continue;
                Animator& old = *items_[i].animator;
                old.loop = false;
                SafeFinish(old, true);
                Remove(i);
                break;
            }
        }
        items_.push_back(Entry{std::move(animator), false});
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
        if (a.uianim || !(a.allowCancel || force)) continue;
        SafeFinish(a, force);
        Remove(i);
    }
}

void AnimatorList::CancelName(std::string_view id) {
    WalkScope walk(*this);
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
        if (!items_[i].dead && items_[i].animator->loop) Remove(i);
    }
}

void AnimatorList::FinishSuffix(std::string_view suffix) {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].dead && EndsWith(items_[i].animator->id, suffix)) SafeFinish(*items_[i].animator, true);
    }
}

bool AnimatorList::Exists(std::string_view id) const { return FindFirst(id) != nullptr; }

Animator* AnimatorList::FindFirst(std::string_view id) const {
    for (const Entry& e : items_) {
        if (!e.dead && e.animator->id == id) return e.animator.get();
    }
    return nullptr;
}

void AnimatorList::Process(float deltaTime) {
    WalkScope walk(*this);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].dead) continue;
        Animator& a = *items_[i].animator;
        if (!a.IsActive()) {
            Remove(i);
            continue;
        }
        try {
            a.Advance(false, deltaTime);
        } catch (const std::exception& e) {
            LogAnimatorError(a, "advancing", e.what());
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
    if (walking_ > 0) {
        for (Entry& e : items_) e.dead = true;
    } else {
        items_.clear();
    }
}

}  // namespace bramble
