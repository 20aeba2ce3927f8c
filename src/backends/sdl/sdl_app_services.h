#pragma once

// The app services of a windowed run: the folders, language and memory of another set of services
// (the desktop's, or the caller's), and the screen and frame settings of the window: its drawable
// size, full screen, the display's modes and refresh rate, vertical sync and the target frame rate
// (FramePeriod gives the pacing a frame loop should keep), the cursor and the screen saver.

#include <cstdint>
#include <memory>

#include "platform/app_services.h"

namespace bramble::sdl {

class SdlWindow;

class SdlAppServices final : public platform::AppServices {
public:
    // `window` must outlive these services.
    SdlAppServices(std::unique_ptr<platform::AppServices> base, SdlWindow& window);

    const std::string& persistentDataPath() const override { return base_->persistentDataPath(); }
    const std::string& temporaryCachePath() const override { return base_->temporaryCachePath(); }
    const std::string& packagedAssetsPath() const override { return base_->packagedAssetsPath(); }
    platform::SystemLanguage systemLanguage() const override { return base_->systemLanguage(); }
    std::int32_t systemMemorySizeMB() const override { return base_->systemMemorySizeMB(); }

    std::int32_t screenWidth() const override;
    std::int32_t screenHeight() const override;
    platform::ScreenOrientation orientation() const override { return platform::ScreenOrientation::LandscapeLeft; }
    std::vector<platform::Rect> cutouts() const override { return {}; }
    bool fullScreen() const override;
    void SetFullScreen(bool fullScreen) override;
    std::vector<platform::Resolution> resolutions() const override;
    platform::Resolution currentResolution() const override;
    void SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) override;

    std::int32_t targetFrameRate() const override { return targetFrameRate_; }
    void SetTargetFrameRate(std::int32_t fps) override { targetFrameRate_ = fps; }
    std::int32_t vSyncCount() const override { return vSyncCount_; }
    void SetVSyncCount(std::int32_t count) override;
    std::int32_t sleepTimeout() const override { return sleepTimeout_; }
    void SetSleepTimeout(std::int32_t timeout) override;
    bool cursorVisible() const override { return cursorVisible_; }
    void SetCursorVisible(bool visible) override;
    void ReportFullyDrawn() override { base_->ReportFullyDrawn(); }

    // Seconds a frame should take: the target frame rate (60 when it is the default), and with
    // vertical sync no shorter than the display's refresh times the sync count (the swap may not
    // wait on every system, a virtual display among them).
    double FramePeriod() const;

private:
    std::unique_ptr<platform::AppServices> base_;
    SdlWindow& window_;
    std::int32_t targetFrameRate_ = -1;
    std::int32_t vSyncCount_ = 1;
    std::int32_t sleepTimeout_ = platform::kSleepSystemSetting;
    bool cursorVisible_ = true;
};

}  // namespace bramble::sdl
