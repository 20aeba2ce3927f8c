// Creation of the engine against the scene, the game files it reads, the game view's size and the
// services around the story (quit, the debounced save, the cursor, the late start-up).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "prefs/engine_prefs.h"
#include "engine/engine_main.h"
#include "platform/async.h"
#include "engine_harness.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "media/image/image_obj.h"
#include "platform/render.h"
#include "platform/task.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_tip.h"
#include "script/read_tracker.h"
#include "script/script_bramble.h"
#include "state/backlog.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

std::string TextOf(std::string_view path) {
    auto lines = UtilText::TxtToList(path, AssetIO::SubDir::ext);
    return lines && !lines->empty() ? (*lines)[0] : std::string("<none>");
}

TEST(EngineStartup, BindsTheSceneInItsOrder) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();

    EXPECT_EQ(EngineMain::engine, &e);
    // The start-up boost lasts until the first frame.
    EXPECT_EQ(CpuBoost::CurrentState(), CpuBoost::State::Active);
    ASSERT_TRUE(e.initBoost.has_value());

    // The sixteen channels in their order, each numbered by its place.
    for (std::int32_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.achannels[i], h.objects.channels[static_cast<std::size_t>(i)]);
        EXPECT_EQ(static_cast<std::int32_t>(e.achannels[i]->ch), i);
    }
    EXPECT_THROW(e.achannels[16], std::out_of_range);
    EXPECT_THROW(e.achannels[-1], std::out_of_range);
    // The eighteen materials from their holders' renderers.
    for (std::size_t i = 0; i < 18; ++i) {
        SCOPED_TRACE(kEffectHolderNames[i]);
        EXPECT_EQ(e.matinst[i], h.objects.effectMaterials[i]);
    }
    EXPECT_EQ(e.matinst.xfade, h.objects.effectMaterials[0]);
    EXPECT_EQ(e.matinst.glitchtrans, h.objects.effectMaterials[17]);
    EXPECT_EQ(e.priminst.quad, h.objects.quad);
    EXPECT_FALSE(h.objects.proto->activeSelf());
    EXPECT_FALSE(h.objects.xbg->activeSelf());
    // Character layers start hidden, the click glyph's body too; the shade is hidden.
    for (auto* ch : h.objects.chars) EXPECT_FALSE(ch->activeSelf()) << ch->name();
    EXPECT_FALSE(e.clickanim->body.activeSelf());
    EXPECT_FALSE(h.objects.shade->activeSelf());
    EXPECT_EQ(e.uiflow, h.objects.uiflow);
    EXPECT_EQ(e.advmain, h.objects.advmain);
    EXPECT_EQ(e.advmode, h.objects.advmode);
    EXPECT_EQ(e.sysmenu, h.objects.sysmenu);
    // Display settings.
    EXPECT_EQ(h.appServices->targetFrameRate(), 240);
    EXPECT_EQ(h.appServices->vSyncCount(), 1);
    EXPECT_EQ(e.vsyncInterval, 2);
    EXPECT_EQ(h.appServices->sleepTimeout(), platform::kSleepNever);
    EXPECT_EQ(e.backlog->maxEntries(), 500);

    // The first frame runs "logo" alone and ends the start-up boost.
    h.Frames(1);
    EXPECT_FALSE(e.initBoost.has_value());
    EXPECT_TRUE(e.lateLoadStarted());
    EXPECT_EQ(e.actscr->scrName, "logo");
    EXPECT_EQ(e.startupError, "");
}

TEST(EngineStartup, SecondEngineDoesNotStart) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& first = h.Create();
    EXPECT_THROW(h.objects.game->AddComponent<EngineMain>(h.env), OperationCanceled);
    EXPECT_EQ(EngineMain::engine, &first);
}

TEST(EngineStartup, MissingSceneObjectRefusesToStart) {
    EngineHarness::Options options;
    options.editScene = [](platform::Scene&, SceneObjects& s) { s.chars[7]->SetName("renamed"); };
    EngineHarness h(GameWithMain("【A】one\n"), options);
    try {
        h.Create();
        FAIL() << "created without ch7";
    } catch (const MissingMember& e) {
        EXPECT_NE(std::string(e.what()).find("ch7"), std::string::npos) << e.what();
    }
    // Nothing of the failed engine stays published.
    EXPECT_EQ(EngineMain::engine, nullptr);
    EXPECT_EQ(AssetIO::PackageGroup(), nullptr);
}

TEST(EngineStartup, MissingOrDamagedSystemPackageFails) {
    {
        fixtures::GameFolderBuilder game;
        game.Minimal().WithoutSystemPackage();
        EngineHarness h(game);
        EXPECT_THROW(h.Create(), IoError);
        EXPECT_EQ(EngineMain::engine, nullptr);
    }
    {
        EngineHarness h(GameWithMain("【A】one\n"));
        std::filesystem::resize_file(h.gameDir / "system.dat", 700);
        EXPECT_THROW(h.Create(), FormatError);
    }
}

