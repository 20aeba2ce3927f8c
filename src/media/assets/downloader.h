#pragma once

// Downloadable files (episode packages, the opening and ending movies, the patch) and the
// component that keeps them present and current from the asset server.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/http.h"
#include "platform/scene.h"
#include "platform/task.h"

namespace bramble {

class PkMain;

// One downloadable file: its local name in the temporary cache folder, the server's name for it,
// the local package's version word, the server's version and size.
class DownloadableAsset {
public:
    enum class Kind : std::int32_t { Episode = 0, OpeningVideo = 1, EndingVideo = 2, Patch = 3 };

    virtual ~DownloadableAsset() = default;
    DownloadableAsset(const DownloadableAsset&) = delete;
    DownloadableAsset& operator=(const DownloadableAsset&) = delete;

    // "ep3.dat (12 MB)".
    virtual std::string ToString() const;
    // Opened as a package once downloaded.
    virtual bool AutoLoad() const = 0;
    // The name the server holds it under.
    virtual std::string RemoteFilename() const = 0;

    Kind kind() const { return kind_; }
    // 1 to 5 for an episode, 0 otherwise.
    std::int32_t Number() const { return number_; }

    std::string Filename;
    std::optional<std::uint32_t> LocalVersion;
    std::uint32_t RemoteVersion = 0;
    // Bytes; 64-bit, as packages may pass 2 GiB.
    std::int64_t Size = 0;
    // The size the version list gave (-1 until listed); a download of another length is refused.
    std::int64_t ListedSize = -1;
    // Raised after a download of this asset has been stored.
    platform::Event<> DownloadFinished;

    std::filesystem::path FilePath() const;
    bool Downloaded() const;
    bool UpdateAvailable() const { return LocalVersion && *LocalVersion < RemoteVersion; }

    // The definitions: five episodes, the two movies, the patch, in `cacheFolder`. Made again
    // (replacing the earlier ones) at each call.
    static void CreateDefinitions(std::filesystem::path cacheFolder);
    static DownloadableAsset* GetEpisode(std::int32_t number);
    // "OP" or "ED"; also the local file names "OP.mp4" and "ED.mp4".
    static DownloadableAsset* GetVideo(std::string_view name);
    static std::vector<DownloadableAsset*> GetVideos();
    static DownloadableAsset* GetPatch();
    // One of the eight local file names; none for any other name.
    static DownloadableAsset* GetByFilename(std::string_view name);
    static std::vector<DownloadableAsset*> GetAssetsWithAvailableUpdates();
    static std::vector<DownloadableAsset*> GetDependencies(const DownloadableAsset& asset);
    // The language name the movies are asked for in ("en", "jp", "cn", "tc").
    static void SetLanguageSource(std::function<std::string()> source);

protected:
    DownloadableAsset(Kind kind, std::string filename, std::int32_t number = 0)
        : Filename(std::move(filename)), kind_(kind), number_(number) {}
    static std::string LanguageName();

private:
    Kind kind_;
    std::int32_t number_ = 0;
};

class AssetDownloader : public platform::Component {
public:
    enum class EarlyDownload : std::int32_t { Deny = 0, Allow = 1, Ask = 2 };

    // One line of the version list.
    struct ArchiveStatus {
        std::string Name;
        std::uint32_t RemoteVersion = 0;
        std::int64_t Size = -1;
    };

    // What the downloader needs of the engine and the screens above it.
    class Host {
    public:
        virtual ~Host() = default;
        virtual platform::HttpClient& http() = 0;
        virtual PkMain* packages() = 0;
        virtual std::filesystem::path cacheFolder() = 0;
        virtual std::int64_t systemMemoryMB() = 0;
        virtual EarlyDownload earlyDownload() = 0;
        // The two base addresses (primary, fallback; either may be empty) and the CA bundle.
        virtual std::vector<std::string> baseUrls() = 0;
        virtual std::string caFile() = 0;
        virtual void OpenDownload(DownloadableAsset& neededAsset) = 0;
        virtual void OpenDownloadPrompt(std::vector<DownloadableAsset*> assets) = 0;
        virtual bool downloadScreenShown() = 0;
        virtual void HideDownloadProgress() = 0;
        // Repeated failures while the download screen waits: it tells the reader so.
        virtual void DownloadFailing(const std::string& message) = 0;
        virtual void ReportError(const std::string& message) = 0;
        // A line for the reader, said once: the server is not set or was not reached.
        virtual void Notice(const std::string& message) = 0;
    };

