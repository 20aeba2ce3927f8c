#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"

// The application's services: its folders, the device language and memory, the quit request,
// the pause and low-memory notices, and the screen and frame settings.
//
// AppServices is the interface the player uses. WindowlessAppServices keeps every screen and
// frame setting in memory where it reads back unchanged (there is no window to apply it to);
// HeadlessAppServices adds caller-set folders, language and memory for tests and headless runs;
// LinuxAppServices (platform/linux_app_services.h) takes them from the desktop.
//
// Everything here is used on the main thread.
namespace bramble::platform {

// The device's interface language.
enum class SystemLanguage : std::uint8_t {
    Unknown = 0,  // no language set ("C", "POSIX") or one that could not be read
    English,
    Japanese,
    Chinese,  // Chinese without a script
    ChineseSimplified,
    ChineseTraditional,
    Other,  // any other language
};

// How the screen is held (numbered as the player stores it).
enum class ScreenOrientation : std::int32_t {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
};

// One display mode.
struct Resolution {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;  // Hz
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// Values of the sleep timeout besides a number of seconds.
inline constexpr std::int32_t kSleepNever = -1;
inline constexpr std::int32_t kSleepSystemSetting = -2;

class AppServices {
public:
    virtual ~AppServices() = default;
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Folders (UTF-8 paths without a trailing separator).
    virtual const std::string& persistentDataPath() const = 0;  // kept across runs (saves)
    virtual const std::string& temporaryCachePath() const = 0;  // may be cleared by the system
    virtual const std::string& packagedAssetsPath() const = 0;  // the game data shipped with the app

    virtual SystemLanguage systemLanguage() const = 0;
    // Installed memory in MiB; 0 when it could not be read.
    virtual std::int32_t systemMemorySizeMB() const = 0;

    // Screen.
    virtual std::int32_t screenWidth() const = 0;
    virtual std::int32_t screenHeight() const = 0;
    virtual ScreenOrientation orientation() const = 0;
    // Display cut-outs in screen pixels, origin at the bottom left.
    virtual std::vector<Rect> cutouts() const = 0;
    virtual bool fullScreen() const = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    // The display's modes, and the current one.
    virtual std::vector<Resolution> resolutions() const = 0;
    virtual Resolution currentResolution() const = 0;
    // Sets the screen (window) size and full-screen state. Sizes below 1 throw std::invalid_argument.
    virtual void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) = 0;

    // Frames per second to aim for; -1 is the platform's default.
    virtual std::int32_t targetFrameRate() const = 0;
    virtual void SetTargetFrameRate(std::int32_t fps) = 0;
    // Vertical blanks per frame, 0 (off) to 4; other values throw std::out_of_range.
    virtual std::int32_t vSyncCount() const = 0;
    virtual void SetVSyncCount(std::int32_t count) = 0;
    // Seconds without input before the screen dims, or kSleepNever / kSleepSystemSetting.
    virtual std::int32_t sleepTimeout() const = 0;
    virtual void SetSleepTimeout(std::int32_t timeout) = 0;

    virtual bool cursorVisible() const = 0;
    virtual void SetCursorVisible(bool visible) = 0;

    // Tells the platform that the app's first full screen is up.
    virtual void ReportFullyDrawn() = 0;

    // Quit. The handler decides whether a request may proceed (none set: every request does).
    // A request made from inside the handler does not nest: it is put to the handler once more
    // right after the handler returns. Once a request has proceeded, quitAccepted() stays true
    // (the app's loop ends) and the handler is not asked again.
    void SetQuitHandler(std::function<bool()> handler) { quitHandler_ = std::move(handler); }
    void RequestQuit();
    bool quitAccepted() const noexcept { return quitAccepted_; }
    std::int32_t quitRequestCount() const noexcept { return quitRequests_; }

