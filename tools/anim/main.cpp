// bramble-anim <folder>: writes the sample game's animated character to <folder>/mira.bytes.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "fixtures/anim_builder.h"

// The return value is the process's exit code: 2 for a wrong argument count, 1 when building or
// writing fails, 0 when done.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-anim <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        std::filesystem::create_directories(root);
        const auto bytes = bramble::fixtures::SampleCharacter().Write();
        const auto path = root / "mira.bytes";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // By default a stream records errors instead of throwing, so this one test catches a
        // failed open as well as a failed write.
        if (!out) {
            std::cerr << "bramble-anim: cannot write " << path << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "bramble-anim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
