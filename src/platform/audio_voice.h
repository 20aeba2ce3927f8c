#pragma once

// The audio-thread side of one AudioSource: its ring of decoded frames at the engine's rate, the
// decode state that fills it, and the mixing state. Internal to the audio engine.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct SwrContext;

namespace bramble::platform {

class AudioClip;
class AudioMixerGroup;

struct AudioVoice {
    static constexpr std::size_t kRingFrames = 8192;  // about 170 ms ahead at 48 kHz
    static constexpr std::size_t kReadFrames = 256;   // clip frames per reader call

    AudioVoice();
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // A run of the ring: a generation and where the stream seeks first (-1: no seek).
    static std::uint64_t PackRun(std::uint32_t gen, std::int64_t seek);

    // --- main thread -> decoder -----------------------------------------------------------------
    std::mutex clipMutex;          // held by the decoder around each use of feedClip
    AudioClip* feedClip = nullptr; // under clipMutex
    std::atomic<std::uint64_t> run{0};  // PackRun of the latest run asked for
    std::atomic<float> feedPitch{1.0f};
    // Counters the main thread draws from (they run on across the sources a voice serves, so a
    // number never means two things).
    std::uint32_t nextRunGen = 0;
    std::uint32_t nextPlayGen = 0;

    // --- decoder -> audio thread ----------------------------------------------------------------
    std::unique_ptr<float[]> ring;  // 2 x kRingFrames interleaved stereo floats
    std::atomic<std::uint64_t> write{0};  // frames written (decoder)
    std::atomic<std::uint64_t> read{0};   // frames consumed (audio thread)
    std::atomic<std::uint32_t> doneGen{0};     // the run the ring now holds
    std::atomic<std::uint64_t> doneStart{0};   // the write count where that run began
    std::atomic<std::uint32_t> failedGen{0};   // a run whose reader threw (it stops)

    // --- decoder only ---------------------------------------------------------------------------
    // Decodes into the ring until it is full; false when there is nothing to do.
    void Fill();
    std::uint32_t feederGen = 0;
    SwrContext* swr = nullptr;
    int swrInRate = 0;
    std::vector<float> in, out;

    // --- audio thread ---------------------------------------------------------------------------
    bool attached = false;
    bool playing = false;
    bool paused = false;
    bool loop = false;
    float volume = 1, pan = 0, pitch = 1;
    int frequency = 0;
    std::int64_t length = 0;
    AudioMixerGroup* group = nullptr;
    std::int64_t startFrame = 0;
    double position = 0;
    std::uint32_t playGen = 0;
    std::uint32_t consumeGen = 0;  // the run this voice plays
    std::uint32_t readyGen = 0;    // the run whose start the read count has been moved to
    // Moves the read count to the start of the run the ring holds once it is the one to play.
    void Adopt();
    // Adds this block of the voice into `dst`; false when it added nothing.
    bool MixInto(std::span<float> dst, std::int64_t blockStart, int outputRate, std::int64_t& underruns);

    // --- audio thread -> main thread ------------------------------------------------------------
    std::atomic<std::int64_t> reportedPosition{0};
    std::atomic<std::uint32_t> reportedGen{0};
    std::atomic<std::uint32_t> endedPlayGen{0};
    std::atomic<bool> free{true};  // may serve a new source
};

}  // namespace bramble::platform
