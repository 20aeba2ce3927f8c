// A 64 MiB episode package downloaded from the local asset server (loopback) and installed:
// received, written, checked as a package, renamed over the old one and reopened in the group;
// beside its floor in the same run: curl's own command line fetching the same file into the same
// folder, then fsync and rename.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "backends/curl/curl_http_client.h"
#include "fixtures/package_builder.h"
#include "media/assets/downloader.h"
#include "media/assets/pk_main.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "support/asset_server.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The server is the last member, so it is destroyed before the folder object it serves from.
struct Served {
    test_support::TempDir folder;
    std::size_t size = 0;
    std::unique_ptr<test_support::AssetServer> server;

    Served() {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        std::vector<std::uint8_t> blob(64u << 20);
        // The shift comes before the cast keeps eight bits, so each byte is bits 24 to 31 of the
        // product: i = 1 gives 2654435761 >> 24 = 158, and i = 2 gives 316, stored as 60.
        for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
        b.Version(2).Add("scripts/story.txt", "v2").Add("data.bin", std::move(blob));
        const auto bytes = b.Build();
        size = bytes.size();
        // The temporary stream closes at the end of this statement, so the file is written out
        // before the server starts.
        std::ofstream(folder / "ep1.dat", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        // Version and size describe the package just built: the 2 is the one given to the builder,
        // and the download benchmark looks for it again after the install.
        std::ofstream(folder / "versions.csv") << "ep1.dat,2," << size << "\n";
        server = std::make_unique<test_support::AssetServer>(folder.path());
    }
};

// Built on the first call and shared by both benchmarks, which call it ahead of their timed loops.
Served& TheServer() {
    static Served s;
    return s;
}

struct Host final : AssetDownloader::Host {
    CurlHttpClient client;
    PkMain pk{PkMain::Settings{fixtures::TestScrambleParams(), nullptr, 4096}};
    fs::path cache;
    std::string url;
    platform::HttpClient& http() override { return client; }
    PkMain* packages() override { return &pk; }
    fs::path cacheFolder() override { return cache; }
    std::int64_t systemMemoryMB() override { return 4096; }
    AssetDownloader::EarlyDownload earlyDownload() override { return AssetDownloader::EarlyDownload::Deny; }
    std::vector<std::string> baseUrls() override { return {url, ""}; }
    std::string caFile() override { return {}; }
    void OpenDownload(DownloadableAsset&) override {}
    void OpenDownloadPrompt(std::vector<DownloadableAsset*>) override {}
    bool downloadScreenShown() override { return false; }
    void HideDownloadProgress() override {}
    void DownloadFailing(const std::string&) override {}
    // The stored message also ends the benchmark's polling loop, which would otherwise go on
    // waiting for a download that has failed.
    void ReportError(const std::string& m) override { error = m; }
    void Notice(const std::string&) override {}
    std::string error;
};

void BM_DownloadAndInstall64MiB(benchmark::State& state) {
    Served& served = TheServer();
    for (auto _ : state) {
        // Each iteration gets its own cache folder and host, so no package installed by the
        // previous one is reused. The host is declared before the scene and so outlives the
        // downloader component that is given it.
        state.PauseTiming();
        test_support::TempDir cache;
        Host host;
        host.cache = cache.path();
        host.url = served.server->url();
        platform::SteadyClock clock;
        platform::Scene scene(clock);
        platform::FrameDriver driver(scene);
        state.ResumeTiming();
        scene.CreateObject("d").AddComponent<AssetDownloader>().Init(host);
        DownloadableAsset* ep1 = DownloadableAsset::GetEpisode(1);
        // Each turn runs one frame and then sleeps at least half a millisecond, so the end is
        // noticed up to about one turn late.
        while (!ep1->Downloaded() && host.error.empty()) {
            driver.RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!host.error.empty() || host.pk.GetPackageVersion("ep1.dat") != 2u) state.SkipWithError("not installed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * served.size));
}

void BM_FloorCurlFsyncRename(benchmark::State& state) {
    Served& served = TheServer();
    if (std::system("command -v curl >/dev/null 2>&1") != 0) {
        state.SkipWithError("the curl command is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        test_support::TempDir cache;
        // In the same folder as the final name, so the rename stays within one file system.
        const fs::path tmp = cache / "abcdefghijkl.dat";
        const std::string cmd = "curl -s -o " + tmp.string() + " " + served.server->url() + "/ep1.dat";
        state.ResumeTiming();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
        // fsync acts on the file, not on the writes of one descriptor, so a read-only one is
        // enough to flush what curl wrote. It comes before the rename so that the data is flushed
        // by the time the final name appears.
        const int fd = ::open(tmp.c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
        fs::rename(tmp, cache / "ep1.dat");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * served.size));
}

BENCHMARK(BM_FloorCurlFsyncRename)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DownloadAndInstall64MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace bramble

BENCHMARK_MAIN();
