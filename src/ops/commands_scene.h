#pragma once

// Readers of the scene and sprite commands, shared with their tests.

#include <cstdint>
#include <string_view>

namespace bramble {

class ImageObj;
class ScriptOps;

namespace scene_commands {

// A position argument on the layer: x may begin with "<" (-) or ">" (+), y with "^" (-) or "_"
// (+); then "@" makes it relative to the layer's legacy position (its running move cancelled
// first) or, for the rotation (axis 3), to its rotation. FormatError when the number is bad.
float ParsePositionArg(ImageObj& layer, std::int32_t axis, std::string_view sv);

// A short move of `fn` on the slot with steps of timeMs; with wait, the script waits 2 x timeMs.
void AnimPosShort(ScriptOps& ops, std::int32_t slot, std::string_view fn, std::int32_t timeMs, bool wait);
// "@level,ms" (one leading character): a shake of the slot.
void VibratePosShort(std::int32_t slot, std::string_view fn);

}  // namespace scene_commands
}  // namespace bramble
