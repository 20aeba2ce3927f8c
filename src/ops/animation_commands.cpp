/*
 * Carries out the character commands on a layer's anim object, at once or through named animators.
 * A queued callback holds a plain pointer to the layer, so the layer must outlive it, and it tests
 * anim on use because the character may be gone by then.
 */
#include "ops/animation_commands.h"

#include <memory>

#include "media/image/animator.h"
#include "media/image/character_animation.h"
#include "media/image/image_obj.h"

namespace bramble::anim_commands {

bool ShowAnimation(ImageObj& layer, const std::string& name, std::int32_t diff, float x, float y, float scale,
                   bool clip, bool wait) {
    // A hide still pending from a fade to 0 would switch off the layer that is shown here.
    CancelAnimator("de_" + layer.Name());
    layer.SetPosAndScale(x, y, scale);
    layer.SetOrder(2, false);
    layer.SetActive(true);
    layer.anim = std::make_unique<CharacterAnimation>(layer, name, diff, clip, wait);
    return !(wait && CharacterAnimation::WaitForLoad());
}

void SetAnimationDiff(ImageObj& layer, std::int32_t diff, std::int32_t timeMs, float delayMs) {
    if (!layer.anim) return;
    const float time = static_cast<float>(timeMs) / 1000.0f;
    if (delayMs <= 0) {
        layer.anim->SetDiff(diff, time);
        return;
    }
    ImageObj* target = &layer;
    // Shared by the copies of the callback, so the expression is set once even if r arrives at 1
    // repeatedly.
    auto done = std::make_shared<bool>(false);
    QueueAnimator(MakeCallback("animdiff_" + layer.Name(), 0.0f,
                               [target, diff, time, done](float r) {
                                   if (r < 1.0f || *done) return;
                                   *done = true;
                                   if (target->anim) target->anim->SetDiff(diff, time);
                               }),
                  delayMs / 1000.0f, true, false);
}

void SetAnimationGrayscale(ImageObj& layer, float percent) {
    if (layer.anim) layer.anim->SetGrayscale(percent / 100.0f);
}

void FadeAnimation(ImageObj& layer, std::int32_t timeMs, float percent) {
    if (!layer.anim) return;
    const float target = percent / 100.0f;
    const float t = static_cast<float>(timeMs) / 1000.0f;
    ImageObj* owner = &layer;
    const bool fadeIn = target > 0.5f;
    // A target above 0.5 counts as a fade in and starts from 0; 30 percent starts from the present
    // alpha.
    const float from = fadeIn ? 0.0f : layer.anim->Alpha();
    if (fadeIn) layer.anim->SetAlpha(0.0f);
    QueueAnimator(MakeCallback((fadeIn ? "fi_" : "fo_") + layer.Name(), t,
                               [owner, from, target](float r) {
                                   if (owner->anim) owner->anim->SetAlpha(from + (target - from) * r);
                               }),
                  0.0f, true, false);
    // The hide comes 0.05 s after the fade, so a 500 ms fade hides the layer at 0.55 s, when the
    // last alpha step is done.
    if (target == 0.0f) {
        auto de = std::make_unique<Animator>(layer, "de_" + layer.Name());
        de->InitDeact(t + 0.05f);
        QueueAnimator(std::move(de), 0.0f, true, false);
    }
}

}  // namespace bramble::anim_commands
