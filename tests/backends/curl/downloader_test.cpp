// The downloader through the real libcurl client against the local asset server on a loopback
// port: fresh installs, updates, every kind of failure (after which no broken package is in the
// cache folder and the old one still reads), the fallback server, TLS with a certificate made by
// the test, and a package replaced while a reader still streams the old one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
using test_support::AssetServer;
using test_support::TempDir;

// Builds a package with the same scramble parameters that Host gives its PkMain, so the
// downloader's side can read it. The text tells versions apart when read back; the padding makes
// the package large enough to cut off mid-body or to keep a reader busy across an update.
std::vector<std::uint8_t> PackageBytes(std::uint32_t version, const std::string& text, std::size_t padding = 0) {
    fixtures::PackageBuilder b(fixtures::TestScrambleParams());
    b.Version(version).Add("scripts/story.txt", text);
    if (padding) b.Add("padding.bin", std::vector<std::uint8_t>(padding, 0x5A));
    return b.Build();
}

// Truncates, so serving a name again replaces its content completely.
void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) { Write(path, {text.begin(), text.end()}); }

std::string Text(std::unique_ptr<PRead::PkStream> s) {
    if (!s) return "<none>";
    std::string out(static_cast<std::size_t>(s->Length()), '\0');
    s->Read({reinterpret_cast<std::uint8_t*>(out.data()), out.size()});
    return out;
}

// Every file of the cache folder.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the whole listing and
    // so notice leftover files too.
    std::sort(out.begin(), out.end());
    return out;
}

// The downloader's surroundings, with a real HTTP client and real package store but recorded
// callbacks. Tests set the plain fields before Init and afterwards read the counters and message
// lists. In urls the first entry is the main server and the second the fallback, where an empty
// string means there is none.
struct Host final : AssetDownloader::Host {
    CurlHttpClient client;
    PkMain pk{PkMain::Settings{fixtures::TestScrambleParams(), nullptr, 4096}};
    fs::path cache;
    std::int64_t memory = 4096;
    AssetDownloader::EarlyDownload early = AssetDownloader::EarlyDownload::Deny;
    std::vector<std::string> urls;
    std::string ca;
    bool screen = false;
    int opened = 0, prompts = 0, hidden = 0;
    std::vector<std::string> errors, failing, notices;

    platform::HttpClient& http() override { return client; }
    PkMain* packages() override { return &pk; }
    fs::path cacheFolder() override { return cache; }
    std::int64_t systemMemoryMB() override { return memory; }
    AssetDownloader::EarlyDownload earlyDownload() override { return early; }
    std::vector<std::string> baseUrls() override { return urls; }
    std::string caFile() override { return ca; }
    void OpenDownload(DownloadableAsset&) override { ++opened; }
    void OpenDownloadPrompt(std::vector<DownloadableAsset*>) override { ++prompts; }
    bool downloadScreenShown() override { return screen; }
    void HideDownloadProgress() override { ++hidden; }
    void DownloadFailing(const std::string& m) override { failing.push_back(m); }
    void ReportError(const std::string& m) override { errors.push_back(m); }
    void Notice(const std::string& m) override { notices.push_back(m); }
};

class DownloaderNet : public ::testing::Test {
protected:
    DownloaderNet() {
        fs::create_directories(served.path());
        host.cache = cacheDir.path();
    }

    // Kept apart from the constructor because a test must first fill the served folder, the cache
    // and host.urls.
    AssetDownloader& Start() {
        downloader = &scene.CreateObject("downloader").AddComponent<AssetDownloader>();
        downloader->Init(host);
        return *downloader;
    }

