// bramble-ui-sample <folder>: writes the sample game's own screen (its definition file and its
// pictures) under <folder>, laid out as the package "ui.dat" holds them.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "uisample/download_screens.h"
#include "uisample/extras_screens.h"
#include "uisample/sample_screen.h"

// Exits with 2 for a wrong call and 1 for a failure while building or writing. Files written
// before a failure stay on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-ui-sample <folder>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        auto files = bramble::uisample::SampleFiles();
        for (auto& f : bramble::uisample::DownloadScreenFiles()) files.push_back(std::move(f));
        for (auto& f : bramble::uisample::ExtrasFiles()) files.push_back(std::move(f));
        for (const auto& file : files) {
            const auto path = root / file.path;
            // An output stream doesn't create missing folders, so they must exist before it opens.
            std::filesystem::create_directories(path.parent_path());
            // Binary mode keeps the definitions' "\r\n" line ends as built; truncation drops any
            // longer earlier content.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            // A failed open also leaves the stream in a failed state, so this test catches it too.
            if (!out) {
                std::cerr << "bramble-ui-sample: cannot write " << path << '\n';
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bramble-ui-sample: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
