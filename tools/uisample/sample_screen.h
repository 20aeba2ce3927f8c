#pragma once

// The sample game's screen of its own: its definition file and its pictures (drawn from plain
// shapes), for the package "ui.dat". A panel image, an OK button with four states, a radio group of
// three, a volume slider, and a list area with its vertical scroll slider.

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/media_builder.h"

namespace bramble::uisample {

struct SampleFile {
    std::string path;  // inside the package, e.g. "def/samplescreen.csv"
    std::vector<std::uint8_t> bytes;
};

// A picture drawn by a screen's tool, by its name under "ui/" (without the extension).
struct Drawn {
    std::string name;
    fixtures::Pixels pixels;
};

// The definition file's name and the picture names it uses (without folder and extension).
inline constexpr const char* kDefinition = "samplescreen.csv";

// The text window's pictures, by the names the player asks for: the chapter card's digits "0".."9",
// its word "chapter" and the special titles under kChapterFolder, the click glyph's sheet (eight
// frames stacked top to bottom) and the tips' icon.
inline constexpr const char* kChapterFolder = "chapter";
inline constexpr const char* kClickGlyph = "sys/clickglyph";
inline constexpr const char* kTipIcon = "ui/tip/tip";
std::vector<std::string> PictureNames();

// Fills the rectangle [x0, x1) x [y0, y1) (y from the top) with one colour.
void Fill(fixtures::Pixels& p, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b,
          std::uint8_t a = 255);
// A picture as its file: WebP (lossless) when this FFmpeg can write it, else PNG.
std::vector<std::uint8_t> Encoded(const fixtures::Pixels& pixels, const std::string& name);

// Every file, encoded. Pictures are WebP (lossless) when this FFmpeg can write it, else PNG.
std::vector<SampleFile> SampleFiles();

}  // namespace bramble::uisample
