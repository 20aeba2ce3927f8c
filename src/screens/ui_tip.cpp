/*
 * Shows short-lived copies of a hidden template and takes them down by countdown. ShowTip records
 * the request and hands it to ShowTip2, which clones the template, enters the copy in list_ and
 * queues its fade-in and fade-out. Tick, called from Update, counts the entries down, gives
 * expired ones to Remove and lets Layout restack the rest. Removed objects wait in doomed_ until
 * Tick destroys them. The serial from idx_ ties an entry to its animators.
 */
#include "screens/ui_tip.h"

#include <memory>

#include "media/image/animator.h"
#include "platform/clock.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/widgets.h"

namespace bramble {

namespace {

constexpr float kFade = 0.25f;
constexpr float kStayExtra = 1.5f;
constexpr float kDestroyAfter = 0.2f;

// The kinds of animator a tip can own; an id is one of these plus the serial, such as "fo_tip3".
// SerialInUse and Remove both walk this table, so a kind missing here would not be cancelled with
// its tip.
const char* const kPrefixes[] = {"mi_tip", "fo_tip", "mv_tip", "mo_tip"};

bool SerialInUse(std::int32_t n) {
    for (const char* p : kPrefixes)
        if (AnimatorExists(std::string(p) + std::to_string(n))) return true;
    return false;
}

void QueueFade(platform::GameObject& o, const std::string& id, bool in, float delay) {
    auto a = std::make_unique<Animator>(o, id);
    a->InitFade(Animator::GetTime(kFade), in, 1.0f, 1.0f, in ? 0.0f : 1.0f);
    a->uianim = true;
    QueueAnimator(std::move(a), delay, false, false);
}

void QueueMove(platform::GameObject& o, const std::string& id, platform::Vector2 from, platform::Vector2 to, float t,
               float delay, bool skippable) {
    auto a = std::make_unique<Animator>(o, id);
    a->InitMove(Animator::GetTime(t), from, 1.0f, to, 1.0f, 2.0f, 1);
    a->uianim = true;
    QueueAnimator(std::move(a), delay, skippable, false);
}

}  // namespace

UITip::~UITip() {
    if (inst == this) inst = nullptr;
}

void UITip::Start() {
    inst = this;
    tipobj_ = gameObject().Find("tipobj");
    if (tipobj_) tipobj_->SetActive(false);
}

void UITip::Update() { Tick(scene().clock().deltaTime()); }

void UITip::ShowTip(std::string infotext, std::string iconpath, std::int32_t priority, float t, float delay) {
    if (!inst) return;
    // The text is copied because the next call still needs it; the icon path goes into the record
    // only.
    inst->shown_.push_back(Shown{infotext, std::move(iconpath), priority, t, delay});
    inst->ShowTip2(infotext, priority, t, delay);
}

void UITip::ShowTip2(const std::string& infotext, std::int32_t priority, float t, float delay) {
    if (!tipobj_) return;  // no template: the tip is only recorded
    // A serial number whose animators are still live is passed over.
    do {
        ++idx_;
    } while (SerialInUse(idx_));
    platform::GameObject& obj = scene().Clone(*tipobj_, &gameObject());
    TipItem tip;
    // The entry has to outlast its fade-out: with t = 3 and no delay the fade-out is queued for
    // second 3, and the countdown starts at 4.5.
    tip.t = t + kStayExtra;
    tip.idx = idx_;
    tip.priority = priority;
    tip.obj = &obj;
    if (platform::GameObject* tx = obj.Find("tx")) {
        if (auto* text = tx->GetComponent<platform::Text>()) {
            text->SetText(infotext);
            tip.text = text;
        }
    }
    const std::string serial = std::to_string(idx_);
    tip.ain = "mi_tip" + serial;
    tip.aout = "fo_tip" + serial;
    bool placed = false;
    // The first entry of equal priority gives its slot to the new tip. Remove must come before the
    // assignment, which overwrites the serial and the handle it reads. A negative priority skips
    // the search and goes to the end of the list.
    if (priority >= 0) {
        for (TipItem& old : list_) {
            if (old.priority != priority) continue;
            Remove(old);
            old = tip;
            placed = true;
            break;
        }
    }
    if (!placed) list_.push_back(tip);
    obj.SetName("t" + serial);
    obj.SetActive(true);
    QueueFade(obj, tip.ain, true, delay);
    QueueFade(obj, tip.aout, false, t + delay);
}

void UITip::Remove(TipItem& tip) {
    const std::string serial = std::to_string(tip.idx);
    for (const char* p : kPrefixes) CancelAnimator(std::string(p) + serial);
    // The object may already be gone; then cancelling the animators was all there was to do.
    if (platform::GameObject* o = tip.obj.get()) {
        o->SetActive(false);
        doomed_.push_back(Doomed{tip.obj, kDestroyAfter});
    }
}

void UITip::Tick(float dt) {
    // Runs backwards so that an erase does not shift entries still to be visited. An entry that
    // reaches 0 in this frame is removed in the next one.
    for (std::size_t i = list_.size(); i-- > 0;) {
        TipItem& tip = list_[i];
        if (tip.t > 0.0f) {
            tip.t -= dt;
        } else {
            Remove(tip);
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
            del_ = true;
        }
    }
    if (del_) Layout();
    // With no tip left the serials start again at 1; ShowTip2 still passes over those with live
    // animators.
    if (list_.empty()) idx_ = 0;
    for (std::size_t i = doomed_.size(); i-- > 0;) {
        doomed_[i].t -= dt;
        if (doomed_[i].t > 0.0f) continue;
        if (platform::GameObject* o = doomed_[i].obj.get()) scene().Destroy(o);
        doomed_.erase(doomed_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void UITip::Layout() {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        TipItem& tip = list_[i];
        platform::GameObject* o = tip.obj.get();
        if (!o) continue;
        // Slots go downwards in steps of 54: the first entry is at 286, the second at 232.
        const float y = 340.0f - 54.0f * static_cast<float>(i + 1);
        const std::string serial = std::to_string(tip.idx);
        const platform::Vector3 p = o->transform().localPosition();
        // An earlier layout may have left a move under this id; it is cancelled so that two moves
        // do not pull at one object.
        CancelAnimator("mv_tip" + serial);
        QueueMove(*o, "mv_tip" + serial, platform::Vector2(p.x, p.y), platform::Vector2(445.0f, y), 0.5f, 0.0f, true);
        CancelAnimator("mo_tip" + serial);
        tip.aout = "mo_tip" + serial;
        // The slide out begins where the slide in ends, once the time left has passed. The half
        // second added below keeps the entry until it is over: with 2 seconds left, the slide is
        // queued for second 2 with a length of 0.25, and the countdown now ends at 2.5.
        QueueMove(*o, tip.aout, platform::Vector2(445.0f, y), platform::Vector2(920.0f, y), kFade, tip.t, false);
        tip.t += 0.5f;
    }
    del_ = false;
}

}  // namespace bramble
