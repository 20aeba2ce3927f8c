#pragma once

// The sample's sprite gallery: its screen "exchview.csv" with the pictures of its buttons and
// rows, its lists "faceinfo.csv", "spriteoffsets.csv" and "bglist.csv", and the pictures of its
// one composable character (two outfits, faces, two poses, a blushing face).

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// The character's colours: per outfit the body, and the skin.
inline constexpr std::uint8_t kUniform[3] = {40, 60, 120};
inline constexpr std::uint8_t kCasual[3] = {70, 140, 90};
inline constexpr std::uint8_t kSkin[3] = {236, 200, 170};
// The character's pictures' logical size.
inline constexpr int kSpriteW = 1000, kSpriteH = 3400;

std::vector<SampleFile> SpriteGalleryFiles();

}  // namespace bramble::uisample
