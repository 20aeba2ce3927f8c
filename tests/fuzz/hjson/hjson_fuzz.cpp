// Any text either reads to a value or fails with ParseError. A value dumps as valid JSON that reads
// back, through both this reader and the JSON parser, to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/hjson/hjson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace hjson = bramble::platform::hjson;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::ordered_json value;
    try {
        value = hjson::Parse(text);
    } catch (const hjson::ParseError&) {
        return 0;
    }
    const std::string json = value.dump();  // throws (and so fails) on invalid UTF-8
    if (hjson::Parse(json) != value) std::abort();
    if (nlohmann::ordered_json::parse(json) != value) std::abort();
    return 0;
}
