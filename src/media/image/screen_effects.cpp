#include "media/image/screen_effects.h"

#include "core/log.h"

namespace bramble {

ScreenExpose* ScreenExpose::inst = nullptr;
ScreenCap* ScreenCap::inst = nullptr;

namespace {
void SayTimedNotBuilt() {
    log::InfoOnce("Timed screen exposure changes are not built yet; they apply at once.");
}
}  // namespace

ScreenExpose::~ScreenExpose() {
    if (inst == this) inst = nullptr;
}

void ScreenExpose::Start() {
    if (!inst) inst = this;
}

void ScreenExpose::SetExpose(float v) {
    exposure = v;
    targetexp_ = v;
    curshader = 0;
}

void ScreenExpose::SetExpose(float v, float t) {
    if (t > 0.0f) SayTimedNotBuilt();
    SetExpose(v);
}

void ScreenExpose::SetInvert(float v, float t) {
    if (t > 0.0f) SayTimedNotBuilt();
    invert = v;
    targetinv_ = v;
    curshader = 1;
}

void ScreenExpose::SetDesat(float v, float t) {
    if (t > 0.0f) SayTimedNotBuilt();
    desat = v;
    curshader = 2;
}

void ScreenExpose::Reset(float t) {
    if (t > 0.0f) SayTimedNotBuilt();
    invert = 0.0f;
    targetinv_ = 0.0f;
    desat = 0.0f;
}

ScreenCap::~ScreenCap() {
    if (inst == this) inst = nullptr;
}

void ScreenCap::Start() {
    if (!inst) inst = this;
}

bool ScreenCap::TakePic() {
    log::InfoOnce("Save thumbnails are not captured yet.");
    picture_.clear();
    return false;
}

}  // namespace bramble
