#pragma once

// Game-pad buttons mapped to pad actions, with a debounced state per button.

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace bramble {

class PadMap {
public:
    enum class Action : std::int32_t { None = 0, Enter = 1, Cancel = 2, Log = 3, Option = 4, Menu = 5, Auto = 6, Skip = 7, SkipTog = 8 };
    enum class PadButton : std::int32_t {
        Up = 0, Down = 1, Left = 2, Right = 3, A = 4, B = 5, X = 6, Y = 7, LT = 8, LB = 9, LS = 10,
        RT = 11, RB = 12, RS = 13, Back = 14, Start = 15, PS = 16, TP = 17, Unk = 18
    };
    enum class ButtonMessage : std::int32_t { None = 0, Press = 1, Release = 2 };

    struct ButtonState {
        bool Held = false;
        bool HeldLastFrame = false;
        ButtonMessage Message = ButtonMessage::None;
        bool IgnoreNextPress = false;
    };

    // Numbers of the first pad's inputs. Buttons 0..13 follow the pad's button numbering; the
    // d-pad and the two triggers (axes on most pads, read as pressed past half way) come after.
    static constexpr std::int32_t kDpadUp = 20, kDpadDown = 21, kDpadLeft = 22, kDpadRight = 23;
    static constexpr std::int32_t kLeftTrigger = 24, kRightTrigger = 25;

    // Whether a joystick input (by its number above) is down now.
    using JoystickSource = std::function<bool(std::int32_t joystickButton)>;

    // The first pad's stick axes by name ("RHorz" right positive, "RVert" up positive), -1..1.
    using AxisSource = std::function<float(std::string_view axis)>;

    // Builds the tables and one state per mapped button (all released).
    static void Init();
    // Where button states are read from; without a source every button reads released.
    static void SetJoystickSource(JoystickSource source);
    // Where stick axes are read from; without a source every axis reads 0.
    static void SetAxisSource(AxisSource source);
    // An axis now, 0 inside the dead zone (a fifth of the travel).
    static float GetAxis(std::string_view axis);

    // The per-frame debounce of every button with a state.
    static void Update();

    // With once: true only in the frame whose message is Release; else the debounced held state.
    // False for a button without a state.
    static bool GetButton(PadButton button, bool once);
    static bool GetButtonByAction(Action action, bool once);
    // Every button ignores its next press when its joystick button is down right now.
    static void CapturePressedButtons();
    // Whether the action's button ignores its next press; false for an action or button
    // without a state.
    static bool ShouldIgnorePress(Action action);
    static const ButtonState* State(PadButton button);

    // Nothing on this platform.
    static void VibrateController() {}
    static void StopVibration() {}

    static void ResetForTests();

private:
    static bool RawDown(PadButton button);

    static std::map<Action, PadButton> padact_;
    static std::map<PadButton, std::int32_t> padbtn_;
    static std::map<PadButton, ButtonState> btnstate_;
    static JoystickSource source_;
    static AxisSource axisSource_;
};

}  // namespace bramble