TEST(EngineStartup, PackagesListedInArcsTakePrecedence) {
    auto game = GameWithMain("【A】one\n");
    game.System("def/arcs.txt", "extra.dat\n\n")
        .System("def/version.txt", "1.0 base\n")
        .Package("extra.dat", "def/version.txt", "2.0 extra R18\nsteam\n")
        .Package("extra.dat", "def/extoption.txt", "UnlockGallery\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    // Options and the version come from the listed package, which was open before they were read.
    EXPECT_EQ(e.verstr, "2.0 extra R18");
    EXPECT_TRUE(e.useSteam);
    EXPECT_FALSE(e.allAges);
    EXPECT_TRUE(e.runopts.UnlockGallery);
    EXPECT_EQ(TextOf("version.txt"), "2.0 extra R18");
}

TEST(EngineStartup, VersionAndOptionFiles) {
    struct Case {
        const char* name;
        std::optional<std::string> version;
        std::optional<std::string> options;
        std::string verstr;
        bool allAges;
        bool steam;
        bool showErrorText;
        bool unlockGallery;
    };
    const Case cases[] = {
        {"adult build with steam", "1.3 R18 build\nsteam\n", std::nullopt, "1.3 R18 build", false,
         true, false, false},
        {"all-ages build", "1.3\nother\n", "ShowErrorText\n", "1.3", true, false, true, false},
        {"no version file", std::nullopt, "UnlockGallery\nShowErrorText\nNoSuchOption\n", "", true,
         false, true, true},
        {"steam only on a later line", "steam\n", "", "steam", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto game = GameWithMain("【A】one\n");
        if (c.version)
            game.System("def/version.txt", *c.version);
        if (c.options)
            game.System("def/extoption.txt", *c.options);
        EngineHarness h(game);
        EngineMain& e = h.Create();
        EXPECT_EQ(e.verstr, c.verstr);
        EXPECT_EQ(e.allAges, c.allAges);
        EXPECT_EQ(e.useSteam, c.steam);
        EXPECT_EQ(e.runopts.ShowErrorText, c.showErrorText);
        EXPECT_EQ(e.runopts.UnlockGallery, c.unlockGallery);
        // The option reaches the unlock library: every item counts as unlocked.
        EXPECT_EQ(e.imgtrack->ImgStat("an item no list names"), c.unlockGallery);
        EXPECT_EQ(h.objects.dataText->activeSelf(), c.showErrorText);
        // All-ages puts the censored folders ahead of their twins (and only then).
        const auto& img = AssetIO::Lookup(AssetIO::SubDir::img);
        const auto censor = std::find(img.begin(), img.end(), "evcg_censor");
        EXPECT_EQ(censor != img.end(), c.allAges);
        if (censor != img.end()) {
            EXPECT_EQ(*(censor + 1), "evcg");
        }
    }
}

TEST(EngineStartup, GameViewSizeFollowsTheScreen) {
    struct Case {
        std::int32_t w, h;
        std::int32_t mode;  // sceneview: 0 Fit, 1 Crop
        std::int32_t texW, texH;
    };
    const Case cases[] = {
        {2400, 1080, 0, 1920, 1080},
        {2400, 1080, 1, 2400, 1350},
        {1920, 1080, 0, 1920, 1080},
        {1920, 1080, 1, 1920, 1080},
        {1080, 2400, 0, 1072, 603},
        {2048, 1536, 0, 2048, 1152},
        {2048, 1536, 1, 2731, 1536},
        // A portrait screen with Crop would ask for 4235 x 2382: kept within the largest texture.
        {1080, 2400, 1, 4096, 2304},
    };
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " +
                     std::to_string(c.mode));
        h.appServices->SetScreenSize(c.w, c.h);
        e.prefs->screenScaleMode.value = c.mode;
        e.ResizeGameWindow();
        ASSERT_TRUE(e.viewimg->texture);
        EXPECT_EQ(e.viewimg->texture->width(), c.texW);
        EXPECT_EQ(e.viewimg->texture->height(), c.texH);
        // The scene camera still renders into the game view's texture; the snapshot matches it.
        EXPECT_EQ(h.objects.sceneCamera->targetTexture, e.viewimg->texture);
        auto* sr = h.objects.xbgRenderer;
        ASSERT_TRUE(sr->sprite && sr->sprite->texture);
        EXPECT_EQ(sr->sprite->texture->width(), c.texW);
        EXPECT_EQ(sr->sprite->texture->height(), c.texH);
        EXPECT_EQ(e.curScreenW, c.w);
        EXPECT_EQ(e.uiflow->ScaleMode(), c.mode);
        EXPECT_EQ(h.objects.gameViewScaler->screenMatchMode(),
                  c.mode == 1 ? platform::CanvasScaler::ScreenMatchMode::Shrink
                              : platform::CanvasScaler::ScreenMatchMode::Expand);
    }
}