    // Notices: the app went to the background (true) or came back (false); the system is low
    // on memory. A listener that throws is logged and the others still run.
    Connection ConnectPause(std::function<void(bool)> listener) { return pause_.Connect(std::move(listener)); }
    Connection ConnectLowMemory(std::function<void()> listener) { return lowMemory_.Connect(std::move(listener)); }
    // Raised by the platform side (the window backend, a test).
    void NotifyPause(bool paused) { pause_.InvokeGuarded(paused); }
    void NotifyLowMemory() { lowMemory_.InvokeGuarded(); }

protected:
    AppServices() = default;

private:
    std::function<bool()> quitHandler_;
    Event<bool> pause_;
    Event<> lowMemory_;
    std::int32_t quitRequests_ = 0;
    bool quitAccepted_ = false;
    bool inQuitHandler_ = false;
    bool quitAskedAgain_ = false;
};

// Screen and frame settings kept in memory. The screen it reports can be set from outside
// (size, orientation, cut-outs, modes), as a device would change it.
class WindowlessAppServices : public AppServices {
public:
    std::int32_t screenWidth() const override { return width_; }
    std::int32_t screenHeight() const override { return height_; }
    ScreenOrientation orientation() const override { return orientation_; }
    std::vector<Rect> cutouts() const override { return cutouts_; }
    bool fullScreen() const override { return fullScreen_; }
    void SetFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
    std::vector<Resolution> resolutions() const override { return resolutions_; }
    Resolution currentResolution() const override { return {width_, height_, refreshRate_}; }
    void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) override;

    std::int32_t targetFrameRate() const override { return targetFrameRate_; }
    void SetTargetFrameRate(std::int32_t fps) override { targetFrameRate_ = fps; }
    std::int32_t vSyncCount() const override { return vSyncCount_; }
    void SetVSyncCount(std::int32_t count) override;
    std::int32_t sleepTimeout() const override { return sleepTimeout_; }
    void SetSleepTimeout(std::int32_t timeout) override { sleepTimeout_ = timeout; }

    bool cursorVisible() const override { return cursorVisible_; }
    void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }

    void ReportFullyDrawn() override { ++fullyDrawn_; }
    std::int32_t fullyDrawnCount() const noexcept { return fullyDrawn_; }

    // The device's side. Sizes below 1 throw std::invalid_argument.
    void SetScreenSize(std::int32_t width, std::int32_t height);
    void SetOrientation(ScreenOrientation orientation) { orientation_ = orientation; }
    void SetCutouts(std::vector<Rect> cutouts) { cutouts_ = std::move(cutouts); }
    void SetResolutions(std::vector<Resolution> modes) { resolutions_ = std::move(modes); }
    void SetRefreshRate(std::int32_t hz) { refreshRate_ = hz; }

protected:
    WindowlessAppServices() = default;

private:
    std::vector<Rect> cutouts_;
    std::vector<Resolution> resolutions_{{1920, 1080, 60}};
    std::int32_t width_ = 1920;
    std::int32_t height_ = 1080;
    std::int32_t refreshRate_ = 60;
    std::int32_t targetFrameRate_ = -1;
    std::int32_t vSyncCount_ = 1;
    std::int32_t sleepTimeout_ = kSleepSystemSetting;
    std::int32_t fullyDrawn_ = 0;
    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
    bool fullScreen_ = false;
    bool cursorVisible_ = true;
};

// The three folders of the app.
struct AppFolders {
    std::string persistentDataPath;
    std::string temporaryCachePath;
    std::string packagedAssetsPath;
};

// Everything set by the caller (tests, headless runs); the folders are used as given.
class HeadlessAppServices final : public WindowlessAppServices {
public:
    explicit HeadlessAppServices(AppFolders folders, SystemLanguage language = SystemLanguage::English,
                                 std::int32_t memoryMB = 4096);

    const std::string& persistentDataPath() const override { return folders_.persistentDataPath; }
    const std::string& temporaryCachePath() const override { return folders_.temporaryCachePath; }
    const std::string& packagedAssetsPath() const override { return folders_.packagedAssetsPath; }
    SystemLanguage systemLanguage() const override { return language_; }
    std::int32_t systemMemorySizeMB() const override { return memoryMB_; }

    void SetFolders(AppFolders folders) { folders_ = std::move(folders); }
    void SetSystemLanguage(SystemLanguage language) { language_ = language; }
    void SetSystemMemorySizeMB(std::int32_t mb) { memoryMB_ = mb; }

private:
    AppFolders folders_;
    SystemLanguage language_;
    std::int32_t memoryMB_;
};

// The language of a POSIX locale name or a language tag: "ja_JP.UTF-8" Japanese, "zh_TW",
// "zh_HK", "zh_MO" or a "Hant" script Chinese Traditional, other "zh" Chinese Simplified,
// "en_US" English, "C" / "POSIX" / "" Unknown, any other language Other.
SystemLanguage LanguageFromLocale(std::string_view locale);

}  // namespace bramble::platform
