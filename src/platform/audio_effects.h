#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace bramble::platform {

// An effect unit on a mixer group: processes one block of interleaved stereo floats in place.
// Parameters are read from the owning mixer's exposed values (pointers bound at construction)
// at the start of every block. Buffers are sized once; Process never allocates.
class AudioEffectUnit {
public:
    virtual ~AudioEffectUnit() = default;
    virtual void Process(std::span<float> block) = 0;
    // Clears delay lines and filter memories.
    virtual void Reset() = 0;

protected:
    AudioEffectUnit() = default;
};

// Echo: a delay line with feedback. Output = dry + mix x delayed; the line takes the input plus
// the delayed signal x feedback x decay. An impulse gives 1 at 0, mix at the delay, then
// mix x (feedback x decay)^k at k + 1 delays.
class EchoEffect final : public AudioEffectUnit {
public:
    // delayMs, feedback, mix and decay point at the mixer's values; maxDelayMs sizes the line.
    EchoEffect(int sampleRate, float maxDelayMs, const float* delayMs, const float* feedback, const float* mix,
               const float* decay);
    void Process(std::span<float> block) override;
    void Reset() override;

private:
    int rate_;
    const float* delayMs_;
    const float* feedback_;
    const float* mix_;
    const float* decay_;
    std::vector<float> line_;  // stereo frames
    std::size_t write_ = 0;
};

// Band-pass: a second-order high-pass at the low cut-off followed by a second-order low-pass at
// the high cut-off (Butterworth quality), per channel.
class BandPassEffect final : public AudioEffectUnit {
public:
    BandPassEffect(int sampleRate, const float* lowCutoff, const float* highCutoff);
    void Process(std::span<float> block) override;
    void Reset() override;

private:
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::array<float, 2> z1{}, z2{};
        float Run(float x, std::size_t ch);
    };
    void Design();
    int rate_;
    const float* low_;
    const float* high_;
    float designedLow_ = -1, designedHigh_ = -1;
    Biquad hp_, lp_;
};

// Reverb: a pre-delay, four parallel feedback combs (whose feedback gives the decay time: -60 dB
// after decayTime seconds) and two all-passes; the wet signal is split by a one-pole filter
// into a low and a high band mixed with their own gains and added to the dry signal.
class ReverbEffect final : public AudioEffectUnit {
public:
    ReverbEffect(int sampleRate, float maxDelayMs, const float* hfMix, const float* lfMix, const float* delayMs,
                 const float* decayTime);
    void Process(std::span<float> block) override;
    void Reset() override;

private:
    struct Line {
        std::vector<float> data;
        std::size_t pos = 0;
    };
    int rate_;
    const float* hf_;
    const float* lf_;
    const float* delayMs_;
    const float* decay_;
    std::vector<float> pre_;  // mono pre-delay line
    std::size_t prePos_ = 0;
    std::array<Line, 4> combs_;
    std::array<Line, 2> allpasses_;
    float lowState_ = 0;
};

}  // namespace bramble::platform