TEST(EngineStartup, AFailedLogoStillEndsTheStartupBoost) {
    fixtures::GameFolderBuilder game;
    game.System("def/prevscript.csv", "main,\n")
        .System("def/cglist.csv", "")
        .System("def/replaylist.csv", "")
        .System("def/bgm.csv", "")
        .System("scripts/main.bs5", "【A】one\n");  // and no "logo"
    EngineHarness h(game);
    EngineMain& e = h.Create();
    EXPECT_TRUE(h.services->devicePerformance().cpuBoost());
    h.Frames(1);
    EXPECT_NE(e.startupError.find("logo"), std::string::npos) << e.startupError;
    EXPECT_FALSE(e.initBoost.has_value());
    EXPECT_FALSE(h.services->devicePerformance().cpuBoost());
}

TEST(EngineStartup, TheLanguageOfOneRunIsNotStored) {
    EngineHarness::Options options;
    options.language = platform::SystemLanguage::Japanese;
    options.forcedLanguage = 0;  // en
    EngineHarness h(GameWithMain("【A】one\n"), options);
    EngineMain& e = h.Create();
    h.Frames(1);
    EXPECT_EQ(EngineMain::lang, EngineMain::Language::en);
    EXPECT_EQ(e.prefs->sysLang.value, 1);  // the stored (here the device's) language stays
}

TEST(EngineStartup, TheWorkerPoolUsesThePerformanceService) {
    EngineHarness h(GameWithMain("【A】one\n"));
    h.Create();
    h.Frames(1);
    const auto cores = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    EXPECT_EQ(h.objects.async->workerCount(), cores > 2 ? cores - 1 : 1);
}

TEST(EngineStartup, TheLateStartupLandsInTheSameFrameEveryTime) {
    // The late start-up ends with a cut-out check of its own: the frame it lands in must not
    // depend on how fast the asset-pack thread is, or a check counted around it would too.
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 5; ++run) {
        EngineHarness h(GameWithMain("【A】one\n"));
        EngineMain& e = h.Create();
        int checks = 0;
        auto c = e.CheckForCutoutPositions.Connect([&] { ++checks; });
        std::vector<int> perFrame;
        for (int frame = 0; frame < 6; ++frame) {
            h.Frames(1);
            perFrame.push_back(checks * 2 + (e.lateLoadDone() ? 1 : 0));
        }
        runs.push_back(perFrame);
    }
    EXPECT_EQ(runs.front().back() & 1, 1);  // done within the frames watched
    for (const auto& r : runs) EXPECT_EQ(r, runs.front());
}

TEST(EngineStartup, FrameLoopFollowsScreenChanges) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    int cutoutChecks = 0;
    auto c = e.CheckForCutoutPositions.Connect([&] { ++cutoutChecks; });
    h.appServices->SetFullScreen(true);
    h.Frames(1);
    EXPECT_TRUE(e.prefs->fullscreen.value);
    // Leaving full screen sets the window size of "ScrResGrp" (1: 1920 x 1080).
    e.prefs->screenRes.value = 1;
    h.appServices->SetScreenSize(2560, 1600);
    h.appServices->SetFullScreen(false);
    h.Frames(1);
    EXPECT_EQ(h.appServices->screenWidth(), 1920);
    EXPECT_EQ(h.appServices->screenHeight(), 1080);
    EXPECT_FALSE(e.prefs->fullscreen.value);
    EXPECT_EQ(e.viewimg->texture->width(), 1920);
    // A change of orientation asks for the cut-out check.
    const int before = cutoutChecks;
    h.appServices->SetOrientation(platform::ScreenOrientation::LandscapeRight);
    h.Frames(1);
    EXPECT_EQ(cutoutChecks, before + 1);
}

TEST(EngineStartup, UIAreaSizeChangeRaisesBothEvents) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    std::vector<std::string> order;
    auto a = e.UIAreaSizeChanged.Connect(
        [&](platform::Vector2 s) { order.push_back("size " + std::to_string(int(s.x))); });
    auto b = e.CheckForCutoutPositions.Connect([&] { order.push_back("cutouts"); });
    e.NotifyUIAreaSizeChange(platform::Vector2(2400.7f, 1080.2f));
    EXPECT_EQ(order, (std::vector<std::string>{"size 2400", "cutouts"}));
    EXPECT_EQ(h.objects.uixf->texture->width(), 2400);
    EXPECT_EQ(h.objects.uixf->texture->height(), 1080);
    EXPECT_FLOAT_EQ(e.uisize.x, 2400.7f);
}

