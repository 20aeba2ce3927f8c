#pragma once

// The polled input of one frame: keyboard keys by name, the mouse (position, buttons, wheel) and
// touches, plus the frame's raw interface events (keys and buttons released, wheel turns) in the
// order they came. A device backend (the SDL window) feeds it between frames; tests feed it by
// hand. Screen positions are pixels with the origin at the bottom left.
//
// Key names are the window system's ("Return", "Space", "Keypad Enter", "Left Ctrl", "A", ...),
// the names the key bindings use.
//
// Main thread only.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/math.h"

namespace bramble::platform {

struct Touch {
    std::int64_t id = 0;
    Vector2 position;
    bool began = false;  // this frame
    bool ended = false;  // this frame; gone next frame
};

struct InputEvent {
    enum class Kind : std::uint8_t { KeyReleased, ButtonReleased, Scroll };
    Kind kind = Kind::KeyReleased;
    std::string key;         // KeyReleased
    std::int32_t button = 0;  // ButtonReleased: 0 left, 1 right, 2 middle
    float delta = 0.0f;       // Scroll: whole wheel notches, up positive
    Vector2 position;         // where the pointer was
};

class InputState {
public:
    // Starts a new frame: the presses, releases, wheel and events of the last one are dropped.
    void BeginFrame();

    // The device's side.
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);
    void PointerMoved(Vector2 position);
    void ButtonDown(std::int32_t button);
    void ButtonUp(std::int32_t button);
    void Wheel(float steps);
    void TouchDown(std::int64_t id, Vector2 position);
    void TouchMoved(std::int64_t id, Vector2 position);
    void TouchUp(std::int64_t id, Vector2 position);
    // Text the reader typed (UTF-8, after the keyboard layout and any input method).
    void TextTyped(const std::string& utf8) { typed_ += utf8; }
    // Everything released (the window lost the focus).
    void ReleaseAll();

    // Polled state.
    bool GetKey(const std::string& key) const { return held_.count(key) != 0; }
    bool GetKeyDown(const std::string& key) const { return pressed_.count(key) != 0; }
    bool GetKeyUp(const std::string& key) const { return released_.count(key) != 0; }
    Vector2 mousePosition() const { return mouse_; }
    bool GetMouseButton(std::int32_t button) const;
    bool GetMouseButtonDown(std::int32_t button) const;
    bool GetMouseButtonUp(std::int32_t button) const;
    float wheelDelta() const { return wheel_; }
    const std::vector<Touch>& touches() const { return touches_; }
    const std::vector<InputEvent>& events() const { return events_; }
    // The text typed this frame.
    const std::string& typed() const { return typed_; }

private:
    static bool ValidButton(std::int32_t button) { return button >= 0 && button < 3; }

    std::set<std::string> held_, pressed_, released_;
    Vector2 mouse_;
    bool buttons_[3] = {false, false, false};
    bool buttonsDown_[3] = {false, false, false};
    bool buttonsUp_[3] = {false, false, false};
    float wheel_ = 0.0f;
    float notchRemainder_ = 0.0f;  // a part of a notch turned so far
    std::vector<Touch> touches_;
    std::vector<InputEvent> events_;
    std::string typed_;
};

}  // namespace bramble::platform
