#pragma once

// Sound label files (".sli"): line lists beside a sound ("{name}.{ext}.sli", a voice
// "{name}.opus.sli") whose lines hold "n=" sample positions (48,000 a second) up to ";" and
// "e='" labels up to "';". The scene commands time their steps and delays by them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class ScriptBramble;

namespace sound_labels {

// The "n=" values (found past the start of their line) of all lines, sorted.
std::vector<std::int64_t> Positions(const std::vector<std::string>& lines);
// Label to position for each line not beginning with "Link" that has "n=" past its start and a
// label (a repeated label keeps the last position).
std::map<std::string, std::int64_t> Labels(const std::vector<std::string>& lines);

// The position list of the first voice ahead (the 20 lines from the interpreter's execution
// line) that has a label file, or nothing.
std::optional<std::vector<std::int64_t>> ParseSoundSli(const ScriptBramble& interp);
// The label map of "{track}.{extension}.sli" (empty when it is missing).
std::map<std::string, std::int64_t> ParseSoundSli(std::string_view trackname, std::string_view extension);
// The label maps of the voices ahead up to the next text line, merged. A label two voices share
// throws std::invalid_argument.
std::map<std::string, std::int64_t> ParseMultipleSli(const ScriptBramble& interp);
// The label file lines of the voice named by line `linenum`, or nothing.
std::optional<std::vector<std::string>> TryReadSli(const ScriptBramble& interp, std::int32_t linenum);

}  // namespace sound_labels
}  // namespace bramble
