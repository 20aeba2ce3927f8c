#pragma once

// The rules of the '@' commands that the tests look at on their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::at {

// One step of a move list, from a "RegisterRouteInfo" line.
struct RouteStep {
    float x = 0.0f;
    float y = 0.0f;
    float time = 0.3f;          // seconds
    float z = 0.0f;             // scale change
    float transparency = -1.0f;  // -1: unchanged
    float rotation = 0.0f;       // degrees
};
// Reads the fields of a cleaned "RegisterRouteInfo" line: after the first blank, blanks and
// commas both separate them. Nothing for fewer than two fields; FormatError for a field that is
// not a number.
std::optional<RouteStep> ParseRouteInfo(std::string_view cleanedLine);

// The parameter text of "SetAudioEffect": name=value pairs joined by "&". FormatError for a
// pair without "=" or with a value that is not a number.
std::map<std::string, float, std::less<>> ParseEffectParameters(std::string_view text);

// The cut-in animations by name (Scroll 0, Fade 1, Zoom 2); std::invalid_argument otherwise.
std::int32_t CutinAnimation(std::string_view name);

// One image step of the speaker thumbnail: the image (":" made ",") at a voice position.
struct ThumbStep {
    std::string image;
    float time = 0.0f;  // seconds
};
// The steps of a "SetSpeakerThumbnail" line: one per argument from index 3, step k at voice
// position k (48,000 a second). A step past the last position has no time: it is dropped.
std::vector<ThumbStep> ThumbnailSteps(const std::vector<std::string>& args, const std::vector<std::int64_t>& positions);

// A random number in 0 .. bound - 1 from a value in [0, 1] (0 for a bound of 0 or less).
std::int32_t RandomBelow(float value, std::int32_t bound);

}  // namespace bramble::at