    // Frames until `done` holds or `seconds` of real time pass.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            driver.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return true;
    }

    void Serve(const std::string& name, const std::vector<std::uint8_t>& bytes) { Write(served / name, bytes); }
    void Versions(const std::string& text) { WriteText(served / "versions.csv", text); }

    // Declaration order matters, since members are destroyed in reverse: the scene with its
    // downloader goes before the host it was initialised with, and the host with its open packages
    // goes before the temporary folders. The scene is built from the clock and the driver from the
    // scene, so those must follow in this order.
    TempDir served, cacheDir;
    Host host;
    platform::SteadyClock clock;
    platform::Scene scene{clock};
    platform::FrameDriver driver{scene};
    AssetDownloader* downloader = nullptr;
};

// Covers five episodes, a patch and two movies, eight files in all, and checks that they finish
// one after another in the downloader's own order.
TEST_F(DownloaderNet, AFreshInstallDownloadsEverythingListedInItsOrder) {
    std::string list;
    for (int n = 1; n <= 5; ++n) {
        const auto bytes = PackageBytes(1, "episode " + std::to_string(n));
        Serve("ep" + std::to_string(n) + ".dat", bytes);
        list += "ep" + std::to_string(n) + ".dat,1," + std::to_string(bytes.size()) + "\n";
    }
    const auto patch = PackageBytes(1, "patch");
    Serve("patch.dat", patch);
    const std::vector<std::uint8_t> movie(3000, 7);
    // The movies are served under a name with a language suffix but listed and cached without it,
    // so the download has to map OP.mp4 to OP_en.mp4 and back.
    Serve("OP_en.mp4", movie);
    Serve("ED_en.mp4", movie);
    // The list also holds a blank line, surplus fields after the size and a name with no asset
    // definition. None of them may stop the rest or report an error; unknown.dat is not even
    // served, so requesting it would fail.
    list += "patch.dat,1," + std::to_string(patch.size()) + "\n\nOP.mp4,1,3000,extra,fields\nED.mp4,1,3000\nunknown.dat,1,5\n";
    Versions(list);
    AssetServer server(served.path());
    host.urls = {server.url(), ""};

    std::vector<std::string> order;
    Start();
    // The definitions exist once Init ran; watch every asset arrive.
    std::vector<platform::Connection> watch;
    for (const std::string& name : AssetDownloader::downloadableFiles()) {
        DownloadableAsset* a = DownloadableAsset::GetByFilename(name);
        // The name is captured by value because the handler runs long after this loop has moved
        // on, while order outlives the frames that fill it.
        watch.push_back(a->DownloadFinished.Connect([&order, name] { order.push_back(name); }));
    }
    // Eight is 5 episodes + 1 patch + 2 movies. On a timeout the streamed count shows how many
    // arrived.
    ASSERT_TRUE(RunUntil([&] { return order.size() == 8; })) << order.size();
    EXPECT_EQ(order, AssetDownloader::downloadableFiles());
    EXPECT_TRUE(RunUntil([&] { return !downloader->isDownloading(); }));
    EXPECT_TRUE(host.errors.empty());
    // The packages were opened as they arrived: the patch first in the group, episodes after.
    EXPECT_EQ(Text(host.pk.Get("scripts/story.txt")), "patch");
    EXPECT_EQ(host.pk.GetPackageVersion("ep3.dat"), 1u);
    EXPECT_EQ(DownloadableAsset::GetEpisode(3)->LocalVersion, 1u);
    // Uppercase sorts before lowercase, hence the movies first. Comparing the full listing also
    // proves that no temporary file stayed behind.
    EXPECT_EQ(Files(cacheDir.path()), (std::vector<std::string>{"ED.mp4", "OP.mp4", "ep1.dat", "ep2.dat", "ep3.dat",
                                                                "ep4.dat", "ep5.dat", "patch.dat"}));
    // The progress display is hidden once for the whole batch, not once per file.
    EXPECT_EQ(host.hidden, 1);
}

