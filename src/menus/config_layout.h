#pragma once

// The configuration page's layout helpers: the tab table, the smooth scroll's arithmetic and the
// built-in layout a game without "config.csv" gets (one plain control per setting, so that every
// preference still has its control).

#include <map>
#include <string>
#include <string_view>

namespace bramble {

namespace platform {
class GameObject;
}

namespace configlayout {

// The tab elements and the page object each one shows.
const std::map<std::string, std::string, std::less<>>& TabNames();

// The scroll view's vertical position (1 top, 0 bottom) that brings a heading at `headingY`
// (its anchored y, negative downward) to the top of the viewport, kept inside 0..1; content that
// is not taller than its viewport has nowhere to go (1).
float ScrollEnd(float headingY, float contentHeight, float viewportHeight);
// The ease of the smooth scroll at progress r (0..1): a half sine, clamped to 0..1.
float ScrollEase(float r);

// Builds the plain controls under `content`: a slider with its reset per slider preference, the
// radio groups, the languages ("lang"), the prompt groups, the colour targets ("colortarget"),
// the hue ring and the triangle, the opacity slider and the colour reset.
void BuildDefault(platform::GameObject& content);

}  // namespace configlayout

}  // namespace bramble
