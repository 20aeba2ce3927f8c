#pragma once

// Small pieces the extras screens share: reading a screen's definition file with a clear message
// when the game lacks it, setting a definition's toggle without running its handlers, and
// pressing a definition's control as a click would.

#include <string_view>

namespace bramble {

class ScrollArea;
class UIDefine;

namespace platform {
class Toggle;
}  // namespace platform

namespace screen_parts {

// Reads `file` into `definition`; false (logged under `what`) when it is missing or cannot be used.
bool ReadDefinition(UIDefine& definition, std::string_view file, std::string_view what);
// Sets a toggle without its handlers; a definition's toggle shows its base picture only while off.
void SetToggleQuietly(platform::Toggle& toggle, bool on);
// Shows the scroll area's bar only when its content is taller than its viewport.
void ShowScrollbarWhenNeeded(ScrollArea& area);
// Clicks the button or toggle of that element; false when it is missing or hidden.
bool Press(const UIDefine& definition, std::string_view element);

}  // namespace screen_parts
}  // namespace bramble