TEST_F(DownloaderNet, AnUpdateReplacesThePackageWhileAReaderStillStreamsTheOldOne) {
    // The old version sits in the cache before Start, so the downloader meets an installed package
    // that the list declares outdated.
    Write(cacheDir / "ep1.dat", PackageBytes(1, "old words", 200000));
    const auto v2 = PackageBytes(2, "new words");
    Serve("ep1.dat", v2);
    Versions("ep1.dat,2," + std::to_string(v2.size()) + "\n");
    AssetServer server(served.path());
    host.urls = {server.url(), ""};

    Start();
    // No frame has run yet, so this shows that Init itself opens the cached package.
    ASSERT_EQ(host.pk.GetPackageVersion("ep1.dat"), 1u);
    // Opened before the update and deliberately left unread until after it, so the stream has to
    // survive the replacement of its file.
    auto oldReader = host.pk.Get("padding.bin");
    ASSERT_NE(oldReader, nullptr);
    DownloadableAsset* ep1 = DownloadableAsset::GetEpisode(1);
    bool finished = false;
    auto c = ep1->DownloadFinished.Connect([&] { finished = true; });
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    EXPECT_EQ(host.pk.GetPackageVersion("ep1.dat"), 2u);
    // Lookups made from now on reach version 2, even though the earlier stream is still open.
    EXPECT_EQ(Text(host.pk.Get("scripts/story.txt")), "new words");
    // The old file's reader finishes on the old bytes.
    std::vector<std::uint8_t> rest(static_cast<std::size_t>(oldReader->Length()));
    // One read must deliver all 200000 bytes; a stream that had slipped onto the new package could
    // not, as that one has no padding.
    EXPECT_EQ(oldReader->Read(rest), rest.size());
    EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0x5A; }));
    EXPECT_EQ(Files(cacheDir.path()), std::vector<std::string>{"ep1.dat"});
}

// Each fault of the server: the download fails with a message, a retry is scheduled, no partial or
// temporary file stays, and the package already there still reads.
TEST_F(DownloaderNet, EveryFaultLeavesTheOldPackageAndNoBrokenFile) {
    // With 100000 bytes of padding the body is far longer than the 5000 after which one of the
    // servers drops the connection, so that cut falls inside the package.
    const auto v2 = PackageBytes(2, "new words", 100000);
    struct Fault {
        const char* name;
        std::vector<std::string> switches;
        std::string listedSize;  // empty: the real size
        std::vector<std::uint8_t> served;
    };
    // The list states the real size of the shortened body, 600 bytes, so the size comparison
    // passes and only opening it as a package can reveal the damage.
    std::vector<std::uint8_t> damaged = v2;
    damaged.resize(600);  // a header that promises entries past the end
    const std::vector<Fault> faults = {
        {"connection dropped mid-body", {"--drop-after", "5000"}, "", v2},
        {"404", {"--status", "404"}, "", v2},
        {"500", {"--status", "500"}, "", v2},
        {"announced length longer than the body", {"--wrong-length"}, "", v2},
        {"size differs from the list", {}, std::to_string(v2.size() + 10), v2},
        {"a body that is no package", {}, "", damaged},
    };
    // Each fault gets its own cache, server, host and scene, so failure counts and retry delays
    // from one case cannot reach the next.
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        TempDir cache;
        Write(cache / "ep1.dat", PackageBytes(1, "old words"));
        Serve("ep1.dat", f.served);
        // An empty listedSize means the list tells the truth. The case that fills it in adds 10 to
        // the real size, so the body arrives whole and fails only on the comparison.
        Versions("ep1.dat,2," + (f.listedSize.empty() ? std::to_string(f.served.size()) : f.listedSize) + "\n");
        AssetServer server(served.path(), f.switches);
        Host h;
        h.cache = cache.path();
        h.urls = {server.url(), ""};
        // Declared after the host so that the scene and its downloader are destroyed before it.
        platform::Scene sc(clock);
        platform::FrameDriver drv(sc);
        AssetDownloader& d = sc.CreateObject("d").AddComponent<AssetDownloader>();
        d.Init(h);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Stops at the first reported error, before the scheduled retry can add another.
        while (h.errors.empty() && std::chrono::steady_clock::now() < end) {
            drv.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        // Asserted rather than expected because the next line reads errors[0]; a failure here ends
        // the test, including the remaining faults.
        ASSERT_EQ(h.errors.size(), 1u);
        EXPECT_NE(h.errors[0].find("Error downloading ep1.dat ("), std::string::npos) << h.errors[0];
        EXPECT_EQ(d.retryDelay(), 60);  // no fallback: the background delay
        EXPECT_FALSE(d.isDownloading());
        // The only file left has the original name, and the two checks below show that it is still
        // version 1 with its old text.
        EXPECT_EQ(Files(cache.path()), std::vector<std::string>{"ep1.dat"});
        EXPECT_EQ(Text(h.pk.Get("scripts/story.txt")), "old words");
        EXPECT_EQ(h.pk.GetPackageVersion("ep1.dat"), 1u);
    }
}

