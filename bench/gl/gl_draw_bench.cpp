// The OpenGL device on EGL (Mesa's software renderer on a machine without a GPU) drawing N
// 64 x 64 sprites into a 1280 x 720 render texture, with the plain sprite material and with an
// effect material (the wobble, which moves every sample, and the blur, 25 samples a pixel).
// One iteration is one camera render finished on the device (a one-pixel read-back waits for it).
// And the upload of a 1920 x 1080 picture (A R G B bytes, as decoded): through the device, beside
// the same bytes handed to the driver as R G B A (its fast path, the floor) and in the layout the
// device used before (B G R A read as 32-bit words, a conversion in the driver).

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <vector>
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

std::vector<std::uint8_t> PictureBytes() {
    std::vector<std::uint8_t> bytes(1920u * 1080u * 4u);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 11));
    for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 255;  // opaque, as most pictures
    return bytes;
}


void BM_UploadThroughDevice(benchmark::State& state) {
    gl::GlDevice& device = Device();
    const std::vector<std::uint8_t> bytes = PictureBytes();
    for (auto _ : state) {
        state.PauseTiming();  // a decoded picture's bytes are moved in: the copy is not timed
        auto tex = std::make_shared<Texture>(1920, 1080, TextureFormat::ARGB32);
        tex->pixels = bytes;
        state.ResumeTiming();
        device.Upload(*tex);
        glFinish();
        benchmark::DoNotOptimize(tex.get());
    }
}

void UploadRaw(benchmark::State& state, GLenum format, GLenum type) {
    Device();
    const std::vector<std::uint8_t> bytes = PictureBytes();
    for (auto _ : state) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1920, 1080, 0, format, type, bytes.data());
        glFinish();
        glDeleteTextures(1, &name);
    }
}
void BM_UploadRawRgba(benchmark::State& state) { UploadRaw(state, GL_RGBA, GL_UNSIGNED_BYTE); }
void BM_UploadRawBgraWords(benchmark::State& state) { UploadRaw(state, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8); }

void BM_DrawSpritesStatic(benchmark::State& state) { DrawSprites(state, shaders::kStatic); }
void BM_DrawSpritesWobble(benchmark::State& state) { DrawSprites(state, shaders::kWobble); }
void BM_DrawSpritesBlur(benchmark::State& state) { DrawSprites(state, shaders::kBlur); }

BENCHMARK(BM_UploadThroughDevice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadRawRgba)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadRawBgraWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpritesStatic)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpritesWobble)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpritesBlur)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
