/*
 * Decodes a clip into a ring buffer on one thread and mixes that ring into blocks on another. Fill
 * produces frames and advances the write count; MixInto consumes them and advances the read count,
 * so neither side waits for the other. Each clip change or seek is a numbered run: Fill notices
 * the new number, seeks, and publishes where the run begins, and Adopt moves the reader there
 * before anything of it is heard. A failed run is reported the same way and ends playback.
 */
#include "platform/audio_voice.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/audio_clip.h"

namespace bramble::platform {

namespace {

// The low 40 bits of a packed run hold the seek position plus one; the generation sits above them.
constexpr std::uint64_t kSeekBits = 40;
constexpr std::uint64_t kSeekMask = (std::uint64_t{1} << kSeekBits) - 1;
// Has to equal the outputRate passed to MixInto, or the reported position drifts from what is
// heard.
constexpr int kOutputRate = 48000;

// A windowed-sinc resampler from `inRate` to the engine's rate, stereo floats both sides; null
// when the library refuses.
SwrContext* OpenResampler(int inRate) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* ctx = nullptr;
    if (swr_alloc_set_opts2(&ctx, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &stereo, AV_SAMPLE_FMT_FLT, inRate, 0,
                            nullptr) < 0) {
        return nullptr;
    }
    // A longer filter with a Kaiser window: images of a tone near the top of the band lie far
    // below hearing.
    av_opt_set_int(ctx, "filter_size", 64, 0);
    av_opt_set_int(ctx, "phase_shift", 10, 0);
    av_opt_set_double(ctx, "cutoff", 0.95, 0);
    av_opt_set_int(ctx, "filter_type", SWR_FILTER_TYPE_KAISER, 0);
    av_opt_set_double(ctx, "kaiser_beta", 9, 0);
    // The options above are read at initialisation, so they have to be set before this call.
    if (swr_init(ctx) < 0) {
        swr_free(&ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

AudioVoice::AudioVoice() : ring(new float[2 * kRingFrames]()), in(2 * kReadFrames) {}

AudioVoice::~AudioVoice() { swr_free(&swr); }

// Packing both into one word lets the decoder read a matching pair with a single atomic load. The
// seek is stored plus one so that -1 (no seek) becomes 0: a seek to frame 100 is stored as 101 and
// unpacked as 100 in Fill.
std::uint64_t AudioVoice::PackRun(std::uint32_t gen, std::int64_t seek) {
    const auto s = static_cast<std::uint64_t>(std::clamp<std::int64_t>(seek + 1, 0, static_cast<std::int64_t>(kSeekMask)));
    return (static_cast<std::uint64_t>(gen) << kSeekBits) | s;
}

void AudioVoice::Fill() {
    while (true) {
        // Taken anew on each pass and released after the read, so a thread changing the clip waits
        // for at most one seek and read, not for a full ring.
        std::unique_lock guard(clipMutex);
        AudioClip* clip = feedClip;
        if (!clip) return;
        const std::uint64_t wanted = run.load(std::memory_order_acquire);
        const auto gen = static_cast<std::uint32_t>(wanted >> kSeekBits);
        if (gen != feederGen) {
            feederGen = gen;
            const auto seek = static_cast<std::int64_t>(wanted & kSeekMask) - 1;
            // Discards the samples the filter still holds, which belong to the old run. Zeroing
            // the rate forces a new resampler at the next conversion.
            if (swr) swr_close(swr);
            swrInRate = 0;
            try {
                if (seek >= 0 && clip->seeker_) clip->seeker_(seek);
            } catch (...) {
                failedGen.store(gen, std::memory_order_release);
            }
            // The start is stored before the generation is released, so a reader that sees the new
            // generation also sees its start.
            doneStart.store(write.load(std::memory_order_relaxed), std::memory_order_relaxed);
            doneGen.store(gen, std::memory_order_release);
        }
        // A failed run is not retried; decoding resumes with a new generation. A fresh voice also
        // stops here, since its run and failedGen are both 0.
        if (failedGen.load(std::memory_order_relaxed) == gen) return;
        const std::uint64_t w = write.load(std::memory_order_relaxed);
        // Frames of an old run stay until the audio thread moves past them (it may be reading them).
        const std::uint64_t consumed = std::min(read.load(std::memory_order_acquire), w);
        // With 6000 written and 1000 consumed, 5000 frames are held and 3192 are free.
        const std::size_t space = kRingFrames - static_cast<std::size_t>(std::min<std::uint64_t>(w - consumed, kRingFrames));
        const float pitchNow = feedPitch.load(std::memory_order_relaxed);
        // Pitch is applied by treating the clip as recorded at another rate: 44100 Hz at pitch 2
        // is resampled from 88200, so 256 clip frames give about 139 output frames.
        const int inRate = static_cast<int>(std::lround(static_cast<double>(clip->frequency()) * pitchNow));
        // Output frames one read can make (the resampler also gives back what it held).
        const std::size_t most = inRate == kOutputRate
                                     ? kReadFrames
                                     : static_cast<std::size_t>(kReadFrames * static_cast<double>(kOutputRate) / std::max(inRate, 1)) + 128;
        if (space < most) return;
        try {
            clip->reader_(std::span<float>(in.data(), in.size()));
        } catch (...) {
            failedGen.store(gen, std::memory_order_release);
            return;
        }
        guard.unlock();
        const float* src = in.data();
        std::size_t frames = kReadFrames;
        if (inRate != kOutputRate) {
            if (swrInRate != inRate) {
                swr_free(&swr);
                swr = OpenResampler(std::max(inRate, 1));
                swrInRate = inRate;
            }
            if (out.size() < 2 * most) out.resize(2 * most);
            if (swr) {
                auto* o = reinterpret_cast<std::uint8_t*>(out.data());
                const auto* i = reinterpret_cast<const std::uint8_t*>(in.data());
                const int made = swr_convert(swr, &o, static_cast<int>(most), &i, static_cast<int>(kReadFrames));
                frames = made > 0 ? static_cast<std::size_t>(made) : 0;
            } else {
                return;  // no resampler for this rate: the source stays silent
            }
            src = out.data();
        }
        float* r = ring.get();
        for (std::size_t f = 0; f < frames; ++f) {
            // The counts keep growing and only the slot wraps: frame 8192 lands in slot 0.
            const std::size_t at = static_cast<std::size_t>((w + f) % kRingFrames);
            r[2 * at] = src[2 * f];
            r[2 * at + 1] = src[2 * f + 1];
        }
        // The release publishes the samples copied above, so it has to come after them.
        write.store(w + frames, std::memory_order_release);
    }
}

void AudioVoice::Adopt() {
    if (readyGen == consumeGen) return;
    if (doneGen.load(std::memory_order_acquire) != consumeGen) return;
    const std::uint64_t start = doneStart.load(std::memory_order_relaxed);
    // Skips what is left of older runs. With read at 1000 and the run starting at 5000, 4000 stale
    // frames are dropped; the count never moves back.
    if (start > read.load(std::memory_order_relaxed)) read.store(start, std::memory_order_release);
    readyGen = consumeGen;
}

bool AudioVoice::MixInto(std::span<float> dst, std::int64_t blockStart, int outputRate, std::int64_t& underruns) {
    if (!playing || paused || frequency <= 0) return false;
    const auto frames = static_cast<std::int64_t>(dst.size() / 2);
    // A start at frame 48500 in a block beginning at 48000 leaves the first 500 frames untouched.
    const std::int64_t offset = std::max<std::int64_t>(0, startFrame - blockStart);
    if (offset >= frames) return false;
    // Generation 0 is the initial value of both fields and does not mean a failure.
    if (failedGen.load(std::memory_order_acquire) == consumeGen && consumeGen != 0) {
        playing = false;
        endedPlayGen.store(playGen, std::memory_order_release);
        return false;
    }
    Adopt();
    if (readyGen != consumeGen) {
        // The decode has not reached this run yet: the source waits.
        underruns += frames - offset;
        startFrame = std::max(startFrame, blockStart + frames);
        return false;
    }
    // Clip frames passed per output frame, 0.91875 for 44100 Hz at pitch 1. It moves the position
    // alone; the ring already holds pitched samples, read one per output frame.
    const double step = static_cast<double>(frequency) / outputRate * pitch;
    const float left = volume * (pan > 0 ? 1.0f - pan : 1.0f);
    const float right = volume * (pan < 0 ? 1.0f + pan : 1.0f);
    std::uint64_t r = read.load(std::memory_order_relaxed);
    const std::uint64_t w = write.load(std::memory_order_acquire);
    const float* ringData = ring.get();
    float* o = dst.data();
    double pos = position;
    const auto len = static_cast<double>(length);
    std::int64_t i = offset;
    while (i < frames) {
        if (pos >= len) {
            // A zero length has to end here even when looping, since subtracting it would never
            // bring the position below the end.
            if (!loop || length == 0) {
                playing = false;
                pos = 0;
                endedPlayGen.store(playGen, std::memory_order_release);
                break;
            }
            // Keeps the fraction past the end, so loops do not drift.
            pos -= len;
            continue;
        }
        if (r == w) {
            underruns += frames - i;
            if (i == offset) startFrame = std::max(startFrame, blockStart + frames);
            break;
        }
        // A run without checks: up to the clip's end, the decoded frames and the ring's wrap.
        const std::size_t at = static_cast<std::size_t>(r % kRingFrames);
        // Rounded up so the run reaches the end: 10 clip frames left at step 0.91875 give 11
        // output frames.
        const auto toEnd = static_cast<std::int64_t>(std::ceil((len - pos) / step));
        const std::int64_t run = std::min({frames - i, static_cast<std::int64_t>(w - r),
                                           static_cast<std::int64_t>(kRingFrames - at), std::max<std::int64_t>(toEnd, 1)});
        const float* in = ringData + 2 * at;
        float* to = o + 2 * i;
        for (std::int64_t k = 0; k < run; ++k) {
            to[2 * k] += in[2 * k] * left;
            to[2 * k + 1] += in[2 * k + 1] * right;
        }
        i += run;
        r += static_cast<std::uint64_t>(run);
        pos += static_cast<double>(run) * step;
    }
    // Hands the consumed slots back to Fill, so it follows the last read of the ring.
    read.store(r, std::memory_order_release);
    position = pos;
    reportedPosition.store(static_cast<std::int64_t>(pos), std::memory_order_relaxed);
    reportedGen.store(consumeGen, std::memory_order_release);
    return true;
}

}  // namespace bramble::platform