TEST_F(DownloaderNet, TheFallbackTakesOverAtOnceAndTheDelaysGrowAfterIt) {
    const auto v1 = PackageBytes(1, "from the fallback");
    Serve("ep1.dat", v1);
    Versions("ep1.dat,1," + std::to_string(v1.size()) + "\n");
    // The count is far higher than the number of requests made here, so this server fails
    // throughout. Both servers share one folder, so the content alone could not tell which one
    // answered; cdnIndex does.
    AssetServer broken(served.path(), {"--fail-first", "100000"});
    AssetServer good(served.path());
    host.urls = {broken.url(), good.url()};
    Start();
    ASSERT_TRUE(RunUntil([&] { return DownloadableAsset::GetEpisode(1)->Downloaded(); }));
    EXPECT_EQ(downloader->cdnIndex(), 1);
    EXPECT_EQ(Text(host.pk.Get("scripts/story.txt")), "from the fallback");
    // Later failures wait in the background: 60, 120, 240 seconds, or 5 while the screen shows.
    EXPECT_EQ(downloader->GetRetryDelay(), 60);
    EXPECT_EQ(downloader->GetRetryDelay(), 120);
    host.screen = true;
    EXPECT_EQ(downloader->GetRetryDelay(), 5);
    host.screen = false;
    // After 60 and 120 the next step is 240: the 5 seconds given while the screen shows neither
    // reset nor advance the sequence.
    EXPECT_EQ(downloader->GetRetryDelay(), 240);
}

// Follows one file that can never succeed from its first failure to the point where the downloader
// gives up, then through the reset that allows new tries.
TEST_F(DownloaderNet, FailuresInARowTellTheWaitingReaderAndThenStop) {
    Serve("ep1.dat", PackageBytes(1, "x"));
    Versions("ep1.dat,1,999999\n");  // never the size served: every download fails
    AssetServer server(served.path());
    host.urls = {server.url(), ""};
    host.screen = true;
    Start();
    ASSERT_TRUE(RunUntil([&] { return host.errors.size() == 1; }));
    EXPECT_EQ(downloader->retryDelay(), 5);  // while the download screen shows
    // The reader's story asks again and again (each ask runs at once instead of waiting).
    while (host.errors.size() < static_cast<std::size_t>(AssetDownloader::kMaxFailures)) {
        const std::size_t before = host.errors.size();
        downloader->ForceDownload(*DownloadableAsset::GetEpisode(1));
        ASSERT_TRUE(RunUntil([&] { return host.errors.size() > before; }));
    }
    // The message goes out on each failure from number kScreenFailures up to kMaxFailures, both
    // included, hence the + 1. With limits of 3 and 5, for example, failures 3, 4 and 5 would give
    // three messages.
    EXPECT_EQ(host.failing.size(),
              static_cast<std::size_t>(AssetDownloader::kMaxFailures - AssetDownloader::kScreenFailures + 1));
    // An empty delay means that no retry is scheduled any more.
    EXPECT_FALSE(downloader->retryDelay().has_value());  // no endless loop on a bad file
    EXPECT_EQ(Files(cacheDir.path()), std::vector<std::string>{});
    // Back from the background, a fresh set of tries.
    downloader->RetryDownloadIfPaused();
    EXPECT_EQ(downloader->failures(), 0);
}

