#include "sounds/sample_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bramble::sounds {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

fixtures::Sound Silence(double seconds) {
    fixtures::Sound s;
    s.rate = kRate;
    s.channels = 2;
    s.samples.assign(static_cast<std::size_t>(seconds * kRate) * 2, 0.0f);
    return s;
}

void Add(fixtures::Sound& s, std::int64_t frame, float left, float right) {
    s.samples[static_cast<std::size_t>(2 * frame)] += left;
    s.samples[static_cast<std::size_t>(2 * frame + 1)] += right;
}

// A raised-cosine edge of `edge` frames at both ends of [0, length).
double Envelope(std::int64_t i, std::int64_t length, std::int64_t edge) {
    if (i < edge) return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(edge));
    if (i >= length - edge) {
        return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(length - i) / static_cast<double>(edge));
    }
    return 1.0;
}

// A small linear congruential generator: the same noise on every machine.
struct Noise {
    std::uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// Chords of two seconds each (frequencies in multiples of 0.5 Hz, so every tone makes whole
// cycles in a segment and the body's end meets its start), each fading at its edges, over the
// unbroken bass.
fixtures::Sound Track(const double (&chords)[5][3]) {
    fixtures::Sound s = Silence(static_cast<double>(kMusicLoopEnd) / kRate);
    const std::int64_t segment = 2 * kRate;
    for (int c = 0; c < 5; ++c) {
        for (std::int64_t i = 0; i < segment; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double env = Envelope(i, segment, kRate / 10);
            double v = 0;
            for (int k = 0; k < 3; ++k) v += std::sin(kTau * chords[c][k] * t) * (k == 0 ? 0.06 : 0.045);
            Add(s, c * segment + i, static_cast<float>(v * env * 1.1), static_cast<float>(v * env * 0.9));
        }
    }
    // The bass runs unbroken: 110 Hz makes whole cycles over the 8 s body and the 2 s start.
    for (std::int64_t f = 0; f < kMusicLoopEnd; ++f) {
        const double t = static_cast<double>(f) / kRate;
        const float b = static_cast<float>(0.08 * std::sin(kTau * kMusicBassHz * t));
        Add(s, f, b, b);
    }
    return s;
}

}  // namespace

fixtures::Sound Music() {
    const double chords[5][3] = {{261.5, 329.5, 392.0},   // introduction
                                 {220.0, 261.5, 329.5},
                                 {174.5, 220.0, 261.5},
                                 {196.0, 247.0, 293.5},
                                 {261.5, 329.5, 392.0}};
    return Track(chords);
}

fixtures::Sound EveningMusic() {
    const double chords[5][3] = {{196.0, 247.0, 293.5},   // introduction
                                 {174.5, 220.0, 261.5},
                                 {164.5, 196.0, 247.0},
                                 {146.5, 174.5, 220.0},
                                 {196.0, 247.0, 293.5}};
    return Track(chords);
}

fixtures::Sound Voice(double fundamentalHz, int syllables, std::uint32_t seed) {
    const double syllable = 0.22;
    fixtures::Sound s = Silence(syllable * syllables + 0.3);
    Noise noise{seed};
    const auto length = static_cast<std::int64_t>(syllable * kRate);
    for (int n = 0; n < syllables; ++n) {
        // Each syllable glides a little in pitch and stresses other harmonics.
        const double glide = 1.0 + 0.04 * noise.Next();
        const double bright = 0.5 + 0.25 * noise.Next();
        const auto start = static_cast<std::int64_t>(n * syllable * kRate) + kRate / 20;
        for (std::int64_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f0 = fundamentalHz * (glide + 0.03 * t);
            const double env = std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(length));
            double v = 0;
            for (int h = 1; h <= 6; ++h) v += std::sin(kTau * f0 * h * t) * (h == 1 ? 1.0 : bright / h);
            const auto x = static_cast<float>(0.25 * v * env * env);
            Add(s, start + i, x, x);
        }
    }
    return s;
}

fixtures::Sound Rain() {
    fixtures::Sound s = Silence(2.0);
    Noise noise{12345u};
    float low = 0;
    for (std::int64_t f = 0; f < s.frames(); ++f) {
        low += 0.2f * (noise.Next() - low);
        const float x = 0.12f * low * static_cast<float>(0.7 + 0.3 * std::sin(kTau * 0.5 * static_cast<double>(f) / kRate));
        Add(s, f, x, 0.8f * x + 0.2f * low * 0.12f);
    }
    return s;
}

fixtures::Sound Door() {
    fixtures::Sound s = Silence(0.8);
    Noise noise{777u};
    for (int knock = 0; knock < 2; ++knock) {
        const std::int64_t start = knock * kRate / 4;
        for (std::int64_t i = 0; i < kRate / 5; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double decay = std::exp(-t * 30.0);
            const double v = (0.6 * std::sin(kTau * 95.0 * t) + 0.2 * noise.Next()) * decay;
            Add(s, start + i, static_cast<float>(0.5 * v), static_cast<float>(0.5 * v));
        }
    }
    return s;
}

std::vector<SampleFile> SampleFiles() {
    using K = fixtures::SoundFile;
    std::vector<SampleFile> files;
    // The music is Vorbis: its loop needs exact seeks, which Opus streams do not get yet (the
    // decoder counts their pre-skip). The player finds the format from the data, not the name.
    files.push_back({"bgm", "bgm/greenhouse.opus", Music(), K::OggVorbis});
    files.push_back({"bgm", "bgm/bgm91.opus", Music(), K::OggVorbis});
    // The evening's music is Opus, as game music is; it loops at the same frames.
    files.push_back({"bgm", "bgm/evening.opus", EveningMusic(), K::OggOpus});
    files.push_back({"voice", "voice/mina/mina_001.opus", Voice(kMinaHz, 6, 1), K::OggOpus});
    files.push_back({"voice", "voice/tomas/tomas_001.opus", Voice(kTomasHz, 5, 2), K::OggOpus});
    files.push_back({"voice", "voice/mina/mina_002.opus", Voice(kMinaHz, 7, 3), K::OggOpus});
    files.push_back({"voice", "voice/system/1/title.opus", Voice(kSystemVoice1Hz, 4, 4), K::OggOpus});
    files.push_back({"voice", "voice/system/2/title.opus", Voice(kSystemVoice2Hz, 4, 5), K::OggOpus});
    files.push_back({"voice", "voice/system/1/backlog.opus", Voice(kSystemVoice1Hz, 3, 6), K::OggOpus});
    files.push_back({"voice", "voice/system/2/backlog.opus", Voice(kSystemVoice2Hz, 3, 7), K::OggOpus});
    files.push_back({"bgm", "se/rain.ogg", Rain(), K::OggVorbis});
    files.push_back({"bgm", "se/door.ogg", Door(), K::OggVorbis});
    return files;
}

}  // namespace bramble::sounds
