/*
 * Processes interleaved stereo blocks in place for three kinds of effect: an echo, a band-pass and
 * a reverb. Each Process call takes its parameters once, then works frame by frame on delay lines
 * or filter memories that carry over to the next block, so a tail runs on across block borders.
 * The echo and reverb constructors fix the buffer sizes from a maximum delay and the sample rate,
 * and Process clamps the current delay to what fits.
 */
#include "platform/audio_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramble::platform {

namespace {

// Rounds to the nearest frame: 20 ms at 48000 Hz is 960. Negative and NaN times give 0, the NaN
// because std::max returns its first argument when the comparison fails.
std::size_t FramesOf(float ms, int rate) {
    const double frames = std::max(0.0, static_cast<double>(ms)) * rate / 1000.0;
    return static_cast<std::size_t>(std::llround(frames));
}

}  // namespace

// --- Echo ---------------------------------------------------------------------------------------

EchoEffect::EchoEffect(int sampleRate, float maxDelayMs, const float* delayMs, const float* feedback,
                       const float* mix, const float* decay)
    : rate_(sampleRate), delayMs_(delayMs), feedback_(feedback), mix_(mix), decay_(decay),
      line_(2 * (FramesOf(maxDelayMs, sampleRate) + 1), 0.0f) {}

void EchoEffect::Reset() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    write_ = 0;
}

void EchoEffect::Process(std::span<float> block) {
    const std::size_t frames = line_.size() / 2;
    // The delay stays between 1 and frames - 1, so read never meets write_ and each delayed sample
    // comes from an earlier frame. 300 ms at 48000 Hz is 14400 frames.
    const std::size_t delay = std::clamp<std::size_t>(FramesOf(*delayMs_, rate_), 1, frames - 1);
    const float loop = *feedback_ * *decay_;
    const float mix = *mix_;
    std::size_t read = (write_ + frames - delay) % frames;
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float delayed = line_[2 * read + c];
            const float x = block[i + c];
            line_[2 * write_ + c] = x + delayed * loop;
            block[i + c] = x + mix * delayed;
        }
        if (++write_ == frames) write_ = 0;
        if (++read == frames) read = 0;
    }
}

// --- Band-pass ----------------------------------------------------------------------------------

float BandPassEffect::Biquad::Run(float x, std::size_t ch) {
    // Transposed direct form II.
    const float y = b0 * x + z1[ch];
    // z2 is read here before the next line overwrites it, so the two updates can't change places.
    z1[ch] = b1 * x - a1 * y + z2[ch];
    z2[ch] = b2 * x - a2 * y;
    return y;
}

BandPassEffect::BandPassEffect(int sampleRate, const float* lowCutoff, const float* highCutoff)
    : rate_(sampleRate), low_(lowCutoff), high_(highCutoff) {}

void BandPassEffect::Reset() {
    hp_.z1 = hp_.z2 = lp_.z1 = lp_.z2 = {};
}

// Computes both filters with coefficients divided by a0. z1 and z2 are left alone, so the filter
// memory carries on when a cut-off changes during sound. The cut-offs are noted unclamped, since
// Process compares them with the raw parameters.
void BandPassEffect::Design() {
    designedLow_ = *low_;
    designedHigh_ = *high_;
    const double nyquist = rate_ * 0.49;
    const double q = std::numbers::sqrt2 / 2;
    auto coefficients = [&](double f, bool highPass, Biquad& bq) {
        // The clamp keeps w between 0 and pi, where the sine and so alpha are positive; at 48000
        // Hz the upper limit is 23520 Hz.
        f = std::clamp(f, 1.0, nyquist);
        const double w = 2 * std::numbers::pi * f / rate_;
        const double alpha = std::sin(w) / (2 * q);
        const double cw = std::cos(w);
        const double a0 = 1 + alpha;
        const double b1 = highPass ? -(1 + cw) : 1 - cw;
        const double b0 = highPass ? (1 + cw) / 2 : (1 - cw) / 2;
        bq.b0 = static_cast<float>(b0 / a0);
        bq.b1 = static_cast<float>(b1 / a0);
        bq.b2 = static_cast<float>(b0 / a0);
        bq.a1 = static_cast<float>(-2 * cw / a0);
        bq.a2 = static_cast<float>((1 - alpha) / a0);
    };
    coefficients(designedLow_, true, hp_);
    coefficients(designedHigh_, false, lp_);
}

