#pragma once

namespace bramble {

class EngineMain;

// Makes the engine's asset cache and its prefetcher and joins them to the image store, the
// interpreter and the movie player. Called once the interpreter exists.
void WireAssetCache(EngineMain& engine);

}  // namespace bramble
