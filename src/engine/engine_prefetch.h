#pragma once

namespace bramble {

class EngineMain;

// Makes the engine's asset cache and its prefetcher and joins them to the image store, the
// interpreter and the movie player. Called once the interpreter exists.
void WireAssetCache(EngineMain& engine);
// Lets go of what WireAssetCache joined: the layers give their characters back, the hooks go.
void UnwireAssetCache(EngineMain& engine) noexcept;

}  // namespace bramble
