#pragma once

#include <chrono>
#include <cstdint>

namespace bramble::platform {

// Frame time. BeginFrame() (called by the frame driver at the start of every frame) samples real
// time and advances game time by the real delta multiplied by timeScale. Everything reads the same
// values for the whole frame except realtime(), which is read live. Seconds throughout; sums are
// kept in double and offered as float (what the rest of the player computes with) and as double.
class Clock {
public:
    virtual ~Clock() = default;
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Starts the next frame: frameCount + 1, deltas from the real time elapsed since the previous
    // frame began (since the clock was created, for the first frame).
    void BeginFrame();

    // Game time: scaled by timeScale (0 freezes it).
    float deltaTime() const { return static_cast<float>(deltaTime_); }
    float time() const { return static_cast<float>(time_); }
    double timeAsDouble() const { return time_; }

    // Real time since the clock started, unaffected by timeScale.
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }  // at frame start
    double unscaledTimeAsDouble() const { return unscaledTime_; }
    float realtime() const { return static_cast<float>(ReadRealSeconds()); }  // live
    double realtimeAsDouble() const { return ReadRealSeconds(); }

    // Frames begun so far (0 before the first frame).
    std::int64_t frameCount() const { return frameCount_; }

    float timeScale() const { return timeScale_; }
    // A negative or non-finite scale throws std::invalid_argument.
    void SetTimeScale(float scale);

protected:
    // Monotonic real seconds since the clock was created.
    virtual double ReadRealSeconds() const = 0;

private:
    double time_ = 0;
    double deltaTime_ = 0;
    double unscaledTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double lastReal_ = 0;
    std::int64_t frameCount_ = 0;
    float timeScale_ = 1;
};

// A clock whose real time moves only when a test advances it.
class ManualClock final : public Clock {
public:
    // Moves real time forward (negative or non-finite amounts throw std::invalid_argument).
    void Advance(double seconds);
    double now() const { return now_; }

protected:
    double ReadRealSeconds() const override { return now_; }

private:
    double now_ = 0;
};

// The application's clock on std::chrono::steady_clock.
class SteadyClock final : public Clock {
public:
    SteadyClock() : start_(std::chrono::steady_clock::now()) {}

protected:
    double ReadRealSeconds() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace bramble::platform
