// One frame of the platform core: 2,000 scene objects, 500 of them with a component that updates
// every frame, plus a few deferred tasks, a repeating timer and the frame hooks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/frame.h"
#include "platform/widgets.h"

namespace bramble::platform {
namespace {

class Spinner final : public Component {
public:
    void Update() override {
        angle_ += 0.5f;
        if (angle_ > 360) angle_ -= 360;
        benchmark::DoNotOptimize(angle_);
    }

private:
    float angle_ = 0;
};

class Idle final : public Component {
public:
    int value = 0;
};

Task Waiter(std::int64_t& counter) {
    for (;;) {
        co_await WaitSeconds(0.5f);
        ++counter;
    }
}

void BM_PlatformFrame(benchmark::State& state) {
    ManualClock clock;
    Scene scene(clock);
    FrameDriver driver(scene);
    constexpr int kRoots = 100;
    constexpr int kChildren = 19;  // 100 x (1 + 19) = 2,000 objects
    for (int r = 0; r < kRoots; ++r) {
        GameObject& root = scene.CreateObject("root" + std::to_string(r));
        root.AddComponent<Idle>();
        for (int c = 0; c < kChildren; ++c) {
            GameObject& child = scene.CreateUIObject("child" + std::to_string(c), &root);
            if (c % 4 == 0) {  // children 0, 4, 8, 12 and 16 of each root: 500 in all
                child.AddComponent<Spinner>();
            } else {
                child.AddComponent<Text>();
            }
        }
    }
    std::int64_t counter = 0;
    for (int i = 0; i < 20; ++i) scene.tasks().Start(Waiter(counter));
    RepeatingTimer timer(scene.tasks(), 1, 1, [&] { ++counter; });
    int hooks = 0;
    Connection input = driver.pollInput.Connect([&] { ++hooks; });
    Connection render = driver.render.Connect([&] { ++hooks; });
    if (scene.objectCount() != 2000 || scene.FindAllOfType<Spinner>().size() != 500) {
        state.SkipWithError("unexpected scene size");
        return;
    }
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        driver.RunFrame();
    }
    benchmark::DoNotOptimize(counter);
    state.counters["objects"] = static_cast<double>(scene.objectCount());
}
BENCHMARK(BM_PlatformFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bramble::platform

BENCHMARK_MAIN();
