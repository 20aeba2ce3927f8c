// bramble-pictures <folder>: writes the sample game's pictures under <folder>, one sub-folder per
// package (bg/bg/..., sprites/sprites/..., evcg/evcg/..., evcg/event/gallery.pida).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "pictures/sample_pictures.h"

// SampleFiles builds every picture before the loop starts, so a drawing or encoding error leaves
// no files behind, while a write error leaves those already written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-pictures <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        for (const auto& file : bramble::pictures::SampleFiles()) {
            // The package name comes first, so "bg" with "bg/shed.webp" gives "bg/bg/shed.webp"
            // under the root.
            const auto path = root / file.package / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            // Catches a failed open too, because writing to an unopened stream also sets the error
            // state.
            if (!out) {
                std::cerr << "bramble-pictures: cannot write " << path << '\n';
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bramble-pictures: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
