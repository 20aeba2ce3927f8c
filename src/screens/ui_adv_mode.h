#pragma once

// The mode panel (a sliding bar of quick save, load, auto, skip ... buttons) and the side menu.
// Their buttons and slide animations come later: showing and hiding happen at once.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "screens/ui_tip.h"

namespace bramble {

class UIFlow;

class UIAdvMode : public platform::Component {
public:
    // Buttons are not built yet (said once).
    void InitUI();
    void FindButtons() {}
    // Slides the panel in or out (at once for now).
    void SetActive(bool show);
    // Per-frame work (the held skip button); nothing yet.
    void FrameProcesses() {}
    // The game screen is on top of the screen stack.
    bool InputCanProceed() const;
    void SetUIFlow(UIFlow* flow) { uiflow_ = flow; }

    bool visible = false;
    bool skipping = false;

private:
    UIFlow* uiflow_ = nullptr;
};

class UISysMenu : public platform::Component {
public:
    void InitUI();
    // Opens the menu with "save" selected ("title" in a single-script run).
    void ShowSysMenu(bool singleScriptRun = false);
    void SetActive(bool show);
    void OnDisable() override { visible = false; }

    bool visible = false;
    // The name of the button selected when the menu opens.
    const char* defselobj = "save";
};

}  // namespace bramble
