#pragma once

// The sample game's sounds, synthesised: a music track whose loop body repeats without a seam,
// voices for a few lines, two effects and the system voices. Everything is made from sine tones,
// envelopes and seeded noise, at 48 kHz stereo.

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/media_builder.h"

namespace bramble::sounds {

inline constexpr std::int32_t kRate = 48000;

// The music: 2 s of introduction, then an 8 s body that loops (frames 96000 to 480000). A steady
// 110 Hz bass runs through all of it.
inline constexpr std::int64_t kMusicLoopStart = 96000;
inline constexpr std::int64_t kMusicLoopEnd = 480000;
inline constexpr double kMusicBassHz = 110.0;
// Voices are buzzes on a fundamental per speaker (Mina 220 Hz, Tomas 150 Hz, system 330 Hz).
inline constexpr double kMinaHz = 220.0;
inline constexpr double kTomasHz = 150.0;
inline constexpr double kSystemVoice1Hz = 330.0;  // "system/1/..."
inline constexpr double kSystemVoice2Hz = 280.0;  // "system/2/..."

fixtures::Sound Music();
// The evening's music: other chords over the same bass, with the same loop.
fixtures::Sound EveningMusic();
// A spoken-like line: `syllables` bursts on the fundamental and its harmonics.
fixtures::Sound Voice(double fundamentalHz, int syllables, std::uint32_t seed);
fixtures::Sound Rain();  // 2 s of soft noise that loops
fixtures::Sound Door();  // two knocks

// One file of the sample: its path inside its package folder and how it is encoded.
struct SampleFile {
    std::string package;  // the package folder: "bgm" (music and effects) or "voice"
    std::string path;     // inside it: "bgm/greenhouse.opus" ...
    fixtures::Sound sound;
    fixtures::SoundFile kind;
};
std::vector<SampleFile> SampleFiles();

}  // namespace bramble::sounds
