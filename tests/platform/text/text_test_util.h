#pragma once

#include <string>
#include <vector>

#include "core/utf8.h"
#include "platform/text/line_break.h"
#include "platform/text/text_layout.h"

namespace bramble::platform::text_test {

// The lines of a layout as UTF-8, without the spaces that hang at their ends.
inline std::vector<std::string> Lines(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) {
        std::size_t end = line.endChar;
        while (end > line.firstChar && IsBreakSpace(l.plain[end - 1])) --end;
        out.push_back(utf8::FromUtf32(std::u32string_view(l.plain).substr(line.firstChar, end - line.firstChar)));
    }
    return out;
}

inline TextSettings Settings(FontLanguage lang, float size = 20) {
    TextSettings s;
    s.font = Font::ForLanguage(lang);
    s.fontSize = size;
    return s;
}

// Width of a text on one line.
inline float Width(const std::string& text, const TextSettings& s) {
    return LayoutText(text, s, Vector2(0, 0)).width;
}

}  // namespace bramble::platform::text_test