    // Consecutive failed requests after which no further retry is scheduled (until the app
    // returns from the background or a download is forced).
    static constexpr int kMaxFailures = 6;
    // Failed requests while the download screen is shown after which it tells the reader.
    static constexpr int kScreenFailures = 3;

    // Progress of the running download: bytes done in this run, the run's queue.
    platform::Event<double, const std::vector<DownloadableAsset*>&> UpdateDownloadProgress;

    // Opens the packages already downloaded and starts the version check.
    void Init(Host& host);
    // Fetches the dependencies that are missing and then `asset`, now.
    void ForceDownload(DownloadableAsset& asset);
    // Deletes the cached movies (their language no longer fits) and offers both again.
    void LanguageChanged();
    void DownloadEverything();
    void StartBackgroundDownload();
    // The app came back from the background.
    void RetryDownloadIfPaused();

    bool initDone() const { return initDone_; }
    bool isDownloading() const { return isDownloading_; }
    bool isForced() const { return isForced_; }
    std::int32_t cdnIndex() const { return cdnIndex_; }
    std::optional<std::int32_t> retryDelay() const { return retryDelay_; }
    std::int32_t backgroundRetryDelay() const { return backgroundRetryDelay_; }
    int failures() const { return failures_; }
    const std::vector<DownloadableAsset*>& DownloadQueue() const { return queue_; }
    const std::optional<std::vector<DownloadableAsset*>>& NextDownloadQueue() const { return nextQueue_; }
    std::chrono::system_clock::time_point updatesLastChecked() const { return updatesLastChecked_; }

    // The eight downloadable file names, in download order.
    static const std::vector<std::string>& downloadableFiles();
    // Reads a version list; FormatError for a line whose version or size is not a number.
    static std::vector<ArchiveStatus> ParseVersions(std::string_view text);
    // Temporary download files ("<12 letters>.dat") left by an earlier run, removed at start.
    static bool IsTemporaryName(std::string_view name);

    std::vector<DownloadableAsset*> BuildDownloadQueue() const;
    void TryEarlyDownload(const std::vector<DownloadableAsset*>& assets);
    void ScheduleDownload(const std::vector<DownloadableAsset*>& assets);
    std::int32_t GetRetryDelay();

    void OnDestroy() override;

private:
    bool TryOpen(DownloadableAsset& asset);
    platform::Task VersionCheck();
    platform::Task Run();
    // Empty on success; otherwise the failure's text.
    platform::Task DownloadOne(DownloadableAsset* asset, double doneBytes, std::string* error);
    platform::Task Retry(bool versionCheck, std::int32_t delay);
    void StartRetry(bool versionCheck);
    void DownloadEnded();
    std::string BaseUrl() const;
    std::filesystem::path TemporaryPath() const;
    void RemoveStaleTemporaryFiles() const;

    Host* host_ = nullptr;
    std::vector<std::string> baseUrls_;
    std::vector<DownloadableAsset*> queue_;
    std::optional<std::vector<DownloadableAsset*>> nextQueue_;
    bool isDownloading_ = false;
    bool runActive_ = false;
    bool isForced_ = false;
    bool initDone_ = false;
    bool serverNotSetSaid_ = false;
    std::chrono::system_clock::time_point updatesLastChecked_{};
    std::int32_t cdnIndex_ = 0;
    std::optional<std::int32_t> retryDelay_;
    std::int32_t backgroundRetryDelay_ = 60;
    int failures_ = 0;
    std::vector<std::shared_ptr<platform::HttpRequest>> live_;
    platform::TaskHandle retryTask_;
};

}  // namespace bramble
