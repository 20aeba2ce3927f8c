/*
 * Checks how a locale name turns into a language, how the Linux services derive language, folders
 * and memory size, and how the headless services keep settings, settle quit requests and pass
 * notices on. The Linux tests inject a lookup function for variables and a path for the meminfo
 * file, so the host's own settings do not decide the results. A log::Capture is created ahead of
 * the calls whose messages it has to catch. Many tests walk a table of cases and name the current
 * row with SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "platform/app_services.h"
#include "platform/linux_app_services.h"
#include "support/temp_dir.h"

namespace bramble::platform {
namespace {

namespace fs = std::filesystem;
using bramble::test_support::TempDir;

// The returned function owns the map, so it stays valid after this call. A name missing from the
// map gives nullopt while a name mapped to "" gives an empty string, which lets a case tell unset
// from empty.
LinuxAppServices::Environment FakeEnv(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LanguageFromLocaleTest, MapsLocaleNamesAndTags) {
    struct Case {
        const char* locale;
        SystemLanguage expected;
    };
    // Letter case, the encoding after the dot and the modifier after the at sign make no
    // difference, and both _ and - separate the parts. For Chinese a script tag comes first, then
    // the territory: zh_Hans_HK is Simplified although zh_HK is Traditional, and bare zh is
    // Simplified. A real but unlisted language is Other; a name without a language, such as C or
    // .UTF-8, is Unknown.
    const Case cases[] = {
        {"ja_JP.UTF-8", SystemLanguage::Japanese},
        {"ja", SystemLanguage::Japanese},
        {"JA_jp", SystemLanguage::Japanese},
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh_MO.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_Hant", SystemLanguage::ChineseTraditional},
        {"zh-Hant-CN", SystemLanguage::ChineseTraditional},  // the script decides over the territory
        {"zh_Hans_HK", SystemLanguage::ChineseSimplified},
        {"zh_CN.GB18030", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::ChineseSimplified},
        {"en_US.UTF-8", SystemLanguage::English},
        {"en_GB@euro", SystemLanguage::English},
        {"fr_FR.UTF-8", SystemLanguage::Other},
        {"ko_KR", SystemLanguage::Other},
        {"C.UTF-8", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
        {".UTF-8", SystemLanguage::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageFromLocale(c.locale), c.expected);
    }
}

// The first variable that is set and not empty decides alone, even if it names no language:
// LC_ALL=C with LANG=ja_JP.UTF-8 gives Unknown and does not fall through to Japanese.
TEST(LinuxAppServicesTest, LanguageFollowsLcAllThenLcMessagesThenLang) {
    TempDir home;
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        SystemLanguage expected;
    };
    const std::vector<Case> cases = {
        {"LC_ALL wins", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "zh_TW"}},
         SystemLanguage::Other},
        {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US"}},
         SystemLanguage::Japanese},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "zh_HK.UTF-8"}, {"LANG", "ja_JP"}},
         SystemLanguage::ChineseTraditional},
        {"LANG alone", {{"LANG", "zh_CN.UTF-8"}}, SystemLanguage::ChineseSimplified},
        {"C in LC_ALL still wins", {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, SystemLanguage::Unknown},
        {"nothing set", {}, SystemLanguage::Unknown},
    };
    log::Capture quiet;  // no meminfo here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto vars = c.vars;
        // HOME points into the temporary folder so that any default folders stay out of the user's
        // real home.
        vars["HOME"] = home.str();
        LinuxAppServices services("/game", FakeEnv(vars), (home.path() / "no-meminfo").string());
        EXPECT_EQ(services.systemLanguage(), c.expected);
    }
}

// Nothing here creates home, data or cache, so the is_directory checks prove that the services
// make the missing folders, parents included.
TEST(LinuxAppServicesTest, FoldersFollowXdgWithHomeDefaults) {
    TempDir root;
    const std::string home = (root.path() / "home").string();
    const std::string data = (root.path() / "data").string();
    const std::string cache = (root.path() / "cache").string();
    log::Capture capture;
    {
        SCOPED_TRACE("XDG variables set");
        // The slash at the end of XDG_CACHE_HOME must not be doubled: cache + "/" still has to
        // give cache + "/bramble".
        LinuxAppServices s("/games/one",
                           FakeEnv({{"HOME", home}, {"XDG_DATA_HOME", data}, {"XDG_CACHE_HOME", cache + "/"}}),
                           "/nonexistent");
        EXPECT_EQ(s.persistentDataPath(), data + "/bramble");
        EXPECT_EQ(s.temporaryCachePath(), cache + "/bramble");
        EXPECT_EQ(s.packagedAssetsPath(), "/games/one");
        EXPECT_TRUE(fs::is_directory(s.persistentDataPath()));
        EXPECT_TRUE(fs::is_directory(s.temporaryCachePath()));
    }
    {
        SCOPED_TRACE("unset, empty or relative XDG variables fall back to the home folder");
        // An empty XDG_DATA_HOME counts as unset. The relative XDG_CACHE_HOME is ignored too, but
        // with a log message that names the variable.
        LinuxAppServices s("/g", FakeEnv({{"HOME", home}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "rel/cache"}}),
                           "/nonexistent");
        EXPECT_EQ(s.persistentDataPath(), home + "/.local/share/bramble");
        EXPECT_EQ(s.temporaryCachePath(), home + "/.cache/bramble");
        EXPECT_TRUE(fs::is_directory(s.persistentDataPath()));
        EXPECT_TRUE(fs::is_directory(s.temporaryCachePath()));
        // Had the relative value been used, the folder would have appeared in the working
        // directory of the test.
        EXPECT_FALSE(fs::exists("rel"));
        EXPECT_TRUE(capture.contains("XDG_CACHE_HOME"));
    }
}

TEST(LinuxAppServicesTest, MemTotalFromMeminfo) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // The kB figure is divided by 1024 and rounded down: 16318460 / 1024 is just under 15936, so
    // 15935. A result above the 32-bit maximum is clamped to 2147483647. The label has to begin a
    // line, and the unit has to be kB; tabs and CRLF line ends are accepted.
    const Case cases[] = {
        {"typical", "MemTotal:       16318460 kB\nMemFree:         1234567 kB\n", 15935},
        {"not the first line", "MemFree: 1 kB\r\nMemTotal:\t2097152 kB\r\n", 2048},
        {"clamped", "MemTotal: 99999999999999 kB\n", 2147483647},
        {"missing", "MemFree: 1024 kB\n", std::nullopt},
        {"only at a line start", "XMemTotal: 1024 kB\n", std::nullopt},
        {"not a number", "MemTotal: lots kB\n", std::nullopt},
        {"no unit", "MemTotal: 1024\n", std::nullopt},
        {"other unit", "MemTotal: 1024 MB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinuxAppServices::MemTotalMB(c.text), c.expected);
    }

    TempDir root;
    const std::string meminfo = (root.path() / "meminfo").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the services read it.
    std::ofstream(meminfo) << "MemTotal:        8388608 kB\nMemFree: 5 kB\n";
    LinuxAppServices read("/g", FakeEnv({{"HOME", root.str()}}), meminfo);
    EXPECT_EQ(read.systemMemorySizeMB(), 8192);

    log::Capture capture;
    LinuxAppServices unreadable("/g", FakeEnv({{"HOME", root.str()}}), (root.path() / "missing").string());
    // The getter returns a plain number, so an unreadable file shows up as 0 plus a log message,
    // not as nullopt.
    EXPECT_EQ(unreadable.systemMemorySizeMB(), 0);
    EXPECT_TRUE(capture.contains("memory size"));
}

TEST(HeadlessAppServicesTest, KeepsWhatItIsGivenAndEverySetting) {
    // The folders go in as persistent data, temporary cache, packaged assets; three different
    // values would expose a swap.
    HeadlessAppServices s({"/p", "/c", "/a"}, SystemLanguage::Japanese, 2048);
    EXPECT_EQ(s.persistentDataPath(), "/p");
    EXPECT_EQ(s.temporaryCachePath(), "/c");
    EXPECT_EQ(s.packagedAssetsPath(), "/a");
    EXPECT_EQ(s.systemLanguage(), SystemLanguage::Japanese);
    EXPECT_EQ(s.systemMemorySizeMB(), 2048);

    s.SetTargetFrameRate(240);
    s.SetVSyncCount(4);
    s.SetSleepTimeout(kSleepNever);
    s.SetCursorVisible(false);
    s.SetResolution(1280, 720, false);
    s.SetFullScreen(true);
    s.ReportFullyDrawn();
    EXPECT_EQ(s.targetFrameRate(), 240);
    EXPECT_EQ(s.vSyncCount(), 4);
    EXPECT_EQ(s.sleepTimeout(), kSleepNever);
    EXPECT_FALSE(s.cursorVisible());
    EXPECT_EQ(s.screenWidth(), 1280);
    EXPECT_EQ(s.screenHeight(), 720);
    // The third value is 60 although the target frame rate was set to 240, so the two are
    // independent.
    EXPECT_EQ(s.currentResolution(), (Resolution{1280, 720, 60}));
    EXPECT_TRUE(s.fullScreen());
    EXPECT_EQ(s.fullyDrawnCount(), 1);

    EXPECT_THROW(s.SetVSyncCount(5), std::out_of_range);
    EXPECT_THROW(s.SetVSyncCount(-1), std::out_of_range);
    EXPECT_THROW(s.SetResolution(0, 720, false), std::invalid_argument);
    // A rejected call must leave the earlier value in place, here 4 and 1280.
    EXPECT_EQ(s.vSyncCount(), 4);
    EXPECT_EQ(s.screenWidth(), 1280);

    // The device's side, as a rotation or a notch would change it.
    s.SetScreenSize(1080, 2400);
    s.SetOrientation(ScreenOrientation::Portrait);
    s.SetCutouts({Rect(500, 2300, 80, 100)});
    s.SetResolutions({{2400, 1080, 120}, {1920, 1080, 60}});
    EXPECT_EQ(s.screenWidth(), 1080);
    EXPECT_EQ(s.orientation(), ScreenOrientation::Portrait);
    ASSERT_EQ(s.cutouts().size(), 1u);
    EXPECT_EQ(s.cutouts()[0], Rect(500, 2300, 80, 100));
    EXPECT_EQ(s.resolutions().size(), 2u);
}

TEST(AppServicesQuitTest, HandlerDecidesAndARequestFromInsideItDoesNotNest) {
    HeadlessAppServices s({"/p", "/c", "/a"});
    {
        SCOPED_TRACE("no handler: the request goes through");
        // Acceptance sticks to an object, so this case uses its own and leaves s undecided for the
        // steps below.
        HeadlessAppServices plain({"/p", "/c", "/a"});
        plain.RequestQuit();
        EXPECT_TRUE(plain.quitAccepted());
    }

    // The engine's way: the first request starts the quit, which asks to quit again.
    bool allowQuit = false;
    int calls = 0;
    int depth = 0;
    int maxDepth = 0;
    // Trace of the first request: call 1 sets allowQuit, asks again and returns false. The inner
    // request is only remembered, as a nested call would bring depth to 2. Once call 1 has
    // returned, the handler runs again for the remembered request, returns true and the quit is
    // accepted: two calls, greatest depth 1.
    s.SetQuitHandler([&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        // Read before allowQuit changes, so the first call still refuses.
        bool allowed = allowQuit;
        if (!allowQuit) {
            allowQuit = true;
            s.RequestQuit();
        }
        --depth;
        return allowed;
    });
    s.RequestQuit();
    EXPECT_TRUE(s.quitAccepted());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(maxDepth, 1);
    s.RequestQuit();
    EXPECT_EQ(calls, 2) << "once accepted the handler is not asked again";
    // The count includes the request made inside the handler and the one after acceptance.
    EXPECT_EQ(s.quitRequestCount(), 3);

    // A handler that refuses and asks again every time is asked twice per request, not forever.
    HeadlessAppServices stubborn({"/p", "/c", "/a"});
    int refusals = 0;
    // Call 1 asks again and causes call 2; the request made during call 2 causes no third call.
    // Each outer request therefore adds two refusals, 2 and then 4.
    stubborn.SetQuitHandler([&] {
        ++refusals;
        stubborn.RequestQuit();
        return false;
    });
    stubborn.RequestQuit();
    EXPECT_FALSE(stubborn.quitAccepted());
    EXPECT_EQ(refusals, 2);
    stubborn.RequestQuit();
    EXPECT_EQ(refusals, 4);
}

TEST(AppServicesNoticeTest, PauseAndLowMemoryReachListenersUntilDisconnected) {
    HeadlessAppServices s({"/p", "/c", "/a"});
    std::vector<bool> pauses;
    int lowMemory = 0;
    log::Capture capture;
    // This listener throws on each pause notice. The values recorded by the next one show that the
    // exception is logged and does not keep the notice from others.
    Connection failing = s.ConnectPause([](bool) { throw std::runtime_error("listener failed"); });
    Connection pause = s.ConnectPause([&](bool paused) { pauses.push_back(paused); });
    Connection memory = s.ConnectLowMemory([&] { ++lowMemory; });

    s.NotifyPause(true);
    s.NotifyPause(false);
    s.NotifyLowMemory();
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(lowMemory, 1);
    EXPECT_TRUE(capture.contains("listener failed"));

    pause.Disconnect();
    // Overwriting the handle disconnects just as Disconnect does, so a listener lasts only as long
    // as its Connection is kept.
    memory = Connection();
    s.NotifyPause(true);
    s.NotifyLowMemory();
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(lowMemory, 1);
}

}  // namespace
}  // namespace bramble::platform
