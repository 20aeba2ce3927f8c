#pragma once

// The binding of an animated character of the character animation kit to an image layer.
// Only the shared load flag exists so far.

namespace bramble {

class CharacterAnimation {
public:
    // True while the script waits for a character's animation data to load.
    static bool WaitForLoad() { return waitForLoad_; }
    static void SetWaitForLoad(bool wait) { waitForLoad_ = wait; }
    static void ResetForTests() { waitForLoad_ = false; }

private:
    static inline bool waitForLoad_ = false;
};

}  // namespace bramble
