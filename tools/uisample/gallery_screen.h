#pragma once

// The sample's CG and replay galleries: their definition files "gallerycg.csv" and
// "galleryreplay.csv" (backdrop, back button, category tabs, the slots' frame) with their
// pictures, and the SD item's thumbnail.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// The category tabs, left to right (the first two are the replay gallery's too).
struct GalleryTab {
    const char* name;
    const char* caption;
};
std::vector<GalleryTab> GalleryTabs();
inline constexpr int kGalleryTabW = 280, kGalleryTabH = 70;
inline constexpr int kGalleryTabX = 240, kGalleryTabStep = 320, kGalleryTabY = 40;

std::vector<SampleFile> GalleryFiles();

}  // namespace bramble::uisample
