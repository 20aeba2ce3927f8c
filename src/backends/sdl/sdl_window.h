#pragma once

// The player's window on SDL2: resizable, with an OpenGL 3.3 core context and the GL render
// device on it, vertical sync, full screen on the desktop's mode, the display's modes, and the
// window's events: the close button, size changes, focus and minimising, keyboard, mouse, wheel
// and touch (fed into an InputState).

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app_services.h"
#include "platform/input_state.h"

namespace bramble::gl {
class GlDevice;
}

namespace bramble::sdl {

// There is no display to open a window on (no X or Wayland server, or SDL cannot reach it).
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    std::string title = "Bramble";
    std::int32_t width = 1280;
    std::int32_t height = 720;
    bool fullScreen = false;
};

class SdlWindow {
public:
    // Throws NoDisplay when no display can be reached and std::runtime_error when the window or
    // its OpenGL 3.3 context cannot be made.
    explicit SdlWindow(const WindowOptions& options = {});
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    gl::GlDevice& device() const { return *device_; }
    platform::InputState& input() { return input_; }

    // Handles the waiting events (call once a frame, before the frame runs). The input state
    // starts a new frame first.
    void PollEvents();
    // Called when the close button (or the system) asks the app to quit.
    std::function<void()> onQuitRequest;
    // Called when the window is minimised (true) or shown again (false).
    std::function<void(bool)> onPause;

    // The drawable size in pixels (what the GL device draws into).
    std::int32_t drawableWidth() const;
    std::int32_t drawableHeight() const;
    bool fullScreen() const;
    void SetFullScreen(bool fullScreen);
    void SetSize(std::int32_t width, std::int32_t height);
    std::vector<platform::Resolution> displayModes() const;
    std::int32_t refreshRate() const;  // Hz of the window's display, 60 when unknown
    // 0 off, above 0 on (the swap waits for the display).
    void SetVSync(std::int32_t count);
    void SetCursorVisible(bool visible);
    void SetScreenSaverAllowed(bool allowed);

    // Frames shown so far.
    std::int64_t framesPresented() const { return presented_; }

private:
    void Present();

    struct Handles;
    std::unique_ptr<Handles> sdl_;
    std::unique_ptr<gl::GlDevice> device_;
    platform::InputState input_;
    std::int64_t presented_ = 0;
};

}  // namespace bramble::sdl
