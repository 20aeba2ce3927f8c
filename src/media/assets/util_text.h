#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/assets/asset_io.h"

namespace bramble {

// Line lists and language-split strings.
class UtilText {
public:
    using LineList = std::vector<std::string>;

    // The lines of a text file found with AssetIO::FileRead(path, kind), or nothing when the
    // file is not found (an empty file gives an empty list). See SplitLines for the rules.
    static std::optional<LineList> TxtToList(std::string_view path, AssetIO::SubDir kind);

    // Splits file bytes into lines: a leading UTF-8 byte-order mark is skipped; CR LF, CR alone
    // and LF alone each end one line (so LF CR ends two); empty lines are kept; nothing follows a
    // final line end; invalid UTF-8 becomes U+FFFD.
    static LineList SplitLines(std::span<const std::uint8_t> bytes);
    static LineList SplitLines(std::string_view bytes);

    // The current language's part of a string whose languages are separated by U+2402 (parts
    // indexed en = 0, jp = 1, cn = 2, tc = 3). A string of fewer than two parts is its own part
    // in every language; a string with fewer parts than the language needs gives its first part.
    static std::string SplitLangStr(std::string_view text);
    static std::string SplitLangStr(std::string_view text, std::int32_t lang);
    // A speaker name and a text at once.
    static void SplitLangStr(std::string_view name, std::string_view text, std::string& usename,
                             std::string& usetext);

    // Where the current language comes from (the engine's language); without a source the
    // language is jp (1). An empty function restores that default.
    static void SetLanguageSource(std::function<std::int32_t()> source);
    static std::int32_t CurrentLanguage();
};

}  // namespace bramble
