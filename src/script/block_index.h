#pragma once

// The "if" / "else" / "endif" structure of one script, found once when it is loaded: each line is
// read as the command loop reads it (language variant chosen, comment cut, tabs made blanks), so
// "endif // note" closes a block here exactly as it does when it runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/scope_track.h"

namespace bramble {

class BlockIndex {
public:
    enum class Word : std::uint8_t { None, If, Else, EndIf };

    // The block word a line runs as: only a plain command line counts (not a text line, a
    // comment, an '@' command or a label), with its command word "if", "else" or "endif".
    static Word Classify(std::string_view line);

    BlockIndex() = default;
    explicit BlockIndex(const std::vector<std::string>& lines);

    // The extent of the block opened on line `ifLine` (an index); nothing when that line is no
    // "if" of the indexed script.
    std::optional<ScopeExtent> IfExtent(std::int32_t ifLine) const;
    // The "endif" index of the block an "else" on line `elseLine` belongs to; nothing for an
    // "else" outside every block.
    std::optional<std::int32_t> ElseEnd(std::int32_t elseLine) const;
    // The block opened on `ifLine` has an "endif".
    bool Closed(std::int32_t ifLine) const;

    std::size_t lineCount() const { return count_; }

private:
    std::int32_t count_ = 0;
    std::unordered_map<std::int32_t, ScopeExtent> ifs_;
    std::unordered_map<std::int32_t, std::int32_t> elses_;
};

}  // namespace bramble
