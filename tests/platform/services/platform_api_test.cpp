/*
 * Checks the static entry points for platform calls and CPU boost, and the bundle that installs
 * the devices behind them. Install makes the bundle's services reachable through PlatformApi and
 * CpuBoost; destroying the bundle takes them out again. Because those statics are shared by the
 * whole process, the tests that touch them use a fixture that resets them. The Linux bundle is
 * checked against real environment variables, which the test replaces and then puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/cpu_boost.h"
#include "platform/app_services.h"
#include "platform/device_performance.h"
#include "platform/platform_api.h"
#include "platform/platform_services.h"
#include "platform/scene.h"
#include "support/temp_dir.h"
#include "platform/sys_pause.h"

namespace bramble::platform {
namespace {

// TearDown runs even when a failed ASSERT ends the test body early, so no pointer to a test's
// local service is left for the next test. The two aliases below give the suites their own names.
class StaticsReset : public ::testing::Test {
protected:
    void TearDown() override {
        PlatformApi::ResetStatics();
        CpuBoost::Reset();
    }
};

using PlatformApiTest = StaticsReset;
using PlatformServicesTest = StaticsReset;

TEST_F(PlatformApiTest, DefaultUILangFromTheDeviceLanguage) {
    EXPECT_EQ(PlatformApi::DefaultUILang(), 0) << "no app services: en";

    HeadlessAppServices app({"/p", "/c", "/a"});
    PlatformApi::SetAppServices(&app);
    struct Case {
        SystemLanguage language;
        std::int32_t lang;
    };
    // The device language picks 1 for Japanese, 2 for Simplified and 3 for Traditional Chinese.
    // Chinese without a known script counts as Simplified, and everything else ends at 0.
    const Case cases[] = {
        {SystemLanguage::Japanese, 1},           {SystemLanguage::Chinese, 2},
        {SystemLanguage::ChineseSimplified, 2},  {SystemLanguage::ChineseTraditional, 3},
        {SystemLanguage::English, 0},            {SystemLanguage::Other, 0},
        {SystemLanguage::Unknown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        app.SetSystemLanguage(c.language);
        EXPECT_EQ(PlatformApi::DefaultUILang(), c.lang);
    }
}

TEST_F(PlatformApiTest, FileDialogsChooseNothing) {
    // The path starts out filled so that the test can tell a cleared path from one left alone.
    std::string path = "/left/over";
    EXPECT_FALSE(PlatformApi::BrowseOpen("Open", path, "*.png"));
    EXPECT_TRUE(path.empty());
    path = "/left/over";
    EXPECT_FALSE(PlatformApi::BrowseSave("Save", path, "*.png"));
    EXPECT_TRUE(path.empty());
}

TEST(DevicePerformanceTest, EveryCoreOfThisMachineIsABigCore) {
    DevicePerformance host;
    const unsigned cores = std::thread::hardware_concurrency();
    // The standard library may report 0 for an unknown number of cores; the service then has no
    // information at all, not a cluster of zero cores.
    if (cores == 0) {
        EXPECT_FALSE(host.clusterInfo().has_value());
    } else {
        EXPECT_EQ(host.clusterInfo(), (ClusterInfo{static_cast<std::int32_t>(cores), 0}));
    }
    EXPECT_FALSE(DevicePerformance(std::nullopt).clusterInfo().has_value());
}

TEST_F(PlatformServicesTest, HeadlessBundleInstallsItsDevicesUntilItGoes) {
    {
        auto services = PlatformServices::MakeHeadless({"/save", "/cache", "/game"});
        HeadlessAppServices* headless = services.headlessAppServices();
        ASSERT_NE(headless, nullptr);
        EXPECT_EQ(&services.appServices(), headless);
        EXPECT_EQ(services.appServices().packagedAssetsPath(), "/game");

        services.Install();
        headless->SetSystemLanguage(SystemLanguage::ChineseTraditional);
        EXPECT_EQ(PlatformApi::DefaultUILang(), 3);

        // CPU boost scopes reach the device service through the installed bundle.
        DevicePerformance& perf = services.devicePerformance();
        {
            CpuBoost::Domain outer(true);
            CpuBoost::Domain inner(true);
            EXPECT_TRUE(perf.cpuBoost());
            inner.Dispose();
            EXPECT_TRUE(perf.cpuBoost());
        }
        EXPECT_FALSE(perf.cpuBoost());
        // Both domains are counted, although the inner one changed nothing while the outer was
        // active, and ending them does not lower the count.
        EXPECT_EQ(perf.boostRequestCount(), 2);

        // The statics hold pointers to the devices, so a move has to keep the devices at their
        // addresses.
        PlatformServices moved = std::move(services);
        EXPECT_EQ(PlatformApi::appServices(), &moved.appServices()) << "a move keeps the installed devices";
    }
    EXPECT_EQ(PlatformApi::appServices(), nullptr);
    EXPECT_EQ(CpuBoost::Device(), nullptr);
    EXPECT_EQ(PlatformApi::DefaultUILang(), 0);
}

TEST_F(PlatformServicesTest, LinuxBundleReadsTheProcessEnvironment) {
    bramble::test_support::TempDir home;
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // All six are removed first, because an XDG or LC_ variable of the host would take precedence
    // over the HOME and LANG set below. An empty optional means the variable was unset, so
    // restoring can tell that from an empty value.
    Saved saved[] = {{"HOME", {}}, {"XDG_DATA_HOME", {}}, {"XDG_CACHE_HOME", {}},
                     {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
    for (Saved& s : saved) {
        if (const char* v = std::getenv(s.name)) s.value = v;
        ::unsetenv(s.name);
    }
    ::setenv("HOME", home.str().c_str(), 1);
    ::setenv("LANG", "ja_JP.UTF-8", 1);

    {
        auto services = PlatformServices::MakeLinux("/games/sample");
        EXPECT_EQ(services.headlessAppServices(), nullptr);
        EXPECT_EQ(services.appServices().persistentDataPath(), home.str() + "/.local/share/bramble");
        EXPECT_TRUE(std::filesystem::is_directory(services.appServices().temporaryCachePath()));
        EXPECT_EQ(services.appServices().packagedAssetsPath(), "/games/sample");
        services.Install();
        // LANG is ja_JP.UTF-8, which is read as Japanese and so gives 1.
        EXPECT_EQ(PlatformApi::DefaultUILang(), 1);
    }

    for (const Saved& s : saved) {
        if (s.value) {
            ::setenv(s.name, s.value->c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
}

TEST(SysPauseTest, RunningOnceStarted) {
    Scene scene;
    SysPause& pause = scene.CreateObject("Game").AddComponent<SysPause>();
    EXPECT_FALSE(pause.isRunning());
    // The component counts as running from its first update, not from being added.
    scene.RunUpdates();
    EXPECT_TRUE(pause.isRunning());
}

}  // namespace
}  // namespace bramble::platform
