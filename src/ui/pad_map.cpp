/*
 * Keeps a debounced state for each mapped game-pad button and answers queries by button or by
 * action. Init has to run first, since Update walks only the states it creates. Update reads the
 * raw buttons through source_, and GetButton and GetButtonByAction report what the last Update
 * worked out, whereas CapturePressedButtons and GetAxis read their sources at the moment of the
 * call. All of it is static, so the program has one pad state.
 */
#include "ui/pad_map.h"

namespace bramble {

std::map<PadMap::Action, PadMap::PadButton> PadMap::padact_;
std::map<PadMap::PadButton, std::int32_t> PadMap::padbtn_;
std::map<PadMap::PadButton, PadMap::ButtonState> PadMap::btnstate_;
PadMap::JoystickSource PadMap::source_;
PadMap::AxisSource PadMap::axisSource_;

void PadMap::Init() {
    padact_ = {
        {Action::Enter, PadButton::B},  {Action::Cancel, PadButton::A}, {Action::Menu, PadButton::X},
        {Action::Option, PadButton::Y}, {Action::SkipTog, PadButton::RB}, {Action::Skip, PadButton::RT},
        {Action::Log, PadButton::LB},   {Action::Auto, PadButton::Start},
    };
    padbtn_ = {
        {PadButton::A, 0},  {PadButton::B, 1},     {PadButton::X, 2},  {PadButton::Y, 3},
        {PadButton::LB, 4}, {PadButton::RB, 5},    {PadButton::Back, 6}, {PadButton::Start, 7},
        {PadButton::LS, 8}, {PadButton::RS, 9},    {PadButton::PS, 12}, {PadButton::TP, 13},
        {PadButton::Up, kDpadUp}, {PadButton::Down, kDpadDown}, {PadButton::Left, kDpadLeft},
        {PadButton::Right, kDpadRight}, {PadButton::LT, kLeftTrigger}, {PadButton::RT, kRightTrigger},
    };
    btnstate_.clear();
    // A button without a number in padbtn_, such as Unk, gets no state, so queries for it answer
    // false.
    for (const auto& [button, key] : padbtn_) {
        (void)key;
        btnstate_[button] = ButtonState{};
    }
}

void PadMap::SetJoystickSource(JoystickSource source) { source_ = std::move(source); }

void PadMap::SetAxisSource(AxisSource source) { axisSource_ = std::move(source); }

float PadMap::GetAxis(std::string_view axis) {
    if (!axisSource_) return 0.0f;
    const float v = axisSource_(axis);
    if (!(v > 0.2f || v < -0.2f)) return 0.0f;  // the dead zone, and a NaN
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
}

bool PadMap::RawDown(PadButton button) {
    auto it = padbtn_.find(button);
    if (it == padbtn_.end() || !source_) return false;
    return source_(it->second);
}

void PadMap::Update() {
    for (auto& [button, state] : btnstate_) {
        const bool raw = RawDown(button);
        const bool old = state.Held;
        // A press counts at once, a release only after two raw readings of "up" in a row. Raw
        // down, up, down stays held throughout; down, up, up is still held in the second frame and
        // gives Release in the third.
        state.Held = (!old || raw) ? raw : state.HeldLastFrame;
        state.HeldLastFrame = raw;
        if (state.Held == old) {
            state.Message = ButtonMessage::None;
        } else if (!state.IgnoreNextPress) {
            state.Message = state.Held ? ButtonMessage::Press : ButtonMessage::Release;
        } else {
            // An ignored press sends neither Press nor Release, though Held still follows the
            // button. The flag is dropped when that press ends, so the next one counts again.
            state.Message = ButtonMessage::None;
            if (!state.Held) state.IgnoreNextPress = false;
        }
    }
}

bool PadMap::GetButton(PadButton button, bool once) {
    auto it = btnstate_.find(button);
    if (it == btnstate_.end()) return false;
    return once ? it->second.Message == ButtonMessage::Release : it->second.Held;
}

bool PadMap::GetButtonByAction(Action action, bool once) {
    auto it = padact_.find(action);
    if (it == padact_.end()) return false;
    return GetButton(it->second, once);
}

void PadMap::CapturePressedButtons() {
    // Reads the raw input rather than Held, so a button that went down since the last Update is
    // caught too. A button that is up loses an earlier mark.
    for (auto& [button, state] : btnstate_) state.IgnoreNextPress = RawDown(button);
}

bool PadMap::ShouldIgnorePress(Action action) {
    auto it = padact_.find(action);
    if (it == padact_.end()) return false;
    auto state = btnstate_.find(it->second);
    return state != btnstate_.end() && state->second.IgnoreNextPress;
}

const PadMap::ButtonState* PadMap::State(PadButton button) {
    auto it = btnstate_.find(button);
    return it == btnstate_.end() ? nullptr : &it->second;
}

void PadMap::ResetForTests() {
    padact_.clear();
    padbtn_.clear();
    btnstate_.clear();
    source_ = nullptr;
    axisSource_ = nullptr;
}

}  // namespace bramble
