// bramble-save-corpus <dir>: writes the starting inputs of the save fuzz targets into <dir>/container,
// <dir>/system and <dir>/logs.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "saves/save_fixtures.h"

namespace {

// Parent folders are created first, because opening an ofstream does not make them, and binary
// mode keeps newline translation from changing the bytes.
void Write(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void Write(const std::filesystem::path& p, const std::string& s) {
    Write(p, std::vector<std::uint8_t>(s.begin(), s.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bramble-save-corpus <dir>\n";
        return 2;
    }
    using namespace bramble;
    const std::filesystem::path dir = argv[1];
    Backlog small;
    fixtures::FillBacklog(small, 2);
    Write(dir / "container" / "slot", fixtures::SlotFile(small, "Line 1"));
    Write(dir / "container" / "system", fixtures::SystemFile());
    Write(dir / "system" / "system", fixtures::SystemFile());
    // A slot file put among the system inputs: it goes through the same container writer, but
    // holds slot segments such as LOGS where a system file has GFLG or PREF.
    Write(dir / "system" / "slot_as_system", fixtures::SlotFile(small, "x"));
    Write(dir / "logs" / "two_entries", small.Export());
    Backlog plain;
    // Unlike the full entries above, this one gets only a text and a script stack, so its other
    // fields stay as the constructor left them.
    BacklogEntry e("", "plain");
    e.scr.stack = "main^1^^";
    plain.AddEntrySnapshot(e);
    Write(dir / "logs" / "plain", plain.Export());
    return 0;
}
