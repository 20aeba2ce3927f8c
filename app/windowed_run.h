#pragma once

// The windowed run of the `bramble` command: the story in an SDL window drawn by the OpenGL
// device, the reader's clicks and keys (Return, Space or Keypad Enter advance; 1 to 9 choose),
// the pointer and wheel fed to the interface's event system (a click it does not take advances),
// frames paced by the target frame rate and vertical sync, the close button as the quit request.

#include <iosfwd>

#include "engine/run_options.h"

namespace bramble {

// Returns the exit code. Without a display it says so in one line on `err` and returns 1.
int RunWindowed(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace bramble
