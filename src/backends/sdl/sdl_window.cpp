/*
 * Opens an SDL window with an OpenGL context and builds the GL device on top of it. The
 * constructor works in stages (display check, video subsystem, window, context, device), each
 * needing the one before, and teardown runs the other way. The device calls back into the window
 * for its drawable size and to present a frame. PollEvents drains SDL's queue once a frame,
 * turning input into InputState calls in bottom-left pixel coordinates and window changes into
 * callbacks or a device invalidation.
 */
#include "backends/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "backends/gl/gl_device.h"

namespace bramble::sdl {

// Releases in reverse order of creation, skipping what was never made. When the SdlWindow
// constructor throws part way, its own destructor does not run but this member's does, so every
// early exit there cleans up through here.
struct SdlWindow::Handles {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    ~Handles() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

// Other buttons give -1, which PollEvents passes on to the input state as it is.
std::int32_t ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

}  // namespace

SdlWindow::SdlWindow(const WindowOptions& options) : sdl_(std::make_unique<Handles>()) {
    // SDL would fall back to drawing nowhere (its off-screen and dummy drivers); a window needs a
    // display server, unless a driver is asked for by name.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not set, here and in the lambda below.
    const bool asked = driver && *driver;
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!asked && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        throw NoDisplay("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    // True when exactly one of the two is set, as neither was refused above. With both set the
    // choice is left to SDL.
    if (!asked && set("DISPLAY") != set("WAYLAND_DISPLAY")) {
        // Only the server that is named (trying the other one only adds its own complaints).
        SDL_SetHint(SDL_HINT_VIDEODRIVER, set("DISPLAY") ? "x11" : "wayland");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw NoDisplay(std::string("no display to open a window on (") + SDL_GetError() + ")");
    }
    // Set only after the start succeeded, so that Handles never quits a subsystem this window did
    // not start.
    sdl_->videoStarted = true;
    const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // SDL can report success after settling on a driver that shows nothing, so the driver it chose
    // is checked too.
    if (!asked && (current == "offscreen" || current == "dummy")) {
        throw NoDisplay("no display to open a window on (the display server cannot be reached)");
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!sdl_->window) throw std::runtime_error(std::string("the window cannot be made: ") + SDL_GetError());
    sdl_->context = SDL_GL_CreateContext(sdl_->window);
    if (!sdl_->context) {
        throw std::runtime_error(std::string("the window has no OpenGL 3.3 core context: ") + SDL_GetError());
    }
    // The swap interval belongs to the current context, so this comes before SetVSync, and before
    // the device that draws with the context.
    SDL_GL_MakeCurrent(sdl_->window, sdl_->context);
    SetVSync(1);
    // Both callbacks hold `this`, so the window must stay at its address for as long as the device
    // lives.
    device_ = std::make_unique<gl::GlDevice>(
        [this] { return std::make_pair(drawableWidth(), drawableHeight()); }, [this] { Present(); });
}

SdlWindow::~SdlWindow() {
    device_.reset();  // its GL objects go while the context is still there
}

// Reached only through the device's present callback, so framesPresented counts the device's
// swaps.
void SdlWindow::Present() {
    SDL_GL_SwapWindow(sdl_->window);
    ++presented_;
}

std::int32_t SdlWindow::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
    // At least 1, so sizes and ratios worked out from it never start from zero.
    return std::max(w, 1);
}

std::int32_t SdlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
    return std::max(h, 1);
}

