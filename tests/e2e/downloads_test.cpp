// The sample game against the local asset server, through the real engine and libcurl: the
// patch in the cache folder makes the story go on into the first episode, which is not there yet.
// As the download preference says, the episode arrives in the background, with the download
// screen, or after the prompt; with the server down the reader is told and can leave for the title.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/curl/curl_http_client.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/assets/downloader.h"
#include "menus/ui_download.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "prefs/preferences.h"
#include "support/asset_server.h"
#include "ui/ui_confirm.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test_support::AssetServer;

constexpr const char* kEpisodeLine = "Spring came late that year, but it came.";
constexpr const char* kLastLine = "— End of the sample story —";

class Downloads : public ::testing::Test {
protected:
    Downloads() {
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-downloads-" + std::to_string(::getpid()))).string();
        options.maxFrames = 2000000;  // the wall-clock cap of StepUntil ends a stuck run
        options.choices = {1};
        fs::remove_all(options.saveDir);
        fs::create_directories(fs::path(options.saveDir) / "cache");
        // The patch is there already (its main script goes on into episode 1); the episode is not.
        fs::copy_file(fs::path(BRAMBLE_SAMPLE_SERVER) / "patch.dat", fs::path(options.saveDir) / "cache" / "patch.dat");
    }
    ~Downloads() override { fs::remove_all(options.saveDir); }

    // The preferences file naming the asset server.
    void PointAt(const std::string& url) {
        std::string text(Preferences::kDefaultText);
        const std::string key = "assetServer: \"\"";
        const auto at = text.find(key);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, key.size(), "assetServer: \"" + url + "\"");
        fs::create_directories(fs::path(options.saveDir) / "SaveData");
        std::ofstream(fs::path(options.saveDir) / "SaveData" / "preferences.hjson") << text;
    }

    std::unique_ptr<HeadlessSession> Start(std::int32_t earlyDownload) {
        SessionDevices devices;
        devices.http = std::make_unique<CurlHttpClient>();
        auto s = std::make_unique<HeadlessSession>(
            options, [this](const std::string& line) { lines.push_back(line); }, std::move(devices));
        s->engine().prefs->earlyDownload.value = earlyDownload;
        return s;
    }

    // Steps until `done` holds (or the run ends, or 60 s of real time pass).
    std::optional<int> StepUntil(HeadlessSession& s, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (auto code = s.Step()) return code;
        }
        return std::nullopt;
    }

    bool Saw(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    RunOptions options;
    std::vector<std::string> lines;
};

TEST_F(Downloads, DenyFetchesTheEpisodeInTheBackgroundAndTheStoryGoesOnIntoIt) {
    AssetServer server(BRAMBLE_SAMPLE_SERVER);
    PointAt(server.url());
    auto s = Start(0);
    const auto code = StepUntil(*s, [] { return false; });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kExitStoryEnded) << s->message();
    EXPECT_TRUE(Saw(kEpisodeLine));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kLastLine);
    EXPECT_TRUE(fs::exists(fs::path(options.saveDir) / "cache" / "ep1.dat"));
}

TEST_F(Downloads, AllowShowsTheDownloadScreenWithItsProgressUntilTheEpisodeArrives) {
    // Slow enough that the screen is seen following the bytes.
    AssetServer server(BRAMBLE_SAMPLE_SERVER, {"--bandwidth", "1500"});
    PointAt(server.url());
    auto s = Start(1);
    UIFlow& flow = *s->objects().uiflow;
    ASSERT_FALSE(StepUntil(*s, [&] { return flow.download->activeInHierarchy(); }).has_value());
    ASSERT_TRUE(flow.download->activeInHierarchy());
    auto* screen = flow.download->GetComponent<UIDownload>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->message()->text(), "Downloading assets...");
    // It waits for the last of the server's episodes (the sample has two).
    EXPECT_EQ(screen->neededAsset(), DownloadableAsset::GetEpisode(2));
    ASSERT_FALSE(StepUntil(*s, [&] { return !screen->progressPercents()->text().empty(); }).has_value());
    EXPECT_EQ(screen->progressMegabytes()->text(), "(000MB/000MB)");
    EXPECT_NE(screen->progressPercents()->text().find('%'), std::string::npos);
    // It closes by itself once the episode is there, and the story plays to its end.
    const auto code = StepUntil(*s, [] { return false; });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kExitStoryEnded) << s->message();
    EXPECT_TRUE(Saw(kEpisodeLine));
}

TEST_F(Downloads, AskShowsThePromptFirstAndItsAnswerStartsTheDownload) {
    AssetServer server(BRAMBLE_SAMPLE_SERVER);
    PointAt(server.url());
    auto s = Start(2);
    UIFlow& flow = *s->objects().uiflow;
    ASSERT_FALSE(StepUntil(*s, [&] { return flow.downloadprompt->activeInHierarchy(); }).has_value());
    auto* prompt = flow.downloadprompt->GetComponent<UIDownloadPrompt>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message()->text(), "Download remaining data now? (000MB)");
    // "No", remembered: the download goes on in the background, and the choice is kept.
    ASSERT_NE(prompt->skipCheckbox(), nullptr);
    prompt->skipCheckbox()->SetIsOn(true);
    prompt->Close(false);
    EXPECT_EQ(s->engine().prefs->earlyDownload.value, 0);
    const auto code = StepUntil(*s, [] { return false; });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kExitStoryEnded) << s->message();
    EXPECT_TRUE(Saw(kEpisodeLine));
}

TEST_F(Downloads, WithTheServerDownTheScreenRetriesSaysSoAndLetsTheReaderLeave) {
    int port = 0;
    {
        AssetServer gone(BRAMBLE_SAMPLE_SERVER);  // a port that was just free, and is closed again
        port = gone.port();
    }
    PointAt("http://127.0.0.1:" + std::to_string(port));
    auto s = Start(0);
    UIFlow& flow = *s->objects().uiflow;
    ASSERT_FALSE(StepUntil(*s, [&] { return flow.download->activeInHierarchy(); }).has_value());
    auto* screen = flow.download->GetComponent<UIDownload>();
    EXPECT_TRUE(screen->BlockReturn());  // in game the back action does not leave it
    flow.ReturnScreen(true);
    EXPECT_EQ(flow.top(), flow.download);
    // The retries fail; after a few the reader is told and offered the title.
    UIDefine::UIElement* title = screen->definition()->Find("title");
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(StepUntil(*s, [&] { return title->obj->activeInHierarchy(); }).has_value());
    EXPECT_EQ(screen->message()->text(), UIDownload::kFailedText[0]);
    EXPECT_FALSE(Saw(kEpisodeLine));
    title->obj->GetComponent<platform::Button>()->onClick.Invoke();
    // In game the title asks first (and autosaves on yes).
    ASSERT_FALSE(StepUntil(*s, [&] { return flow.sysConfirm->activeInHierarchy(); }).has_value());
    UIConfirm* confirm = flow.sysConfirm->GetComponentInChildren<UIConfirm>(true);
    ASSERT_NE(confirm, nullptr);
    confirm->ChoiceClick(1);
    const auto code = StepUntil(*s, [] { return false; });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, kExitStoryEnded) << s->message();  // back at the title
}

}  // namespace
}  // namespace bramble
