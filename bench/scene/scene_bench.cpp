// One frame of a busy scene: a background with a wobble, eighteen sprite layers, thirty live
// animators (fades, moves, rotations, a float, a shake, a frame sequence, a strip), and a cut-in
// scrolling inside its mask. BM_SceneFrameUpdate runs the engine's animator pass and its late pass
// with the view's exposure update; BM_SceneFrameDraw* draw the same scene with the OpenGL device
// on the software renderer, with its effect materials and with plain ones.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "media/image/animator.h"
#include "media/image/cutin.h"
#include "media/image/frame_seq.h"
#include "media/image/image_obj.h"
#include "media/image/layer_effects.h"
#include "media/image/layer_fixture.h"
#include "media/image/screen_effects.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/render_shaders.h"
#ifdef BRAMBLE_BENCH_GL
#include "backends/gl/gl_device.h"
#endif

namespace bramble {
namespace {

// A looping animator so that the scene stays busy over every iteration.
void Loop(std::unique_ptr<Animator> a) { QueueAnimator(std::move(a), 0.0f, true, true); }

// The scene shared by the update and draw benchmarks. Everything is built in the constructor, so
// the timed loops only advance and draw it. With effects false the same layers and animators are
// set up, then the materials are replaced by plain ones at the end.
struct BusyScene {
    explicit BusyScene(bool effects) {
        // The effect materials with the catalogue's shaders, as the engine's holders give them.
        const char* names[] = {"Effect/Blend",    "Effect/Static",     "Effect/Mask",       "Effect/MaskShow",
                               "Effect/Mosaic",   "Effect/Noise",      "Effect/Blur",       "Effect/Wobble",
                               "Effect/Ripple",   "Effect/Clip",       "Effect/Whiteout",   "Effect/Invert",
                               "Effect/Desat",    "Effect/StaticAdd",  "Effect/StaticMul",  "Effect/Msaa",
                               "Effect/GlitchFade", "Effect/GlitchTrans"};
        // Names and materials are paired by index, so the order of the list above matters and its
        // length must stay 18.
        for (std::size_t i = 0; i < 18; ++i) {
            LayerContext::Get().materials[i]->SetShader(platform::Shader::Find(names[i]));
        }
        platform::GameObject& view = stage.scene.CreateObject("ViewImg");
        view.AddComponent<platform::RawImage>();
        expose = &view.AddComponent<ScreenExpose>();
        camera = &stage.scene.CreateObject("Camera").AddComponent<platform::Camera>();
        camera->gameObject().transform().SetLocalPosition(platform::Vector3(0.0f, 0.0f, -1000.0f));
        // A quarter of 1920 x 1080 in each direction, which keeps the 16:9 shape while holding
        // down the cost of software rendering.
        target = std::make_shared<platform::RenderTexture>(480, 270);
        camera->targetTexture = target;
        camera->orthographicSize = 540.0f;

        stage.bg->SetImageData(stage.Picture("bg@1920x1080"));
        if (effects) {
            // 7 is the position of Effect/Wobble in the list above; the wobble's settings are
            // applied after the swap.
            stage.bg->SwapShader(7, true);
            Wobble{6, 3, 40.0f}.Apply(*stage.bg);
        }
        for (int i = 0; i < 18; ++i) {
            ImageObj& c = stage.Slot(i);
            c.SetActive(true);
            c.SetImageData(stage.Picture("ch" + std::to_string(i) + "@400x800"));
            // Spreads the layers from x = -800 for slot 0 to x = 730 for slot 17, so neighbouring
            // 400-wide pictures overlap and have to be blended.
            c.SetPos(-800.0f + 90.0f * static_cast<float>(i), 0.0f, 0.0f);
            // On a 400 x 800 picture, (200, 400) is the centre. Slots 10 and up use it, which
            // includes the four that rotate below.
            c.SetPivotAbs(200.0f, i < 10 ? 800.0f : 400.0f);
            c.SetOrder(i, false);
        }
        for (int i = 0; i < 10; ++i) {
            ImageObj& c = stage.Slot(i);
            // The move acts on the layer object and the fade on its body, so both run on one slot
            // together. The prefix and slot name keep the animator names distinct.
            auto move = std::make_unique<Animator>(c, "mv_" + c.Name());
            move->InitMove(2.0f, c.curpos, 1.0f, c.curpos + platform::Vector2(40.0f, 0.0f), 1.1f, 1.7f, 0);
            Loop(std::move(move));
            auto fade = std::make_unique<Animator>(c.body, "fx_" + c.Name());
            fade->InitFade(1.5f, false, 0.5f, 1.0f, 1.0f);
            Loop(std::move(fade));
        }
        // Slots 11, 12 and 13 also carry a strip, a frame sequence and a shake below, so several
        // kinds of animation meet on the same layer.
        for (int i = 10; i < 14; ++i) {
            auto rot = std::make_unique<Animator>(stage.Slot(i), "ro_" + stage.Slot(i).Name());
            rot->InitRotate(3.0f, 0.0f, 30.0f, 1.0f, 0);
            Loop(std::move(rot));
        }
        FloatAnim(14).Run(1.0f, 6.0f);
        ShakeAnim(13).Run(-1.0f, 4, 2, 0.0f);
        Frameseq(12).Run({"f0@400x800", "f1@400x800", "f2@400x800"}, 10, true);
        FrameseqSprite(stage.Slot(11), 4, 100, {1.0f, 0.0f}, false);
        for (int i = 0; i < 8; ++i) {
            // The callback captures this, so the scene object must stay in place while its
            // animators live. Adding to sink gives each call a visible result.
            Loop(MakeCallback("cb" + std::to_string(i), 1.0f + static_cast<float>(i), [this](float r) { sink += r; }));
        }
        ImageObj& cut = stage.Slot(16);
        // Slot 16 already holds one of the eighteen layers; its picture is replaced by one twice
        // the width of the mask, which leaves room to scroll.
        cut.SetImageData(stage.Picture("cut@3840x1080"));
        Cutin& c = Cutin::Create(cut);
        c.Activate(1.0f, stage.Picture("mask@1920x1080"));
        c.MoveTime = 4.0f;
        c.RunScroll({1900.0f, 0.0f});
        // RunScroll queues its own animator, not one made through Loop, so it is looked up by name
        // and set to loop here; otherwise the cut-in could finish during a long run.
        if (Animator* a = stage.anim.FindFirst("cut_ch16")) a->loop = true;
        // Done last so that it overrides the materials chosen during the set-up, including those
        // of the slots with special animations.
        if (!effects) {
            for (ImageObj* l : {stage.bg.get()}) l->SwapShader(0, true);
            for (int i = 0; i < 18; ++i) {
                stage.Slot(i).sr->SetSharedMaterial(LayerContext::Get().Material(EffectMaterial::static_));
            }
        }
    }