bool SdlWindow::fullScreen() const {
    return (SDL_GetWindowFlags(sdl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// Asking for the present state returns early, without a needless mode switch.
void SdlWindow::SetFullScreen(bool fullScreen) {
    if (fullScreen == this->fullScreen()) return;
    SDL_SetWindowFullscreen(sdl_->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// The size is in window units, not pixels: on a high-DPI display at scale 2, a width of 1280 can
// give a drawableWidth of 2560.
void SdlWindow::SetSize(std::int32_t width, std::int32_t height) {
    SDL_SetWindowSize(sdl_->window, std::max(width, 1), std::max(height, 1));
}

std::vector<platform::Resolution> SdlWindow::displayModes() const {
    std::vector<platform::Resolution> modes;
    // SDL gives a negative index when it cannot tell the display; the first display then stands
    // in.
    const int display = std::max(SDL_GetWindowDisplayIndex(sdl_->window), 0);
    // A failure gives a negative count, so the loop does not run and the list is empty.
    const int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
        const platform::Resolution r{m.w, m.h, m.refresh_rate};
        // SDL lists a mode once for each pixel format. Resolution holds no format, so those
        // entries compare equal and only the first is kept, in SDL's order.
        if (std::find(modes.begin(), modes.end(), r) == modes.end()) modes.push_back(r);
    }
    return modes;
}

std::int32_t SdlWindow::refreshRate() const {
    SDL_DisplayMode m{};
    const int display = std::max(SDL_GetWindowDisplayIndex(sdl_->window), 0);
    // SDL reports a rate of 0 when it is unspecified, which falls through to 60 like a failed
    // call.
    if (SDL_GetCurrentDisplayMode(display, &m) == 0 && m.refresh_rate > 0) return m.refresh_rate;
    return 60;
}

void SdlWindow::SetVSync(std::int32_t count) { SDL_GL_SetSwapInterval(count > 0 ? 1 : 0); }

void SdlWindow::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlWindow::SetScreenSaverAllowed(bool allowed) {
    if (allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void SdlWindow::PollEvents() {
    input_.BeginFrame();
    int winW = 1, winH = 1;
    SDL_GetWindowSize(sdl_->window, &winW, &winH);
    // Pixels per window unit. With a 1280 x 720 window and a 2560 x 1440 drawable both scales are
    // 2, so the mouse at (100, 50) becomes (200, 1440 - 100) = (200, 1340).
    const float sx = static_cast<float>(drawableWidth()) / static_cast<float>(std::max(winW, 1));
    const float sy = static_cast<float>(drawableHeight()) / static_cast<float>(std::max(winH, 1));
    // Window coordinates (origin top left) to drawable pixels with the origin at the bottom left.
    const auto toScreen = [&](float x, float y) {
        return platform::Vector2(x * sx, static_cast<float>(drawableHeight()) - y * sy);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (onQuitRequest) onQuitRequest();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    // SDL also queues SDL_QUIT when the last window is closed, so one click can
                    // call onQuitRequest twice.
                    case SDL_WINDOWEVENT_CLOSE:
                        if (onQuitRequest) onQuitRequest();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // Key and button releases made while another window has the focus may not
                        // arrive here, which would leave them held down.
                        input_.ReleaseAll();
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (onPause) onPause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (onPause) onPause(false);
                        if (device_) device_->Invalidate();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // What the window showed may be gone: the next frame is drawn and shown whole.
                        if (device_) device_->Invalidate();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                // Keys go by SDL's name for the key in the current layout. Auto-repeat is not
                // filtered, so a held key calls KeyDown again.
                input_.KeyDown(SDL_GetKeyName(e.key.keysym.sym));
                break;
            case SDL_KEYUP:
                input_.KeyUp(SDL_GetKeyName(e.key.keysym.sym));
                break;
            case SDL_TEXTINPUT:
                input_.TextTyped(e.text.text);
                break;
            case SDL_MOUSEMOTION:
                input_.PointerMoved(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
                // The position goes in before the button, so the press lands where it happened
                // even if no motion event came first.
                input_.PointerMoved(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                input_.ButtonDown(ButtonIndex(e.button.button));
                break;
            case SDL_MOUSEBUTTONUP:
                input_.PointerMoved(toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                input_.ButtonUp(ButtonIndex(e.button.button));
                break;
            case SDL_MOUSEWHEEL: {
                // The precise value carries fractions of a step; when it is zero the whole-step
                // value is used.
                const float steps = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
                // A flipped wheel reports the opposite sign, which is turned back here: -1.5
                // flipped becomes 1.5.
                input_.Wheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window from the top left, so they scale by
                // the drawable size directly: y = 0.25 at height 720 gives 0.75 * 720 = 540.
                const platform::Vector2 p(e.tfinger.x * static_cast<float>(drawableWidth()),
                                          (1.0f - e.tfinger.y) * static_cast<float>(drawableHeight()));
                // The id stays the same from a finger's press to its lift, which ties the three
                // calls together.
                const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN) input_.TouchDown(id, p);
                if (e.type == SDL_FINGERMOTION) input_.TouchMoved(id, p);
                if (e.type == SDL_FINGERUP) input_.TouchUp(id, p);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace bramble::sdl
