#pragma once

// The sample's title screen "title.csv" with its pictures: the three backgrounds, the backdrop
// of the button column, the menu buttons and the background choosers.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// The title's buttons in the column, top to bottom, with their place (left, top; y down).
struct TitleButton {
    const char* name;
    const char* caption;
    int x, y;
};
std::vector<TitleButton> TitleButtons();
inline constexpr int kTitleButtonW = 360, kTitleButtonH = 80;

std::vector<SampleFile> TitleFiles();

}  // namespace bramble::uisample
