/*
 * Turns raw file bytes into lists of UTF-8 lines and picks one language's part out of strings that
 * hold several. A file is read whole, cut at its line ends, and each line is decoded on its own.
 * The language comes from one process-wide function kept behind a mutex, and the overloads that
 * take no language number ask it on each call.
 */
#include "media/assets/util_text.h"

#include <mutex>
#include <utility>

#include "core/utf8.h"
#include "media/assets/file_read.h"

namespace bramble {

namespace {

std::mutex& LangMutex() {
    static std::mutex m;
    return m;
}
std::function<std::int32_t()>& LangSource() {
    static std::function<std::int32_t()> source;
    return source;
}

// Bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string DecodeLine(const std::uint8_t* data, std::size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (utf8::IsValid(raw)) return std::string(raw);
    std::string out;
    out.reserve(size + 8);
    // DecodeAt reports through len how far to step, so the loop ends only if that is at least 1.
    for (std::size_t pos = 0, len = 0; pos < raw.size(); pos += len) utf8::Append(out, utf8::DecodeAt(raw, pos, &len));
    return out;
}

}  // namespace

UtilText::LineList UtilText::SplitLines(std::span<const std::uint8_t> bytes) {
    LineList lines;
    std::size_t pos = 0;
    const std::size_t n = bytes.size();
    // A file holding nothing but the mark starts at pos = n and gives an empty list.
    if (n > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) pos = 3;
    while (pos < n) {
        std::size_t end = pos;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        lines.push_back(DecodeLine(bytes.data() + pos, end - pos));
        // Text without a final line end stops here, its last line already stored. "a\r\n\nb" gives
        // "a", "" and "b".
        if (end == n) break;
        if (bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n') pos = end + 2;
        else pos = end + 1;
    }
    return lines;
}

UtilText::LineList UtilText::SplitLines(std::string_view bytes) {
    return SplitLines(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<UtilText::LineList> UtilText::TxtToList(std::string_view path, AssetIO::SubDir kind) {
    auto bytes = FileReadAll(path, kind);
    if (!bytes) return std::nullopt;
    return SplitLines(std::span<const std::uint8_t>(*bytes));
}

std::string UtilText::SplitLangStr(std::string_view text, std::int32_t lang) {
    auto parts = utf8::Split(text, utf8::kTextLangSep);
    if (parts.size() < 2) return std::string(text);
    // The sign is tested before the cast, which would turn -1 into a huge index. With two parts,
    // lang 2 falls back to part 0.
    if (lang < 0 || static_cast<std::size_t>(lang) >= parts.size()) return std::move(parts[0]);
    return std::move(parts[static_cast<std::size_t>(lang)]);
}

std::string UtilText::SplitLangStr(std::string_view text) { return SplitLangStr(text, CurrentLanguage()); }

void UtilText::SplitLangStr(std::string_view name, std::string_view text, std::string& usename,
                            std::string& usetext) {
    // Read once, so name and text get the same language even if the source changes in between.
    const auto lang = CurrentLanguage();
    usename = SplitLangStr(name, lang);
    usetext = SplitLangStr(text, lang);
}

void UtilText::SetLanguageSource(std::function<std::int32_t()> source) {
    std::lock_guard lock(LangMutex());
    LangSource() = std::move(source);
}

std::int32_t UtilText::CurrentLanguage() {
    std::function<std::int32_t()> source;
    {
        std::lock_guard lock(LangMutex());
        // Copied under the lock but called after it is released: a source that itself calls into
        // these functions would otherwise lock the same mutex twice.
        source = LangSource();
    }
    return source ? source() : 1;
}

}  // namespace bramble
