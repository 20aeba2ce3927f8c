#pragma once

// Downloadable files (episode packages, movies, the patch) and the component that keeps them
// present. Downloading is not built yet: nothing is ever reported as downloaded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace bramble {

class DownloadableAsset {
public:
    enum class Kind : std::int32_t { Episode = 0, OpeningVideo = 1, EndingVideo = 2, Patch = 3 };

    Kind kind = Kind::Episode;
    std::int32_t episode = 0;  // 1 to 5 for an episode
    std::string fileName;      // "ep3.dat", "OP.mp4" ...

    // Whether the file is present and current. Nothing is downloaded yet: false.
    bool Downloaded() const { return false; }

    // The asset of an episode (1 to 5); none for any other number.
    static std::optional<DownloadableAsset> GetEpisode(std::int32_t episodeNumber);
    // The asset of a movie by its file name ("OP.mp4", "ED.mp4"); none for others.
    static std::optional<DownloadableAsset> GetVideo(std::string_view fileName);
};

class AssetDownloader : public platform::Component {
public:
    // Opens what is already downloaded and checks the server. Not built yet: does nothing (said
    // once); initDone() stays false.
    void Init();
    // Fetch one asset now. Not built yet: returns false (said once).
    bool ForceDownload(const DownloadableAsset& asset);

    bool initDone() const { return false; }
    bool isDownloading() const { return false; }
    const std::vector<DownloadableAsset>& DownloadQueue() const { return queue_; }

    // The eight downloadable file names, in download order.
    static const std::vector<std::string>& downloadableFiles();

private:
    std::vector<DownloadableAsset> queue_;
};

}  // namespace bramble
