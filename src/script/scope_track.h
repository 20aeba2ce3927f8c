#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// Where an "if" block ends: the index of its "endif" line (the line count when the block has no
// "endif" and so runs to the end of the script) and, when it has one, of the line after its
// "else".
struct ScopeExtent {
    std::int32_t EndIf = 0;
    std::optional<std::int32_t> Else;
};

// One open "if" block of the running script. The extent is found from the block's first body line:
// the lines that run as "endif" and "else" (read as the command loop reads them, so a trailing
// comment does not hide them) of the same level count, a line that runs as "if" opens a nested
// block.
class ScopeTrack {
public:
    ScopeTrack(const std::vector<std::string>& ln, std::int32_t begin);
    // A block whose extent is known already (the script's block index).
    ScopeTrack(const std::vector<std::string>& ln, ScopeExtent known);

    const std::vector<std::string>* lines;
    ScopeExtent extent;

    // The extent of a block whose first body line is `begin`, at nesting `level` (0 for the block
    // itself).
    static ScopeExtent Descend(const std::vector<std::string>& lines, std::int32_t begin, std::int32_t level = 0);
};

}  // namespace bramble
