// bramble-flowchart <folder>: writes the sample game's route graph ("def/flowchart.dat") and the
// flowchart screen (its definition file and pictures) under <folder>, laid out as the package
// "ui.dat" holds them.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "flowchart/flowchart_screen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-flowchart <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        for (const auto& file : bramble::flowchartsample::SampleFiles()) {
            const auto path = root / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            if (!out) {
                std::cerr << "bramble-flowchart: cannot write " << path << '\n';
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bramble-flowchart: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
