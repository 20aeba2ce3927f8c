// Reading one 64 MiB package entry (descrambling as it reads) in 4 KiB and 1 MiB reads, beside a
// plain memory copy of the same bytes in the same chunk sizes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/stream_utils.h"
#include "fixtures/package_builder.h"
#include "media/assets/pread.h"

namespace {

// A whole multiple of both chunk sizes used below, 16384 chunks of 4 KiB or 64 of 1 MiB, so the
// copy loop does not run past the end of its source.
constexpr std::size_t kEntrySize = 64u << 20;

const std::vector<std::uint8_t>& Package() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> data(kEntrySize);
        std::uint32_t x = 12345;
        // The multiplication wraps modulo 2^32 and only the top byte is kept, since the low bits
        // of such a generator repeat in short cycles; the fixed seed gives the same bytes in each
        // run.
        for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        bramble::fixtures::PackageBuilder builder(bramble::fixtures::TestScrambleParams());
        builder.Add("movie/big.bin", std::move(data));
        return builder.Build();
    }();
    return bytes;
}

void BM_ReadEntry(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    // Needs the same scramble parameters as the builder in Package().
    bramble::PRead package(std::make_unique<bramble::MemoryStream>(Package()), "bench.dat",
                           bramble::fixtures::TestScrambleParams());
    std::vector<std::uint8_t> buffer(chunk);
    for (auto _ : state) {
        // A fresh stream per iteration starts again at the entry's first byte, while the package
        // itself stays open outside the timed loop.
        auto s = package.Data("movie/big.bin");
        std::size_t total = 0;
        for (std::size_t r; (r = s->Read(buffer)) > 0;) total += r;
        benchmark::DoNotOptimize(buffer.data());
        if (total != kEntrySize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntrySize));
}

void BM_Memcpy(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const auto& source = Package();
    std::vector<std::uint8_t> buffer(chunk);
    for (auto _ : state) {
        // Takes the last 64 MiB of the built package, which must therefore be at least kEntrySize
        // long.
        const std::uint8_t* from = source.data() + (source.size() - kEntrySize);
        for (std::size_t at = 0; at < kEntrySize; at += chunk) {
            std::memcpy(buffer.data(), from + at, chunk);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kEntrySize));
}

BENCHMARK(BM_ReadEntry)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
