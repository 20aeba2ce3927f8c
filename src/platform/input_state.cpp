/*
 * Collects device input into state that is polled once a frame. BeginFrame drops what belonged to
 * the last frame; the device calls then change the lasting state (held keys, buttons, touches,
 * pointer) and record the frame's changes beside it. Repeated presses and releases without a press
 * are filtered out. A key pressed and released within one frame is no longer held, yet reports
 * both changes.
 */
#include "platform/input_state.h"

#include <cmath>

#include <algorithm>

namespace bramble::platform {

void InputState::BeginFrame() {
    pressed_.clear();
    released_.clear();
    std::fill(std::begin(buttonsDown_), std::end(buttonsDown_), false);
    std::fill(std::begin(buttonsUp_), std::end(buttonsUp_), false);
    wheel_ = 0.0f;
    events_.clear();
    typed_.clear();
    // An ended touch stays in the list for the rest of its frame, so pollers can see it end, and
    // goes here.
    std::erase_if(touches_, [](const Touch& t) { return t.ended; });
    for (Touch& t : touches_) t.began = false;
}

void InputState::KeyDown(const std::string& key) {
    if (held_.insert(key).second) pressed_.insert(key);  // key repeat is not a new press
}

void InputState::KeyUp(const std::string& key) {
    if (held_.erase(key) == 0) return;
    released_.insert(key);
    InputEvent e;
    e.kind = InputEvent::Kind::KeyReleased;
    e.key = key;
    // The last position fed in, so a backend has to report a pointer move before the release that
    // follows it.
    e.position = mouse_;
    events_.push_back(std::move(e));
}

void InputState::PointerMoved(Vector2 position) { mouse_ = position; }

void InputState::ButtonDown(std::int32_t button) {
    if (!ValidButton(button) || buttons_[button]) return;
    buttons_[button] = true;
    buttonsDown_[button] = true;
}

void InputState::ButtonUp(std::int32_t button) {
    if (!ValidButton(button) || !buttons_[button]) return;
    buttons_[button] = false;
    buttonsUp_[button] = true;
    InputEvent e;
    e.kind = InputEvent::Kind::ButtonReleased;
    e.button = button;
    e.position = mouse_;
    events_.push_back(std::move(e));
}

void InputState::Wheel(float steps) {
    // Without this, a zero step would count as a change of direction below and clear a positive
    // remainder.
    if (steps == 0.0f) return;
    wheel_ += steps;
    // Smooth wheels and touchpads send parts of a notch: the event comes with each whole notch.
    if ((notchRemainder_ > 0.0f) != (steps > 0.0f)) notchRemainder_ = 0.0f;
    // Two steps of 0.75 make 1.5: one event with delta 1, and 0.5 is kept. A step of -0.5 then
    // clears that first and leaves -0.5, with no event.
    notchRemainder_ += steps;
    const float notches = std::trunc(notchRemainder_);
    if (notches == 0.0f) return;
    notchRemainder_ -= notches;
    InputEvent e;
    e.kind = InputEvent::Kind::Scroll;
    e.delta = notches;
    e.position = mouse_;
    events_.push_back(std::move(e));
}

void InputState::TouchDown(std::int64_t id, Vector2 position) {
    // Ends a touch still open under this id, so at most one touch per id is not ended.
    TouchUp(id, position);
    touches_.push_back(Touch{id, position, true, false});
}

void InputState::TouchMoved(std::int64_t id, Vector2 position) {
    for (Touch& t : touches_) {
        if (t.id == id && !t.ended) t.position = position;
    }
}

void InputState::TouchUp(std::int64_t id, Vector2 position) {
    for (Touch& t : touches_) {
        if (t.id == id && !t.ended) {
            t.position = position;
            t.ended = true;
        }
    }
}

void InputState::ReleaseAll() {
    // A copy, because KeyUp erases from held_ and would invalidate the loop's iterator.
    const std::set<std::string> keys = held_;
    for (const std::string& k : keys) KeyUp(k);
    for (std::int32_t b = 0; b < 3; ++b) ButtonUp(b);
    for (Touch& t : touches_) t.ended = true;
}

bool InputState::GetMouseButton(std::int32_t button) const { return ValidButton(button) && buttons_[button]; }
bool InputState::GetMouseButtonDown(std::int32_t button) const { return ValidButton(button) && buttonsDown_[button]; }
bool InputState::GetMouseButtonUp(std::int32_t button) const { return ValidButton(button) && buttonsUp_[button]; }

}  // namespace bramble::platform
