/*
 * Turns the text lines beside a sound into sample positions and labels, using plain substring
 * searches rather than a full parser. Two line-level extractors feed Positions and Labels. The
 * functions that take the interpreter first scan script lines for a voice name, then load that
 * voice's list and pass it on or return it raw. No state is kept here between calls, so a result
 * depends on the script lines, the execution line and the label files at that moment.
 */
#include "ops/sound_labels.h"

#include <algorithm>
#include <stdexcept>

#include "core/number.h"
#include "core/utf8.h"
#include "media/assets/util_text.h"
#include "script/script_bramble.h"

namespace bramble::sound_labels {

namespace {

constexpr std::int32_t kLookAhead = 20;

// The "n=" value of a line when it sits past the line's start.
std::optional<std::int64_t> PositionOf(std::string_view line) {
    const auto at = line.find("n=");
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    // Without a ';' the value runs to the end of the line. In "x;n=48000;" the mark is at 2 and
    // the ';' at 9, so 5 characters from index 4 are parsed.
    const auto end = line.find(';', at + 2);
    return number::TryParseInt64(line.substr(at + 2, end == std::string_view::npos ? std::string_view::npos : end - at - 2));
}

std::optional<std::string> LabelOf(std::string_view line) {
    const auto at = line.find("e='");
    if (at == std::string_view::npos) return std::nullopt;
    // Only an apostrophe followed by ';' closes the label, so "e='it's';" gives "it's".
    const auto end = line.find("';", at + 3);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(at + 3, end - at - 3));
}

// The second word of a cleaned "voice" line, or nothing.
std::optional<std::string> VoiceName(std::string_view raw) {
    // The raw line is tested before cleaning, so a line with leading spaces does not count as a
    // voice line.
    if (!raw.starts_with("voice")) return std::nullopt;
    const std::vector<std::string> words = utf8::Split(ScriptBramble::CmdClean(raw), " ");
    if (words.size() < 2) return std::nullopt;
    return words[1];
}

std::optional<std::vector<std::string>> VoiceFile(std::string_view voice) {
    return UtilText::TxtToList(std::string(voice) + ".opus.sli", AssetIO::SubDir::snd);
}

}  // namespace

std::vector<std::int64_t> Positions(const std::vector<std::string>& lines) {
    std::vector<std::int64_t> out;
    for (const std::string& l : lines) {
        if (const auto n = PositionOf(l)) out.push_back(*n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, std::int64_t> Labels(const std::vector<std::string>& lines) {
    std::map<std::string, std::int64_t> out;
    for (const std::string& l : lines) {
        if (l.starts_with("Link")) continue;
        const auto n = PositionOf(l);
        const auto label = LabelOf(l);
        if (n && label) out[*label] = *n;
    }
    return out;
}

std::optional<std::vector<std::int64_t>> ParseSoundSli(const ScriptBramble& interp) {
    const auto count = static_cast<std::int32_t>(interp.lines.size());
    for (std::int32_t k = std::max(interp.scrExecLine, 0); k < std::min(count, interp.scrExecLine + kLookAhead); ++k) {
        const auto voice = VoiceName(interp.lines[static_cast<std::size_t>(k)]);
        if (!voice) continue;
        // A voice without a label file does not end the search, but a file without positions does
        // and gives an empty list.
        if (const auto file = VoiceFile(*voice)) return Positions(*file);
    }
    return std::nullopt;
}

std::map<std::string, std::int64_t> ParseSoundSli(std::string_view trackname, std::string_view extension) {
    const auto file = UtilText::TxtToList(std::string(trackname) + "." + std::string(extension) + ".sli", AssetIO::SubDir::snd);
    return file ? Labels(*file) : std::map<std::string, std::int64_t>{};
}

std::map<std::string, std::int64_t> ParseMultipleSli(const ScriptBramble& interp) {
    std::map<std::string, std::int64_t> out;
    const auto count = static_cast<std::int32_t>(interp.lines.size());
    for (std::int32_t k = std::max(interp.scrExecLine, 0); k < std::min(count, interp.scrExecLine + kLookAhead); ++k) {
        const std::string& line = interp.lines[static_cast<std::size_t>(k)];
        // Tested before the voice name, so a text line at the execution line gives an empty map at
        // once.
        if (ScriptBramble::IsTextLine(line)) break;
        const auto voice = VoiceName(line);
        if (!voice) continue;
        for (const auto& [label, pos] : ParseSoundSli(*voice, "opus")) {
            // Labels has already folded repeats within one file, so a failed emplace means two
            // voice lines share a label, even if both name the same voice.
            if (!out.emplace(label, pos).second) {
                throw std::invalid_argument("Two voices ahead define the label \"" + label + "\"");
            }
        }
    }
    return out;
}

std::optional<std::vector<std::string>> TryReadSli(const ScriptBramble& interp, std::int32_t linenum) {
    if (linenum < 0 || linenum >= static_cast<std::int32_t>(interp.lines.size())) return std::nullopt;
    const auto voice = VoiceName(interp.lines[static_cast<std::size_t>(linenum)]);
    if (!voice) return std::nullopt;
    return VoiceFile(*voice);
}

}  // namespace bramble::sound_labels
