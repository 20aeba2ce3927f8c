#pragma once

// The sample game's download screens: "download.csv" (the blocking screen's box, backdrop, bar
// and its way back to the title) and "downloadprompt.csv" (the prompt's box, yes, no and the
// remember-the-answer box), with their pictures under "ui/download".

#include <vector>

#include "uisample/sample_screen.h"

namespace bramble::uisample {

std::vector<SampleFile> DownloadScreenFiles();

}  // namespace bramble::uisample
