// Laying out and drawing a screenful of Japanese text: the first time (every glyph drawn into a
// fresh atlas) and again with the atlas warm, plus one frame of the character reveal (the whole
// text with an alpha tag before every character, laid out again). The layout-and-quads figures
// are CPU only; the device figures render a 1920 x 1080 canvas with the text through the OpenGL
// device (EGL without a window) and read one pixel back so the frame is finished.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "backends/gl/gl_device.h"
#include "core/utf8.h"
#include "platform/text/text_layout.h"
#include "support/text_scene.h"

namespace bramble::platform {
namespace {

// About a full 1920 x 1080 screen at size 40: 17 lines of 45 characters.
std::string Screenful() {
    const std::string para =
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
        "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。「この書生というのは時々我々を捕えて"
        "煮て食うという話である。」しかしその当時は何という考もなかったから別段恐しいとも思わなかった。";
    std::string text;
    while (utf8::Length(text) < 760) text += para;
    return utf8::Substr(text, 0, 760);
}

TextSettings JapaneseSettings(std::shared_ptr<Font> font) {
    TextSettings s;
    s.font = std::move(font);
    s.fontSize = 40;
    s.lineSpacing = 0;
    s.color = Color::white();
    return s;
}

const Vector2 kBox(1800, 1000);

void BM_LayoutScreenfulJapanese(benchmark::State& state) {
    const std::string text = Screenful();
    const TextSettings s = JapaneseSettings(Font::ForLanguage(FontLanguage::Japanese));
    for (auto _ : state) benchmark::DoNotOptimize(LayoutText(text, s, kBox));
    state.SetItemsProcessed(state.iterations() * 760);
}
BENCHMARK(BM_LayoutScreenfulJapanese)->Unit(benchmark::kMicrosecond);

void BM_DrawScreenfulJapaneseColdAtlas(benchmark::State& state) {
    const std::string text = Screenful();
    for (auto _ : state) {
        state.PauseTiming();
        auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);  // a fresh atlas
        state.ResumeTiming();
        const TextLayout l = LayoutText(text, JapaneseSettings(font), kBox);
        benchmark::DoNotOptimize(BuildGlyphQuads(l, *font, Vector2(-900, 500)));
        state.counters["glyphs"] = static_cast<double>(font->atlas().glyphCount());
    }
}
BENCHMARK(BM_DrawScreenfulJapaneseColdAtlas)->Unit(benchmark::kMillisecond);

void BM_DrawScreenfulJapaneseWarmAtlas(benchmark::State& state) {
    const std::string text = Screenful();
    auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);
    const TextSettings s = JapaneseSettings(font);
    BuildGlyphQuads(LayoutText(text, s, kBox), *font, Vector2(-900, 500));
    for (auto _ : state) {
        const TextLayout l = LayoutText(text, s, kBox);
        benchmark::DoNotOptimize(BuildGlyphQuads(l, *font, Vector2(-900, 500)));
    }
}
BENCHMARK(BM_DrawScreenfulJapaneseWarmAtlas)->Unit(benchmark::kMicrosecond);

void BM_RevealFrameJapanese(benchmark::State& state) {
    const std::u32string cps = utf8::ToUtf32(Screenful());
    std::string tagged;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "<alpha=#%02x>", static_cast<unsigned>(i < 300 ? 255 : i < 320 ? (i - 300) * 12 : 0));
        tagged += tag;
        utf8::Append(tagged, cps[i]);
    }
    auto font = Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese);
    const TextSettings s = JapaneseSettings(font);
    BuildGlyphQuads(LayoutText(tagged, s, kBox), *font, Vector2(-900, 500));
    for (auto _ : state) {
        const TextLayout l = LayoutText(tagged, s, kBox);
        benchmark::DoNotOptimize(BuildGlyphQuads(l, *font, Vector2(-900, 500)));
    }
}
BENCHMARK(BM_RevealFrameJapanese)->Unit(benchmark::kMicrosecond);

gl::GlDevice* Device() {
    static const std::unique_ptr<gl::GlDevice> device = [] {
        try {
            return gl::GlDevice::Headless(1920, 1080);
        } catch (const std::exception&) {
            return std::unique_ptr<gl::GlDevice>();
        }
    }();
    return device.get();
}

// Lays out (the text changes each frame, as in the reveal) and draws the screenful on the GL
// device; with `cold`, each frame starts from a new font whose atlas is empty.
void DrawOnGl(benchmark::State& state, bool cold) {
    if (!Device()) {
        state.SkipWithError("no OpenGL 3.3 context through EGL");
        return;
    }
    test_support::CurrentDevice current(Device());
    test_support::TextScene s(1920, 1080);
    const std::string text = Screenful();
    s.text->SetFontSize(40);
    s.text->SetFont(Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese));
    s.Draw();
    bool flip = false;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            s.text->SetFont(Font::FromFamily("Noto Sans CJK JP", FontLanguage::Japanese));
            state.ResumeTiming();
        }
        s.text->SetText(flip ? text : text + " ");  // a new layout every frame
        flip = !flip;
        s.camera->Render();
        benchmark::DoNotOptimize(Device()->ReadPixels(*s.target, {0, 0, 1, 1}));
    }
    state.counters["draws"] = static_cast<double>(s.text->BuildQuads().size());
}

void BM_GlDrawScreenfulJapaneseColdAtlas(benchmark::State& state) { DrawOnGl(state, true); }
BENCHMARK(BM_GlDrawScreenfulJapaneseColdAtlas)->Unit(benchmark::kMillisecond);

void BM_GlDrawScreenfulJapaneseWarmAtlas(benchmark::State& state) { DrawOnGl(state, false); }
BENCHMARK(BM_GlDrawScreenfulJapaneseWarmAtlas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bramble::platform

BENCHMARK_MAIN();
