/*
 * Polls one game controller through SDL. Axis and Down both go through OpenFirst, which keeps the
 * open pad while it is attached and otherwise looks for another, and then read SDL's current
 * state. No events are handled here, so the values are as fresh as SDL's last event pump or
 * controller update.
 */
#include "backends/sdl/sdl_pad.h"

#include <SDL.h>

namespace bramble::sdl {

// The pad is closed before the subsystem that owns it is shut down. SDL counts subsystem starts,
// so only a start that succeeded is matched by a quit.
struct SdlPad::Handles {
    bool started = false;
    SDL_GameController* pad = nullptr;
    ~Handles() {
        if (pad) SDL_GameControllerClose(pad);
        if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
};

namespace {

// The pad map's numbers of the d-pad and the triggers, after the pad's own button numbers.
constexpr std::int32_t kDpadUp = 20, kDpadDown = 21, kDpadLeft = 22, kDpadRight = 23;
constexpr std::int32_t kLeftTrigger = 24, kRightTrigger = 25;

// Triggers count as pressed past half way.
constexpr Sint16 kTriggerPressed = 16384;

// Leaves `pad` either open or null. A detached pad is closed first, since its handle does not come
// back to life when a pad is plugged in again.
bool OpenFirst(SDL_GameController*& pad) {
    if (pad && SDL_GameControllerGetAttached(pad)) return true;
    if (pad) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Joysticks without a controller mapping are passed over; one that fails to open does not
        // end the search.
        if (!SDL_IsGameController(i)) continue;
        pad = SDL_GameControllerOpen(i);
        if (pad) return true;
    }
    return false;
}

}  // namespace

SdlPad::SdlPad() : sdl_(std::make_unique<Handles>()) {
    sdl_->started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Defined here because unique_ptr needs the complete Handles type to delete it.
SdlPad::~SdlPad() = default;

float SdlPad::Axis(std::string_view name) {
    if (!sdl_->started || !OpenFirst(sdl_->pad)) return 0.0f;
    SDL_GameControllerAxis axis = SDL_CONTROLLER_AXIS_INVALID;
    float sign = 1.0f;
    if (name == "RHorz") axis = SDL_CONTROLLER_AXIS_RIGHTX;
    else if (name == "RVert") axis = SDL_CONTROLLER_AXIS_RIGHTY, sign = -1.0f;  // SDL's y grows downward
    if (axis == SDL_CONTROLLER_AXIS_INVALID) return 0.0f;
    // The dead zone is the pad map's.
    const float v = static_cast<float>(SDL_GameControllerGetAxis(sdl_->pad, axis)) / 32767.0f;
    // SDL's range is -32768 to 32767, so the lowest value divides to about -1.00003 and is
    // clamped. Clamping before the sign makes "RVert" exactly 1 at full up.
    return sign * (v < -1.0f ? -1.0f : v);
}

bool SdlPad::Down(std::int32_t number) {
    if (!sdl_->started || !OpenFirst(sdl_->pad)) return false;
    SDL_GameController* pad = sdl_->pad;
    const auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    switch (number) {
        case 0: return button(SDL_CONTROLLER_BUTTON_A);
        case 1: return button(SDL_CONTROLLER_BUTTON_B);
        case 2: return button(SDL_CONTROLLER_BUTTON_X);
        case 3: return button(SDL_CONTROLLER_BUTTON_Y);
        case 4: return button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
        case 5: return button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        case 6: return button(SDL_CONTROLLER_BUTTON_BACK);
        case 7: return button(SDL_CONTROLLER_BUTTON_START);
        case 8: return button(SDL_CONTROLLER_BUTTON_LEFTSTICK);
        case 9: return button(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
        // Numbers 10 and 11 have no case and read released.
        case 12: return button(SDL_CONTROLLER_BUTTON_GUIDE);
        case 13: return button(SDL_CONTROLLER_BUTTON_TOUCHPAD);
        case kDpadUp: return button(SDL_CONTROLLER_BUTTON_DPAD_UP);
        case kDpadDown: return button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        case kDpadLeft: return button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        case kDpadRight: return button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        // Triggers are axes running from 0 to 32767, so they need a threshold to act as buttons.
        case kLeftTrigger: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= kTriggerPressed;
        case kRightTrigger: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= kTriggerPressed;
        default: return false;
    }
}

}  // namespace bramble::sdl
