#include "core/obj_timing.h"

namespace bramble {

void ObjTiming::Advance(float deltaTime) {
    if (r >= 1 && !allowLooping) {
        active = false;
        r = 1;
        return;
    }
    // A span of 0 (or less) is used up at once; dividing by it would give no number.
    r = te > 0 ? t / te : 1.0f;
    if (!active) return;
    t += deltaTime;
    if (t >= te) {
        if (allowLooping) {
            t = 0;
        } else {
            r = 1;
        }
    }
}

void ObjTiming::Reset() {
    active = true;
    r = 0;
    t = 0;
}

void ObjTiming::Done() {
    active = false;
    r = 1;
}

}  // namespace bramble
