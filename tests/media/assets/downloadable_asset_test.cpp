// The eight downloadable assets and the downloader's pure parts: names, dependencies, updates,
// the version list, the queue's order and the retry delays (no network: an offline client).

#include <gtest/gtest.h>

#include <fstream>

#include "core/error.h"
#include "media/assets/downloader.h"
#include "media/assets/pk_main.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

class Assets : public ::testing::Test {
protected:
    Assets() { DownloadableAsset::CreateDefinitions(dir.path()); }
    ~Assets() override { DownloadableAsset::SetLanguageSource(nullptr); }
    TempDir dir;
};

TEST_F(Assets, NamesOnlyTheEightFiles) {
    struct Row {
        const char* name;
        DownloadableAsset* want;
    };
    for (const Row& r : {Row{"ep1.dat", DownloadableAsset::GetEpisode(1)}, Row{"ep5.dat", DownloadableAsset::GetEpisode(5)},
                         Row{"OP.mp4", DownloadableAsset::GetVideo("OP")}, Row{"ED.mp4", DownloadableAsset::GetVideo("ED")},
                         Row{"patch.dat", DownloadableAsset::GetPatch()}, Row{"ep6.dat", nullptr}, Row{"ep0.dat", nullptr},
                         Row{"ep1.dat/../x", nullptr}, Row{"xp3.dat", nullptr}, Row{"../ep1.dat", nullptr}, Row{"", nullptr}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DownloadableAsset::GetByFilename(r.name), r.want);
    }
    EXPECT_EQ(DownloadableAsset::GetEpisode(0), nullptr);
    EXPECT_EQ(DownloadableAsset::GetEpisode(3)->Filename, "ep3.dat");
    EXPECT_EQ(DownloadableAsset::GetEpisode(3)->Number(), 3);
    EXPECT_EQ(DownloadableAsset::GetVideos(), (std::vector<DownloadableAsset*>{DownloadableAsset::GetVideo("OP"),
                                                                                DownloadableAsset::GetVideo("ED")}));
}

TEST_F(Assets, MoviesAreAskedForInTheLanguageButKeptUnderOneName) {
    DownloadableAsset::SetLanguageSource([] { return std::string("jp"); });
    DownloadableAsset& op = *DownloadableAsset::GetVideo("OP");
    EXPECT_EQ(op.Filename, "OP.mp4");
    EXPECT_EQ(op.RemoteFilename(), "OP_jp.mp4");
    EXPECT_EQ(DownloadableAsset::GetVideo("ED")->RemoteFilename(), "ED_jp.mp4");
    EXPECT_FALSE(op.AutoLoad());
    EXPECT_TRUE(DownloadableAsset::GetPatch()->AutoLoad());
    EXPECT_EQ(DownloadableAsset::GetEpisode(2)->RemoteFilename(), "ep2.dat");
    EXPECT_EQ(op.FilePath(), dir / "OP.mp4");
}

