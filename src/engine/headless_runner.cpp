/*
 * Plays the game one frame at a time on a clock advanced by hand and does the reader's part
 * between frames. The session's constructor makes the devices, then the scene, then the engine.
 * Step runs a frame, lets Reader react to errors, quitting, the title, choices and text, and then
 * lets CheckStall look for a run that no longer moves. Callbacks from the engine and the text
 * window leave their news in members that these two read after the frame. An exit code, once
 * stored in result_, ends the run for good.
 */
#include "engine/headless_runner.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "core/error.h"
#include "engine/engine_main.h"
#include "menus/ui_title.h"
#include "platform/app_services.h"
#include "platform/clock.h"
#include "platform/device_performance.h"
#include "platform/frame.h"
#include "platform/linux_app_services.h"
#include "platform/platform_services.h"
#include "platform/render_device.h"
#include "platform/scene.h"
#include "media/image/animator.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/adv_choice.h"
#include "state/save_data_file.h"
#include "screens/ui_adv.h"
#include "script/script_bramble.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The numbers are those LanguageFromName gives: 1 for "jp", 2 for "cn", 3 for "tc". 0 and anything
// else become English.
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
    // Characters are replaced one for one, so "\r\n" becomes two blanks and the length stays the
    // same.
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

}  // namespace

void CheckGameFolder(const RunOptions& options) {
    namespace fs = std::filesystem;
    // With an error code the folder tests return false on a failure instead of throwing, so an
    // unreadable path ends in the same IoError as a missing one.
    std::error_code ec;
    if (options.gameDir.empty() || !fs::is_directory(options.gameDir, ec))
        throw IoError("no game folder at '" + options.gameDir + "'");
    // The game's own package (not the save folder's system file) says there is a game here.
    if (!fs::is_regular_file(fs::path(options.gameDir) / "system.dat", ec))
        throw IoError("no game in this folder (the game package system.dat is missing)");
}

bool ReaderIsATerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<int> AskChoice(std::size_t options, std::istream& in, std::ostream& out) {
    while (true) {
        out << "choose 1-" << options << ": " << std::flush;
        std::string line;
        if (!std::getline(in, line))
            return std::nullopt;
        // `used` is how much of the line the number took. For "2 \r" stoi reads one character, the
        // loop below walks over the rest and 2 is accepted; for "2x" it stops at the x and the
        // question is asked again.
        std::size_t used = 0;
        int n = 0;
        try {
            n = std::stoi(line, &used);
        } catch (const std::exception&) {
            // stoi throws both for text without a number and for a number too large for an int; n
            // is still 0 then.
            used = 0;
        }
        while (used < line.size() && (line[used] == ' ' || line[used] == '\t' || line[used] == '\r'))
            ++used;
        // A line of blanks passes the two length tests, because the loop walked over it, and is
        // refused only by n being 0. Testing n >= 1 before the cast keeps a negative number from
        // turning into a huge unsigned one.
        if (used > 0 && used == line.size() && n >= 1 && static_cast<std::size_t>(n) <= options)
            return n;
    }
}