    testing::LayerStage stage;
    // This pointer and camera refer to components owned by stage.scene and are valid only as long
    // as stage.
    ScreenExpose* expose = nullptr;
    platform::Camera* camera = nullptr;
    std::shared_ptr<platform::RenderTexture> target;
    float sink = 0.0f;
};

void BM_SceneFrameUpdate(benchmark::State& state) {
    BusyScene s(true);
    benchmark::DoNotOptimize(s.stage.anim.size());
    for (auto _ : state) {
        // A fixed step of 1/60 s makes each iteration the same amount of scene time, however long
        // it took to run.
        s.stage.anim.Process(1.0f / 60.0f);
        s.stage.anim.LateProcess();
        s.expose->Update();
        // Makes the compiler treat the scene's memory as read, so the updates cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.counters["animators"] = static_cast<double>(s.stage.anim.size());
}
BENCHMARK(BM_SceneFrameUpdate);

#ifdef BRAMBLE_BENCH_GL
void DrawFrames(benchmark::State& state, bool effects) {
    std::unique_ptr<gl::GlDevice> device;
    try {
        // The headless surface can be tiny because the camera draws into the scene's own 480 x 270
        // target. If no context can be made, the benchmark is reported as skipped with the reason.
        device = gl::GlDevice::Headless(64, 36);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    // Set before the scene exists. The inner block then destroys the scene while the device is
    // still current, and only afterwards is the pointer cleared and the device freed.
    platform::RenderDevice::SetCurrent(device.get());
    {
        BusyScene s(effects);
        for (auto _ : state) {
            s.stage.anim.Process(1.0f / 60.0f);
            s.stage.anim.LateProcess();
            device->RenderCamera(*s.camera);
            // OpenGL may queue its commands; reading back one pixel forces the frame to finish
            // inside the timed loop at little copying cost.
            benchmark::DoNotOptimize(device->ReadPixels(*s.target, {0, 0, 1, 1}));
        }
    }
    platform::RenderDevice::SetCurrent(nullptr);
}
void BM_SceneFrameDrawEffects(benchmark::State& state) { DrawFrames(state, true); }
void BM_SceneFrameDrawPlain(benchmark::State& state) { DrawFrames(state, false); }
BENCHMARK(BM_SceneFrameDrawEffects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrameDrawPlain)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace bramble
BENCHMARK_MAIN();
