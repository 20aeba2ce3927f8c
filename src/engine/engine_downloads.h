#pragma once

// The engine's side of the downloader and the download screens: the network client, the package
// group, the cache folder, the preferences that name the asset server and the download policy,
// and the screens the downloader opens.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/assets/downloader.h"
#include "menus/ui_download.h"

namespace bramble {

class EngineMain;

class EngineDownloads final : public AssetDownloader::Host, public DownloadScreenHost {
public:
    // The preferences-file entries of the asset server: its base address, a fallback and a CA
    // bundle for a private server (empty: the system's).
    static constexpr const char* kServerKey = "assetServer";
    static constexpr const char* kFallbackKey = "assetServerFallback";
    static constexpr const char* kCaFileKey = "assetServerCaFile";

    explicit EngineDownloads(EngineMain& engine);
    ~EngineDownloads() override;

    // AssetDownloader::Host
    platform::HttpClient& http() override;
    PkMain* packages() override;
    std::filesystem::path cacheFolder() override;
    std::int64_t systemMemoryMB() override;
    AssetDownloader::EarlyDownload earlyDownload() override;
    std::vector<std::string> baseUrls() override;
    std::string caFile() override;
    void OpenDownload(DownloadableAsset& neededAsset) override;
    void OpenDownloadPrompt(std::vector<DownloadableAsset*> assets) override;
    bool downloadScreenShown() override;
    void HideDownloadProgress() override;
    void DownloadFailing(const std::string& message) override;
    void ReportError(const std::string& message) override;
    void Notice(const std::string& message) override;

    // DownloadScreenHost
    std::int32_t language() const override;
    AssetDownloader* downloader() const override;
    bool advCanvasActive() const override;
    void ClickADV() override;
    void SetEarlyDownload(std::int32_t value) override;
    void ReturnToTitle() override;

private:
    EngineMain& e_;
    std::unique_ptr<platform::HttpClient> offline_;
};

}  // namespace bramble
