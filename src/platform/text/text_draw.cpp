#include "platform/text/text_draw.h"

#include "platform/transform.h"

namespace bramble::platform {

void AppendTextDrawItems(const Text& text, const GameObject& canvas, const Rect& canvasRect, float alpha,
                         std::vector<DrawItem>& out) {
    if (canvasRect.width <= 0.0f || canvasRect.height <= 0.0f || text.text().empty()) return;
    const GameObject& o = text.gameObject();
    const std::vector<GlyphQuad> quads = text.BuildQuads();
    if (quads.empty()) return;
    const std::shared_ptr<Font> font = text.EffectiveFont();
    if (!font) return;
    const Matrix4x4 local = o.transform().localToWorldMatrix();
    const Matrix4x4 toCanvas = canvas.transform().worldToLocalMatrix();
    std::shared_ptr<Material> material = text.material ? text.material : font->material();
    for (const GlyphQuad& q : quads) {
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
        const Vector3 c[4] = {{q.rect.xMin(), q.rect.yMin(), 0}, {q.rect.xMin(), q.rect.yMax(), 0},
                              {q.rect.xMax(), q.rect.yMax(), 0}, {q.rect.xMax(), q.rect.yMin(), 0}};
        const Vector2 t[4] = {{q.uv.xMin(), q.uv.yMin()}, {q.uv.xMin(), q.uv.yMax()},
                              {q.uv.xMax(), q.uv.yMax()}, {q.uv.xMax(), q.uv.yMin()}};
        for (std::size_t i = 0; i < 4; ++i) {
            item.world[i] = local.MultiplyPoint(c[i]);
            const Vector3 l = toCanvas.MultiplyPoint(item.world[i]);
            item.ndc[i] = {(l.x - canvasRect.x) / canvasRect.width * 2.0f - 1.0f,
                           (l.y - canvasRect.y) / canvasRect.height * 2.0f - 1.0f};
            item.uv[i] = t[i];
        }
        out.push_back(std::move(item));
    }
}

}  // namespace bramble::platform
