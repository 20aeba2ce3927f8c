#pragma once

// Keyboard keys bound to six named events, read from the "keyBindings" object of the preferences
// file. A bound key acts when it is released, and not while either Alt key is held.
//
// Key names in the bindings are read ignoring case and blanks; "Numpad" reads as "Keypad" and the
// name "Enter" as the return key. The window system's names ("Return", "Keypad Enter", "Up") and
// the usual alternatives ("UpArrow", "LeftControl", "Alpha1") are known.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/event.h"
#include "platform/scene.h"

namespace bramble {

namespace platform {
class InputState;
}

class InputManager : public platform::Component {
public:
    enum class EventAction : std::int32_t {
        advanceText = 0, cancel = 1, hideTextWindow = 2, fullscreen = 3, openModePanel = 4, hideModePanel = 5
    };

    // The name of each event in the "keyBindings" of the preferences, indexed by EventAction.
    static constexpr std::array<std::string_view, 6> kEventNames = {
        "advanceText", "cancel", "hideTextWindow", "fullscreen", "openModePanel", "hideModePanel"};

    InputManager();
    ~InputManager() override;

    // Reads "keyBindings" of the preferences (Preferences::All). Entries are read in file order;
    // a later entry takes a key from an earlier one. An entry whose name is no event, or a key
    // name that is no key, ends that entry (keys bound before it stay) and is logged; a value
    // that is neither a string nor a list binds nothing. Without the object nothing is bound.
    static void LoadKeyBindings();
    static void LoadKeyBindings(const nlohmann::ordered_json& bindings);
    // The window system's key name for a binding's key name, or nothing when it is no key.
    static std::optional<std::string> ParseKeyName(std::string_view name);
    static std::optional<EventAction> ParseEventName(std::string_view name);

    // Key code (the window system's key name) to the action its release raises.
    static std::map<std::string, EventAction, std::less<>> eventhandlers;

    // Where the frame's keys are read from (the window's input; none headless).
    static void SetInput(const platform::InputState* input) { input_ = input; }
    static const platform::InputState* input() { return input_; }
    // A screen in front that keeps released keys from the bindings: true keeps the key.
    static inline std::function<bool(std::string_view key)> keyFilter;

    // Raises the events of the bound keys released this frame.
    void Update() override;

    // Raises the event of an action (what a released bound key does).
    void Raise(EventAction action);

    platform::Event<> AdvanceText;
    platform::Event<> Cancel;
    platform::Event<> HideTextWindow;
    platform::Event<> Fullscreen;
    platform::Event<> OpenModePanel;
    platform::Event<> HideModePanel;

    // The instance, set when the component is created.
    static InputManager* I;

private:
    static const platform::InputState* input_;
};

}  // namespace bramble
