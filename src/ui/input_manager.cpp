/*
 * Turns key releases into events through one static map, eventhandlers. LoadKeyBindings empties
 * the map and refills it from the preferences, passing event names through ParseEventName and key
 * names through ParseKeyName, so that it holds the window system's own key names. Update asks
 * input_ about those names once per frame and hands the action of a released key to Raise.
 * Bindings and input source are static and outlive an instance, while the events belong to the
 * instance; Update raises nothing until SetInput has supplied a source and a load has bound a key.
 */
#include "ui/input_manager.h"

#include <cctype>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/input_state.h"
#include "prefs/preferences.h"

namespace bramble {

namespace {

// Lower case without blanks: the form key and event names are compared in.
std::string Fold(std::string_view name) {
    // "Left Shift" and "LeftShift" both give "leftshift". The casts to unsigned char are needed
    // because isspace and tolower are undefined for negative values, which bytes outside ASCII can
    // have as plain char.
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

// Folded name -> the window system's key name.
const std::map<std::string, std::string, std::less<>>& KeyTable() {
    static const auto table = [] {
        std::map<std::string, std::string, std::less<>> t;
        // Enters a key under its own folded name and under its aliases: "Esc" and "Escape" both
        // lead to "Escape". emplace keeps an existing entry, so an alias cannot take over a name
        // added earlier.
        const auto add = [&t](std::string_view key, std::initializer_list<std::string_view> aliases = {}) {
            t.emplace(Fold(key), std::string(key));
            for (std::string_view a : aliases) t.emplace(Fold(a), std::string(key));
        };
        for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c));
        for (char c = '0'; c <= '9'; ++c) {
            const std::string digit(1, c);
            add(digit, {"Alpha" + digit});
            add("Keypad " + digit);
        }
        for (int n = 1; n <= 15; ++n) add("F" + std::to_string(n));
        add("Return");
        add("Escape", {"Esc"});
        add("Backspace");
        add("Tab");
        add("Space");
        add("Delete", {"Del"});
        add("Insert");
        add("Home");
        add("End");
        add("PageUp");
        add("PageDown");
        add("Up", {"UpArrow"});
        add("Down", {"DownArrow"});
        add("Left", {"LeftArrow"});
        add("Right", {"RightArrow"});
        add("Keypad Enter");
        add("Keypad +", {"KeypadPlus"});
        add("Keypad -", {"KeypadMinus"});
        add("Keypad *", {"KeypadMultiply"});
        add("Keypad /", {"KeypadDivide"});
        add("Keypad .", {"KeypadPeriod"});
        add("Left Shift");
        add("Right Shift");
        add("Left Ctrl", {"LeftControl"});
        add("Right Ctrl", {"RightControl"});
        add("Left Alt");
        add("Right Alt");
        add("CapsLock");
        add("Pause");
        add("PrintScreen", {"Print"});
        add(",", {"Comma"});
        add(".", {"Period"});
        add("/", {"Slash"});
        add("-", {"Minus"});
        add("=", {"Equals"});
        add(";", {"Semicolon"});
        return t;
    }();
    return table;
}

// The message says the rest of the entry is dropped, so a caller has to leave the entry right
// after the call.
void LogBad(std::string_view what, std::string_view entry) {
    log::Warning("keyBindings: " + std::string(what) + " in the entry \"" + std::string(entry) +
                 "\"; the rest of that entry is not read");
}

}  // namespace

InputManager* InputManager::I = nullptr;
const platform::InputState* InputManager::input_ = nullptr;
std::map<std::string, InputManager::EventAction, std::less<>> InputManager::eventhandlers;

InputManager::InputManager() { I = this; }

InputManager::~InputManager() {
    // A newer instance may have taken over I; destroying the older one must not clear it.
    if (I == this) I = nullptr;
}

std::optional<std::string> InputManager::ParseKeyName(std::string_view name) {
    std::string folded = Fold(name);
    // "Numpad 5" folds to "numpad5", becomes "keypad5" and finds "Keypad 5". The "enter" test
    // compares the whole name, so "Numpad Enter" stays the keypad's key while a bare "Enter" gives
    // "Return".
    if (folded.rfind("numpad", 0) == 0) folded.replace(0, 6, "keypad");
    if (folded == "enter") folded = "return";
    const auto& table = KeyTable();
    auto it = table.find(folded);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<InputManager::EventAction> InputManager::ParseEventName(std::string_view name) {
    const std::string folded = Fold(name);
    for (std::size_t i = 0; i < kEventNames.size(); ++i) {
        // The index becomes the action, so kEventNames has to keep the order of the EventAction
        // values.
        if (Fold(kEventNames[i]) == folded) return static_cast<EventAction>(i);
    }
    return std::nullopt;
}

void InputManager::LoadKeyBindings() {
    const auto& all = Preferences::All;
    // The contains test is needed because all is const, and operator[] on a const JSON object must
    // not be given a key it lacks.
    if (!all.is_object() || !all.contains("keyBindings")) {
        eventhandlers.clear();
        log::Warning("The preferences hold no \"keyBindings\"; no key is bound");
        return;
    }
    LoadKeyBindings(all["keyBindings"]);
}

void InputManager::LoadKeyBindings(const nlohmann::ordered_json& bindings) {
    eventhandlers.clear();
    if (!bindings.is_object()) {
        log::Warning("The preferences' \"keyBindings\" is no object; no key is bound");
        return;
    }
    for (const auto& [entry, value] : bindings.items()) {
        const std::optional<EventAction> action = ParseEventName(entry);
        if (!action) {
            LogBad("\"" + entry + "\" is no event", entry);
            continue;
        }
        // A single string is handled as a list of one. The pointers refer into bindings, which
        // outlives the loop.
        std::vector<const nlohmann::ordered_json*> keys;
        if (value.is_string()) {
            keys.push_back(&value);
        } else if (value.is_array()) {
            for (const auto& k : value) keys.push_back(&k);
        } else {
            LogBad("the value is neither a key name nor a list of them", entry);
            continue;
        }
        for (const nlohmann::ordered_json* k : keys) {
            if (!k->is_string()) {
                LogBad("a list element is no text", entry);
                break;
            }
            const std::string keyName = k->get<std::string>();
            const std::optional<std::string> key = ParseKeyName(keyName);
            if (!key) {
                LogBad("\"" + keyName + "\" is no key", entry);
                break;
            }
            // A key has one action, but an action can have several keys. With "cancel": "Escape"
            // followed by "fullscreen": "Esc", both names parse to "Escape" and fullscreen keeps
            // it.
            eventhandlers[*key] = *action;
        }
    }
}

void InputManager::Update() {
    if (!input_ || eventhandlers.empty()) return;
    if (input_->GetKey("Left Alt") || input_->GetKey("Right Alt")) return;
    // Keys released in the same frame are handled in the map's sorted order, and two of them bound
    // to one action raise it twice. The filter is asked only about a bound key that was released.
    for (const auto& [key, action] : eventhandlers) {
        if (input_->GetKeyUp(key) && !(keyFilter && keyFilter(key))) Raise(action);
    }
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
