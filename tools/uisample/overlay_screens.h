#pragma once

// The sample's in-game overlays: the mode panel "ui_advmode.csv" (a bar of seventeen buttons that
// share one frame picture, each with its caption over it) and the side menu "ui_sysmenu.csv"
// (a plate down the right edge with seven labelled buttons), with their pictures.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// Where a button sits in its overlay's frame (left, top, width, height; y down).
struct OverlayButton {
    const char* name;
    const char* caption;
    int x, y, w, h;
};
// The mode panel's buttons in the 1280 x 70 bar, left to right.
std::vector<OverlayButton> ModePanelButtons();
// The side menu's buttons in the 1920 x 1080 frame, top to bottom (the plate's left edge at 1336).
std::vector<OverlayButton> SideMenuButtons();
inline constexpr int kSideMenuLeft = 1336;

std::vector<SampleFile> OverlayFiles();

}  // namespace bramble::uisample