std::unique_ptr<platform::HeadlessAppServices> MakeRunAppServices(const RunOptions& options) {
    namespace fs = std::filesystem;
    platform::AppFolders folders;
    folders.packagedAssetsPath = options.gameDir;
    platform::SystemLanguage language = platform::SystemLanguage::English;
    // In megabytes. Kept when the run has its own save folder or the desktop reports no memory
    // size.
    std::int32_t memory = 4096;
    if (!options.saveDir.empty()) {
        // A run given its own folder keeps everything it writes there.
        folders.persistentDataPath = options.saveDir;
        folders.temporaryCachePath = (fs::path(options.saveDir) / "cache").string();
        std::error_code ec;
        // Creating the cache folder also creates the save folder above it. The result is judged by
        // `ec`, since the return value is false for a folder that already exists.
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
    // --lang overrides the language found by either branch. The test is for presence, so 0
    // (English) counts as a choice too.
    if (options.lang)
        language = SystemLanguageOf(*options.lang);
    return std::make_unique<platform::HeadlessAppServices>(std::move(folders), language, memory);
}

namespace {

std::unique_ptr<platform::PlatformServices> MakeServices(const RunOptions& options) {
    return std::make_unique<platform::PlatformServices>(
        MakeRunAppServices(options), std::make_unique<platform::DevicePerformance>());
}

}  // namespace

std::string HeadlessSession::FormatLine(const std::string& speaker, const std::string& message) {
    // Line breaks inside the message are kept here; only options and notes are flattened to one
    // line.
    return speaker.empty() ? message : "【" + speaker + "】" + message;
}

std::string HeadlessSession::FormatOption(std::size_t n, const std::string& text) {
    return "[" + std::to_string(n) + "] " + OneLine(text);
}

HeadlessSession::HeadlessSession(const RunOptions& options, LineSink sink, SessionDevices devices)
    : options_(options), sink_(std::move(sink)), interactive_(devices.interactive) {
    // Checked before any device is made, so a wrong folder costs nothing but the exception.
    CheckGameFolder(options_);
    http_ = std::move(devices.http);
    services_ = devices.services ? std::move(devices.services) : MakeServices(options_);
    services_->Install();
    clock_ = std::make_unique<platform::ManualClock>();
    scene_ = std::make_unique<platform::Scene>(*clock_);
    driver_ = std::make_unique<platform::FrameDriver>(*scene_);
    // The render phase draws the scene's cameras on the current render device (none headless).
    renderHook_ = driver_->render.Connect([this] {
        if (platform::RenderDevice* device = platform::RenderDevice::Current())
            device->RenderFrame(*scene_);
    });
    // The pointers in objects_ refer to things the scene creates, so they are good only while
    // scene_ lives.
    objects_ = BuildScene(*scene_);
    uiEvents_ = objects_.eventSystem->Attach(*driver_);

    EngineEnvironment env;
    env.app = &services_->appServices();
    // The engine borrows the network client and the app services through plain pointers. The
    // session owns both and drops the scene, with the engine in it, before them. Null here means
    // an offline run.
    env.http = http_.get();
    env.notice = std::move(devices.notice);
    env.language = options_.lang;
    env.skipscripts = objects_.skipscripts;
    env.controlHeld = std::move(devices.controlHeld);
    env.pointerPosition = std::move(devices.pointerPosition);
    if (devices.maxTextureSize > 0)
        env.maxTextureSize = devices.maxTextureSize;
    engine_ = &objects_.game->AddComponent<EngineMain>(std::move(env));
    engine_->LateLoadFailed
        .Connect([this](const std::string& error) {
            // Only the first failure is kept, so later ones cannot hide it. Reader ends the run
            // with it after the frame.
            if (lateLoadError_.empty())
                lateLoadError_ = error;
        })
        .Release();
    objects_.advmain->SetTextSink([this](const UIAdv::ShownLine& line) {
        // frames_ goes up right after RunFrame, so a line shown while it is 5 can be clicked once
        // it is 6, in the same Step. A line brought up by the click itself gets the new count and
        // waits for the next Step.
        lineFrame_ = frames_;
        ++linesShown_;
        if (sink_)
            sink_(FormatLine(line.speaker, line.message));
    });
}

HeadlessSession::~HeadlessSession() {
    // The scene goes first (the engine and its registrations), then the devices.
    uiEvents_.Disconnect();
    // The driver refers to the scene and so goes before it. Doing this in the body lets the engine
    // end while lateLoadError_ and lineFrame_, which its callbacks write, still exist; they are
    // declared after scene_ and would otherwise be destroyed first.
    driver_.reset();
    scene_.reset();
}

platform::HeadlessAppServices& HeadlessSession::app() const {
    return *services_->headlessAppServices();
}

platform::AppServices& HeadlessSession::appServices() const { return services_->appServices(); }

std::optional<int> HeadlessSession::Fail(std::string message) {
    // Storing the result as well as returning it makes each later Step give the same code without
    // running a frame.
    message_ = OneLine(std::move(message));
    result_ = kExitError;
    return result_;
}

std::optional<int> HeadlessSession::Step(double seconds) {
    if (result_)
        return result_;
    clock_->Advance(seconds);
    // Measured on the run's own clock, not in real time: 2 seconds are about 120 frames however
    // fast they go. The request is made once, before the frame, so that this frame can already
    // deal with it.
    if (options_.quitAfterSeconds && !quitAsked_ && clock_->now() >= *options_.quitAfterSeconds) {
        // As the window's close button would.
        quitAsked_ = true;
        services_->appServices().RequestQuit();
    }
    driver_->RunFrame();
    ++frames_;
    // The reader's part comes before the stall watch, so a story that has just ended is never
    // reported as stuck.
    if (auto done = Reader())
        return done;
    if (auto stuck = CheckStall())
        return stuck;
    // Frames run faster than real time; the asset pack is retrieved on its own thread. Its answer
    // is awaited here, so the next frame always sees it: the same options give the same run.
    engine_->WaitForAssetPackRequest();
    // Tested last: with a limit of 500, a story that ends in frame 500 still exits with 0 and not
    // 3.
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
    // Errors are looked at before the quit, so a failed start gives exit code 1 even if the window
    // was closed in the same frame.
    if (!lateLoadError_.empty())
        return Fail(lateLoadError_);
    if (!e.startupError.empty())
        return Fail(e.startupError);
    if (services_->appServices().quitAccepted()) {
        if (!stall_.empty())
            return Fail(stall_);  // the reader closed the window that said why it stopped
        // An accepted quit counts as a normal end, even in the middle of the story.
        result_ = kExitStoryEnded;
        return result_;
    }

    if (flow.mode == UIFlow::RunState::title) {
        // In a window the reader presses the title's buttons; back on the title after the story
        // the run goes on until the reader closes the window.
        if (interactive_)
            return std::nullopt;
        UITitle* title = objects_.title;
        // The title is seen again after the press in two cases: while it still fades out, and when
        // the story has returned to it. storyStarted_, set by the first frame in game mode, tells
        // them apart.
        if (newGameStarted_) {
            // The title's routine fades out before the story starts.
            if (!storyStarted_ && title && title->leaving())
                return std::nullopt;
            if (!storyStarted_)
                return Fail("the story could not start from the title");
            result_ = kExitStoryEnded;
            return result_;
        }
        // The title after "logo": once the late start-up is done and the title screen shows,
        // the reader presses "continue" (a new game when there is no save).
        if (!stayAtTitle && e.lateLoadDone() && flow.top() == flow.titleMenu) {
            // Set before the press, so a press that fails or throws is not repeated in the next
            // frame.
            newGameStarted_ = true;
            try {
                // The real button is tried first, then the title's own method, and without a title
                // component the newest save is loaded directly. A false from that load is an error
                // only if the game did not start either.
                if (!PressOnTitle("continue")) {
                    if (title) title->ContinueGame();
                    else if (!e.savedata->LoadNewestFile() && flow.mode != UIFlow::RunState::game)
                        return Fail("the newest save cannot be loaded: " + e.savedata->lastError());
                }
            } catch (const std::exception& ex) {
                return Fail(std::string("the new game cannot start: ") + ex.what());
            }
        }
        return std::nullopt;
    }
    if (flow.mode != UIFlow::RunState::game)
        return std::nullopt;
    storyStarted_ = true;

    if (adv.hasChoice() && adv.choice().active()) {
        const std::vector<std::string>& shown = adv.choice().shownTexts();
        // An interactive choice stays open over many frames; the flag makes onChoice hear it once.
        // It drops in the first game frame without an active choice.
        if (!choiceAnnounced_) {
            choiceAnnounced_ = true;
            if (onChoice)
                onChoice(shown);
        }
        // Answers given in --choices are used up first, even in a window.
        if (nextChoice_ >= options_.choices.size() && interactive_)
            return std::nullopt;  // the reader chooses
        return Answer(shown);
    }
    choiceAnnounced_ = false;

    // A line shown in an earlier frame and fully shown by now: the reader clicks.
    if (!interactive_ && lineFrame_ && frames_ > *lineFrame_ && !adv.advtext().empty() && adv.textFullyShown()) {
        e.UserInputClick();
        // No text is left to click, so the click waits for the sink to report another line. If the
        // click brought up a new line, the sink has already set lineFrame_ for it.
        if (adv.advtext().empty())
            lineFrame_.reset();
    }
    return std::nullopt;
}

bool HeadlessSession::PressOnTitle(std::string_view element) {
    const UIFlow& flow = *objects_.uiflow;
    UITitle* title = objects_.title;
    if (!title || flow.mode != UIFlow::RunState::title || !engine_->lateLoadDone() || flow.top() != flow.titleMenu ||
        title->leaving())
        return false;
    return title->Press(element);
}

std::optional<int> HeadlessSession::Answer(const std::vector<std::string>& shown) {
    const std::size_t number = nextChoice_ + 1;  // of this choice in the run
    std::optional<int> answer;
    if (nextChoice_ < options_.choices.size()) {
        answer = options_.choices[nextChoice_];
    } else {
        if (choiceReader)
            answer = choiceReader(shown);
        // Covers both a missing reader and one whose input has ended.
        if (!answer) {
            answer = 1;
            if (onNote && !shown.empty())
                onNote("choice " + std::to_string(number) +
                       ": no answer in --choices and no terminal to ask; taking option 1 (" +
                       OneLine(shown.front()) + ")");
        }
    }
    ++nextChoice_;
    // The upper bound is known only now, as the command line checks for 1 or more. An answer of 4
    // to three options fails here, and so does the default 1 when there are none.
    if (*answer < 1 || static_cast<std::size_t>(*answer) > shown.size()) {
        return Fail("choice " + std::to_string(number) + " has " + std::to_string(shown.size()) +
                    " options, not " + std::to_string(*answer));
    }
    // Answers count from 1, MakeChoice from 0.
    objects_.advmain->choice().MakeChoice(*answer - 1);
    return std::nullopt;
}

std::optional<int> HeadlessSession::CheckStall() {
    using Clock = std::chrono::steady_clock;
    const UIFlow& flow = *objects_.uiflow;
    // Once set, storyUp_ stays set. The last test keeps a missing title screen from matching an
    // empty stack, where both pointers would be null.
    if (linesShown_ > 0 || (engine_->lateLoadDone() && flow.top() == flow.titleMenu && flow.titleMenu))
        storyUp_ = true;
    // With the story or the title up, a window's reader is in charge of what happens next.
    if (!stall_.empty() || (interactive_ && storyUp_))
        return std::nullopt;
    // Real time is used because the run's clock races ahead of it: ten of its seconds may pass in
    // a moment while a thread is still loading.
    const auto now = Clock::now();
    const std::tuple<std::size_t, int, const void*> progress{
        linesShown_, static_cast<int>(flow.mode), flow.top()};
    // A script wait counts while its timer runs (one left on an animator that never ran does not).
    const ObjTiming* scriptWait = engine_->timerScrWait();
    const bool waiting = (scriptWait != nullptr && scriptWait->active) || engine_->timerTxWait.running() ||
                         (engine_->anim && engine_->anim->AnyActiveNonUI()) ||
                         (engine_->lateLoadStarted() && !engine_->lateLoadDone() && lateLoadError_.empty());
    // Any change, or any wait, starts the count afresh, so only an unbroken quiet stretch of
    // stallSeconds is a stall.
    if (progress != progress_ || waiting) {
        progress_ = progress;
        lastProgress_ = now;
        return std::nullopt;
    }
    if (std::chrono::duration<double>(now - lastProgress_).count() < stallSeconds)
        return std::nullopt;
    std::string script = engine_->actscr ? engine_->actscr->scrName : std::string();
    if (script.empty())
        script = "logo";
    // "logo" becomes "logo.bs5"; a name that already has a dot is left alone.
    if (script.find('.') == std::string::npos)
        script += ".bs5";
    // A stream prints 10.0 as "10", where std::to_string would give "10.000000".
    std::ostringstream seconds;
    seconds << stallSeconds;
    stall_ = "the script " + script + " stopped: " + seconds.str() +
             " s with no line shown, no wait running and no screen opened";
    if (!interactive_)
        return Fail(stall_);
    // stall_ stays filled, which stops further checks and lets Reader end the run with this
    // message once the window is closed.
    ShowStall();
    return std::nullopt;
}

void HeadlessSession::ShowStall() {
    // A line of text in the middle of the interface, over everything else.
    platform::GameObject& note = scene_->CreateUIObject("StallMessage", objects_.game);
    // The top camera draws only the interface layer, which the game object is on, so the note must
    // share it to be seen.
    note.SetLayer(objects_.game->layer());
    if (platform::RectTransform* rt = note.rectTransform())
        rt->SetSizeDelta(platform::Vector2(1800.0f, 200.0f));
    platform::Text& text = note.AddComponent<platform::Text>();
    text.SetColor(platform::Color::white());
    text.SetFontSize(40);
    text.SetAlignment(platform::TextAlignment::MiddleCenter);
    text.SetWordWrap(true);
    text.SetText("bramble: " + stall_ + ". Close the window to quit.");
}

int HeadlessSession::Run() {
    while (true) {
        if (auto code = Step())
            return *code;
    }
}

int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err,
                std::unique_ptr<platform::HttpClient> http) {
    int code = kExitError;
    std::string message;
    try {
        SessionDevices devices;
        devices.http = std::move(http);
        devices.notice = [&err](const std::string& line) { err << "bramble: " << line << '\n' << std::flush; };
        HeadlessSession session(
            options, [&out](const std::string& line) { out << line << '\n' << std::flush; }, std::move(devices));
        session.onChoice = [&out](const std::vector<std::string>& shown) {
            for (std::size_t i = 0; i < shown.size(); ++i)
                out << HeadlessSession::FormatOption(i + 1, shown[i]) << '\n';
            out << std::flush;
        };
        session.onNote = [&err](const std::string& note) { err << "bramble: " << note << '\n'; };
        // Without a terminal the reader stays unset, and Answer takes the first option and reports
        // it through onNote.
        if (ReaderIsATerminal())
            session.choiceReader = [&out](const std::vector<std::string>& shown) {
                return AskChoice(shown.size(), std::cin, out);
            };
        code = session.Run();
        // Copied here because the session ends with this block, while the message is printed after
        // it.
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
