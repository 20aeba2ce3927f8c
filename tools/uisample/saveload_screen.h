#pragma once

// The sample's load and save screens: "saveload.csv" with the backdrop, the "Save" and "Load" tabs
// (with a dimmed face for the save tab outside the game), the back button, and the pictures the
// rows take: the row's plate, its delete button, the empty-slot marker and the new-slot button.

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

std::vector<SampleFile> SaveLoadFiles();

}  // namespace bramble::uisample
