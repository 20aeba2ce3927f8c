/*
 * Draws all numbers from one shared Mersenne Twister, which sits in an optional that stays empty
 * until a seed is given or the first draw needs one. The public functions take the mutex
 * themselves before touching it.
 */
#include "core/random.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <random>

namespace bramble::random {
namespace {

struct Generator {
    std::mutex mutex;
    std::optional<std::mt19937_64> engine;

    // The caller must already hold `mutex`, since the engine may be created here.
    std::mt19937_64& Get() {
        if (!engine) {
            std::random_device device;
            engine.emplace((static_cast<std::uint64_t>(device()) << 32) ^ device());
        }
        return *engine;
    }
};

Generator& Instance() {
    static Generator g;
    return g;
}

}  // namespace

void Seed(std::uint64_t seed) {
    auto& g = Instance();
    std::lock_guard lock(g.mutex);
    g.engine.emplace(seed);
}

void SeedFromTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Seed takes the lock, and the mutex is not recursive, so it must not be held here.
    Seed(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

float Value() {
    auto& g = Instance();
    std::lock_guard lock(g.mutex);
    // 24 random bits over 2^24 - 1 steps covers [0, 1] evenly, both ends included, exactly in float.
    const auto bits = static_cast<std::uint32_t>(g.Get()() >> 40);
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

std::int32_t Range(std::int32_t minInclusive, std::int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto& g = Instance();
    std::lock_guard lock(g.mutex);
    // The distribution includes both bounds, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<std::int64_t> dist(minInclusive, static_cast<std::int64_t>(maxExclusive) - 1);
    return static_cast<std::int32_t>(dist(g.Get()));
}

void Reset() {
    auto& g = Instance();
    std::lock_guard lock(g.mutex);
    g.engine.reset();
}

}  // namespace bramble::random
