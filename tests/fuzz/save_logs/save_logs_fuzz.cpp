// Parses the input as a LOGS text and each line as a record. Whatever parses writes a text that
// parses back to the same text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/error.h"
#include "state/backlog.h"
#include "state/record_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Backlog log;
    try {
        log.Replace(log.ParseLog(text));
    } catch (const std::invalid_argument&) {
    } catch (const FormatError&) {
    }
    const std::string once = log.Export();
    try {
        log.Replace(log.ParseLog(once));
    } catch (const std::exception&) {
        __builtin_trap();  // what we write, we read
    }
    if (log.Export() != once)
        __builtin_trap();
    for (std::string_view line : record::Split(text, '\n')) {
        try {
            (void)ImgEntry::Parse(line).Export();
        } catch (const std::invalid_argument&) {
        } catch (const FormatError&) {
        }
        try {
            (void)AudioEntry::Parse(line).Export();
        } catch (const std::invalid_argument&) {
        } catch (const FormatError&) {
        }
        try {
            (void)ExportLight(ParseLight(line));
        } catch (const std::invalid_argument&) {
        } catch (const FormatError&) {
        }
    }
    return 0;
}
