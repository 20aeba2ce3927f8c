#pragma once

// The at-commands of the character animations on an image layer.

#include <cstdint>
#include <string>

namespace bramble {

class ImageObj;

namespace anim_commands {

// Places and shows the layer and binds the character. False when the story now waits for the
// character's data (the load continues it); a character already loaded never holds it.
bool ShowAnimation(ImageObj& layer, const std::string& name, std::int32_t diff, float x, float y, float scale,
                   bool clip, bool wait);
// The expression after `delayMs` (0: at once) with a transition of `timeMs`.
void SetAnimationDiff(ImageObj& layer, std::int32_t diff, std::int32_t timeMs, float delayMs);
void SetAnimationGrayscale(ImageObj& layer, float percent);
// Fades the character toward `percent` / 100 over `timeMs`; at 0 the layer is hidden after it.
void FadeAnimation(ImageObj& layer, std::int32_t timeMs, float percent);

}  // namespace anim_commands
}  // namespace bramble
