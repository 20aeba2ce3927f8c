#pragma once

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"

// State and events of the interface controls (drawing and pointer handling come later). The
// events' listeners run guarded: an exception from one is logged and the others still run.
namespace bramble::platform {

class Toggle;

// A control the user can operate; when not interactable, user actions (Click) do nothing while
// code may still set its state.
class Selectable : public Component {
public:
    bool interactable() const noexcept { return interactable_; }
    void SetInteractable(bool v) noexcept { interactable_ = v; }
    // Active, enabled and interactable: what a user press needs.
    bool IsInteractable() const noexcept { return interactable_ && isActiveAndEnabled(); }

private:
    bool interactable_ = true;
};

class Button final : public Selectable {
public:
    Event<> onClick;
    // A user press: raises onClick when the button is interactable.
    void Click();
};

// Keeps at most one of its toggles on. Only toggles that are active and enabled take part, and
// only while the group itself is active and enabled. Unless allowSwitchOff, the last toggle on
// cannot be turned off, and at Start a group with toggles but none on turns its first one on.
class ToggleGroup final : public Component {
public:
    bool allowSwitchOff() const noexcept { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) noexcept { allowSwitchOff_ = v; }

    // Toggles taking part, in the order they joined.
    const std::vector<Toggle*>& toggles() const noexcept { return toggles_; }
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;  // those on
    Toggle* FirstActiveToggle() const;
    // Turns every toggle off (even when switching off is not allowed).
    void SetAllTogglesOff(bool notify = true);
    // At most one on; one on unless switching off is allowed (keeps the first one on).
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& other);  // a copy starts with no toggles

private:
    friend class Toggle;
    void Join(Toggle& t);
    void Leave(Toggle& t);
    void TurnOthersOff(Toggle& on, bool notify);

    std::vector<Toggle*> toggles_;
    bool allowSwitchOff_ = false;
};

class Toggle final : public Selectable {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    Event<bool> onValueChanged;

    bool isOn() const noexcept { return isOn_; }
    // Sets the state, keeping the group's rule (on turns the others off; the group's last toggle
    // on stays on unless it allows switching off); onValueChanged fires when the state changes.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    // A user press: flips the state when interactable.
    void Click();

    ToggleGroup* group() const noexcept { return group_.get(); }
    // Joins (or with nullptr leaves) a group; a toggle that is on joining a group with one on
    // already turns that one off.
    void SetGroup(ToggleGroup* group);

    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool InGroupRule() const;

    Handle<ToggleGroup> group_;
    bool isOn_ = false;
    bool joined_ = false;
};

// A value between minValue and maxValue (rounded to whole numbers when asked, halves to even).
class Slider final : public Selectable {
public:
    Event<float> onValueChanged;

    float minValue() const noexcept { return min_; }
    void SetMinValue(float v);
    float maxValue() const noexcept { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const noexcept { return wholeNumbers_; }
    void SetWholeNumbers(bool v);

    float value() const noexcept { return value_; }
    // Clamps (and rounds) the value; onValueChanged fires when the stored value changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 across the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;

    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
    bool wholeNumbers_ = false;
};

// A text label's state.
class Text final : public Component {
public:
    const std::string& text() const noexcept { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    int fontSize() const noexcept { return fontSize_; }
    void SetFontSize(int size) noexcept { fontSize_ = size; }
    Color color() const noexcept { return color_; }
    void SetColor(Color c) noexcept { color_ = c; }

private:
    std::string text_;
    int fontSize_ = 14;
    Color color_ = Color::black();
};

}  // namespace bramble::platform