TEST_F(Assets, DependenciesUpdatesAndTheShownSize) {
    auto deps = [](int n) {
        std::vector<std::int32_t> out;
        for (auto* a : DownloadableAsset::GetDependencies(*DownloadableAsset::GetEpisode(n))) out.push_back(a->Number());
        return out;
    };
    EXPECT_EQ(deps(1), std::vector<std::int32_t>{});
    EXPECT_EQ(deps(4), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(deps(5), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(DownloadableAsset::GetDependencies(*DownloadableAsset::GetPatch()).empty());

    DownloadableAsset& patch = *DownloadableAsset::GetPatch();
    DownloadableAsset& ep2 = *DownloadableAsset::GetEpisode(2);
    patch.RemoteVersion = 4;
    ep2.RemoteVersion = 9;  // not downloaded: no local version, never an update
    EXPECT_FALSE(patch.UpdateAvailable());
    patch.LocalVersion = 3;
    EXPECT_TRUE(patch.UpdateAvailable());
    patch.RemoteVersion = 3;
    EXPECT_FALSE(patch.UpdateAvailable());
    patch.RemoteVersion = 4;
    ep2.LocalVersion = 1;
    EXPECT_EQ(DownloadableAsset::GetAssetsWithAvailableUpdates(), (std::vector<DownloadableAsset*>{&patch, &ep2}));

    ep2.Size = 12 * 1048576 + 600000;
    EXPECT_EQ(ep2.ToString(), "ep2.dat (13 MB)");
    ep2.Size = std::int64_t{3} << 31;  // sizes past 2 GiB are kept whole
    EXPECT_EQ(ep2.ToString(), "ep2.dat (6144 MB)");
}

TEST(Versions, LinesAreReadAndBadOnesRefused) {
    const auto rows = AssetDownloader::ParseVersions("ep1.dat,3,1000\n\npatch.dat,4,20,ignored\r\nOP.mp4, 1 ,7\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "ep1.dat");
    EXPECT_EQ(rows[0].RemoteVersion, 3u);
    EXPECT_EQ(rows[0].Size, 1000);
    EXPECT_EQ(rows[1].Size, 20);
    EXPECT_EQ(rows[2].RemoteVersion, 1u);
    for (const char* bad : {"ep1.dat,x,1000\n", "ep1.dat,3\n", "ep1.dat,3,10k\n", "ep1.dat,-1,5\n", "ep1.dat\n",
                            "ep1.dat,4294967296,5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AssetDownloader::ParseVersions(bad), FormatError);
    }
    EXPECT_TRUE(AssetDownloader::ParseVersions("").empty());
}

TEST(Versions, TemporaryNamesAreTwelveLettersAndNoAssetsName) {
    EXPECT_TRUE(AssetDownloader::IsTemporaryName("abcdefghijkl.dat"));
    for (const char* other : {"patch.dat", "ep1.dat", "abcdefghijk.dat", "abcdefghijkL.dat", "abcdefghijkl.mp4",
                              "abcdefgh1jkl.dat", "abcdefghijklm.dat"})
        EXPECT_FALSE(AssetDownloader::IsTemporaryName(other)) << other;
}

// The downloader on a scene with no network: what it queues, and how it waits.
class Offline : public ::testing::Test {
protected:
    struct Host final : AssetDownloader::Host {
        platform::OfflineHttpClient client;
        fs::path cache;
        std::vector<std::string> urls{"https://primary.invalid/base/", "https://fallback.invalid"};
        bool screen = false;
        std::vector<std::string> notices;
        platform::HttpClient& http() override { return client; }
        PkMain* packages() override { return nullptr; }
        fs::path cacheFolder() override { return cache; }
        std::int64_t systemMemoryMB() override { return 4096; }
        AssetDownloader::EarlyDownload earlyDownload() override { return AssetDownloader::EarlyDownload::Ask; }
        std::vector<std::string> baseUrls() override { return urls; }
        std::string caFile() override { return {}; }
        void OpenDownload(DownloadableAsset&) override {}
        void OpenDownloadPrompt(std::vector<DownloadableAsset*>) override {}
        bool downloadScreenShown() override { return screen; }
        void HideDownloadProgress() override {}
        void DownloadFailing(const std::string&) override {}
        void ReportError(const std::string&) override {}
        void Notice(const std::string& m) override { notices.push_back(m); }
    };

    Offline() { host.cache = dir.path(); }

    TempDir dir;
    Host host;
    platform::ManualClock clock;
    platform::Scene scene{clock};
    platform::FrameDriver driver{scene};
};

TEST_F(Offline, TheQueueHoldsWhatIsMissingInOrderThenTheUpdates) {
    Touch(dir / "abcdefghijkl.dat");  // left by a killed run
    AssetDownloader& d = scene.CreateObject("d").AddComponent<AssetDownloader>();
    d.Init(host);
    EXPECT_FALSE(fs::exists(dir / "abcdefghijkl.dat"));
    // Nothing listed yet: nothing is asked for.
    EXPECT_TRUE(d.BuildDownloadQueue().empty());
    for (const std::string& name : AssetDownloader::downloadableFiles()) DownloadableAsset::GetByFilename(name)->ListedSize = 10;
    std::vector<std::string> names;
    for (auto* a : d.BuildDownloadQueue()) names.push_back(a->Filename);
    EXPECT_EQ(names, AssetDownloader::downloadableFiles());

    Touch(dir / "ep2.dat");
    Touch(dir / "OP.mp4");
    DownloadableAsset::GetByFilename("ep2.dat")->LocalVersion = 1;
    DownloadableAsset::GetByFilename("ep2.dat")->RemoteVersion = 2;
    names.clear();
    for (auto* a : d.BuildDownloadQueue()) names.push_back(a->Filename);
    EXPECT_EQ(names, (std::vector<std::string>{"ep1.dat", "ep3.dat", "ED.mp4", "ep4.dat", "ep5.dat", "patch.dat", "ep2.dat"}));
}

TEST_F(Offline, AFailedCheckMovesToTheFallbackAtOnceThenWaitsLonger) {
    AssetDownloader& d = scene.CreateObject("d").AddComponent<AssetDownloader>();
    d.Init(host);
    driver.RunFrame();  // the first check fails on the primary: the fallback is asked next frame
    EXPECT_EQ(d.cdnIndex(), 1);
    EXPECT_EQ(d.retryDelay(), 0);
    driver.RunFrame();
    driver.RunFrame();  // and fails too: the background delay
    EXPECT_EQ(d.retryDelay(), 60);
    EXPECT_EQ(host.notices.size(), 1u);  // said once
    clock.Advance(61);
    driver.RunFrame();
    driver.RunFrame();
    EXPECT_EQ(d.retryDelay(), 120);
    EXPECT_EQ(host.notices.size(), 1u);
}

TEST_F(Offline, NoServerSetIsSaidOnceAndNothingIsTried) {
    host.urls = {"", ""};
    AssetDownloader& d = scene.CreateObject("d").AddComponent<AssetDownloader>();
    d.Init(host);
    driver.RunFrame();
    EXPECT_TRUE(d.initDone());
    EXPECT_FALSE(d.retryDelay().has_value());
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_NE(host.notices[0].find("assetServer"), std::string::npos);
}

}  // namespace
}  // namespace bramble
