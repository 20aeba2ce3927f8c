#pragma once

// Keyboard keys bound to six named events. Key input and the key-name table come with the input
// devices; until then the bindings are not read and the events are raised only through Raise.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/event.h"
#include "platform/scene.h"

namespace bramble {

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

    // Reads "keyBindings" of the preferences file. Not built yet: binds nothing (said once).
    static void LoadKeyBindings();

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
};

}  // namespace bramble
