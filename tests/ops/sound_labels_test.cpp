#include "ops/sound_labels.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

TEST(SoundLabels, PositionsAndLabelsOfALabelFile) {
    const std::vector<std::string> lines = {
        "n=100;e='start';",    // "n=" at the start of a line does not count
        "x n=48000;e='eyes';",
        "Link n=24000;e='linked';",  // a link line: a position, never a label
        "y n=96000;",
        "z n=72000;e='eyes';",  // a repeated label keeps the last position
        "w n=abc;e='bad';",     // no number
        "",
    };
    EXPECT_EQ(sound_labels::Positions(lines), (std::vector<std::int64_t>{24000, 48000, 72000, 96000}));
    const auto labels = sound_labels::Labels(lines);
    EXPECT_EQ(labels, (std::map<std::string, std::int64_t>{{"eyes", 72000}}));
}

}  // namespace
}  // namespace bramble
