#pragma once

#include <cstdint>

#include "platform/event.h"
#include "platform/scene.h"

namespace bramble::platform {

// Runs one frame of a scene in its fixed phase order:
//   1. poll input           (pollInput hooks)
//   2. UI pointer events    (uiEvents hooks)
//   3. updates              (Start where due, then Update of every enabled component)
//   4. deferred tasks       (tasks whose wait is over, then repeating timers)
//   5. animators and jobs   (animators hooks, filled by the engine)
//   6. late update          (LateUpdate of every enabled component, then lateUpdate hooks)
//   7. render               (render hooks)
//   8. end-of-frame destruction
// The frame begins by advancing the scene's clock. An exception from any hook or callback is
// logged with its message and the frame goes on.
class FrameDriver {
public:
    enum class Phase : std::uint8_t {
        Idle, PollInput, UiEvents, Update, Tasks, Animators, LateUpdate, Render, Destroy
    };

    explicit FrameDriver(Scene& scene) : scene_(scene) {}
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // The hook lists; connect a function and keep the Connection for as long as it should run.
    Event<> pollInput;
    Event<> uiEvents;
    Event<> animators;
    Event<> lateUpdate;
    Event<> render;

    // Runs one whole frame. A re-entrant call (from inside a frame) throws InvalidOperation.
    void RunFrame();

    Phase phase() const noexcept { return phase_; }
    Scene& scene() const noexcept { return scene_; }

private:
    Scene& scene_;
    Phase phase_ = Phase::Idle;
};

}  // namespace bramble::platform
