#include "engine/headless_runner.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "core/error.h"
#include "engine/engine_main.h"
#include "platform/app_services.h"
#include "platform/clock.h"
#include "platform/device_performance.h"
#include "platform/frame.h"
#include "platform/linux_app_services.h"
#include "platform/platform_services.h"
#include "platform/scene.h"
#include "platform/ui/event_system.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

platform::SystemLanguage SystemLanguageOf(std::int32_t lang) {
    switch (lang) {
        case 1:
            return platform::SystemLanguage::Japanese;
        case 2:
            return platform::SystemLanguage::ChineseSimplified;
        case 3:
            return platform::SystemLanguage::ChineseTraditional;
        default:
            return platform::SystemLanguage::English;
    }
}

// One line: the message's line breaks become blanks.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

std::unique_ptr<platform::PlatformServices> MakeServices(const RunOptions& options) {
    namespace fs = std::filesystem;
    platform::AppFolders folders;
    folders.packagedAssetsPath = options.gameDir;
    platform::SystemLanguage language = platform::SystemLanguage::English;
    std::int32_t memory = 4096;
    if (!options.saveDir.empty()) {
        // A run given its own folder keeps everything it writes there.
        folders.persistentDataPath = options.saveDir;
        folders.temporaryCachePath = (fs::path(options.saveDir) / "cache").string();
        std::error_code ec;
        fs::create_directories(folders.temporaryCachePath, ec);
        if (ec)
            throw IoError("cannot create the folder " + folders.temporaryCachePath + ": " +
                          ec.message());
        language = platform::LanguageFromLocale(platform::LinuxAppServices::LocaleFromEnvironment(
            platform::LinuxAppServices::ProcessEnvironment()));
    } else {
        platform::LinuxAppServices desktop(options.gameDir);
        folders.persistentDataPath = desktop.persistentDataPath();
        folders.temporaryCachePath = desktop.temporaryCachePath();
        language = desktop.systemLanguage();
        if (desktop.systemMemorySizeMB() > 0)
            memory = desktop.systemMemorySizeMB();
    }
    if (options.lang)
        language = SystemLanguageOf(*options.lang);
    auto app =
        std::make_unique<platform::HeadlessAppServices>(std::move(folders), language, memory);
    return std::make_unique<platform::PlatformServices>(
        std::move(app), std::make_unique<platform::DevicePerformance>());
}

}  // namespace

std::string HeadlessSession::FormatLine(const std::string& speaker, const std::string& message) {
    return speaker.empty() ? message : "【" + speaker + "】" + message;
}

HeadlessSession::HeadlessSession(const RunOptions& options, LineSink sink)
    : options_(options), sink_(std::move(sink)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (options_.gameDir.empty() || !fs::is_directory(options_.gameDir, ec)) {
        throw IoError("no game folder at '" + options_.gameDir + "'");
    }
    services_ = MakeServices(options_);
    services_->Install();
    clock_ = std::make_unique<platform::ManualClock>();
    scene_ = std::make_unique<platform::Scene>(*clock_);
    driver_ = std::make_unique<platform::FrameDriver>(*scene_);
    objects_ = BuildScene(*scene_);
    uiEvents_ = objects_.eventSystem->Attach(*driver_);

    EngineEnvironment env;
    env.app = &services_->appServices();
    env.language = options_.lang;
    env.skipscripts = objects_.skipscripts;
    engine_ = &objects_.game->AddComponent<EngineMain>(std::move(env));
    engine_->LateLoadFailed
        .Connect([this](const std::string& error) {
            if (lateLoadError_.empty())
                lateLoadError_ = error;
        })
        .Release();
    objects_.advmain->SetTextSink([this](const UIAdv::ShownLine& line) {
        lineFrame_ = frames_;
        if (sink_)
            sink_(FormatLine(line.speaker, line.message));
    });
}

HeadlessSession::~HeadlessSession() {
    // The scene goes first (the engine and its registrations), then the devices.
    uiEvents_.Disconnect();
    driver_.reset();
    scene_.reset();
}

platform::HeadlessAppServices& HeadlessSession::app() const {
    return *services_->headlessAppServices();
}

std::optional<int> HeadlessSession::Fail(std::string message) {
    message_ = OneLine(std::move(message));
    result_ = kExitError;
    return result_;
}

std::optional<int> HeadlessSession::Step() {
    if (result_)
        return result_;
    clock_->Advance(kFrameSeconds);
    driver_->RunFrame();
    ++frames_;
    if (auto done = Reader())
        return done;
    // Frames run faster than real time; the asset pack is retrieved on its own thread. Its answer
    // is awaited here, so the next frame always sees it: the same options give the same run.
    engine_->WaitForAssetPackRequest();
    if (options_.maxFrames && frames_ >= *options_.maxFrames) {
        message_ =
            "the frame limit of " + std::to_string(*options_.maxFrames) + " frames was reached";
        result_ = kExitFrameLimit;
        return result_;
    }
    return std::nullopt;
}

std::optional<int> HeadlessSession::Reader() {
    EngineMain& e = *engine_;
    UIFlow& flow = *objects_.uiflow;
    UIAdv& adv = *objects_.advmain;
    if (!lateLoadError_.empty())
        return Fail(lateLoadError_);
    if (!e.startupError.empty())
        return Fail(e.startupError);
    if (services_->appServices().quitAccepted()) {
        result_ = kExitStoryEnded;
        return result_;
    }

    if (flow.mode == UIFlow::RunState::title) {
        if (newGameStarted_) {
            result_ = kExitStoryEnded;
            return result_;
        }
        // The title after "logo": the reader chooses a new game once the late start-up is done.
        if (e.lateLoadDone()) {
            newGameStarted_ = true;
            try {
                e.NewGame();
            } catch (const std::exception& ex) {
                return Fail(std::string("the new game cannot start: ") + ex.what());
            }
        }
        return std::nullopt;
    }
    if (flow.mode != UIFlow::RunState::game)
        return std::nullopt;

    if (adv.hasChoice() && adv.choice().active()) {
        if (nextChoice_ >= options_.choices.size()) {
            return Fail("the story shows a choice and --choices has no answer left");
        }
        const int answer = options_.choices[nextChoice_++];
        const auto shown = adv.choice().shownTexts().size();
        if (static_cast<std::size_t>(answer) > shown) {
            return Fail("choice " + std::to_string(nextChoice_) + " has " + std::to_string(shown) +
                        " options, not " + std::to_string(answer));
        }
        adv.choice().MakeChoice(answer - 1);
        return std::nullopt;
    }

    // A line shown in an earlier frame and fully shown by now: the reader clicks.
    if (lineFrame_ && frames_ > *lineFrame_ && !adv.advtext().empty() && adv.textFullyShown()) {
        e.UserInputClick();
        if (adv.advtext().empty())
            lineFrame_.reset();
    }
    return std::nullopt;
}

int HeadlessSession::Run() {
    while (true) {
        if (auto code = Step())
            return *code;
    }
}

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err) {
    int code = kExitError;
    std::string message;
    try {
        HeadlessSession session(options, [&out](const std::string& line) {
            out << line << '\n' << std::flush;
        });
        code = session.Run();
        message = session.message();
    } catch (const std::exception& e) {
        code = kExitError;
        message = OneLine(e.what());
    }
    if (!message.empty())
        err << "bramble: " << message << '\n';
    return code;
}

}  // namespace bramble
