// Opens the input as an image archive in both modes and reads every image. A damaged archive
// must be refused with FormatError; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/error.h"
#include "core/stream_utils.h"
#include "media/image/imaging_pida.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    for (bool loading : {false, true}) {
        try {
            auto archive = ImagingPida::Open("fuzz", std::make_unique<MemoryStream>(std::vector<std::uint8_t>(data, data + size)),
                                             loading);
            std::int64_t total = 0;
            for (const auto& [name, image] : archive->images) {
                if (image.ByteSize < 0) __builtin_trap();
                total += image.ByteSize;
                auto bytes = archive->ImageBytes(name);
                if (!bytes || static_cast<std::int64_t>(bytes->size()) != image.ByteSize) __builtin_trap();
                (void)archive->FindImage(name);
            }
            if (archive->HeaderLength + total > static_cast<std::int64_t>(size)) __builtin_trap();
        } catch (const FormatError&) {
        }
    }
    return 0;
}