TEST_F(DownloaderNet, TlsWithTheTestsOwnCertificateAndAWrongOneRefused) {
    // The certificates are made with the openssl command, so a machine without it skips the test
    // instead of failing.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    TempDir certs;
    auto make = [&](const std::string& name) {
        // The certificate names both localhost and the loopback IP, so host name checking passes
        // for either form of address. The -nodes option leaves the key without a passphrase, which
        // would otherwise stop the server from loading it unattended.
        const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                                "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                                (certs / (name + ".key")).string() + " -out " + (certs / (name + ".pem")).string() +
                                " >/dev/null 2>&1";
        // An assertion inside a lambda returns only from the lambda, so a failed command is
        // recorded but the test body carries on.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    };
    make("server");
    make("other");
    WriteText(served / "versions.csv", "ep1.dat,1,4\n");
    AssetServer server(served.path(), {"--cert", (certs / "server.pem").string(), "--key", (certs / "server.key").string()});
    CurlHttpClient client;
    auto get = [&](const std::string& ca) {
        auto sink = std::make_shared<platform::MemoryBodySink>();
        platform::HttpRequestOptions o;
        o.url = server.url("https") + "/versions.csv";
        // The certificates are self-signed, so the server's own certificate also serves as the
        // authority that the client checks it against.
        o.caFile = ca;
        auto r = client.Get(o, sink);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!r->done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto body = sink->Take();
        return std::make_pair(r->error(), std::string(body.begin(), body.end()));
    };
    const auto good = get((certs / "server.pem").string());
    EXPECT_EQ(good.first, "");
    EXPECT_EQ(good.second, "ep1.dat,1,4\n");
    // Both certificates carry the same subject and names and differ in their keys, so the refusal
    // comes from the trust check and not from a host name mismatch.
    const auto wrong = get((certs / "other.pem").string());
    EXPECT_NE(wrong.first, "");
    // The handshake fails before any response, so not even part of a body may reach the sink.
    EXPECT_EQ(wrong.second, "");
}

TEST(HttpClient, TimeoutsAndRefusedAddressesEndTheRequestWithTheirReason) {
    TempDir served;
    AssetServer hanging(served.path(), {"--hang"});
    CurlHttpClient client;
    auto wait = [](const std::shared_ptr<platform::HttpRequest>& r) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!r->done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return r->done();
    };
    platform::HttpRequestOptions o;
    o.url = hanging.url() + "/versions.csv";
    // The one-second limit lies far below the 20 seconds that wait allows, so a finished request
    // shows that the client gave up by itself.
    o.lowSpeedSeconds = 1;
    auto r = client.Get(o, std::make_shared<platform::MemoryBodySink>());
    ASSERT_TRUE(wait(r));
    EXPECT_NE(r->error(), "");

    // Covers plain http to a host other than loopback, two schemes other than http and https, and
    // text that is no URL at all. Plain http to the loopback server is accepted in the tests
    // above.
    for (const char* url : {"http://example.com/versions.csv", "ftp://127.0.0.1/x", "file:///etc/passwd", "no address"}) {
        SCOPED_TRACE(url);
        o.url = url;
        auto refused = client.Get(o, std::make_shared<platform::MemoryBodySink>());
        // There is no wait before this check, so the refusal must already be complete when Get
        // returns.
        ASSERT_TRUE(refused->done());  // at once, nothing sent
        EXPECT_NE(refused->error(), "");
    }
}

}  // namespace
}  // namespace bramble