TEST(EngineStartup, QuitIsQueuedNeverRecursive) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    h.Frames(1);
    EXPECT_FALSE(e.allowQuit);
    // One request: the handler starts the quit, whose own request is asked once the handler
    // returns.
    h.appServices->RequestQuit();
    EXPECT_TRUE(e.allowQuit);
    EXPECT_TRUE(h.appServices->quitAccepted());
    EXPECT_EQ(h.appServices->quitRequestCount(), 2);
    EXPECT_TRUE(e.advmain->advHideForced);
    EXPECT_FALSE(e.advmain->shown());
}

TEST(EngineStartup, DebouncedSaveWaitsRealTime) {
    EngineHarness h(GameWithMain("【A】one\n"));
    EngineMain& e = h.Create();
    h.Frames(1);
    // Game time stands still: the wait is in real time all the same.
    h.clock.SetTimeScale(0.0f);
    e.DebouncedSaveGlobalData();
    h.clock.Advance(3.0);
    h.driver->RunFrame();
    e.DebouncedSaveGlobalData();  // 3 s later: the first request is dropped
    const platform::TaskHandle second = e.pendingSave;
    h.clock.Advance(9.5);  // 12.5 s after the first, 9.5 s after the second
    h.driver->RunFrame();
    EXPECT_TRUE(second.running());
    h.clock.Advance(0.6);
    h.driver->RunFrame();
    EXPECT_FALSE(second.running());
    EXPECT_FALSE(e.pendingSave.running());
}

TEST(EngineStartup, CursorHidesAfterFiveStillSecondsInGame) {
    platform::Vector2 pointer(10.0f, 10.0f);
    EngineHarness::Options options;
    options.pointer = [&] { return pointer; };
    EngineHarness h(GameWithMain("【A】one\n【A】two\n"), options);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    e.CursorAutohide();  // remembers the position
    h.Frames(60 * 4);
    e.CursorAutohide();
    EXPECT_TRUE(h.appServices->cursorVisible());
    h.Frames(61);
    e.CursorAutohide();
    EXPECT_FALSE(h.appServices->cursorVisible());
    pointer = platform::Vector2(30.0f, 10.0f);
    e.CursorAutohide();
    EXPECT_TRUE(h.appServices->cursorVisible());
}

TEST(EngineStartup, LateStartupOpensTheAssetPackPackages) {
    auto game = GameWithMain("【A】from system\n");
    game.Bundled("ep0.dat", "scripts/main.bs5", "【A】from the asset pack\n");
    EngineHarness h(game);
    EngineMain& e = h.Create();
    ASSERT_TRUE(h.StartNewGame());
    EXPECT_EQ(h.appServices->fullyDrawnCount(), 1);
    EXPECT_TRUE(UIDefine::AllowSfx);
    EXPECT_FALSE(h.objects.sysConfig->activeSelf());
    // The asset-pack package is searched before system.dat.
    EXPECT_EQ(h.shown, (std::vector<std::string>{"【A】from the asset pack"}));
    // A second "LoadLate" (the story's end runs "logo" again) opens nothing more.
    const auto groupSize = e.pkmain->group()->size();
    e.LoadLate();
    h.Frames(120);
    EXPECT_EQ(e.pkmain->group()->size(), groupSize);
    EXPECT_EQ(h.appServices->fullyDrawnCount(), 1);
}

TEST(EngineStartup, FailedAssetPackIsShownAndTriedAgain) {
    auto game = GameWithMain("【A】one\n");
    game.WithoutAssetPack();
    EngineHarness h(game);
    EngineMain& e = h.Create();
    std::vector<std::string> failures;
    auto c = e.LateLoadFailed.Connect([&](const std::string& m) { failures.push_back(m); });
    ASSERT_TRUE(h.FramesUntil([&] { return !failures.empty(); }));
    EXPECT_NE(failures[0].find("bundledAssets"), std::string::npos) << failures[0];
    ASSERT_NE(UITip::inst, nullptr);
    ASSERT_FALSE(UITip::inst->shown().empty());
    EXPECT_EQ(UITip::inst->shown().back().infotext, failures[0]);
    EXPECT_FALSE(e.lateLoadDone());
    // The pack arrives: the next try, 5 s later, succeeds.
    game.WriteAssetPack(h.gameDir);
    h.Frames(60 * 5 - 10);
    EXPECT_FALSE(e.lateLoadDone());
    EXPECT_TRUE(h.FramesUntil([&] { return e.lateLoadDone(); }));
    EXPECT_EQ(failures.size(), 1u);
}

}  // namespace
}  // namespace bramble
