/*
 * Advances game time once per frame from a real-time reading that each subclass supplies, holding
 * the deltas fixed until the next frame.
 */
#include "platform/clock.h"

#include <cmath>
#include <stdexcept>

namespace bramble::platform {

void Clock::BeginFrame() {
    const double now = ReadRealSeconds();
    // A reading that has not advanced gives a zero delta, never a negative one.
    unscaledDeltaTime_ = now > lastReal_ ? now - lastReal_ : 0.0;
    lastReal_ = now;
    unscaledTime_ = now;
    // With 0.02 real seconds and scale 0.5, game time gains 0.01.
    deltaTime_ = unscaledDeltaTime_ * static_cast<double>(timeScale_);
    time_ += deltaTime_;
    ++frameCount_;
}

void Clock::SetTimeScale(float scale) {
    if (!std::isfinite(scale) || scale < 0) throw std::invalid_argument("timeScale must be a finite value >= 0");
    timeScale_ = scale;
}

void ManualClock::Advance(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) throw std::invalid_argument("A clock only moves forward");
    now_ += seconds;
}

double SteadyClock::ReadRealSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace bramble::platform
