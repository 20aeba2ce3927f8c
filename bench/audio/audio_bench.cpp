// Mixing sixteen channels of decoded music for one second of audio, beside decoding the same
// sixteen streams alone; and the worst time of one 10 ms device buffer while sixteen play.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "media/audio/audio_channel.h"
#include "media/audio/audio_stream.h"
#include "media/audio/ffmpeg_audio_decode.h"
#include "platform/audio_engine.h"
#include "platform/audio_pull_device.h"
#include "platform/scene.h"
#include "sounds/sample_sounds.h"

namespace {

using namespace bramble;

constexpr int kStreams = 16;
constexpr std::size_t kBufferFrames = 480;  // 10 ms at 48 kHz

const std::vector<std::uint8_t>& MusicFile() {
    static const std::vector<std::uint8_t> bytes = [] {
        const auto files = sounds::SampleFiles();
        return *fixtures::EncodeSound(files.front().sound, files.front().kind);
    }();
    return bytes;
}

std::unique_ptr<AudioStream> Music() {
    auto stream = std::make_unique<AudioStream>(
        std::make_unique<FFmpegAudioDecode>(std::make_unique<MemoryStream>(MusicFile())));
    stream->SetLooppoints({static_cast<std::int32_t>(sounds::kMusicLoopStart),
                           static_cast<std::int32_t>(sounds::kMusicLoopEnd)});
    return stream;
}

// Decoding alone: each stream fills one second in the reader's own buffer size.
void BM_DecodeSixteen(benchmark::State& state) {
    std::vector<std::unique_ptr<AudioStream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        streams.push_back(Music());
        streams.back()->Seek(sounds::kMusicLoopStart + i * 24000);
    }
    std::vector<float> buffer(512);
    // Warm: the first reads after the start seeks decode from the nearest page.
    for (auto& s : streams) {
        for (int done = 0; done < 48000; done += 256) s->Read(buffer);
    }
    for (auto _ : state) {
        for (auto& s : streams) {
            for (int done = 0; done < 48000; done += 256) s->Read(buffer);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_DecodeSixteen)->Unit(benchmark::kMillisecond);

struct SixteenChannels {
    platform::PullAudioDevice device;
    platform::Scene scene;
    std::vector<AudioChannel*> channels;
    SixteenChannels() {
        MixerGroups::ResetForTests();
        for (int i = 0; i < kStreams; ++i) {
            auto& c = scene.CreateObject("ch").AddComponent<AudioChannel>();
            c.ch = AudioChannel::ChName::bgm;
            c.SetClip(Music(), "greenhouse", BgmLoop{static_cast<std::int32_t>(sounds::kMusicLoopStart),
                                                    static_cast<std::int32_t>(sounds::kMusicLoopEnd)}, 0.5f);
            c.SetPan(i % 2 == 0 ? -0.5f : 0.5f);
            c.Play();
            // Staggered, as real channels are: their loop wraps (a decoder seek each) fall in
            // different buffers.
            c.SetPosSamples(sounds::kMusicLoopStart + i * 24000);
            channels.push_back(&c);
        }
    }
};

// The same decoding through the channels, the sources and both mixer graphs, in 10 ms buffers.
void BM_MixSixteen(benchmark::State& state) {
    SixteenChannels s;
    std::vector<float> out(2 * kBufferFrames);
    auto& engine = platform::AudioEngine::Instance();
    for (std::size_t done = 0; done < 48000; done += kBufferFrames) engine.Mix(out);  // warm, as above
    for (auto _ : state) {
        for (std::size_t done = 0; done < 48000; done += kBufferFrames) engine.Mix(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixSixteen)->Unit(benchmark::kMillisecond);

// One device callback of 10 ms with sixteen channels playing: the mean per buffer and, as the
// counter worst_us, the slowest buffer seen (it must stay far below 10 ms).
void BM_CallbackSixteen(benchmark::State& state) {
    SixteenChannels s;
    std::vector<float> out(2 * kBufferFrames);
    auto& engine = platform::AudioEngine::Instance();
    // The first buffer opens sixteen decodes at once; the counter is the steady state's worst.
    engine.Mix(out);
    double worst = 0;
    int over = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Mix(out);
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        worst = std::max(worst, us);
        if (us > 2000) ++over;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["worst_us"] = worst;
    state.counters["over_2ms"] = static_cast<double>(over);
}
BENCHMARK(BM_CallbackSixteen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
