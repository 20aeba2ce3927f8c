#pragma once

// Small text helpers shared by the interpreter's files.

#include <string>
#include <string_view>
#include <vector>

namespace bramble::script_text {

// ASCII letters to lower case; other characters unchanged.
inline std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Splits at every `sep`; empty parts kept.
inline std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto hit = s.find(sep, start);
        if (hit == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, hit - start));
        start = hit + 1;
    }
}

// At most `limit` bytes of a text for a message, cut at a character boundary, with "..." when
// something was cut: one damaged line must not flood the log.
inline std::string Excerpt(std::string_view s, std::size_t limit = 120) {
    if (s.size() <= limit) return std::string(s);
    std::size_t cut = limit;
    // Back to the first byte of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return std::string(s.substr(0, cut)) + "...";
}

// `line` begins with the word `word`: what follows it is nothing, a blank or a tab. So "scene"
// names the command of "scene room" but not the label "scene_12:".
inline bool StartsWithWord(std::string_view line, std::string_view word) {
    if (!line.starts_with(word)) return false;
    return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

// The words of a line split at runs of white space (blanks, tabs), none empty.
inline std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const auto start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

}  // namespace bramble::script_text
