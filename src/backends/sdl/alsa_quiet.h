#pragma once

namespace bramble::sdl {

// Keeps ALSA's own error lines ("ALSA lib ...") off the terminal: on a machine without a sound
// card SDL's ALSA driver fails with a screenful of them, and the player says in one line of its
// own that it stays silent. Does nothing where ALSA's library is not installed.
void QuietAlsa();

}  // namespace bramble::sdl
