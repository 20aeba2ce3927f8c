/*
 * Runs a frame by stepping phase_ through a fixed order of scene calls and hook events, with
 * phase_ doubling as the re-entry lock.
 */
#include "platform/frame.h"

#include <string>

#include "core/error.h"
#include "core/log.h"
#include "platform/audio_engine.h"

namespace bramble::platform {

void FrameDriver::RunFrame() {
    if (phase_ != Phase::Idle) throw InvalidOperation("A frame is already running.");
    // Set up after the check above, so a refused inner call leaves the running frame's phase
    // alone, while an exception in the frame still restores Idle.
    struct Idle {
        Phase& p;
        ~Idle() { p = Phase::Idle; }
    } idle{phase_};

    scene_.clock().BeginFrame();
    // Without a sound device the audio clock follows real time, so sounds still end.
    AudioEngine::Instance().AdvanceWithoutDevice(scene_.clock().unscaledDeltaTime());
    phase_ = Phase::PollInput;
    pollInput.InvokeGuarded();
    phase_ = Phase::UiEvents;
    uiEvents.InvokeGuarded();
    phase_ = Phase::Update;
    scene_.RunUpdates();
    phase_ = Phase::Tasks;
    scene_.tasks().RunTasks();
    phase_ = Phase::Animators;
    animators.InvokeGuarded();
    phase_ = Phase::LateUpdate;
    scene_.RunLateUpdates();
    lateUpdate.InvokeGuarded();
    phase_ = Phase::Render;
    render.InvokeGuarded();
    phase_ = Phase::Destroy;
    scene_.DestroyPending();
}

}  // namespace bramble::platform
