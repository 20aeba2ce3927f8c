#include "ops/script_commands.h"

namespace bramble {

// The effect, audio, movie, choice, wait and control commands.
void RegisterFlowCommands(ScriptCommands& commands) { (void)commands; }

}  // namespace bramble
