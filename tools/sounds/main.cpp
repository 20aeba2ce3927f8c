// bramble-sounds <folder>: writes the sample game's synthesised sounds under <folder>, one
// sub-folder per package (bgm/bgm/..., bgm/se/..., voice/voice/...), as Ogg Opus and Ogg Vorbis.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sounds/sample_sounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-sounds <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    for (const auto& file : bramble::sounds::SampleFiles()) {
        const auto bytes = bramble::fixtures::EncodeSound(file.sound, file.kind);
        if (!bytes) {
            std::cerr << "bramble-sounds: this FFmpeg cannot encode " << file.path << '\n';
            return 1;
        }
        const auto path = root / file.package / file.path;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        if (!out) {
            std::cerr << "bramble-sounds: cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
