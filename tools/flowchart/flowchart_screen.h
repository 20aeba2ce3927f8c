#pragma once

// The sample game's route flowchart: its graph file and the flowchart screen's definition file
// and pictures (drawn from plain shapes), for the package "ui.dat".

#include <cstdint>
#include <string>
#include <vector>

namespace bramble::flowchartsample {

struct SampleFile {
    std::string path;  // inside the package, e.g. "def/flowchart.dat"
    std::vector<std::uint8_t> bytes;
};

// The definition's image labels of the node widgets, one per node type (Scene, Choice, Option,
// Continued, Decision), and of the arrow, chapter line and route separator.
inline constexpr const char* kNodeLabels[] = {"node_scene", "node_choice", "node_option", "node_continued", "node_decision"};

std::vector<SampleFile> SampleFiles();

}  // namespace bramble::flowchartsample
