#pragma once

// The sample's music gallery "music.csv" and episode select "episode.csv" with their pictures:
// the backdrops, the headings, the controls, and the episodes' name pictures per language.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// The controls of the music gallery (left, top; y down), each 240 x 80.
struct ExtrasControl {
    const char* name;
    const char* caption;
    int x, y;
    bool toggle;
};
std::vector<ExtrasControl> MusicControls();
inline constexpr int kControlW = 240, kControlH = 80;
// The backdrops' colours (the pixel tests look for them).
inline constexpr std::uint8_t kMusicBackdrop[3] = {24, 44, 64};
inline constexpr std::uint8_t kEpisodeBackdrop[3] = {44, 32, 56};

std::vector<SampleFile> ExtrasFiles();

}  // namespace bramble::uisample
