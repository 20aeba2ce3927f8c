#pragma once

// A run of the player without a window or sound: the real scene and engine on headless devices,
// frames of 1/60 s stepped as fast as they go. Every text line is printed as it is shown, the
// reader's click comes once a line is fully shown, the choices are answered from a list, and the
// new game starts when the title is first reached after "logo".

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/run_options.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/http.h"
#include "platform/platform_services.h"
#include "engine/scene_builder.h"

namespace bramble {

namespace platform {
class AppServices;
class Clock;
class FrameDriver;
class HeadlessAppServices;
class HttpClient;
class ManualClock;
class PlatformServices;
class Scene;
}  // namespace platform

class EngineMain;

// The devices a run brings when it is not headless (a window's services and input); left empty,
// the session makes the headless ones.
struct SessionDevices {
    std::unique_ptr<platform::PlatformServices> services;
    std::function<bool()> controlHeld;
    std::function<platform::Vector2()> pointerPosition;
    std::int32_t maxTextureSize = 0;  // 0: the engine's default
    // The reader clicks and chooses through the devices: the session does not click, and a choice
    // without an answer left in --choices waits.
    bool interactive = false;
    // The network client of the downloader; none: an offline run.
    std::unique_ptr<platform::HttpClient> http;
    // Lines for the reader beside the story (the app prints them to standard error).
    std::function<void(const std::string&)> notice;
};

// Exit codes of a run.
inline constexpr int kExitStoryEnded = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitFrameLimit = 3;

class HeadlessSession {
  public:
    using LineSink = std::function<void(const std::string& line)>;

    // Builds the devices, the scene and the engine for the options' game folder. Throws with a
    // one-line message when the game cannot start (no game folder, a missing or damaged package).
    HeadlessSession(const RunOptions& options, LineSink sink, SessionDevices devices = {});
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // One frame (of 1/60 s unless told), then the reader's part. Returns the exit code once the
    // run is over.
    std::optional<int> Step(double seconds = 1.0 / 60.0);
    // The reader's press on a button of the title ("continue", "load" ...), as a click on it
    // does: false until the late start-up is done and the title shows and takes presses.
    bool PressOnTitle(std::string_view element);
    // Steps until the run is over.
    int Run();

    // Why the run ended with an error or at the frame limit ("" otherwise).
    const std::string& message() const { return message_; }
    std::int64_t frames() const { return frames_; }
    bool newGameStarted() const { return newGameStarted_; }

    EngineMain& engine() const { return *engine_; }
    platform::Scene& scene() const { return *scene_; }
    const SceneObjects& objects() const { return objects_; }
    platform::HeadlessAppServices& app() const;  // a headless run's only
    platform::AppServices& appServices() const;
    platform::ManualClock& clock() const { return *clock_; }

    // The printed form of a shown line: "【speaker】message", or the message alone.
    static std::string FormatLine(const std::string& speaker, const std::string& message);
    // The printed form of option n (1 based) of a choice: "[n] text".
    static std::string FormatOption(std::size_t n, const std::string& text);

    // Choices: `onChoice` hears each choice's option texts when it is shown. When --choices has no
    // answer left, a run that is not interactive asks `choiceReader` (a 1-based answer, or none to
    // take the first option); without a reader, or with no answer, the first option is taken and
    // `onNote` says so.
    using ChoiceReader = std::function<std::optional<int>(const std::vector<std::string>& options)>;
    std::function<void(const std::vector<std::string>& options)> onChoice;
    ChoiceReader choiceReader;
    std::function<void(const std::string& note)> onNote;

    // A stuck run: real time passes with no line shown, no wait or animation running and no
    // screen opened. After `stallSeconds` of that a run that is not interactive ends with exit 1
    // and a message naming the script; an interactive one (until its story or title is up) shows
    // the message in the window and ends with exit 1 when the reader closes it.
    double stallSeconds = 10.0;
    // The reader stays at the title instead of pressing "continue" there (a test opens the menus).
    bool stayAtTitle = false;
    const std::string& stallMessage() const { return stall_; }

  private:
    std::optional<int> Reader();
    std::optional<int> Fail(std::string message);
    std::optional<int> Answer(const std::vector<std::string>& shown);
    std::optional<int> CheckStall();
    void ShowStall();

    RunOptions options_;
    LineSink sink_;
    std::unique_ptr<platform::HttpClient> http_;
    std::unique_ptr<platform::PlatformServices> services_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<platform::Scene> scene_;
    std::unique_ptr<platform::FrameDriver> driver_;
    platform::Connection renderHook_;
    bool interactive_ = false;
    bool quitAsked_ = false;
    platform::Connection uiEvents_;  // the event system in the frame's pointer phase
    SceneObjects objects_;
    EngineMain* engine_ = nullptr;
    std::int64_t frames_ = 0;
    std::optional<std::int64_t> lineFrame_;  // the frame the shown line appeared in
    std::size_t nextChoice_ = 0;
    bool newGameStarted_ = false;
    bool storyStarted_ = false;
    std::string lateLoadError_;
    std::string message_;
    std::optional<int> result_;
    bool choiceAnnounced_ = false;
    // What the stall watch compares from frame to frame: lines shown, run mode, top screen.
    std::size_t linesShown_ = 0;
    std::tuple<std::size_t, int, const void*> progress_{};
    std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
    bool storyUp_ = false;  // a line was shown or the title is ready for the reader
    std::string stall_;
};

// The folders, language and memory of a run of the options (its own save folder, or the
// desktop's folders); a windowed run puts its window's screen beside them.
std::unique_ptr<platform::HeadlessAppServices> MakeRunAppServices(const RunOptions& options);

// Throws IoError with a one-line message when the options' game folder is missing or holds no
// game package.
void CheckGameFolder(const RunOptions& options);

// Whether standard input is a terminal (a reader who can answer a choice).
bool ReaderIsATerminal();
// Asks for an answer 1..options on `out` and reads lines from `in` until one is a number in
// range; none at the end of the input.
std::optional<int> AskChoice(std::size_t options, std::istream& in, std::ostream& out);

// The whole headless run of the `bramble` command: the story lines to `out`, a one-line message to
// `err` when the run fails or reaches its frame limit. Returns the exit code.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err,
                std::unique_ptr<platform::HttpClient> http = nullptr);

}  // namespace bramble
