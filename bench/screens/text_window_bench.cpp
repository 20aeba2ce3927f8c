// Showing a story line in the text window (markup, font set-up, fit, the fader and its first
// frame, then the layout the device draws) and one frame of the reveal.

#include <benchmark/benchmark.h>

#include <string>

#include "screens/adv_scene.h"

namespace {

using bramble::testing::AdvScene;

const std::string kEnglish =
    "Your grandmother planted the first seed here. Every spring, it still remembers her, and so do I.";
const std::string kJapanese = "おばあちゃんが最初の種をここに蒔いたんだ。春が来るたびに、ここはあの人を覚えている。";

void ShowLine(benchmark::State& state, std::int32_t lang, const std::string& text) {
    AdvScene s;
    AdvScene::Language(lang);
    for (auto _ : state) {
        s.adv->ShowText(text, "Tomas");
        benchmark::DoNotOptimize(s.message->layout());
    }
}

void BM_ShowLineEnglish(benchmark::State& state) { ShowLine(state, 0, kEnglish); }
void BM_ShowLineJapanese(benchmark::State& state) { ShowLine(state, 1, kJapanese); }
BENCHMARK(BM_ShowLineEnglish);
BENCHMARK(BM_ShowLineJapanese);

void RevealFrame(benchmark::State& state, std::int32_t lang, const std::string& text) {
    AdvScene s;
    AdvScene::Language(lang);
    bramble::TextFader fader(s.message, text, false, 60, lang == 0);
    float r = 0.0f;
    for (auto _ : state) {
        r = r >= 0.95f ? 0.05f : r + 0.01f;  // part-way frames: every piece's tag is written
        fader.UpdateFrame(r);
        benchmark::DoNotOptimize(s.message->layout());
    }
}

void BM_RevealFrameEnglish(benchmark::State& state) { RevealFrame(state, 0, kEnglish); }
void BM_RevealFrameJapanese(benchmark::State& state) { RevealFrame(state, 1, kJapanese); }
BENCHMARK(BM_RevealFrameEnglish);
BENCHMARK(BM_RevealFrameJapanese);

}  // namespace

BENCHMARK_MAIN();
