/*
 * Swaps the display settings only when idleness starts or ends: FrameCheck compares `active` with
 * `prevactive`, so a repeated idle frame can't overwrite the saved settings with the throttled
 * ones.
 */
#include "core/perf_toggle.h"

namespace bramble {

void PerfToggle::FrameCheck(bool allow) {
    allowtoggle = allow;
    if (engine->LiveAnimatorCount() == 0 && !engine->Skipping() && allow) {
        // After a busy frame three idle frames pass here, and the fourth engages the throttle.
        if (cooldown > 0) {
            --cooldown;
            return;  // the previous state stands
        }
        active = true;
        if (!prevactive) EnableThrottle();
    } else {
        active = false;
        cooldown = kCooldownFrames;
        if (prevactive) DisableThrottle();
    }
    prevactive = active;
}

bool PerfToggle::PreAnimProc() {
    if (active) {
        // With no extension this is -5: after release five calls return false and the sixth
        // returns true.
        warmup = -(warmup_ext + kWarmupFrames);
        return false;
    }
    if (warmup >= 0) return true;
    ++warmup;
    return false;
}

void PerfToggle::EnableThrottle() {
    usevs = engine->VSyncCount();
    usefps = engine->TargetFrameRate();
    engine->SetVSyncCount(0);
    engine->SetTargetFrameRate(kThrottledFrameRate);
    warmup_ext = 0;
    active = true;
}

void PerfToggle::DisableThrottle() {
    engine->SetVSyncCount(usevs);
    engine->SetTargetFrameRate(usefps);
    active = false;
}

}  // namespace bramble
