#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stream_utils.h"

namespace bramble {

class AudioStream;
class PkMain;

// Finds game data by a logical path. Each kind of asset has an ordered list of sub-directories
// that are tried in turn ("bgm.csv" with ext tries "scripts/bgm.csv", "def/bgm.csv", "bgm.csv"),
// so a caller names only the file. All lookups go to the package group set with
// SetPackageGroup; entry names in packages are lower case, so the lookup lower-cases the path.
//
// Thread safety: lookups may run on any thread, also while the main thread opens or replaces
// packages in the group. The lists change only during start-up (SetLookupPriorityAA).
class AssetIO {
public:
    enum class SubDir : std::int32_t { img = 0, imghi = 1, snd = 2, ext = 3, ar = 4 };

    // The group lookups go to; null (the default) makes every lookup give null. The group must
    // outlive the lookups made through it: clear it before destroying the group.
    static void SetPackageGroup(PkMain* group);
    static PkMain* PackageGroup();

    // The sub-directory list of one kind, searched first to last; "" is the bare path.
    static const std::vector<std::string>& Lookup(SubDir kind);

    // Puts `subdir` ahead of `before` in each picture list (img, imghi) that holds `before` and
    // not yet `subdir`: called again, or by a second engine of the process, it changes nothing.
    static void SetLookupPriorityAA(std::string_view subdir, std::string_view before);
    // All-ages mode: every censored picture folder comes ahead of each uncensored twin in both
    // picture lists, so that no lookup, high resolution or not, finds an uncensored picture
    // where a censored one exists. Idempotent.
    static void UseCensoredFolders();

    // The stream of the first asset found under the kind's sub-directories, or null.
    static std::unique_ptr<Stream> FileRead(std::string_view path, SubDir kind);
    // The same; `foundPath` receives the candidate path as built ("def/bgm.csv", "/bgm.csv" for
    // the bare path) with the caller's case, or nothing when no asset was found.
    static std::unique_ptr<Stream> FileRead(std::string_view path, SubDir kind,
                                            std::optional<std::string>& foundPath);

    // The stream of one exact path in the package group (one leading "/" removed, then
    // lower-cased), or null; null also before a group is set.
    static std::unique_ptr<Stream> FileReadPGroup(std::string_view path);

    // A sound as an audio stream: the asset cache's prefetched track of exactly this path first,
    // else FileRead(path, snd); null when neither has it (or the data is no sound). The entry is
    // read whole into memory on the calling thread, so the audio thread that decodes it never
    // waits on a package's lock. Defined with the audio streams (media/audio), which sit above
    // this module: link media_audio to call it.
    static std::unique_ptr<AudioStream> FileReadAudio(std::string_view path);

    // Restores the lists as they are before start-up and clears the group (tests).
    static void Reset();
};

}  // namespace bramble
