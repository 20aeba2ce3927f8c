#pragma once

// Save data made by our own code for tests, benchmarks and the fuzz corpus.

#include <cstdint>
#include <string>
#include <vector>

#include "state/backlog.h"

namespace bramble::fixtures {

// A backlog entry as a busy scene records it: background, three sprites (one with a cut-in),
// music, a voice with an effect, a sound effect, a light, screen effects and animations. `i`
// varies the texts and numbers.
BacklogEntry FullEntry(int i);
// `count` full entries, oldest first.
void FillBacklog(Backlog& backlog, int count);
// A small valid JPEG-like thumbnail payload (only its bytes matter to the container).
std::vector<std::uint8_t> ThumbnailBytes(std::size_t size = 12000);
// A slot file (compressed) of the backlog and a system file with a text in every segment.
std::vector<std::uint8_t> SlotFile(const Backlog& backlog, const std::string& message);
std::vector<std::uint8_t> SystemFile();

}  // namespace bramble::fixtures
