#include "script/scope_track.h"

#include "script/block_index.h"

namespace bramble {

ScopeTrack::ScopeTrack(const std::vector<std::string>& ln, std::int32_t begin)
    : lines(&ln), extent(Descend(ln, begin)) {}

ScopeTrack::ScopeTrack(const std::vector<std::string>& ln, ScopeExtent known) : lines(&ln), extent(known) {}

ScopeExtent ScopeTrack::Descend(const std::vector<std::string>& lines, std::int32_t begin, std::int32_t level) {
    ScopeExtent extent;
    const auto count = static_cast<std::int32_t>(lines.size());
    // Nested blocks are followed with a counter, not by recursion, so that deep nesting cannot
    // exhaust the stack.
    std::int32_t nested = 0;
    for (std::int32_t i = begin < 0 ? 0 : begin; i < count; ++i) {
        switch (BlockIndex::Classify(lines[static_cast<std::size_t>(i)])) {
            case BlockIndex::Word::EndIf:
                if (nested == 0) {
                    extent.EndIf = i;
                    return extent;
                }
                --nested;
                break;
            case BlockIndex::Word::Else:
                if (nested == 0) extent.Else = i + 1;
                break;
            case BlockIndex::Word::If:
                ++nested;
                break;
            case BlockIndex::Word::None:
                break;
        }
    }
    (void)level;
    // No "endif": the block runs to the end of the script, so its end lies just past the last line.
    extent.EndIf = count;
    return extent;
}

}  // namespace bramble
