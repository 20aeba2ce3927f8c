#pragma once

// A headless engine over a game folder written by the fixture builder: the devices, the built
// scene, the engine component, and the lines the text window shows. Every static the engine and
// its parts touch is put back when the harness goes.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/cpu_boost.h"
#include "prefs/pref_container.h"
#include "prefs/preferences.h"
#include "engine/engine_main.h"
#include "engine/scene_builder.h"
#include "fixtures/game_folder_builder.h"
#include "media/assets/asset_io.h"
#include "media/audio/audio_channel.h"
#include "media/image/asset_cache_image.h"
#include "media/image/character_animation.h"
#include "media/image/image_composite.h"
#include "platform/app_services.h"
#include "platform/clock.h"
#include "platform/device_performance.h"
#include "platform/frame.h"
#include "platform/platform_api.h"
#include "platform/platform_services.h"
#include "platform/scene.h"
#include "screens/ui_adv.h"
#include "script/flowchart_state.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble::testing {

inline std::filesystem::path FreshFolder(const std::string& tag) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("bramble-engine-" + tag + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void ResetEngineStatics() {
    EngineMain::ResetStatics();
    AssetIO::Reset();
    Preferences::Reset();
    UIFlowchart::ResetStatics();
    PadMap::ResetForTests();
    CharacterAnimation::ResetForTests();
    AssetCache::ResetStatics();
    AssetCache::Image::ResetStatics();
    CompositeTexturePool::ResetForTests();
    MixerGroups::ResetForTests();
    UIDefine::ResetForTests();
    CpuBoost::Reset();
    platform::PlatformApi::ResetStatics();
}

// Splits a story's lines: one "【speaker】message" or message per shown line.
class EngineHarness {
  public:
    struct Options {
        platform::SystemLanguage language = platform::SystemLanguage::English;
        std::optional<std::int32_t> forcedLanguage;
        std::function<bool()> controlHeld;
        std::function<platform::Vector2()> pointer;
        // Called on the scene after it is built and before the engine is added.
        std::function<void(platform::Scene&, SceneObjects&)> editScene;
    };

    explicit EngineHarness(const fixtures::GameFolderBuilder& game)
        : EngineHarness(game, Options{}) {}
    EngineHarness(const fixtures::GameFolderBuilder& game, Options options)
        : root_(FreshFolder("run")) {
        ResetEngineStatics();
        gameDir = root_ / "game";
        game.Write(gameDir);
        std::filesystem::create_directories(root_ / "save");
        std::filesystem::create_directories(root_ / "cache");
        platform::AppFolders folders{(root_ / "save").string(), (root_ / "cache").string(),
                                     gameDir.string()};
        auto app = std::make_unique<platform::HeadlessAppServices>(folders, options.language);
        appServices = app.get();
        services = std::make_unique<platform::PlatformServices>(
            std::move(app), std::make_unique<platform::DevicePerformance>());
        services->Install();
        scene = std::make_unique<platform::Scene>(clock);
        driver = std::make_unique<platform::FrameDriver>(*scene);
        objects = BuildScene(*scene);
        if (options.editScene)
            options.editScene(*scene, objects);
        env.app = appServices;
        env.language = options.forcedLanguage;
        env.controlHeld = options.controlHeld;
        env.pointerPosition = options.pointer;
        env.lateLoadRetrySeconds = 5.0f;
    }

    ~EngineHarness() {
        driver.reset();
        scene.reset();
        services.reset();
        ResetEngineStatics();
        PrefContainer::Reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Adds the engine component (its creation runs now) and listens to the text window.
    EngineMain& Create() {
        engine = &objects.game->AddComponent<EngineMain>(env);
        objects.advmain->SetTextSink([this](const UIAdv::ShownLine& line) {
            shown.push_back(line.speaker.empty() ? line.message
                                                 : "【" + line.speaker + "】" + line.message);
            if (revealLinesAtOnce)
                objects.advmain->FinishReveal();
        });
        return *engine;
    }

    // Frames of 1/60 s (real and game time advance together unless the time scale says otherwise).
    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(1.0 / 60.0);
            driver->RunFrame();
            // As a headless run does: the asset pack's answer lands in a fixed frame.
            if (engine)
                engine->WaitForAssetPackRequest();
        }
    }

    // Frames until `done` holds (at most `limit`); each waiting frame also lets a little real time
    // pass for the work on other threads (the asset-pack request).
    bool FramesUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            Frames();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // Frames until the late start-up is done and "logo" has opened the title screen.
    bool ReachTitle() {
        return FramesUntil([this] {
            return engine->lateLoadDone() && objects.uiflow->mode == UIFlow::RunState::title &&
                   objects.uiflow->top() == objects.titleMenu;
        });
    }

    // The new game after the title, run to its first line, fully revealed (the line's fade-in
    // and with it the text wait ended).
    bool StartNewGame() {
        if (!ReachTitle())
            return false;
        engine->NewGame();
        return true;
    }

    // Frames until the shown line's fade-in has ended and the engine has let go of its text wait
    // (at once when no line is showing).
    bool RevealLine() {
        if (text().empty())
            return true;
        return FramesUntil([this] { return objects.advmain->textFullyShown() && !engine->timerTxWait.pending(); }, 600);
    }

    const std::string& text() const { return objects.advmain->advtext(); }

    std::filesystem::path root_;
    std::filesystem::path gameDir;
    platform::ManualClock clock;
    platform::HeadlessAppServices* appServices = nullptr;
    std::unique_ptr<platform::PlatformServices> services;
    std::unique_ptr<platform::Scene> scene;
    std::unique_ptr<platform::FrameDriver> driver;
    SceneObjects objects;
    EngineEnvironment env;
    EngineMain* engine = nullptr;
    std::vector<std::string> shown;
    // Each line shows whole at once, as a reader who waits for every line sees it (tests of the
    // fade-in itself turn this off).
    bool revealLinesAtOnce = true;
};

// A game whose "main" is the given script text.
inline fixtures::GameFolderBuilder GameWithMain(const std::string& mainScript) {
    fixtures::GameFolderBuilder game;
    game.Minimal().System("scripts/main.bs5", mainScript);
    return game;
}

}  // namespace bramble::testing
