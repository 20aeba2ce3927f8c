#pragma once

// The title screen and the galleries the engine opens. Their screens come later.

#include "platform/scene.h"

namespace bramble {

class UITitle : public platform::Component {
public:
    // Clears the scene and, when asked, starts the title music. The scene clearing is the
    // caller's until the title screen exists; the music is not built yet (said once).
    static void ReturnToTitleMenu(bool startmusic);
    // Shows the title menu's buttons (nothing yet).
    void ShowTitleMenu() { entered_ = true; }
    // The title screen has been entered since start.
    bool Entered() const { return entered_; }

private:
    bool entered_ = false;
};

class UIGallery : public platform::Component {
public:
    // Shows the replay list. Not built yet (said once).
    void ShowReplayGallery();
    void ShowCgGallery(bool reset);
};

}  // namespace bramble
