#pragma once

// The configuration window ("SettingsWindow" on the window object) and its page ("UIConfig" on
// "Config"). The page's layout and handlers come later; the preference controls themselves are
// scene objects bound by the option classes.

#include "platform/scene.h"

namespace bramble {

class UIConfig : public platform::Component {
public:
    // Reads the page layout and binds its handlers. Not built yet: binds nothing (said once).
    void InitUI();
    void ReinitUI() {}
};

class SettingsWindow : public platform::Component {
public:
    // Hides the window without saving anything.
    void CloseWithoutSaving();
    bool suppressSave() const { return m_suppressSave; }

private:
    bool m_suppressSave = false;
};

}  // namespace bramble
