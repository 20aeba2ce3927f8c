/*
 * Adapts the window to the app services interface. Screen size, full-screen state, modes and
 * refresh rate are asked of the window at each call, while the sync count, sleep timeout and
 * cursor flag are stored here for their getters and also passed on. FramePeriod joins the stored
 * settings with the display's current rate.
 */
#include "backends/sdl/sdl_app_services.h"

#include <algorithm>
#include <stdexcept>

#include "backends/sdl/sdl_window.h"

namespace bramble::sdl {

SdlAppServices::SdlAppServices(std::unique_ptr<platform::AppServices> base, SdlWindow& window)
    : base_(std::move(base)), window_(window) {
    if (!base_) throw std::invalid_argument("the window's app services need the desktop's");
}

std::int32_t SdlAppServices::screenWidth() const { return window_.drawableWidth(); }
std::int32_t SdlAppServices::screenHeight() const { return window_.drawableHeight(); }
bool SdlAppServices::fullScreen() const { return window_.fullScreen(); }
void SdlAppServices::SetFullScreen(bool fullScreen) { window_.SetFullScreen(fullScreen); }
std::vector<platform::Resolution> SdlAppServices::resolutions() const { return window_.displayModes(); }

platform::Resolution SdlAppServices::currentResolution() const {
    return {screenWidth(), screenHeight(), window_.refreshRate()};
}

// Full screen uses the desktop's mode, so the size given with it sets the windowed size, not the
// display's. Leaving comes before sizing and entering after it, so SetSize is not aimed at a
// window about to change state.
void SdlAppServices::SetResolution(std::int32_t width, std::int32_t height, bool fullScreen) {
    if (width < 1 || height < 1) throw std::invalid_argument("A screen size must be at least 1 x 1");
    if (!fullScreen) window_.SetFullScreen(false);
    window_.SetSize(width, height);
    if (fullScreen) window_.SetFullScreen(true);
}

void SdlAppServices::SetVSyncCount(std::int32_t count) {
    if (count < 0 || count > 4) throw std::out_of_range("The vertical sync count must be 0 to 4");
    vSyncCount_ = count;
    // The window only turns sync on or off; counts 2 to 4 lengthen the frame through FramePeriod
    // alone.
    window_.SetVSync(count);
}

void SdlAppServices::SetSleepTimeout(std::int32_t timeout) {
    sleepTimeout_ = timeout;
    window_.SetScreenSaverAllowed(timeout != platform::kSleepNever);
}

void SdlAppServices::SetCursorVisible(bool visible) {
    cursorVisible_ = visible;
    window_.SetCursorVisible(visible);
}

double SdlAppServices::FramePeriod() const {
    const double target = targetFrameRate_ > 0 ? 1.0 / targetFrameRate_ : 1.0 / 60.0;
    if (vSyncCount_ <= 0) return target;
    const double refresh = static_cast<double>(vSyncCount_) / std::max(window_.refreshRate(), 1);
    // The longer period wins: at 60 Hz, a target of 60 with count 2 gives 2/60 s, about 33.3 ms,
    // not 16.7.
    return std::max(target, refresh);
}

}  // namespace bramble::sdl
