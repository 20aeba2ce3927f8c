#pragma once

#include <cstdint>
#include <string_view>

namespace bramble {

// Loop points of a track in sample frames: the stream jumps back to A whenever it reaches B.
// A negative B means no loop end; a new BgmLoop (A = B = -1) is no loop.
struct BgmLoop {
    std::int32_t A = -1;
    std::int32_t B = -1;

    bool hasEnd() const { return B >= 0; }
    bool operator==(const BgmLoop&) const = default;

    // "end" or "start end" (one space between): one number gives A = 0. Three or more parts fail
    // with FormatError "Too many parts in BGM loop definition"; a part that is no integer fails
    // with the integer parser's FormatError; a start at or after its end, or a negative start,
    // fails with FormatError "BGM loop start must come before its end".
    static BgmLoop Parse(std::string_view text);
    // Throws std::invalid_argument for a loop end with a start at or after it or below 0.
    static void Check(const BgmLoop& loop);
};

}  // namespace bramble
