// The OpenGL device on EGL (Mesa's software renderer on a machine without a GPU) drawing N
// 64 x 64 sprites into a 1280 x 720 render texture, with the plain sprite material and with an
// effect material (the wobble, which moves every sample, and the blur, 25 samples a pixel).
// One iteration is one camera render finished on the device (a one-pixel read-back waits for it).

#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "backends/gl/gl_device.h"
#include "platform/render_shaders.h"
#include "platform/scene.h"
#include "support/render_fixtures.h"

namespace {

using namespace bramble;
using namespace bramble::platform;

gl::GlDevice& Device() {
    static std::unique_ptr<gl::GlDevice> device = gl::GlDevice::Headless(64, 64);
    RenderDevice::SetCurrent(device.get());
    return *device;
}

void DrawSprites(benchmark::State& state, std::string_view shader) {
    gl::GlDevice& device = Device();
    Scene scene;
    auto target = std::make_shared<RenderTexture>(1280, 720);
    Camera& cam = test_support::AddCamera(scene, "Cam", 360.0f, target);
    auto tex = test_support::AsymmetricTexture(64, 64);
    auto material = std::make_shared<Material>(Shader::Find(shader));
    material->SetFloat("_Wobble", 0.05f);
    material->SetFloat("_WobblePeriod", 64.0f);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>((i * 67) % 1216) - 608.0f;
        const float y = static_cast<float>((i * 131) % 656) - 328.0f;
        test_support::AddSprite(scene, "s", tex, Vector3(x, y, static_cast<float>(i % 10)), material);
    }
    for (auto _ : state) {
        cam.Render();
        benchmark::DoNotOptimize(device.ReadPixels(*target, {0, 0, 1, 1}));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DrawSpritesStatic(benchmark::State& state) { DrawSprites(state, shaders::kStatic); }
void BM_DrawSpritesWobble(benchmark::State& state) { DrawSprites(state, shaders::kWobble); }
void BM_DrawSpritesBlur(benchmark::State& state) { DrawSprites(state, shaders::kBlur); }

BENCHMARK(BM_DrawSpritesStatic)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpritesWobble)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpritesBlur)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
