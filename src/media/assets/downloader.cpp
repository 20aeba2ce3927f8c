/*
 * Keeps packages and videos in the cache folder up to date from a server's version list, fetching
 * one file at a time under a temporary name and renaming it once it passes its checks. Init must
 * come first: it creates the asset definitions and starts VersionCheck, which leads through
 * TryEarlyDownload and ScheduleDownload to Run, and Run awaits DownloadOne for the queue's
 * entries. Failures go through StartRetry, which moves to the next base address or waits. The
 * tasks share the queues and flags without a lock, so they must all be resumed on one thread.
 */
#include "media/assets/downloader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <random>
#include <system_error>
#include <unistd.h>

#include "core/error.h"
#include "core/log.h"
#include "media/assets/pk_main.h"
#include "media/assets/pread.h"

namespace bramble {

// --- DownloadableAsset ---

namespace {

// The name is the same on the server and on disk. AutoLoad makes DownloadOne test the file as a
// package and open it after the rename.
class EpisodeAsset final : public DownloadableAsset {
public:
    explicit EpisodeAsset(std::int32_t n) : DownloadableAsset(Kind::Episode, "ep" + std::to_string(n) + ".dat", n) {}
    bool AutoLoad() const override { return true; }
    std::string RemoteFilename() const override { return Filename; }
};

// The language appears only in the remote name: "OP_en.mp4" is stored as "OP.mp4". A stored video
// therefore does not show its language, which is why LanguageChanged deletes the files.
class VideoAsset final : public DownloadableAsset {
public:
    // The base class is initialised before stem_, so `stem` is still whole when the file name is
    // built from it.
    VideoAsset(Kind kind, std::string stem) : DownloadableAsset(kind, stem + ".mp4"), stem_(std::move(stem)) {}
    bool AutoLoad() const override { return false; }
    std::string RemoteFilename() const override { return stem_ + "_" + LanguageName() + ".mp4"; }

private:
    std::string stem_;
};

class PatchAsset final : public DownloadableAsset {
public:
    PatchAsset() : DownloadableAsset(Kind::Patch, "patch.dat") {}
    bool AutoLoad() const override { return true; }
    std::string RemoteFilename() const override { return Filename; }
};

struct Definitions {
    std::filesystem::path cacheFolder;
    std::vector<std::unique_ptr<DownloadableAsset>> episodes;  // index = number; 0 holds none
    std::unique_ptr<DownloadableAsset> op, ed, patch;
    std::function<std::string()> language;
};

// Owns the assets behind the raw pointers that the getters hand out; a further CreateDefinitions
// destroys them, so no such pointer may be kept across it.
Definitions& Defs() {
    static Definitions defs;
    return defs;
}

}  // namespace

std::string DownloadableAsset::ToString() const {
    char mb[32];
    // Divides by 1024 * 1024 and rounds to a whole number: 10485760 bytes print as "10 MB".
    std::snprintf(mb, sizeof mb, "%.0f", static_cast<double>(Size) / 1048576.0);
    return Filename + " (" + mb + " MB)";
}

// Asked anew whenever a remote name is built, so a changed language takes effect with the next
// request. Without a source it is "en".
std::string DownloadableAsset::LanguageName() {
    const auto& source = Defs().language;
    return source ? source() : std::string("en");
}

void DownloadableAsset::SetLanguageSource(std::function<std::string()> source) {
    Defs().language = std::move(source);
}

std::filesystem::path DownloadableAsset::FilePath() const { return Defs().cacheFolder / Filename; }

bool DownloadableAsset::Downloaded() const {
    // With no cache folder, FilePath would be the bare file name and the test would look in the
    // working directory.
    if (Defs().cacheFolder.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(FilePath(), ec);
}

void DownloadableAsset::CreateDefinitions(std::filesystem::path cacheFolder) {
    Definitions& d = Defs();
    d.cacheFolder = std::move(cacheFolder);
    d.episodes.clear();
    // The empty slot 0 lets an episode number serve directly as the index.
    d.episodes.push_back(nullptr);
    for (std::int32_t n = 1; n <= 5; ++n) d.episodes.push_back(std::make_unique<EpisodeAsset>(n));
    d.op = std::make_unique<VideoAsset>(Kind::OpeningVideo, "OP");
    d.ed = std::make_unique<VideoAsset>(Kind::EndingVideo, "ED");
    d.patch = std::make_unique<PatchAsset>();
}

DownloadableAsset* DownloadableAsset::GetEpisode(std::int32_t number) {
    Definitions& d = Defs();
    // Before CreateDefinitions the vector is empty, so every number gives null here.
    if (number < 1 || number >= static_cast<std::int32_t>(d.episodes.size())) return nullptr;
    return d.episodes[static_cast<std::size_t>(number)].get();
}

DownloadableAsset* DownloadableAsset::GetVideo(std::string_view name) {
    Definitions& d = Defs();
    if (name == "OP" || name == "OP.mp4") return d.op.get();
    if (name == "ED" || name == "ED.mp4") return d.ed.get();
    return nullptr;
}

std::vector<DownloadableAsset*> DownloadableAsset::GetVideos() {
    std::vector<DownloadableAsset*> out;
    for (auto* v : {Defs().op.get(), Defs().ed.get()})
        if (v) out.push_back(v);
    return out;
}

DownloadableAsset* DownloadableAsset::GetPatch() { return Defs().patch.get(); }

// The length test comes first, so the substr and index that follow stay in range. "ep3.dat" gives
// '3' - '0' = 3, while "ep6.dat" and "ep10.dat" give null.
DownloadableAsset* DownloadableAsset::GetByFilename(std::string_view name) {
    if (name == "OP.mp4" || name == "ED.mp4") return GetVideo(name);
    if (name == "patch.dat") return GetPatch();
    // Only the five episode names: nothing else names an asset.
    if (name.size() == 7 && name.substr(0, 2) == "ep" && name.substr(3) == ".dat" && name[2] >= '1' && name[2] <= '5')
        return GetEpisode(name[2] - '0');
    return nullptr;
}

std::vector<DownloadableAsset*> DownloadableAsset::GetAssetsWithAvailableUpdates() {
    std::vector<DownloadableAsset*> out;
    if (auto* p = GetPatch(); p && p->UpdateAvailable()) out.push_back(p);
    for (std::int32_t n = 1; n <= 5; ++n)
        if (auto* e = GetEpisode(n); e && e->UpdateAvailable()) out.push_back(e);
    return out;
}

std::vector<DownloadableAsset*> DownloadableAsset::GetDependencies(const DownloadableAsset& asset) {
    std::vector<DownloadableAsset*> out;
    if (asset.kind() != Kind::Episode) return out;
    // Episode 4 and episode 5 both need 1 to 3, so 5 does not pull in 4; episode 3 needs 1 and 2,
    // and episode 1 needs none.
    const std::int32_t last = asset.Number() == 5 ? 3 : asset.Number() - 1;
    for (std::int32_t n = 1; n <= last; ++n)
        if (auto* e = GetEpisode(n)) out.push_back(e);
    return out;
}

// --- AssetDownloader ---

namespace {

bool Contains(const std::vector<DownloadableAsset*>& list, const DownloadableAsset* a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

// Keeps the first occurrence, so an asset's place is set by the earliest list that names it.
void AppendUnique(std::vector<DownloadableAsset*>& out, const std::vector<DownloadableAsset*>& add) {
    for (auto* a : add)
        if (a && !Contains(out, a)) out.push_back(a);
}

// The body written straight into the temporary file; the file goes when the request fails.
class FileBodySink final : public platform::HttpBodySink {
public:
    explicit FileBodySink(std::filesystem::path path) : path_(std::move(path)) {
        // A failed open leaves fd_ negative, which Write and Finish report as false, so the
        // constructor itself need not throw.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ~FileBodySink() override { Close(); }
    bool Write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0) return false;
        while (!bytes.empty()) {
            // write may take fewer bytes than asked; the loop goes on with the rest. EINTR means a
            // signal came before anything was written, so the same bytes are tried again.
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }
    void Aborted() override {
        Close();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    // Flushes the file to the disk; false when that failed.
    bool Finish() {
        if (fd_ < 0) return false;
        // The data is forced to the disk before DownloadOne renames the file, so the final name is
        // not given to contents still waiting in the system's cache.
        const bool ok = ::fsync(fd_) == 0;
        Close();
        return ok;
    }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        // Resetting the descriptor makes a second Close harmless: the destructor runs after
        // Finish, and by then the number may belong to another open file.
        fd_ = -1;
    }
    std::filesystem::path path_;
    int fd_ = -1;
};

// Writes `bytes` to a new file at `path` and flushes it; false on any failure.
bool WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // A failure leaves the partial file behind; the caller has to remove it.
    FileBodySink out(path);
    return out.Write(bytes) && out.Finish();
}

void RemoveQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::int64_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    // -1 can never equal a received byte count, so an unreadable file fails the comparison in
    // DownloadOne.
    return ec ? -1 : static_cast<std::int64_t>(n);
}

template <class T>
bool ParseField(std::string_view s, T& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    // from_chars skips no white space, hence the trimming above, and stops quietly at the first
    // odd character, hence the check of `end`. " 42 " gives 42 and "42x" is refused, though `out`
    // may have been written by then.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// The order is the download order for absent files, since BuildDownloadQueue walks this list. A
// name added here also has to be known to GetByFilename, or it is passed over.
const std::vector<std::string>& AssetDownloader::downloadableFiles() {
    static const std::vector<std::string> files = {"OP.mp4", "ep1.dat", "ep2.dat", "ep3.dat",
                                                   "ED.mp4", "ep4.dat", "ep5.dat", "patch.dat"};
    return files;
}

// One line such as "ep1.dat,3,1048576" becomes name, version 3 and size 1048576; fields after the
// third are ignored. A single bad line throws and discards the whole list, so a half-read list is
// never applied.
std::vector<AssetDownloader::ArchiveStatus> AssetDownloader::ParseVersions(std::string_view text) {
    std::vector<ArchiveStatus> out;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        // The last line may lack a newline; taking the text's size as its end lets the same code
        // handle it and leaves the text empty.
        const std::size_t nl = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(std::min(nl + 1, text.size()));
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string_view> fields;
        for (std::size_t start = 0;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        ArchiveStatus s;
        s.Name = std::string(fields[0]);
        if (fields.size() < 3 || !ParseField(fields[1], s.RemoteVersion) || !ParseField(fields[2], s.Size))
            throw FormatError("versions.csv line " + std::to_string(lineNo) + ": expected name, version, size",
                              static_cast<std::int64_t>(lineNo));
        out.push_back(std::move(s));
    }
    return out;
}

// Must match what TemporaryPath makes: 12 small letters plus ".dat" is 16 characters. The real
// names are much shorter ("patch.dat" has 9), so they cannot be taken for leftovers.
bool AssetDownloader::IsTemporaryName(std::string_view name) {
    if (name.size() != 16 || name.substr(12) != ".dat") return false;
    return std::all_of(name.begin(), name.begin() + 12, [](char c) { return c >= 'a' && c <= 'z'; });
}

// May run only while no download is under way, because the file being written has such a name too;
// Init calls it before starting its first task.
void AssetDownloader::RemoveStaleTemporaryFiles() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(host_->cacheFolder(), ec)) {
        if (entry.is_regular_file(ec) && IsTemporaryName(entry.path().filename().string()))
            RemoveQuietly(entry.path());
    }
}

// The file lies in the cache folder itself, so the later rename stays within one folder and need
// not copy.
std::filesystem::path AssetDownloader::TemporaryPath() const {
    static thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string name;
    for (int i = 0; i < 12; ++i) name.push_back(static_cast<char>(letter(gen)));
    return host_->cacheFolder() / (name + ".dat");
}

void AssetDownloader::Init(Host& host) {
    host_ = &host;
    // Has to precede the TryOpen calls, which dereference the pointers from GetEpisode and
    // GetPatch.
    DownloadableAsset::CreateDefinitions(host.cacheFolder());
    std::error_code ec;
    std::filesystem::create_directories(host.cacheFolder(), ec);
    RemoveStaleTemporaryFiles();
    for (std::int32_t n = 1; n <= 5; ++n) TryOpen(*DownloadableAsset::GetEpisode(n));
    TryOpen(*DownloadableAsset::GetPatch());
    baseUrls_.clear();
    // Trailing slashes go because the request paths add their own; an address made of slashes
    // alone is dropped.
    for (std::string url : host.baseUrls()) {
        while (!url.empty() && url.back() == '/') url.pop_back();
        if (!url.empty()) baseUrls_.push_back(std::move(url));
    }
    initDone_ = true;
    StartTask(VersionCheck());
}

// False covers no package group, a group that did not open the file, and an exception. Only the
// exception deletes the file, after which Downloaded() is false and the next queue can offer it
// again.
bool AssetDownloader::TryOpen(DownloadableAsset& asset) {
    PkMain* pk = host_ ? host_->packages() : nullptr;
    if (!pk) return false;
    try {
        if (!pk->TryOpen(asset.FilePath(), asset.kind() == DownloadableAsset::Kind::Patch)) return false;
        asset.LocalVersion = pk->GetPackageVersion(asset.Filename);
        return true;
    } catch (const std::exception& e) {
        // A damaged package in the cache folder is not used; it is fetched again.
        log::Error("Downloaded package " + asset.Filename + " could not be opened (" + e.what() + "); it is removed");
        RemoveQuietly(asset.FilePath());
        asset.LocalVersion.reset();
        return false;
    }
}

// Empty when no address is configured or the index is outside the list.
std::string AssetDownloader::BaseUrl() const {
    if (cdnIndex_ < 0 || cdnIndex_ >= static_cast<std::int32_t>(baseUrls_.size())) return {};
    return baseUrls_[static_cast<std::size_t>(cdnIndex_)];
}

platform::Task AssetDownloader::VersionCheck() {
    if (baseUrls_.empty()) {
        // The flag is shared with the failed-request notice below, so the player is told about the
        // server once, whichever case comes first.
        if (!serverNotSetSaid_) {
            host_->Notice("the asset server was not reached: no address is set (assetServer in preferences.hjson), so only the data present is used");
            serverNotSetSaid_ = true;
        }
        co_return;
    }
    // Shared because both the request and this task use the sink, and the body is taken from it
    // after the request is done.
    auto sink = std::make_shared<platform::MemoryBodySink>();
    platform::HttpRequestOptions options;
    options.url = BaseUrl() + "/versions.csv";
    options.caFile = host_->caFile();
    auto request = host_->http().Get(options, sink);
    // Listed while it runs so that OnDestroy can abort it.
    live_.push_back(request);
    // A named awaitable: a capturing lambda as a temporary of the co_await is not safe here.
    platform::WaitUntil answered([request] { return request->done(); });
    co_await answered;
    std::erase(live_, request);
    if (!request->error().empty()) {
        const std::string message = "the asset server was not reached (" + options.url + ": " + request->error() + ")";
        // Said once; the retries that follow are quiet.
        if (!serverNotSetSaid_) host_->Notice(message);
        log::Info(message);
        serverNotSetSaid_ = true;
        ++failures_;
        StartRetry(true);
        co_return;
    }
    std::vector<ArchiveStatus> lines;
    try {
        const auto body = sink->Take();
        lines = ParseVersions(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    } catch (const std::exception& e) {
        // Nothing is offered and the check time stays as it was.
        host_->ReportError(std::string("The asset server's version list is malformed: ") + e.what());
        co_return;
    }
    // Reached only with a list that parsed, so a server sending malformed lists does not clear the
    // count of earlier failures.
    failures_ = 0;
    for (const ArchiveStatus& s : lines) {
        // Only the eight known names: nothing from the server names a path.
        DownloadableAsset* a = DownloadableAsset::GetByFilename(s.Name);
        if (!a) continue;
        // Size may later be replaced by the length the server announces for the download, for the
        // progress display. ListedSize keeps the list's number, against which DownloadOne checks
        // the received bytes.
        a->RemoteVersion = s.RemoteVersion;
        a->Size = s.Size;
        a->ListedSize = s.Size;
    }
    TryEarlyDownload(BuildDownloadQueue());
    updatesLastChecked_ = std::chrono::system_clock::now();
}

std::vector<DownloadableAsset*> AssetDownloader::BuildDownloadQueue() const {
    std::vector<DownloadableAsset*> out;
    for (const std::string& name : downloadableFiles()) {
        DownloadableAsset* a = DownloadableAsset::GetByFilename(name);
        // Only what the server lists: a file it does not have is never asked for again and again.
        if (a && a->ListedSize >= 0 && !a->Downloaded()) out.push_back(a);
    }
    // Updates follow the absent files; an asset already queued as absent is not added twice.
    AppendUnique(out, DownloadableAsset::GetAssetsWithAvailableUpdates());
    return out;
}

void AssetDownloader::TryEarlyDownload(const std::vector<DownloadableAsset*>& assets) {
    // The empty case must leave here, since assets.back() is used below.
    if (assets.empty() || !host_) return;
    switch (host_->earlyDownload()) {
        case EarlyDownload::Deny:
            ScheduleDownload(assets);
            break;
        case EarlyDownload::Allow:
            ScheduleDownload(assets);
            host_->OpenDownload(*assets.back());
            break;
        case EarlyDownload::Ask:
            // Nothing is scheduled in this case; the list is handed to the prompt.
            host_->OpenDownloadPrompt(assets);
            break;
    }
}

void AssetDownloader::DownloadEverything() {
    const auto queue = BuildDownloadQueue();
    ScheduleDownload(queue);
    if (!queue.empty() && host_) host_->OpenDownload(*queue.back());
}

void AssetDownloader::StartBackgroundDownload() { ScheduleDownload(BuildDownloadQueue()); }

// When idle, the list becomes the queue and a run starts. During a run it is parked in nextQueue_,
// which Run picks up after the current file; a second call before that replaces the parked list
// and does not add to it.
void AssetDownloader::ScheduleDownload(const std::vector<DownloadableAsset*>& assets) {
    if (assets.empty()) return;
    if (!runActive_) {
        queue_.clear();
        AppendUnique(queue_, assets);
        StartTask(Run());
        return;
    }
    std::vector<DownloadableAsset*> next;
    AppendUnique(next, assets);
    nextQueue_ = std::move(next);
}

// Absent dependencies go ahead of the asset, and the asset is fetched even if present: forcing
// episode 5 with only episode 1 on disk queues 2, 3, 5. The forced list displaces the ordinary
// queue, so isForced_ tells Run to build that one again at the end.
void AssetDownloader::ForceDownload(DownloadableAsset& asset) {
    isForced_ = true;
    std::vector<DownloadableAsset*> list;
    for (auto* dep : DownloadableAsset::GetDependencies(asset))
        if (!dep->Downloaded()) list.push_back(dep);
    list.push_back(&asset);
    ScheduleDownload(list);
}

void AssetDownloader::LanguageChanged() {
    std::vector<DownloadableAsset*> videos = DownloadableAsset::GetVideos();
    // The local name is the same for all languages, so the old file has to go or the video would
    // still count as downloaded.
    for (auto* v : videos) RemoveQuietly(v->FilePath());
    // Only what the server lists is offered.
    std::erase_if(videos, [](DownloadableAsset* v) { return v->ListedSize < 0; });
    TryEarlyDownload(videos);
}

void AssetDownloader::RetryDownloadIfPaused() {
    if (!initDone_ || isDownloading_) return;
    // Without this reset, StartRetry would give up again at the first new failure once the limit
    // had been reached.
    failures_ = 0;
    // updatesLastChecked_ moves only after a list was read in full, so failed checks do not put
    // off the next one.
    if (std::chrono::system_clock::now() - updatesLastChecked_ >= std::chrono::hours(1)) {
        StartTask(VersionCheck());
    } else if (!queue_.empty()) {
        StartTask(Run());
    }
}

// Moves to the next address without delay while there is one. Starting at index 0 with three
// addresses, the first two failures give 0 and the later ones stay on the third address and wait.
std::int32_t AssetDownloader::GetRetryDelay() {
    if (cdnIndex_ + 1 < static_cast<std::int32_t>(baseUrls_.size())) {
        ++cdnIndex_;
        return 0;
    }
    // A player watching the download screen gets a short fixed wait, and the growing background
    // delay is left as it is.
    if (host_ && host_->downloadScreenShown()) return 5;
    // The value before doubling is returned: a stored 10 gives a wait of 10 and leaves 20 for the
    // next time.
    const std::int32_t delay = backgroundRetryDelay_;
    // Doubles without a cap, kept within the integer's range.
    if (backgroundRetryDelay_ <= std::numeric_limits<std::int32_t>::max() / 2) backgroundRetryDelay_ *= 2;
    return delay;
}

void AssetDownloader::StartRetry(bool versionCheck) {
    // Reaching the limit also cancels a retry still waiting. RetryDownloadIfPaused clears the
    // count and so allows tries again.
    if (failures_ >= kMaxFailures) {
        log::Warning("Downloads stopped after " + std::to_string(failures_) + " failed tries; they are tried again when the game returns from the background");
        retryTask_.Cancel();
        retryDelay_.reset();
        return;
    }
    const std::int32_t delay = GetRetryDelay();
    // One retry waits at a time: a newer one replaces it.
    retryTask_.Cancel();
    retryTask_ = StartTask(Retry(versionCheck, delay));
}

platform::Task AssetDownloader::Retry(bool versionCheck, std::int32_t delay) {
    retryDelay_ = delay;
    // Even a zero delay gives up one frame, so the run that failed can finish and clear runActive_
    // first. Otherwise the new Run would find the flag set and return at once.
    if (delay > 0) co_await platform::WaitRealSeconds(static_cast<float>(delay));
    else co_await platform::NextFrame();
    retryDelay_.reset();
    if (versionCheck) StartTask(VersionCheck());
    else StartTask(Run());
}

void AssetDownloader::DownloadEnded() {
    isDownloading_ = false;
    runActive_ = false;
    // A retry with zero delay goes to another address on the next frame, so the progress display
    // stays up instead of vanishing and coming back.
    if (host_ && !(retryDelay_ && *retryDelay_ == 0)) host_->HideDownloadProgress();
}

platform::Task AssetDownloader::Run() {
    // Two starts may be asked for before either has run; the second one ends here, so one run at a
    // time owns queue_.
    if (runActive_) co_return;
    runActive_ = true;
    if (!retryDelay_) retryTask_.Cancel();  // a run asked for now makes a waiting retry pointless
    retryDelay_.reset();
    isDownloading_ = true;
    double done = 0;
    std::size_t index = 0;
    while (index < queue_.size()) {
        DownloadableAsset* asset = queue_[index];
        std::string error;
        // `error` lives in this coroutine's frame, so the pointer stays valid across the wait. An
        // empty string afterwards means success.
        co_await DownloadOne(asset, done, &error);
        if (!error.empty()) {
            ++failures_;
            const std::string message = "Error downloading " + asset->ToString() + ": " + error;
            // Comes before DownloadEnded, which reads the pending retry delay to decide whether to
            // hide the progress display.
            StartRetry(false);
            DownloadEnded();
            host_->ReportError(message);
            if (failures_ >= kScreenFailures && host_->downloadScreenShown()) host_->DownloadFailing(message);
            co_return;
        }
        failures_ = 0;
        // A parked list is taken up between files, never in the middle of one. The asset just
        // finished is struck from it: a parked ep3, ep1 after ep1 leaves only ep3, and the byte
        // count and index start over for the new queue.
        if (nextQueue_) {
            std::vector<DownloadableAsset*> next = std::move(*nextQueue_);
            nextQueue_.reset();
            std::erase(next, asset);
            queue_ = std::move(next);
            done = 0;
            index = 0;
            continue;
        }
        // Size may by now be the length the server announced, so the total follows what was really
        // sent.
        done += static_cast<double>(asset->Size);
        ++index;
    }
    // runActive_ has to be cleared before the forced case below, or ScheduleDownload would park
    // the rebuilt queue in nextQueue_ with no run left to read it.
    DownloadEnded();
    if (isForced_) {
        isForced_ = false;
        TryEarlyDownload(BuildDownloadQueue());
    }
}

// Reports failure through `error` and leaves it untouched on success. The target file is replaced
// only by the rename near the end, so a failure before that keeps the old copy.
platform::Task AssetDownloader::DownloadOne(DownloadableAsset* asset, double doneBytes, std::string* error) {
    const std::filesystem::path tmp = TemporaryPath();
    // With more than 2560 MB the body is collected in memory and written in one go by a worker;
    // with less it goes straight to the temporary file, so a large package never has to fit in
    // memory.
    const bool inMemory = host_->systemMemoryMB() > 2560;
    std::shared_ptr<platform::MemoryBodySink> memory;
    std::shared_ptr<FileBodySink> file;
    std::shared_ptr<platform::HttpBodySink> sink;
    if (inMemory) sink = memory = std::make_shared<platform::MemoryBodySink>();
    else sink = file = std::make_shared<FileBodySink>(tmp);

    platform::HttpRequestOptions options;
    options.url = BaseUrl() + "/" + asset->RemoteFilename();
    options.caFile = host_->caFile();
    auto request = host_->http().Get(options, sink);
    live_.push_back(request);

    // The progress monitor: every 0.5 s of real time while the request runs.
    bool sizeTaken = false;
    auto lastReport = std::chrono::steady_clock::now();
    while (!request->done()) {
        co_await platform::NextFrame();
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport < std::chrono::milliseconds(500)) continue;
        lastReport = now;
        // The announced length is taken over once, ahead of the first progress report that can use
        // it.
        if (!sizeTaken) {
            if (const auto length = request->contentLength(); length && *length >= 0) {
                asset->Size = *length;
                sizeTaken = true;
            }
        }
        // Bytes of the finished files plus those of this one: 100 done and 30 received report 130.
        UpdateDownloadProgress.InvokeGuarded(doneBytes + static_cast<double>(request->bytesReceived()), queue_);
    }
    std::erase(live_, request);

    // Only records the reason and deletes the temporary file; every caller must still leave the
    // coroutine itself.
    auto fail = [&](std::string why) {
        *error = std::move(why);
        RemoveQuietly(tmp);
    };
    if (!request->error().empty()) {
        fail(request->error());
        co_return;
    }
    // A download that ends before the first half-second tick never reaches the size code in the
    // loop, so it is done here.
    if (const auto length = request->contentLength(); length && *length >= 0 && !sizeTaken)
        asset->Size = *length;
    const std::int64_t received = request->bytesReceived();
    // An announced length of 0 is not held against the body; the list's size below still is.
    if (const auto length = request->contentLength(); length && *length > 0 && *length != received) {
        fail("received " + std::to_string(received) + " of " + std::to_string(*length) + " bytes");
        co_return;
    }
    // Also catches a short body whose length was never announced, and a server whose file and
    // version list disagree.
    if (asset->ListedSize >= 0 && asset->ListedSize != received) {
        fail("the server lists " + std::to_string(asset->ListedSize) + " bytes but sent " + std::to_string(received));
        co_return;
    }

    // Store the body: the whole buffer written by a worker while the task polls it each frame.
    if (memory) {
        // The worker owns the bytes and a copy of the path, so it uses nothing from this frame. A
        // future from std::async waits in its destructor, so dropping this task during the write
        // blocks until the worker is done.
        auto write = std::async(std::launch::async, [bytes = memory->Take(), tmp]() { return WriteWhole(tmp, bytes); });
        // A wait of zero seconds only asks whether the result is there, so the frame is not held
        // up.
        platform::WaitUntil written([&write] { return write.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        co_await written;
        if (!write.get()) {
            fail("the file could not be written");
            co_return;
        }
    } else if (!file->Finish()) {
        fail("the file could not be written");
        co_return;
    }
    // Compares what is on disk with what was received, whichever of the two ways stored it.
    if (FileSize(tmp) != received) {
        fail("the stored file is incomplete");
        co_return;
    }

    // A package must read as one before it replaces anything.
    if (asset->AutoLoad()) {
        try {
            PkMain* pk = host_->packages();
            // The reader is built just for the test and destroyed at once, so the file is no
            // longer held by it at the rename; an exception from either step counts as damage.
            // Without a package group the test is skipped.
            if (pk) PRead check(pk->OpenInternal(tmp), asset->Filename, pk->settings().scramble);
        } catch (const std::exception& e) {
            fail(std::string("the downloaded package is damaged (") + e.what() + ")");
            co_return;
        }
    }

    // One rename over the target: readers of the old file finish on it.
    std::error_code ec;
    // The error code form does not throw, so a failed rename goes through the same path as the
    // other failures and the temporary file is removed.
    std::filesystem::rename(tmp, asset->FilePath(), ec);
    if (ec) {
        fail("the file could not be put in place (" + ec.message() + ")");
        co_return;
    }
    // Must follow the rename, because TryOpen reads from the final path and takes LocalVersion
    // from the package it opened.
    if (asset->AutoLoad()) TryOpen(*asset);
    asset->DownloadFinished.InvokeGuarded();
}

void AssetDownloader::OnDestroy() {
    // Ends the transfers still running, whether of the version list or of a file; the list is then
    // emptied so none is aborted twice.
    for (auto& r : live_) r->Abort();
    live_.clear();
}

}  // namespace bramble
