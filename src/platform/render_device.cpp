/*
 * Turns a scene into ordered lists of textured quads and passes them to the current render device.
 * A frame collects the enabled cameras, sorts them by depth and builds one pass per camera: world
 * renderers first, then the canvases bound to that camera. A builder gathers both groups as draw
 * items holding world corners, device coordinates, texture coordinates and a material, so a device
 * needs no knowledge of components. The current device is one process-wide pointer that is not
 * owned here. The end of the file converts pixel bytes between texture formats and between
 * straight and premultiplied alpha.
 */
#include "platform/render_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/render_shaders.h"
#include "platform/scene.h"
#include "platform/text/text_draw.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"

namespace bramble::platform {

namespace {

// A static inside the function exists from the first call on, so code running during static
// initialisation can use it too. The pointer is plain: no lock guards reads against SetCurrent.
RenderDevice*& CurrentSlot() {
    static RenderDevice* current = nullptr;
    return current;
}

}  // namespace

// Mirroring one axis flips the sign and makes the quad back facing; mirroring both is a half turn
// and keeps it front facing.
bool DrawItem::frontFacing() const {
    // Twice the signed area of bl, tl, tr, br: an unturned quad runs clockwise (negative).
    float area = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector2 a = ndc[i];
        const Vector2 b = ndc[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    // An unturned quad filling the picture sums to -8 (four edges of -2). Zero, a quad seen
    // edge-on or without size, counts as front facing.
    return area <= 0.0f;
}

// One instance is shared by all callers, so a value set on it shows in every renderer that falls
// back to it.
std::shared_ptr<Material> DefaultSpriteMaterial() {
    static auto material = std::make_shared<Material>(Shader::Find(kDefaultSpriteShader), "Sprites-Default");
    // The static outlives a reset of the shader registry, after which the name can stand for a
    // different Shader object. Comparing on every call moves the material to the registered one.
    if (material->shader() != Shader::Find(kDefaultSpriteShader)) material->SetShader(Shader::Find(kDefaultSpriteShader));
    return material;
}

std::shared_ptr<Material> DefaultUIMaterial() {
    static auto material = std::make_shared<Material>(Shader::Find(shaders::kUIDefault), "UI-Default");
    if (material->shader() != Shader::Find(shaders::kUIDefault)) material->SetShader(Shader::Find(shaders::kUIDefault));
    return material;
}

namespace {

// Collects the draws of one pass. World quads go through view and the half extents; interface
// quads ignore both and are placed by their canvas's rectangle.
struct PassBuilder {
    const Camera* camera = nullptr;  // the canvases' camera (none for a list of renderers)
    Matrix4x4 view;
    // View-space distance from the centre to the right and top edges of the picture. ToNdc divides
    // by them, so they must not be zero.
    float halfW = 1.0f, halfH = 1.0f;
    std::vector<DrawItem> world;
    // Kept in the order WalkCanvas visits, which is the paint order; this list is never sorted.
    std::vector<DrawItem> ui;

    // Orthographic, so x and y are scaled without a divide by z. The optional depth is view-space
    // z, larger being farther along the camera's direction.
    Vector2 ToNdc(Vector3 w, float* depth = nullptr) const {
        const Vector3 v = view.MultiplyPoint(w);
        if (depth) *depth = v.z;
        return {v.x / halfW, v.y / halfH};
    }

    void AddQuad(DrawItem item, const Matrix4x4& local, Rect quad, Rect uvs) {
        // Bottom left, top left, top right, bottom right: DrawItem::frontFacing relies on this
        // winding, and the texture coordinates below must follow the same order.
        const Vector3 c[4] = {{quad.xMin(), quad.yMin(), 0}, {quad.xMin(), quad.yMax(), 0},
                              {quad.xMax(), quad.yMax(), 0}, {quad.xMax(), quad.yMin(), 0}};
        const Vector2 t[4] = {{uvs.xMin(), uvs.yMin()}, {uvs.xMin(), uvs.yMax()},
                              {uvs.xMax(), uvs.yMax()}, {uvs.xMax(), uvs.yMin()}};
        for (std::size_t i = 0; i < 4; ++i) {
            item.world[i] = local.MultiplyPoint(c[i]);
            item.ndc[i] = ToNdc(item.world[i]);
            item.uv[i] = t[i];
        }
        item.transform = local;
        // Depth comes from the object's origin, not the quad's centre, so a sprite's pivot moves
        // its picture without changing its place in the sort.
        ToNdc(local.MultiplyPoint(Vector3(0, 0, 0)), &item.depth);
        world.push_back(std::move(item));
    }

    // Adds nothing for a sprite renderer without a sprite or texture, nor for a renderer that is
    // neither of the two kinds tested here. Callers decide beforehand whether the renderer is
    // visible.
    void AddRenderer(const Renderer& r) {
        const GameObject& o = r.gameObject();
        DrawItem item;
        item.objectName = o.name();
        item.source = &r;
        item.material = r.drawnMaterial() ? r.drawnMaterial() : DefaultSpriteMaterial();
        item.renderQueue = item.material->renderQueue;
        item.creation = r.creationIndex();
        const Matrix4x4 local = o.transform().localToWorldMatrix();
        if (const auto* sr = dynamic_cast<const SpriteRenderer*>(&r)) {
            if (!sr->sprite || !sr->sprite->texture) return;
            const Sprite& s = *sr->sprite;
            // Guards the divisions below: zero or negative counts as one pixel per unit.
            const float ppu = s.pixelsPerUnit > 0.0f ? s.pixelsPerUnit : 1.0f;
            const float w = s.rect.width / ppu, h = s.rect.height / ppu;
            const float tw = static_cast<float>(s.texture->width()), th = static_cast<float>(s.texture->height());
            item.mainTexture = s.texture;
            item.color = sr->color;
            // The pivot lands on the object's origin. A 200 x 100 pixel sprite at 100 pixels per
            // unit with a centred pivot becomes a 2 x 1 quad starting at (-1, -0.5). Pixels 64 to
            // 96 of a 256 wide texture give u from 0.25 to 0.375.
            AddQuad(std::move(item), local, Rect(-s.pivot.x * w, -s.pivot.y * h, w, h),
                    Rect(s.rect.x / tw, s.rect.y / th, s.rect.width / tw, s.rect.height / th));
        } else if (const auto* mr = dynamic_cast<const MeshRenderer*>(&r)) {
            item.mainTexture = item.material->GetTexture("_MainTex");
            item.color = mr->color;
            AddQuad(std::move(item), local, Rect(-0.5f, -0.5f, 1.0f, 1.0f), Rect(0, 0, 1, 1));
        }
    }

    // One interface quad: the part (fractions 0..1) of the object's rectangle, clipped to `clip`
    // (a rectangle of the canvas's own space, from the rect masks above the object).
    void AddUIElement(const GameObject& o, const GameObject& canvas, const Rect& canvasRect, const Component& c,
                      std::shared_ptr<Material> material, std::shared_ptr<Texture> texture, Rect uvs, Color color,
                      Rect part, const std::optional<Rect>& clip) {
        const RectTransform* rt = o.rectTransform();
        // An empty canvas would make the mapping to device coordinates below divide by zero.
        if (!rt || canvasRect.width <= 0.0f || canvasRect.height <= 0.0f) return;
        if (part.width <= 0.0f || part.height <= 0.0f) return;
        const Matrix4x4 toCanvas = canvas.transform().worldToLocalMatrix();
        const Matrix4x4 toWorld = o.transform().localToWorldMatrix();
        const Rect r = rt->rect();
        Rect quad(r.x + part.x * r.width, r.y + part.y * r.height, part.width * r.width, part.height * r.height);
        // Cutting the texture coordinates by the same fractions crops the picture instead of
        // squeezing it: a part 0.25 wide of a 200 wide rectangle is 50 wide and shows the first
        // quarter of u.
        uvs = Rect(uvs.x + part.x * uvs.width, uvs.y + part.y * uvs.height, part.width * uvs.width,
                   part.height * uvs.height);
        if (clip) {
            // Masks clip in the canvas's axes (interface quads are not turned).
            const Vector3 a = toCanvas.MultiplyPoint(toWorld.MultiplyPoint({quad.xMin(), quad.yMin(), 0}));
            const Vector3 b = toCanvas.MultiplyPoint(toWorld.MultiplyPoint({quad.xMax(), quad.yMax(), 0}));
            const float w = b.x - a.x, h = b.y - a.y;
            // Keeps the fractions below from dividing by zero.
            if (w <= 0.0f || h <= 0.0f) return;
            const float x0 = std::max(a.x, clip->xMin()), x1 = std::min(b.x, clip->xMax());
            const float y0 = std::max(a.y, clip->yMin()), y1 = std::min(b.y, clip->yMax());
            if (x1 <= x0 || y1 <= y0) return;
            // The visible piece as fractions of the quad, usable for both the local rectangle and
            // the texture coordinates. A quad from 0 to 100 under a clip from 25 to 60 gives x
            // 0.25 and width 0.35.
            const Rect f((x0 - a.x) / w, (y0 - a.y) / h, (x1 - x0) / w, (y1 - y0) / h);
            quad = Rect(quad.x + f.x * quad.width, quad.y + f.y * quad.height, f.width * quad.width,
                        f.height * quad.height);
            uvs = Rect(uvs.x + f.x * uvs.width, uvs.y + f.y * uvs.height, f.width * uvs.width, f.height * uvs.height);
        }
        DrawItem item;
        item.objectName = o.name();
        item.source = &c;
        item.material = material ? std::move(material) : DefaultUIMaterial();
        item.renderQueue = item.material->renderQueue;
        item.mainTexture = std::move(texture);
        item.color = color;
        item.ui = true;
        item.transform = toWorld;
        const Vector3 corners[4] = {{quad.xMin(), quad.yMin(), 0}, {quad.xMin(), quad.yMax(), 0},
                                    {quad.xMax(), quad.yMax(), 0}, {quad.xMax(), quad.yMin(), 0}};
        const Vector2 t[4] = {{uvs.xMin(), uvs.yMin()}, {uvs.xMin(), uvs.yMax()},
                              {uvs.xMax(), uvs.yMax()}, {uvs.xMax(), uvs.yMin()}};
        for (std::size_t i = 0; i < 4; ++i) {
            item.world[i] = toWorld.MultiplyPoint(corners[i]);
            const Vector3 l = toCanvas.MultiplyPoint(item.world[i]);
            // The canvas rectangle spans the whole picture, wherever the camera stands. With x =
            // -960 and width 1920, a point at 480 maps to 1440 / 1920 x 2 - 1 = 0.5.
            item.ndc[i] = {(l.x - canvasRect.x) / canvasRect.width * 2.0f - 1.0f,
                           (l.y - canvasRect.y) / canvasRect.height * 2.0f - 1.0f};
            item.uv[i] = t[i];
        }
        ui.push_back(std::move(item));
    }

    // The part of an image's rectangle its fill shows (a radial fill is drawn whole).
    static Rect FillPart(const Image& img) {
        if (img.type != Image::Type::Filled || img.fillMethod == Image::FillMethod::Radial360) return Rect(0, 0, 1, 1);
        // An amount of 0 gives a part without area, which AddUIElement drops. With 0.25 from the
        // right the part starts at 0.75.
        const float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
        if (img.fillMethod == Image::FillMethod::Horizontal) {
            return img.fillOrigin == 1 ? Rect(1.0f - f, 0, f, 1) : Rect(0, 0, f, 1);
        }
        return img.fillOrigin == 1 ? Rect(0, 1.0f - f, 1, f) : Rect(0, 0, 1, f);
    }

    // Depth first, an object before its children, so children paint over their parent and later
    // siblings over earlier ones. Alpha and clip are passed by value: what an object changes
    // reaches its own subtree but not its siblings. An inactive object ends the walk for
    // everything below it.
    void WalkCanvas(const GameObject& o, const GameObject& canvas, const Rect& canvasRect, float alpha,
                    std::optional<Rect> clip = std::nullopt) {
        if (!o.activeInHierarchy()) return;
        for (const CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
            // Groups multiply down the tree: 0.5 inside 0.5 leaves 0.25.
            if (g->enabled()) alpha *= g->alpha;
        }
        if (const auto* mask = o.GetComponent<RectMask2D>(); mask && mask->enabled() && o.rectTransform()) {
            const Matrix4x4 toCanvas = canvas.transform().worldToLocalMatrix();
            const auto corners = o.rectTransform()->WorldCorners();
            const Vector3 a = toCanvas.MultiplyPoint(corners[0]), b = toCanvas.MultiplyPoint(corners[2]);
            // Minimum and absolute difference give a proper rectangle even when the mask is
            // mirrored in the canvas's axes.
            Rect m(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
            if (clip) {
                const float x0 = std::max(m.xMin(), clip->xMin()), x1 = std::min(m.xMax(), clip->xMax());
                const float y0 = std::max(m.yMin(), clip->yMin()), y1 = std::min(m.yMax(), clip->yMax());
                // Nested masks intersect. Disjoint ones, such as 0 to 100 and 150 to 200, would
                // give a negative width; it becomes 0, and AddUIElement then finds no overlap.
                m = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
            }
            // Set before the components are visited, so a mask also clips the pictures on its own
            // object.
            clip = m;
        }
        // Culls returning true means the camera draws the layer. A layer it leaves out hides only
        // this object's components; the children are still walked and tested by their own layers.
        if (camera != nullptr && camera->Culls(o.layer())) {
            for (std::size_t i = 0; i < o.componentCount(); ++i) {
                const Component& c = o.component(i);
                if (!c.isActiveAndEnabled()) continue;
                if (const auto* raw = dynamic_cast<const RawImage*>(&c)) {
                    Color col = raw->color;
                    col.a *= alpha;
                    AddUIElement(o, canvas, canvasRect, c, raw->material, raw->texture, raw->uvRect, col,
                                 Rect(0, 0, 1, 1), clip);
                } else if (const auto* img = dynamic_cast<const Image*>(&c)) {
                    Color col = img->color * img->tint;
                    col.a *= alpha;
                    // An image without a sprite still adds its quad, with no texture and its
                    // colour alone.
                    std::shared_ptr<Texture> tex;
                    Rect uvs(0, 0, 1, 1);
                    if (const auto& sprite = img->activeSprite(); sprite && sprite->texture) {
                        tex = sprite->texture;
                        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
                        const Rect& r = sprite->rect;
                        uvs = Rect(r.x / tw, r.y / th, r.width / tw, r.height / th);
                    }
                    AddUIElement(o, canvas, canvasRect, c, img->material, tex, uvs, col, FillPart(*img), clip);
                } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
                    // Text goes into the same list, so it keeps its place between the images
                    // before and after it.
                    AppendTextDrawItems(*text, canvas, canvasRect, alpha, ui, clip);
                }
            }
        }
        for (const GameObject* child : o.children()) WalkCanvas(*child, canvas, canvasRect, alpha, clip);
    }
};

// Render queue, then depth back to front, then creation order.
void SortWorldDraws(std::vector<DrawItem>& draws) {
    std::stable_sort(draws.begin(), draws.end(), [](const DrawItem& a, const DrawItem& c) {
        if (a.renderQueue != c.renderQueue) return a.renderQueue < c.renderQueue;
        if (a.depth != c.depth) return a.depth > c.depth;
        return a.creation < c.creation;
    });
}

}  // namespace

// Draws a given list without a camera: layers and the renderers' own enabled flags are not
// consulted, only null entries and inactive objects are left out. Without a target the pass is 1 x
// 1.
RenderPass BuildRenderersPass(std::span<const Renderer* const> renderers, const Matrix4x4& view,
                              std::shared_ptr<RenderTexture> target, std::string name) {
    RenderPass pass;
    pass.cameraName = std::move(name);
    pass.width = target ? std::max(target->width(), 1) : 1;
    pass.height = target ? std::max(target->height(), 1) : 1;
    // Must follow the size reads above, since the move leaves target null.
    pass.target = std::move(target);
    PassBuilder b;
    b.view = view;
    // One view unit covers one pixel: a 320 wide target shows x from -160 to 160.
    b.halfW = static_cast<float>(pass.width) / 2.0f;
    b.halfH = static_cast<float>(pass.height) / 2.0f;
    for (const Renderer* r : renderers) {
        if (r != nullptr && r->gameObject().activeInHierarchy()) b.AddRenderer(*r);
    }
    SortWorldDraws(b.world);
    pass.draws = std::move(b.world);
    // Numbered after sorting, so order is the final position in the pass.
    for (std::size_t i = 0; i < pass.draws.size(); ++i) pass.draws[i].order = i;
    return pass;
}

RenderPass BuildRenderPass(const Camera& camera, std::int32_t targetWidth, std::int32_t targetHeight) {
    RenderPass pass;
    pass.width = std::max(targetWidth, 1);
    pass.height = std::max(targetHeight, 1);
    pass.target = camera.targetTexture;
    pass.clear = camera.clearFlags == CameraClearFlags::SolidColor;
    pass.clearColor = camera.backgroundColor;
    const GameObject& camObj = camera.gameObject();
    pass.cameraName = camObj.name();

    PassBuilder b{&camera, camObj.transform().worldToLocalMatrix(), 1.0f, 1.0f, {}, {}};
    b.halfH = camera.orthographicSize > 0.0f ? camera.orthographicSize : 1.0f;
    // The height is fixed by the camera and the width follows the target's shape: size 540 on 1920
    // x 1080 gives 540 x 1920 / 1080 = 960.
    b.halfW = b.halfH * static_cast<float>(pass.width) / static_cast<float>(pass.height);

    const Scene& scene = camObj.scene();
    for (const Renderer* r : scene.FindAllOfType<Renderer>()) {
        if (!r->isActiveAndEnabled() || !camera.Culls(r->gameObject().layer())) continue;
        b.AddRenderer(*r);
    }
    SortWorldDraws(b.world);

    std::vector<const Canvas*> canvases;
    for (const Canvas* canvas : scene.FindAllOfType<Canvas>()) {
        // A canvas is drawn only by the camera it names; one with no worldCamera enters no pass
        // built here.
        if (!canvas->isActiveAndEnabled() || canvas->worldCamera != &camera) continue;
        if (canvas->renderMode == CanvasRenderMode::WorldSpace) continue;
        const GameObject* parent = canvas->gameObject().parent();
        // WalkCanvas descends into nested canvases as ordinary children, so listing them here too
        // would draw them twice. Their own sortingOrder therefore has no effect on this order.
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // drawn with its root canvas
        canvases.push_back(canvas);
    }
    // Higher sortingOrder paints later, hence on top; equal values keep the order in which the
    // scene lists them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* c) { return a->sortingOrder < c->sortingOrder; });
    for (const Canvas* canvas : canvases) {
        const GameObject& o = canvas->gameObject();
        const RectTransform* rt = o.rectTransform();
        if (!rt) continue;
        b.WalkCanvas(o, o, rt->rect(), 1.0f);
    }

    pass.draws = std::move(b.world);
    // Interface quads follow all world quads whatever their render queue, so canvases lie over the
    // world within one camera.
    for (DrawItem& item : b.ui) pass.draws.push_back(std::move(item));
    for (std::size_t i = 0; i < pass.draws.size(); ++i) pass.draws[i].order = i;
    return pass;
}

RenderDevice::~RenderDevice() {
    // Leaves no dangling pointer behind, and does not disturb another device that has become
    // current meanwhile.
    if (CurrentSlot() == this) CurrentSlot() = nullptr;
}

RenderDevice* RenderDevice::Current() { return CurrentSlot(); }

void RenderDevice::SetCurrent(RenderDevice* device) { CurrentSlot() = device; }

// Does not ask whether the camera is enabled; RenderFrame filters for that, so a direct call
// renders a disabled camera too. The count rises only once DrawPass has returned.
void RenderDevice::RenderCamera(Camera& camera) {
    std::int32_t w = screenWidth(), h = screenHeight();
    if (camera.targetTexture) {
        camera.targetTexture->Create();
        w = camera.targetTexture->width();
        h = camera.targetTexture->height();
    }
    DrawPass(BuildRenderPass(camera, w, h));
    camera.CountRender();
}

void RenderDevice::RenderFrame(const Scene& scene) {
    // Set before any camera draws, so all passes of the frame see the same time.
    Shader::SetGlobalFloat("_Time", scene.clock().time());
    BeginFrame();
    std::vector<Camera*> cameras;
    for (Camera* c : scene.FindAllOfType<Camera>()) {
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    }
    // Lower depth renders first. A camera filling a render texture needs a lower depth than the
    // camera showing it for the new picture to appear in the same frame.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cameras) RenderCamera(*c);
    EndFrame();
    ++frames_;
}

// Without a current device nothing is copied and the destination keeps its contents.
void CopyTexture(const RenderTexture& source, Texture& destination) {
    if (RenderDevice* device = RenderDevice::Current()) device->CopyTexture(source, destination);
}

// Gives straight, not premultiplied, alpha and keeps the texture's bottom-up rows.
std::vector<std::uint8_t> ToRgba(const Texture& texture) {
    const std::size_t n = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
    std::vector<std::uint8_t> out(n * 4u, 0);
    // The CPU copy may be empty, never written or dropped after an upload. The result is then
    // transparent black, and the loop never reads past the bytes.
    if (texture.pixels.size() != texture.byteSize()) return out;
    const std::uint8_t* p = texture.pixels.data();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* o = out.data() + i * 4u;
        switch (texture.format()) {
            case TextureFormat::ARGB32:
                o[0] = p[i * 4 + 1], o[1] = p[i * 4 + 2], o[2] = p[i * 4 + 3], o[3] = p[i * 4];
                break;
            case TextureFormat::RGBA32:
                o[0] = p[i * 4], o[1] = p[i * 4 + 1], o[2] = p[i * 4 + 2], o[3] = p[i * 4 + 3];
                break;
            case TextureFormat::RGB24:
                o[0] = p[i * 3], o[1] = p[i * 3 + 1], o[2] = p[i * 3 + 2], o[3] = 255;
                break;
        }
    }
    return out;
}

namespace {

// n pixels of 4 bytes (A R G B, or R G B A) to premultiplied R G B A: a pixel at a time as a
// little-endian word, without branches, so that the compiler runs the loop in vector registers
// (red and blue in two 16-bit lanes of one product, green in another). Each colour becomes
// c x a / 255 rounded to the nearest byte.
template <bool Argb>
[[gnu::optimize("O3")]] void PremultiplyWords(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                                               std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t w;
        // memcpy reads four bytes at any alignment without breaking the aliasing rules.
        std::memcpy(&w, in + i * 4u, 4);
        // A, R, G, B loads as A | R << 8 | G << 16 | B << 24; rotating right by 8 bits moves alpha
        // to the top and red to the bottom.
        const std::uint32_t x = Argb ? (w >> 8) | (w << 24) : w;  // R | G << 8 | B << 16 | A << 24
        const std::uint32_t a = x >> 24;
        // The largest lane value is 255 x 255 + 128 = 65153, below 65536, so red never carries
        // into blue's lane.
        std::uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
        // With t = c x a + 128, (t + (t >> 8)) >> 8 is the rounded division by 255. For c = 200
        // and a = 128, t = 25728, and (25728 + 100) >> 8 = 100. The masks remove bits that the
        // shifts bring down from the blue lane into the red one.
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t g = ((x >> 8) & 0xFFu) * a + 0x80u;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        const std::uint32_t r = rb | (g << 8) | (a << 24);
        std::memcpy(out + i * 4u, &r, 4);
    }
}

}  // namespace

