#include "ops/script_commands.h"

namespace bramble {

// The '@' commands.
void RegisterAtCommands(ScriptCommands& commands) { (void)commands; }

}  // namespace bramble
