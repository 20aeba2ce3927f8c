/*
 * Helpers shared by the asset tests: repeatable test bytes, whole-file writing and reading,
 * draining a stream and opening a package from memory. OpenInMemory uses the same test parameters
 * as the builders in the tests, and without that match no block would descramble.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/stream_utils.h"
#include "support/temp_dir.h"
#include "fixtures/package_builder.h"
#include "media/assets/pread.h"

namespace bramble::test {

using test_support::TempDir;

inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    // The standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
    std::mt19937 rng(seed);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The file is closed on return, so a caller can open it at once and find all bytes there.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip no whitespace. A file that cannot be opened gives an empty
    // vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every byte of a stream, read in chunks of `chunk` bytes.
inline std::vector<std::uint8_t> ReadInChunks(Stream& s, std::size_t chunk) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buf(chunk);
    for (;;) {
        const auto r = s.Read(buf);
        // Only a read of 0 ends the loop, so short reads are tolerated; chunk must be above 0.
        if (r == 0) break;
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return out;
}

inline std::unique_ptr<PRead> OpenInMemory(const std::vector<std::uint8_t>& bytes, std::string name = "test.dat") {
    return std::make_unique<PRead>(std::make_unique<MemoryStream>(bytes), std::move(name),
                                   fixtures::TestScrambleParams());
}

}  // namespace bramble::test