// Takes the caller's buffer so that repeated uploads can reuse its capacity.
void ToPremultipliedRgba(const Texture& texture, std::vector<std::uint8_t>& out) {
    const std::size_t n = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
    out.resize(n * 4u);
    if (texture.pixels.size() != texture.byteSize()) {
        // resize keeps bytes from an earlier use, so they have to be cleared explicitly.
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    const std::uint8_t* p = texture.pixels.data();
    std::uint8_t* o = out.data();
    if (texture.format() == TextureFormat::RGB24) {
        // Alpha is 255 throughout, which leaves colours unchanged by premultiplying, so a plain
        // copy is enough.
        for (std::size_t i = 0; i < n; ++i, p += 3, o += 4) o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
        return;
    }
    if (texture.format() == TextureFormat::ARGB32) {
        PremultiplyWords<true>(p, o, n);
    } else {
        PremultiplyWords<false>(p, o, n);
    }
}

// Works in place; one to three bytes after the last whole pixel stay as they are. Rounding loses
// detail at low alpha, so a round trip is not exact: 200 at alpha 128 is stored as 100 and returns
// as (25500 + 64) / 128 = 199.
void Unpremultiply(std::span<std::uint8_t> rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        std::uint8_t* p = rgba.data() + i;
        const std::uint32_t a = p[3];
        if (a == 255) continue;
        // No colour can be recovered at alpha 0, and the division below would fail.
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        // A colour above its alpha is not valid premultiplied data, yet can occur: 200 at alpha
        // 100 gives 510, which the limit holds at 255 instead of letting the byte wrap.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255u, (p[c] * 255u + a / 2u) / a));
    }
}

}  // namespace bramble::platform
