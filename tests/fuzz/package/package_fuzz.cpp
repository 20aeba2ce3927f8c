// Opens the input as a package, then reads every entry whole and in small pieces. A damaged
// package must be refused with FormatError; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/stream_utils.h"
#include "fixtures/package_builder.h"
#include "media/assets/pread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace bramble;
    static const ScrambleParams params = fixtures::TestScrambleParams();
    try {
        PRead package(std::make_unique<MemoryStream>(std::vector<std::uint8_t>(data, data + size)), "fuzz.dat", params);
        std::vector<std::uint8_t> whole, piece(333);
        for (const auto& [name, entry] : package.ti()) {
            auto s = package.Data(name);
            whole.assign(entry.L, 0);
            if (s->Read(whole) != entry.L) __builtin_trap();
            s->Seek(-static_cast<std::int64_t>(entry.L / 2), SeekOrigin::End);
            while (s->Read(piece) > 0) {
            }
        }
    } catch (const FormatError&) {
    }
    return 0;
}
