// smoke_sound_check RAW_FILE: reads what SDL's file-writing audio driver wrote (interleaved
// stereo 32-bit floats at 48 kHz) and checks that the sample game's music was heard at its level
// and both speakers' voices were heard. Prints the level timeline; exit 0 when all are found.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "sounds/sample_sounds.h"

namespace {

// Counted in stereo frames, so a window spans 19200 floats. At 48 kHz this length resolves tones
// about 5 Hz apart.
constexpr std::size_t kWindow = 9600;  // 0.2 s

// Correlates the left channel with a rotating wave of the wanted frequency to get that tone's
// amplitude. The caller must make sure that kWindow frames exist from first on.
double Amplitude(const std::vector<float>& stereo, std::size_t first, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t f = 0; f < kWindow; ++f) {
        // A Hann weight, zero at the window's edges, which keeps other tones from leaking into
        // this one.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(f) / kWindow);
        sum += w * static_cast<double>(stereo[2 * (first + f)]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(f) / bramble::sounds::kRate);
    }
    // A sine of amplitude A sums to A x N / 2, and the weight's mean of 0.5 halves that, so 4 / N
    // restores A.
    return 4 * std::abs(sum) / kWindow;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: smoke_sound_check RAW_FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops an incomplete float at the end of the file.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    const std::size_t frames = samples.size() / 2;
    std::printf("sound: %zu frames (%.1f s) written\n", frames, static_cast<double>(frames) / bramble::sounds::kRate);
    // The bass at full volume is 0.08; the music category's default of 50 gives 20 x ln(0.5) dB.
    const double music = 0.08 * std::pow(0.5, std::log(10.0));
    std::vector<double> bass;
    double mina = 0, tomas = 0, loudest = 0;
    // Only whole windows are measured; a shorter rest is ignored.
    for (std::size_t at = 0; at + kWindow <= frames; at += kWindow) {
        const double b = Amplitude(samples, at, bramble::sounds::kMusicBassHz);
        const double m = Amplitude(samples, at, bramble::sounds::kMinaHz);
        const double t = Amplitude(samples, at, bramble::sounds::kTomasHz);
        double peak = 0;
        for (std::size_t i = 2 * at; i < 2 * (at + kWindow); ++i) peak = std::max(peak, std::abs(double(samples[i])));
        std::printf("  %5.1f s  peak %.3f  music %.4f  mina %.4f  tomas %.4f\n",
                    static_cast<double>(at) / bramble::sounds::kRate, peak, b, m, t);
        // Windows below half the expected level count as having no music, so pauses do not drag
        // the median down.
        if (b > music * 0.5) bass.push_back(b);
        mina = std::max(mina, m);
        tomas = std::max(tomas, t);
        loudest = std::max(loudest, peak);
    }
    bool ok = true;
    if (loudest == 0) {
        std::printf("sound: only silence was written\n");
        ok = false;
    }
    if (bass.size() < 3) {
        std::printf("sound: the music was not heard\n");
        ok = false;
    } else {
        std::sort(bass.begin(), bass.end());
        const double median = bass[bass.size() / 2];
        std::printf("sound: music level %.4f (expected %.4f)\n", median, music);
        // A quarter either way allows roughly 0.0122 to 0.0203.
        if (std::abs(median - music) > music * 0.25) ok = false;
    }
    std::printf("sound: strongest voice tones: Mina %.4f, Tomas %.4f\n", mina, tomas);
    // The strongest window decides, so a voice needs to reach 0.03 just once.
    if (mina < 0.03 || tomas < 0.03) {
        std::printf("sound: a voice was not heard\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
