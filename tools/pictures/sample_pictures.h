#pragma once

// The sample game's pictures, drawn from simple shapes: backgrounds (bg), characters with their
// face-part sheets (sprites), an event picture and one image archive
// (evcg). Each file names the package folder it goes in and its path inside that package.

#include <cstdint>
#include <string>
#include <vector>

namespace bramble::pictures {

struct SampleFile {
    std::string package;  // "bg", "sprites" or "evcg"
    std::string path;     // inside the package, e.g. "bg/greenhouse.webp"
    std::vector<std::uint8_t> bytes;
};

// Every file, encoded. Pictures are WebP (lossless) when this FFmpeg can write it, else PNG.
std::vector<SampleFile> SampleFiles();

}  // namespace bramble::pictures