void BandPassEffect::Process(std::span<float> block) {
    // The designed values start at -1, so the first block with positive cut-offs designs the
    // filters; later blocks pay for the trigonometry only after a change.
    if (*low_ != designedLow_ || *high_ != designedHigh_) Design();
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
        for (std::size_t c = 0; c < 2; ++c) block[i + c] = lp_.Run(hp_.Run(block[i + c], c), c);
    }
}

// --- Reverb -------------------------------------------------------------------------------------

namespace {
// Comb and all-pass lengths at 48 kHz (mutually prime, scaled to the rate).
constexpr std::array<int, 4> kCombs = {1687, 1601, 2053, 2251};
constexpr std::array<int, 2> kAllpasses = {347, 113};
}  // namespace

ReverbEffect::ReverbEffect(int sampleRate, float maxDelayMs, const float* hfMix, const float* lfMix,
                           const float* delayMs, const float* decayTime)
    : rate_(sampleRate), hf_(hfMix), lf_(lfMix), delayMs_(delayMs), decay_(decayTime),
      pre_(FramesOf(maxDelayMs, sampleRate) + 1, 0.0f) {
    for (std::size_t i = 0; i < combs_.size(); ++i) {
        // At least one element, so that pos indexes a valid sample even at very low rates. At
        // 44100 Hz the 1687 comb becomes 1549 samples.
        combs_[i].data.assign(static_cast<std::size_t>(std::max(1, kCombs[i] * sampleRate / 48000)), 0.0f);
    }
    for (std::size_t i = 0; i < allpasses_.size(); ++i) {
        allpasses_[i].data.assign(static_cast<std::size_t>(std::max(1, kAllpasses[i] * sampleRate / 48000)), 0.0f);
    }
}

void ReverbEffect::Reset() {
    std::fill(pre_.begin(), pre_.end(), 0.0f);
    prePos_ = 0;
    for (auto& l : combs_) std::fill(l.data.begin(), l.data.end(), 0.0f), l.pos = 0;
    for (auto& l : allpasses_) std::fill(l.data.begin(), l.data.end(), 0.0f), l.pos = 0;
    lowState_ = 0;
}

void ReverbEffect::Process(std::span<float> block) {
    const std::size_t preLen = pre_.size();
    const std::size_t delay = std::min(FramesOf(*delayMs_, rate_), preLen - 1);
    const double decay = std::max(0.01, static_cast<double>(*decay_));
    std::array<float, 4> gains{};
    for (std::size_t i = 0; i < combs_.size(); ++i) {
        const double seconds = static_cast<double>(combs_[i].data.size()) / rate_;
        // Each pass through a comb loses its share of the 60 dB, so all four fade in the same time
        // despite their different lengths. For 1601 samples at 48000 Hz and a decay of 1.5 s the
        // gain is 10^(-3 x 0.03335 / 1.5), about 0.858.
        gains[i] = static_cast<float>(std::pow(10.0, -3.0 * seconds / decay));
    }
    // One-pole split at about 1 kHz.
    const float split = static_cast<float>(1.0 - std::exp(-2 * std::numbers::pi * 1000.0 / rate_));
    const float hf = *hf_;
    const float lf = *lf_;
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
        const float in = 0.5f * (block[i] + block[i + 1]);
        pre_[prePos_] = in;
        // The input is stored before this read, so a delay of 0 returns the current sample.
        const float delayed = pre_[prePos_ >= delay ? prePos_ - delay : prePos_ + preLen - delay];
        if (++prePos_ == preLen) prePos_ = 0;
        float wet = 0;
        for (std::size_t c = 0; c < combs_.size(); ++c) {
            Line& l = combs_[c];
            const float out = l.data[l.pos];
            l.data[l.pos] = delayed + out * gains[c];
            if (++l.pos == l.data.size()) l.pos = 0;
            wet += out;
        }
        wet *= 0.25f;
        for (Line& l : allpasses_) {
            const float buffered = l.data[l.pos];
            const float out = buffered - 0.5f * wet;
            l.data[l.pos] = wet + 0.5f * buffered;
            if (++l.pos == l.data.size()) l.pos = 0;
            wet = out;
        }
        lowState_ += split * (wet - lowState_);
        // The two bands add up to wet, so gains of 1 and 1 would leave it unchanged.
        const float mixed = lf * lowState_ + hf * (wet - lowState_);
        block[i] += mixed;
        block[i + 1] += mixed;
    }
}

}  // namespace bramble::platform
