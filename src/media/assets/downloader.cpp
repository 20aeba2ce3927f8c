#include "media/assets/downloader.h"

#include "core/log.h"

namespace bramble {

const std::vector<std::string>& AssetDownloader::downloadableFiles() {
    static const std::vector<std::string> files = {"OP.mp4", "ep1.dat", "ep2.dat", "ep3.dat",
                                                   "ED.mp4", "ep4.dat", "ep5.dat", "patch.dat"};
    return files;
}

std::optional<DownloadableAsset> DownloadableAsset::GetEpisode(std::int32_t episodeNumber) {
    if (episodeNumber < 1 || episodeNumber > 5) return std::nullopt;
    DownloadableAsset asset;
    asset.kind = Kind::Episode;
    asset.episode = episodeNumber;
    asset.fileName = "ep" + std::to_string(episodeNumber) + ".dat";
    return asset;
}

std::optional<DownloadableAsset> DownloadableAsset::GetVideo(std::string_view fileName) {
    DownloadableAsset asset;
    if (fileName == "OP.mp4") {
        asset.kind = Kind::OpeningVideo;
    } else if (fileName == "ED.mp4") {
        asset.kind = Kind::EndingVideo;
    } else {
        return std::nullopt;
    }
    asset.fileName = std::string(fileName);
    return asset;
}

void AssetDownloader::Init() {
    log::InfoOnce("Downloads are not built yet; only packaged data is used.");
}

bool AssetDownloader::ForceDownload(const DownloadableAsset& asset) {
    (void)asset;
    Init();
    return false;
}

}  // namespace bramble
