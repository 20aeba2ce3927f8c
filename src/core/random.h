#pragma once

#include <cstdint>

// The engine's one random generator (shuffles, random picks, the scripts' random numbers).
// Seedable so that tests and scripts can make it repeatable; thread-safe.
namespace bramble::random {

// Restarts the sequence from `seed`.
void Seed(std::uint64_t seed);

// Seeds from the current UTC time.
void SeedFromTime();

// A uniform number in [0, 1] (both ends included).
float Value();

// A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
std::int32_t Range(std::int32_t minInclusive, std::int32_t maxExclusive);

// Back to the start-up state: seeded from the system's entropy source on first use.
void Reset();

}  // namespace bramble::random
