#pragma once

// The prefetcher of the lines ahead: reads the script lines after the current one, registers
// with the asset cache every picture, music track and character animation they will use under
// the line that uses it, lets the cache load them in line order, frees the assets of the lines
// already passed, and prepares the movies ahead.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cpu_boost.h"
#include "core/integer_range.h"
#include "script/ports.h"

namespace bramble {

class AssetCache;
class Imaging;
class ScriptBramble;

enum class PrefetchDistance : std::int32_t { Long = 200, Short = 50, VeryShort = 10 };

class Prefetchable final : public PrefetchPort {
public:
    // What the prefetcher asks of the engine; every hook may be left empty.
    struct Hooks {
        // The frame count.
        std::function<std::int64_t()> frameCount;
        // Whether the episode of that number is downloaded (empty: only episode 0 is).
        std::function<bool(std::int32_t)> episodeOwned;
        // Whether the movie player is already loading a movie.
        std::function<bool()> movieLoading;
        // Has the movie player prepare a file (name with its extension).
        std::function<void(const std::string&)> prepareMovie;
    };

    Prefetchable(ScriptBramble& scr, AssetCache& cache, Imaging* imaging, Hooks hooks);

    void Gather(std::int32_t maxdist, std::int32_t minInterval) override;
    void Reset() override;

    IntegerRange alreadyprefetched() const { return alreadyprefetched_; }
    std::int32_t prefetchLine() const { return prefetchLine_; }
    bool resetComplete() const { return resetComplete_; }
    bool boostHeld() const { return boost_.activated(); }
    // The lines the last gather scanned (tests).
    IntegerRange lastScanned() const { return lastScanned_; }

    // The line readers; false stops the scan at that line.
    bool DoCmd(std::string_view line, std::int32_t lineNo);
    bool DoCmd2(std::string_view line, std::int32_t lineNo);

    void Add(std::string_view name, std::int32_t line);
    void AddCompositeSpriteParts(std::string_view text, std::int32_t line);
    void AddTrack(std::string_view name, std::int32_t line);
    void AddAnimation(std::string_view name, std::int32_t line);

private:
    bool Fetch();
    std::int64_t FrameCount() const;

    ScriptBramble& scr_;
    AssetCache& cache_;
    Imaging* imaging_;
    Hooks hooks_;
    std::int64_t lastcheck_;
    IntegerRange alreadyprefetched_;
    IntegerRange lastScanned_;
    std::int32_t prefetchLine_ = 0;
    std::int32_t lastCurLine_ = 0;
    bool resetComplete_ = false;
    CpuBoost::Domain boost_{false};
};

}  // namespace bramble
