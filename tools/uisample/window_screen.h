#pragma once

// The sample's text window definition "window.csv" with its pictures (the window plate, the name
// plate, the menu button and its faces, the fold-out menu's buttons, the plain buttons and the
// skip and auto indicators), the confirm dialog's captions in "button_strings.json", all drawn
// from plain shapes and a small block font.

#include <cstdint>
#include <string>
#include <string_view>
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

// A plate of that colour with a darker border and `text` centred on it in the block font (the
// letters the sample's screens use), each font pixel `scale` pixels.
fixtures::Pixels LabelledPlate(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::string_view text,
                               int scale = 4);
// `text` in the block font, centred on `p`, each font pixel `scale` pixels.
void WriteCentred(fixtures::Pixels& p, std::string_view text, int scale, std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace bramble::uisample
