// Mixing sixteen channels of decoded music for one second of audio, beside decoding the same
// sixteen streams alone; the worst time of one 10 ms device buffer while sixteen play; and the
// main thread's longest audio call while a device thread and the decode thread run and sixteen
// streams wrap their loops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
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
    std::unique_ptr<platform::PullAudioDevice> device;
    platform::Scene scene;
    std::vector<AudioChannel*> channels;
    // `loopEnd`: where the streams wrap; `stagger`: frames between their starts.
    explicit SixteenChannels(bool pulling = true, std::int64_t loopEnd = sounds::kMusicLoopEnd,
                             std::int64_t stagger = 24000) {
        MixerGroups::ResetForTests();
        if (pulling) device = std::make_unique<platform::PullAudioDevice>();
        for (int i = 0; i < kStreams; ++i) {
            auto& c = scene.CreateObject("ch").AddComponent<AudioChannel>();
            c.ch = AudioChannel::ChName::bgm;
            c.SetClip(Music(), "greenhouse", BgmLoop{static_cast<std::int32_t>(sounds::kMusicLoopStart),
                                                    static_cast<std::int32_t>(loopEnd)}, 0.5f);
            c.SetPan(i % 2 == 0 ? -0.5f : 0.5f);
            // Staggered, as real channels are: their loop wraps (a decoder seek each) fall in
            // different buffers.
            c.SetPosSamples(sounds::kMusicLoopStart + (i * stagger) % (loopEnd - sounds::kMusicLoopStart));
            c.Play();
            channels.push_back(&c);
        }
    }
};

// A pulling device's buffer: decode ahead, then the callback's mix.
void PullBuffer(platform::AudioEngine& engine, std::vector<float>& out) {
    engine.Feed();
    engine.Mix(out);
}

// The same decoding through the channels, the sources (their rings) and both mixer graphs, in
// 10 ms buffers.
void BM_MixSixteen(benchmark::State& state) {
    SixteenChannels s;
    std::vector<float> out(2 * kBufferFrames);
    auto& engine = platform::AudioEngine::Instance();
    for (std::size_t done = 0; done < 48000; done += kBufferFrames) PullBuffer(engine, out);  // warm, as above
    for (auto _ : state) {
        for (std::size_t done = 0; done < 48000; done += kBufferFrames) PullBuffer(engine, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixSixteen)->Unit(benchmark::kMillisecond);

// One device callback of 10 ms with sixteen channels playing (the decode ahead runs before it,
// untimed, as the decode thread does): the mean per buffer and, as the counter worst_us, the
// slowest buffer seen.
void BM_CallbackSixteen(benchmark::State& state) {
    SixteenChannels s;
    std::vector<float> out(2 * kBufferFrames);
    auto& engine = platform::AudioEngine::Instance();
    PullBuffer(engine, out);
    double worst = 0;
    int over = 0;
    for (auto _ : state) {
        engine.Feed();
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

// The main thread's audio calls (channel volume, fades, position, is-playing, pan and the
// category volume) while a device thread mixes 10 ms buffers and the decode thread decodes
// ahead, with sixteen streams wrapping a 0.5 s loop body, all in the same buffers. One iteration
// is one round of calls on every channel; worst_us is the longest single call seen.
void BM_MainThreadCallsWhileSixteenWrap(benchmark::State& state) {
    auto& engine = platform::AudioEngine::Instance();
    engine.DeviceOpened(true);  // the decode thread runs
    {
        SixteenChannels s(false, sounds::kMusicLoopStart + 24000, 0);
        std::atomic<bool> stop{false};
        std::thread device([&] {
            std::vector<float> out(2 * kBufferFrames);
            while (!stop.load()) {
                engine.Mix(out);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        double worst = 0;
        float v = 0.5f;
        auto timed = [&](auto&& call) {
            const auto t0 = std::chrono::steady_clock::now();
            call();
            const auto t1 = std::chrono::steady_clock::now();
            worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
        };
        for (auto _ : state) {
            v = v > 0.9f ? 0.3f : v + 0.01f;
            for (AudioChannel* c : s.channels) {
                timed([&] { c->SetVol(v); });
                timed([&] { benchmark::DoNotOptimize(c->active()); });
                timed([&] { benchmark::DoNotOptimize(c->posSamples()); });
                timed([&] { c->SetPan(-c->Pan()); });
                timed([&] { c->FadeVol(0.5f, -1.0f, v * 0.5f, false); });
            }
            timed([&] { MixerGroups::SetVol(MixerGroups::MixerChannel::bgm, v * 100.0f); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop.store(true);
        device.join();
        state.counters["worst_us"] = worst;
        state.counters["underrun_frames"] = static_cast<double>(engine.underrunFrames());
    }
    engine.DeviceClosed(true);
}
BENCHMARK(BM_MainThreadCallsWhileSixteenWrap)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
