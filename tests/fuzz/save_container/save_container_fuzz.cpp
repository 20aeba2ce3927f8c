// Reads the input as a save container, both compressed and as decompressed content. A damaged
// file is refused with FormatError; every segment found lies inside the content.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "state/save_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    const std::vector<std::uint8_t> input(data, data + size);
    auto check = [](const SaveContent& c) {
        for (const SaveSegment& s : c.segments) {
            if (s.data.data() < c.bytes.data() || s.data.data() + s.data.size() > c.bytes.data() + c.bytes.size())
                __builtin_trap();
        }
        (void)c.meta.Valid();
        (void)c.meta.CommentText();
    };
    try {
        check(ReadSaveContainer(input));
    } catch (const FormatError&) {
    }
    try {
        check(ParseSaveContent(input));
    } catch (const FormatError&) {
    }
    return 0;
}
