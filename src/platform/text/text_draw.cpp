/*
 * Turns the glyph quads that a text builds into draw items for a canvas. Each quad starts in the
 * text's local space, is cut in canvas space when a clip is given, and then becomes four corners
 * that carry world, device and texture coordinates. World space is the hub: the text's matrix
 * leads into it, and the inverse of the canvas's matrix leads from it to the canvas rectangle.
 */
#include "platform/text/text_draw.h"

#include <algorithm>

#include "platform/transform.h"

namespace bramble::platform {

namespace {

// Cuts a quad (and its texture rectangle alike) to a canvas-space rectangle; false when nothing is
// left. Interface quads are not turned, so the cut runs along the canvas's axes.
bool Clip(Rect& quad, Rect& uv, const Matrix4x4& toCanvas, const Rect& clip) {
    const Vector3 a = toCanvas.MultiplyPoint({quad.xMin(), quad.yMin(), 0});
    const Vector3 b = toCanvas.MultiplyPoint({quad.xMax(), quad.yMax(), 0});
    const float w = b.x - a.x, h = b.y - a.y;
    if (w <= 0.0f || h <= 0.0f) return false;
    const float x0 = std::max(a.x, clip.xMin()), x1 = std::min(b.x, clip.xMax());
    const float y0 = std::max(a.y, clip.yMin()), y1 = std::min(b.y, clip.yMax());
    if (x1 <= x0 || y1 <= y0) return false;
    // The kept part as fractions of the quad, so one result cuts the local rectangle and the
    // texture rectangle alike. A quad from 0 to 10 on the canvas cut at x = 4 gives f.x = 0.4 and
    // f.width = 0.6; if its local width is 5, it becomes x = 2, width = 3.
    const Rect f((x0 - a.x) / w, (y0 - a.y) / h, (x1 - x0) / w, (y1 - y0) / h);
    quad = Rect(quad.x + f.x * quad.width, quad.y + f.y * quad.height, f.width * quad.width, f.height * quad.height);
    uv = Rect(uv.x + f.x * uv.width, uv.y + f.y * uv.height, f.width * uv.width, f.height * uv.height);
    return true;
}

}  // namespace

void AppendTextDrawItems(const Text& text, const GameObject& canvas, const Rect& canvasRect, float alpha,
                         std::vector<DrawItem>& out, const std::optional<Rect>& clip) {
    if (canvasRect.width <= 0.0f || canvasRect.height <= 0.0f || text.text().empty()) return;
    const GameObject& o = text.gameObject();
    const std::vector<GlyphQuad> quads = text.BuildQuads();
    if (quads.empty()) return;
    const std::shared_ptr<Font> font = text.EffectiveFont();
    if (!font) return;
    const Matrix4x4 local = o.transform().localToWorldMatrix();
    const Matrix4x4 toCanvas = canvas.transform().worldToLocalMatrix();
    const Matrix4x4 localToCanvas = toCanvas * local;
    std::shared_ptr<Material> material = text.material ? text.material : font->material();
    // Taken by value because the clip rewrites the quad's rectangles.
    for (GlyphQuad q : quads) {
        if (clip && !Clip(q.rect, q.uv, localToCanvas, *clip)) continue;
        DrawItem item;
        item.objectName = o.name();
        item.source = &text;
        item.material = material;
        item.renderQueue = material->renderQueue;
        item.mainTexture = q.texture;
        item.color = q.color;
        item.color.a *= alpha;
        if (item.color.a <= 0.0f) continue;
        item.ui = true;
        item.transform = local;
        // Bottom left, top left, top right, bottom right. The texture corners below must keep this
        // order, as both arrays are read with one index.
        const Vector3 c[4] = {{q.rect.xMin(), q.rect.yMin(), 0}, {q.rect.xMin(), q.rect.yMax(), 0},
                              {q.rect.xMax(), q.rect.yMax(), 0}, {q.rect.xMax(), q.rect.yMin(), 0}};
        const Vector2 t[4] = {{q.uv.xMin(), q.uv.yMin()}, {q.uv.xMin(), q.uv.yMax()},
                              {q.uv.xMax(), q.uv.yMax()}, {q.uv.xMax(), q.uv.yMin()}};
        for (std::size_t i = 0; i < 4; ++i) {
            item.world[i] = local.MultiplyPoint(c[i]);
            const Vector3 l = toCanvas.MultiplyPoint(item.world[i]);
            // Maps the canvas rectangle to -1..1. With x = -960 and width = 1920, a canvas x of
            // 480 gives 1440 / 1920 * 2 - 1 = 0.5.
            item.ndc[i] = {(l.x - canvasRect.x) / canvasRect.width * 2.0f - 1.0f,
                           (l.y - canvasRect.y) / canvasRect.height * 2.0f - 1.0f};
            item.uv[i] = t[i];
        }
        out.push_back(std::move(item));
    }
}

}  // namespace bramble::platform
