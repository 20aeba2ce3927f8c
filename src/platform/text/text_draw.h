#pragma once

#include <optional>
#include <vector>

#include "platform/render_device.h"
#include "platform/widgets.h"

// Text on a canvas: the glyph quads of a Text widget as draw items, each a textured quad on its
// font's atlas page (white with the coverage as alpha) tinted by the glyph's colour, so both render
// devices draw text as they draw interface images.
namespace bramble::platform {

// Appends the draw items of `text` (an object under `canvas`, whose rectangle `canvasRect` maps to
// the target's device coordinates), with every alpha times `alpha` (the canvas groups above it),
// cut to `clip` (a rectangle of the canvas's own space, from the rect masks above the text).
void AppendTextDrawItems(const Text& text, const GameObject& canvas, const Rect& canvasRect, float alpha,
                         std::vector<DrawItem>& out, const std::optional<Rect>& clip = std::nullopt);

}  // namespace bramble::platform
