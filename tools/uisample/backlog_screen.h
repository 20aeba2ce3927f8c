#pragma once

// The sample's backlog screen "backlog.csv" with its pictures: the veil over the game, the
// frame's plate and its voice and bookmark buttons, the close and flowchart buttons, the
// scrollbar's track and knob.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// Colours the pixel test looks for (RGB of the opaque parts).
inline constexpr std::uint8_t kBacklogPlate[3] = {38, 58, 86};
inline constexpr std::uint8_t kBacklogKnob[3] = {226, 196, 120};
inline constexpr std::uint8_t kBacklogVoice[3] = {84, 150, 110};
// The scrollbar's place (left, top, length; y down) and the close button's (left, top).
inline constexpr int kBacklogBarX = 1720, kBacklogBarY = 40, kBacklogBarLength = 900;
inline constexpr int kBacklogCloseX = 1660, kBacklogCloseY = 985;

std::vector<SampleFile> BacklogFiles();

}  // namespace bramble::uisample
