#include "media/assets/asset_cache.h"

namespace bramble {

bool AssetCache::Contains(std::string_view name) const {
    (void)name;
    return false;
}

}  // namespace bramble
