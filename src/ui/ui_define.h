#pragma once

// Screen definitions and their shared sprite cache. The definition reader comes later; only the
// shared switches and the registry's reload exist so far.

namespace bramble {

class UIDefine {
public:
    // UI sounds attached to widgets play only when this is set (set once the UI is built).
    static inline bool AllowSfx = false;

    struct SelectSoundPlayer {
        // The next focus move plays no select sound.
        static inline bool IgnoreNextSelect = true;
    };

    static void ResetForTests() {
        AllowSfx = false;
        SelectSoundPlayer::IgnoreNextSelect = true;
    }
};

class UIDefContainer {
public:
    // Re-reads every screen definition (after a language change). No definitions exist yet:
    // nothing is read (said once).
    static void ReloadAll();
};

// Button captions in the current language.
class ButtonLabelController {
public:
    // Reads the caption table. Not built yet: reads nothing (said once).
    static void Init();
};

}  // namespace bramble
