#include "ops/script_commands.h"

namespace bramble {

// The scene, background, bust-shot and sprite commands.
void RegisterSceneCommands(ScriptCommands& commands) { (void)commands; }

}  // namespace bramble
