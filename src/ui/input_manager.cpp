#include "ui/input_manager.h"

#include "core/log.h"

namespace bramble {

InputManager* InputManager::I = nullptr;

InputManager::InputManager() { I = this; }

InputManager::~InputManager() {
    if (I == this) I = nullptr;
}

void InputManager::LoadKeyBindings() {
    log::InfoOnce("Key bindings are not read yet; the keyboard raises no events.");
}

void InputManager::Raise(EventAction action) {
    switch (action) {
        case EventAction::advanceText: AdvanceText.InvokeGuarded(); break;
        case EventAction::cancel: Cancel.InvokeGuarded(); break;
        case EventAction::hideTextWindow: HideTextWindow.InvokeGuarded(); break;
        case EventAction::fullscreen: Fullscreen.InvokeGuarded(); break;
        case EventAction::openModePanel: OpenModePanel.InvokeGuarded(); break;
        case EventAction::hideModePanel: HideModePanel.InvokeGuarded(); break;
    }
}

}  // namespace bramble
