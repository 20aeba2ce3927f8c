/*
 * Turns loop text into a BgmLoop and rejects a loop end whose start is negative or not before it.
 * Parse and Check share one rule, Valid, but Parse reports a failure as FormatError while Check
 * throws std::invalid_argument.
 */
#include "media/audio/bgm_loop.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/number.h"

namespace bramble {

namespace {
bool Valid(const BgmLoop& loop) { return !loop.hasEnd() || (loop.A >= 0 && loop.A < loop.B); }
}  // namespace

BgmLoop BgmLoop::Parse(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        // Each space cuts, so two spaces in a row give an empty part between them: "10  20" counts
        // as three parts and fails.
        parts.push_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    if (parts.size() >= 3) throw FormatError("Too many parts in BGM loop definition");
    BgmLoop loop;
    if (parts.size() == 2) {
        loop.A = number::ParseInt(parts[0]);
        loop.B = number::ParseInt(parts[1]);
    } else {
        loop.A = 0;
        loop.B = number::ParseInt(parts[0]);
    }
    if (!Valid(loop)) throw FormatError("BGM loop start must come before its end: \"" + std::string(text) + "\"");
    return loop;
}

void BgmLoop::Check(const BgmLoop& loop) {
    if (!Valid(loop)) {
        throw std::invalid_argument("BGM loop start must come before its end (" + std::to_string(loop.A) + ", " +
                                    std::to_string(loop.B) + ")");
    }
}

}  // namespace bramble
