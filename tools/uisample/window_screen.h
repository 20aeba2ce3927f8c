#pragma once

// The sample's text window definition "window.csv" with its pictures (the window plate, the name
// plate, the menu button and its faces, the fold-out menu's buttons, the plain buttons and the
// skip and auto indicators), the confirm dialog's captions in "button_strings.json", all drawn
// from plain shapes and a small block font.

#include <string>
#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

// Where the window's parts sit in the 1920 x 1080 frame (left, top, width, height; y down).
struct WindowPart {
    const char* name;
    int x, y, w, h;
};
// The window plate, the name plate, the menu button, the plain buttons and the indicators.
std::vector<WindowPart> WindowLayout();
// The fold-out menu's buttons (their places when the menu is open).
std::vector<WindowPart> WindowMenuLayout();

std::vector<SampleFile> WindowFiles();

}  // namespace bramble::uisample
