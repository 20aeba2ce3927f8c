#pragma once

#include <cstddef>
#include <cstdint>

namespace bramble {

// What the idle throttle reads from and sets on the engine and the display.
class PerfToggleHost {
public:
    virtual ~PerfToggleHost() = default;
    // Animators in the engine's live list.
    virtual std::size_t LiveAnimatorCount() const = 0;
    // The engine's `skipping`.
    virtual bool Skipping() const = 0;
    virtual std::int32_t VSyncCount() const = 0;
    virtual void SetVSyncCount(std::int32_t count) = 0;
    virtual std::int32_t TargetFrameRate() const = 0;
    virtual void SetTargetFrameRate(std::int32_t fps) = 0;

protected:
    PerfToggleHost() = default;
    PerfToggleHost(const PerfToggleHost&) = default;
    PerfToggleHost& operator=(const PerfToggleHost&) = default;
};

// The idle frame-rate throttle: while nothing animates and nothing skips, it drops the display to
// 10 frames per second without vertical sync, and holds animators still for a short warm-up after
// it lets go.
class PerfToggle {
public:
    static constexpr std::int32_t kThrottledFrameRate = 10;
    static constexpr std::int32_t kCooldownFrames = 3;
    static constexpr std::int32_t kWarmupFrames = 5;

    PerfToggleHost* engine;
    bool allowtoggle = true;     // last value of the switch passed in
    bool active = false;         // the throttle is engaged
    bool prevactive = false;     // `active` at the end of the previous check
    std::int32_t usevs = 0;      // vertical-sync count saved when the throttle engaged
    std::int32_t usefps = 0;     // frame-rate target saved when the throttle engaged
    std::int32_t warmup_ext = 0; // extra frames of warm-up after the throttle ends
    std::int32_t warmup = 0;     // warm-up counter (negative while warming up)
    std::int32_t cooldown = 0;   // idle frames still to wait before engaging

    explicit PerfToggle(PerfToggleHost& host) : engine(&host) {}

    // The per-frame check with the engine's switch (`perfToggling`).
    void FrameCheck(bool allow);
    // True when animators may advance this frame.
    bool PreAnimProc();
    void EnableThrottle();
    void DisableThrottle();
};

}  // namespace bramble
