// What a frame of the sample costs on the OpenGL device (EGL without a window, Mesa's software
// renderer here), beside the floor: one picture drawn over the whole screen every frame, which is
// what the floor probe (an SDL window redrawing one picture at 60 Hz) does.
//   BM_Floor/W/H        the floor: the whole screen drawn from one picture each frame
//   BM_StillScreen/W/H  the sample waiting for a click on its first line (the glyph moves)
//   BM_RevealFrame/W/H  the same scene while the line is still appearing
// Process CPU time (the renderer's threads too) and wall time per frame.

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backends/gl/gl_device.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "platform/app_services.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using platform::Vector3;

std::unique_ptr<gl::GlDevice> Device(benchmark::State& state, int w, int h) {
    try {
        return gl::GlDevice::Headless(w, h);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

void Finish(gl::GlDevice& device) { (void)device.ReadScreen({0, 0, 1, 1}); }

void BM_Floor(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    auto device = Device(state, w, h);
    if (!device) return;
    platform::RenderDevice::SetCurrent(device.get());
    {
        platform::Scene scene;
        auto& cam = scene.CreateObject("Cam").AddComponent<platform::Camera>();
        cam.transform().SetLocalPosition(Vector3(0, 0, -100));
        cam.orthographicSize = 540.0f;
        auto picture = std::make_shared<platform::Texture>(1920, 1080, platform::TextureFormat::RGBA32);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) picture->SetPixel(x, y, platform::Color(x / 1920.0f, y / 1080.0f, 0.5f, 1));
        auto& sr = scene.CreateObject("picture").AddComponent<platform::SpriteRenderer>();
        sr.sprite = platform::Sprite::Whole(picture);
        sr.gameObject().transform().SetLocalScale(Vector3(static_cast<float>(w) / h * 1080.0f / 1920.0f, 1, 1));
        for (auto _ : state) {
            device->Invalidate();  // drawn every frame, as the probe does
            device->RenderFrame(scene);
            Finish(*device);
        }
    }
    platform::RenderDevice::SetCurrent(nullptr);
}

// The sample played headless on the device up to its first line.
struct SampleRun {
    std::unique_ptr<gl::GlDevice> device;
    std::unique_ptr<HeadlessSession> session;
    fs::path save;
    bool lineUp = false;

    SampleRun(benchmark::State& state, int w, int h, int textSpeed) {
        device = Device(state, w, h);
        if (!device) return;
        platform::RenderDevice::SetCurrent(device.get());
        save = fs::temp_directory_path() / ("bramble-window-bench-" + std::to_string(::getpid()));
        fs::remove_all(save);
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = save.string();
        SessionDevices devices;
        devices.interactive = true;  // nobody clicks: the first line stays
        session = std::make_unique<HeadlessSession>(options, [this](const std::string&) { lineUp = true; },
                                                    std::move(devices));
        session->app().SetScreenSize(w, h);
        for (int i = 0; i < 4000 && !lineUp; ++i) {
            if (session->Step()) break;
            session->engine().prefs->textSpeed.value = textSpeed;  // over the stored settings
        }
        if (!lineUp) state.SkipWithError("the sample shows no line");
    }
    ~SampleRun() {
        session.reset();
        platform::RenderDevice::SetCurrent(nullptr);
        device.reset();
        fs::remove_all(save);
    }
};

void BM_StillScreen(benchmark::State& state) {
    SampleRun run(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 100);
    if (!run.session) return;
    UIAdv& adv = *run.session->objects().advmain;
    for (int i = 0; i < 300 && !adv.textFullyShown(); ++i) run.session->Step();
    for (int i = 0; i < 120; ++i) run.session->Step();  // the fade-ins are over
    const std::int64_t shown = run.device->framesPresented();
    for (auto _ : state) {
        run.session->Step();
        Finish(*run.device);
    }
    state.counters["shown"] = benchmark::Counter(static_cast<double>(run.device->framesPresented() - shown) /
                                                 static_cast<double>(state.iterations()));
}

void BM_RevealFrame(benchmark::State& state) {
    SampleRun run(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    if (!run.session) return;
    UIAdv& adv = *run.session->objects().advmain;
    for (int i = 0; i < 20; ++i) run.session->Step();
    for (auto _ : state) {
        run.session->Step();
        Finish(*run.device);
    }
    if (adv.textFullyShown()) state.SkipWithError("the line was whole before the frames were counted");
}

#define SIZES Args({1280, 720})->Args({1920, 1080})
BENCHMARK(BM_Floor)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StillScreen)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RevealFrame)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
}  // namespace bramble

BENCHMARK_MAIN();
