#pragma once

// The cache of prefetched pictures, music tracks and character animations, keyed by asset name
// and filed by the script line of first use. Prefetching is not built yet: the cache stays empty
// and every lookup misses.

#include <cstddef>
#include <string_view>

namespace bramble {

class AssetCache {
public:
    AssetCache() = default;
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    bool Contains(std::string_view name) const;
    std::size_t size() const { return 0; }
    // Drops every entry.
    void Clear() {}
};

}  // namespace bramble
