#pragma once

// A run of the player without a window or sound: the real scene and engine on headless devices,
// frames of 1/60 s stepped as fast as they go. Every text line is printed as it is shown, the
// reader's click comes once a line is fully shown, the choices are answered from a list, and the
// new game starts when the title is first reached after "logo".

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "engine/run_options.h"
#include "engine/scene_builder.h"
#include "platform/event.h"

namespace bramble {

namespace platform {
class Clock;
class FrameDriver;
class HeadlessAppServices;
class ManualClock;
class PlatformServices;
class Scene;
}  // namespace platform

class EngineMain;

// Exit codes of a run.
inline constexpr int kExitStoryEnded = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitFrameLimit = 3;

class HeadlessSession {
  public:
    using LineSink = std::function<void(const std::string& line)>;

    // Builds the devices, the scene and the engine for the options' game folder. Throws with a
    // one-line message when the game cannot start (no game folder, a missing or damaged package).
    HeadlessSession(const RunOptions& options, LineSink sink);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // One frame of 1/60 s, then the reader's part. Returns the exit code once the run is over.
    std::optional<int> Step();
    // Steps until the run is over.
    int Run();

    // Why the run ended with an error or at the frame limit ("" otherwise).
    const std::string& message() const { return message_; }
    std::int64_t frames() const { return frames_; }
    bool newGameStarted() const { return newGameStarted_; }

    EngineMain& engine() const { return *engine_; }
    platform::Scene& scene() const { return *scene_; }
    const SceneObjects& objects() const { return objects_; }
    platform::HeadlessAppServices& app() const;
    platform::ManualClock& clock() const { return *clock_; }

    // The printed form of a shown line: "【speaker】message", or the message alone.
    static std::string FormatLine(const std::string& speaker, const std::string& message);

  private:
    std::optional<int> Reader();
    std::optional<int> Fail(std::string message);

    RunOptions options_;
    LineSink sink_;
    std::unique_ptr<platform::PlatformServices> services_;
    std::unique_ptr<platform::ManualClock> clock_;
    std::unique_ptr<platform::Scene> scene_;
    std::unique_ptr<platform::FrameDriver> driver_;
    platform::Connection uiEvents_;  // the event system in the frame's pointer phase
    SceneObjects objects_;
    EngineMain* engine_ = nullptr;
    std::int64_t frames_ = 0;
    std::optional<std::int64_t> lineFrame_;  // the frame the shown line appeared in
    std::size_t nextChoice_ = 0;
    bool newGameStarted_ = false;
    std::string lateLoadError_;
    std::string message_;
    std::optional<int> result_;
};

// The whole headless run of the `bramble` command: the story lines to `out`, a one-line message to
// `err` when the run fails or reaches its frame limit. Returns the exit code.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bramble
