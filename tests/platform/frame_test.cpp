/*
 * Records what happens during FrameDriver::RunFrame and compares it with one fixed sequence:
 * input, UI events, Start and Update, tasks and timers, animators, LateUpdate and its hook,
 * render, and finally the destruction of objects. Hooks, a component, a coroutine and a timer
 * share one log, so their relative order shows. A second test covers hooks that throw or try to
 * start another frame.
 */
#include "platform/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"

namespace bramble::platform {
namespace {

using Log = std::vector<std::string>;

// Writes the callbacks' names to a log it does not own. The log has to outlive the scene, so the
// test declares it first and it is destroyed last.
class Probe : public Component {
public:
    explicit Probe(Log& log) : log_(&log) {}
    void Start() override { log_->push_back("Start"); }
    void Update() override { log_->push_back("Update"); }
    void LateUpdate() override { log_->push_back("LateUpdate"); }
    void OnDestroy() override { log_->push_back("OnDestroy"); }

private:
    Log* log_;
};

Task Ticker(Log& log) {
    // The loop has no end; co_await suspends it, which gives one "task" entry per frame.
    for (;;) {
        log.push_back("task");
        co_await NextFrame();
    }
}

TEST(FrameDriver, OneFrameRunsEveryPhaseInTheFixedOrder) {
    Log log;
    std::vector<FrameDriver::Phase> phases;
    ManualClock clock;
    Scene scene(clock);
    FrameDriver driver(scene);
    auto hook = [&](const char* name) {
        // name is copied because the parameter is gone by the time the returned lambda runs; the
        // captured locals of the test live on.
        return [&, name] {
            log.push_back(name);
            phases.push_back(driver.phase());
        };
    };
    // The hooks are connected in a different order from the one expected, so the log's order must
    // come from the driver.
    Connection c1 = driver.render.Connect(hook("render"));
    Connection c2 = driver.lateUpdate.Connect(hook("lateHook"));
    Connection c3 = driver.animators.Connect(hook("animators"));
    Connection c4 = driver.uiEvents.Connect(hook("ui"));
    Connection c5 = driver.pollInput.Connect(hook("input"));
    GameObject& o = scene.CreateObject("o");
    o.AddComponent<Probe>(log);
    TaskHandle ticker = scene.tasks().Start(Ticker(log));
    RepeatingTimer timer(scene.tasks(), 0, 1, [&] { log.push_back("timer"); });
    // Drops whatever the setup logged, leaving only the frame's own entries to compare.
    log.clear();

    scene.Destroy(o);  // goes at the end of the coming frame, after render
    clock.Advance(0.5);
    driver.RunFrame();
    EXPECT_EQ(log, (Log{"input", "ui", "task", "timer", "animators", "lateHook", "render", "OnDestroy"}))
        << "a component destroyed before the frame gets no Start or Update";
    // Five phases against eight log entries, because only the hooks record the phase.
    EXPECT_EQ(phases, (std::vector<FrameDriver::Phase>{FrameDriver::Phase::PollInput, FrameDriver::Phase::UiEvents,
                                                       FrameDriver::Phase::Animators, FrameDriver::Phase::LateUpdate,
                                                       FrameDriver::Phase::Render}));
    EXPECT_EQ(clock.frameCount(), 1);
    EXPECT_FLOAT_EQ(clock.deltaTime(), 0.5f);
    EXPECT_EQ(driver.phase(), FrameDriver::Phase::Idle);

    log.clear();
    scene.CreateObject("p").AddComponent<Probe>(log);
    driver.RunFrame();
    EXPECT_EQ(log, (Log{"input", "ui", "Start", "Update", "task", "animators", "LateUpdate", "lateHook", "render"}));
}

TEST(FrameDriver, ExceptionsFromHooksAreLoggedAndTheFrameGoesOn) {
    Scene scene;
    FrameDriver driver(scene);
    int rendered = 0;
    Connection bad = driver.pollInput.Connect([] { throw std::runtime_error("pad exploded"); });
    // Calls RunFrame from within a frame. The refusal is logged and the outer frame goes on, so
    // two outer frames render exactly twice.
    Connection nested = driver.animators.Connect([&] { driver.RunFrame(); });
    Connection good = driver.render.Connect([&] { ++rendered; });
    log::Capture capture;
    driver.RunFrame();
    driver.RunFrame();
    EXPECT_EQ(rendered, 2);
    EXPECT_TRUE(capture.contains("pad exploded"));
    EXPECT_TRUE(capture.contains("A frame is already running.")) << "a frame inside a frame is refused";
}

}  // namespace
}  // namespace bramble::platform
