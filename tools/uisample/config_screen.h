#pragma once

// The sample's configuration window: "config.csv" (the options in three sections, the fixed
// section buttons and borders, the colour picker's ring and triangle), its pictures and the help
// texts "help.txt", all drawn here.

#include <vector>

#include "fixtures/media_builder.h"
#include "uisample/sample_screen.h"

namespace bramble::uisample {

// The hue ring (400 x 400, the band from radius 150 to 200 around the middle, hue by angle with
// y up) and the triangle (225 x 193, apex down; red is the share of the full hue, green the
// share of white, the rest black) as the page's shader reads them.
fixtures::Pixels HueRing();
fixtures::Pixels ShadeTriangle();

std::vector<SampleFile> ConfigFiles();

}  // namespace bramble::uisample
