/*
 * Stacks up to six sprite layers in front of an off-screen camera and turns them into one picture.
 * AddLayer resolves a name to a face-part cell or a whole image, hands it to that layer, and for
 * whole images widens a shared bounding box. CreateTex sizes the output from that box, renders,
 * copies the result into a pooled texture and then calls Reset, so layers must be added anew for
 * the next picture. Without a render device, DrawLayers does the blending on the CPU from the same
 * layer transforms, sprites and materials.
 */
#include "media/image/image_composite.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/render_shaders.h"
#include "platform/scene.h"

namespace bramble {

namespace {

// Looks through the scene's root objects alone, not their children, and gives the first with that
// name, or null.
platform::GameObject* RootNamed(platform::Scene& scene, std::string_view name) {
    for (platform::GameObject* root : scene.roots()) {
        if (root->name() == name) return root;
    }
    return nullptr;
}

// Makes a fresh material at each call, so its texture offset and scale can be changed without
// moving the window of another user of the same shader.
std::shared_ptr<platform::Material> OwnMaterial(std::string_view shader) {
    return std::make_shared<platform::Material>(platform::Shader::Find(shader), std::string(shader));
}

// Clamps to 0..1 before scaling, so a tint above 1 saturates instead of wrapping; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// --- ImgLayer ---

ImageComposite::ImgLayer::ImgLayer(ImageComposite& p, std::int32_t curid) : layernum(curid), parent_(p) {
    // The range check comes first, so a group with too few children ends in the exception below
    // and not in an out-of-range child lookup.
    if (static_cast<std::size_t>(curid) < p.compobj_.childCount()) layerobj = p.compobj_.child(static_cast<std::size_t>(curid));
    if (layerobj == nullptr) {
        throw MissingMember("\"compgrp\" has no layer object " + std::to_string(curid));
    }
    sr = layerobj->GetComponent<platform::SpriteRenderer>();
    if (sr == nullptr) sr = &layerobj->AddComponent<platform::SpriteRenderer>();
}

ImageComposite::ImgLayer::~ImgLayer() {
    // The images held go back with their counts; a failure must not escape a destructor.
    try {
        ImageData::Release(image_);
    } catch (const std::exception& e) {
        log::Error(std::string("Releasing a composite layer's image failed: ") + e.what());
    }
}

void ImageComposite::ImgLayer::SetShader(const ImageData& image) {
    switch (image.layermode) {
        case ImageData::Mode::Normal: sr->SetSharedMaterial(parent_.staticMaterial_); return;
        case ImageData::Mode::Multiply: sr->SetSharedMaterial(parent_.multiplyMaterial_); return;
    }
    throw std::invalid_argument("Invalid layer mode");
}

// Binds an image to this layer, or empties the layer on null. The held reference, the sprite, the
// material and the transform change together here, and SetImageDataSubsect builds on the result.
void ImageComposite::ImgLayer::SetImageData(std::shared_ptr<ImageData> idata, platform::Vector2 offset) {
    // The same image again keeps its one count; another one gives the held one back first.
    const bool same = idata && idata == image_;
    if (!same) ImageData::Release(image_);
    ownMaterial_.reset();
    platform::Transform& t = layerobj->transform();
    // Depth is the negated layer number, so layer 3 sits at z = -3, in front of layer 2.
    const float depth = -static_cast<float>(layernum);
    if (idata) {
        layerobj->SetActive(true);
        t.SetLocalPosition(platform::Vector3(offset.x, offset.y, depth));
        t.SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
        // Layers are composed at their texture's resolution; the composite itself is drawn at its
        // logical size.
        if (idata->sprite && idata->sprite->pixelsPerUnit != 1.0f) {
            // The sprite belongs to the image and may be shared, so the scale is changed on a
            // copy; writing to the original would resize it wherever else it is drawn.
            auto unscaled = std::make_shared<platform::Sprite>(*idata->sprite);
            unscaled->pixelsPerUnit = 1.0f;
            sr->sprite = std::move(unscaled);
        } else {
            sr->sprite = idata->sprite;
        }
        scalever_ = idata->scalever;
        if (!same) {
            // The count goes up before the pointer is moved into image_; from then on idata is
            // empty, which is why SetShader below reads image_.
            idata->RefUp(parent_.imaging_.now());
            image_ = std::move(idata);
        }
        SetShader(*image_);
        return;
    }
    layerobj->SetActive(false);
    t.SetLocalPosition(platform::Vector3(0.0f, 0.0f, depth));
    t.SetLocalScale(platform::Vector3(1.0f, 1.0f, 1.0f));
    sr->sprite = nullptr;
    scalever_ = 1;
    // An emptied layer may still hold a face part's material, so its window is put back to the
    // full texture.
    if (auto material = sr->drawnMaterial()) {
        material->mainTextureOffset = platform::Vector2(0.0f, 0.0f);
        material->mainTextureScale = platform::Vector2(1.0f, 1.0f);
    }
}

// Shows one cell by drawing the whole sheet sprite shrunk to the cell's size, with the material's
// texture window narrowed to that cell.
void ImageComposite::ImgLayer::SetImageDataSubsect(std::shared_ptr<ImageData> idata, const Imaging::FaceDef& face,
                                                   std::int32_t pos) {
    // The size is read before idata is moved away in the call below; a null sheet counts as 0 by 0
    // and leaves the layer empty.
    const std::int32_t sheetW = idata ? idata->width() : 0;
    const std::int32_t sheetH = idata ? idata->height() : 0;
    SetImageData(std::move(idata), platform::Vector2(0.0f, 0.0f));
    if (!image_ || sheetW <= 0 || sheetH <= 0) return;
    // A material of our own for this use, kept (and freed) with the layer's image.
    ownMaterial_ = OwnMaterial(platform::shaders::kTexStatic);
    // Must follow SetImageData, which drops the previous own material and puts the shared one for
    // the layer mode on the renderer.
    sr->SetSharedMaterial(ownMaterial_);

    const float w = face.w;
    const float h = face.h;
    // Cells are numbered left to right, then down. On a 1024 wide sheet with 256 wide cells there
    // are 4 columns, so cell 6 is row 1, column 2. A zero cell width gives 0 columns, and the
    // tests keep both divisions from dividing by zero.
    const std::int32_t columns = face.w == 0 ? 0 : sheetW / face.w;
    const std::int32_t row = columns == 0 ? 0 : pos / columns;
    const std::int32_t column = pos - row * columns;
    const auto fw = static_cast<float>(sheetW);
    const auto fh = static_cast<float>(sheetH);
    // Rows count from the top while texture coordinates run upwards, hence the subtraction from 1.
    // For row 1, column 2 of 256 by 128 cells on a 1024 by 512 sheet the offset is (0.5, 0.5) and
    // the scale (0.25, 0.25).
    ownMaterial_->mainTextureOffset = platform::Vector2(w * static_cast<float>(column) / fw,
                                                        1.0f - (h * static_cast<float>(row) + h) / fh);
    ownMaterial_->mainTextureScale = platform::Vector2(w / fw, h / fh);
    platform::Transform& t = layerobj->transform();
    // face.x and face.y are measured from the top left of a base sw by sh in size and centred on
    // the origin, while the position set here is the cell's centre. With sw 400, w 100 and x 50
    // the centre lands at -100, so the cell's left edge is at -150, 50 in from the base's edge at
    // -200.
    t.SetLocalPosition(platform::Vector3((w - static_cast<float>(face.sw)) / 2.0f + static_cast<float>(face.x),
                                         -static_cast<float>(face.y) - (h - static_cast<float>(face.sh)) / 2.0f,
                                         -static_cast<float>(layernum)));
    t.SetLocalScale(platform::Vector3(w / fw, h / fh, 1.0f));
}

// --- ImageComposite ---

namespace {
platform::GameObject& NeedGroup(platform::Scene& scene) {
    platform::GameObject* group = RootNamed(scene, "compgrp");
    if (group == nullptr) throw MissingMember("The scene has no object \"compgrp\".");
    return *group;
}
// A missing object and an object without a camera component end in the same exception.
platform::Camera& NeedCamera(platform::Scene& scene) {
    platform::GameObject* object = RootNamed(scene, "CompCam");
    platform::Camera* camera = object != nullptr ? object->GetComponent<platform::Camera>() : nullptr;
    if (camera == nullptr) throw MissingMember("The scene has no camera \"CompCam\".");
    return *camera;
}
}  // namespace

ImageComposite::ImageComposite(Imaging& imaging, platform::Scene& scene)
    : ImageComposite(imaging, NeedGroup(scene), NeedCamera(scene)) {}

// The materials and layers are built first, then moved to the engine layer, then emptied by Reset,
// so the warm-up render runs with the layers inactive.
ImageComposite::ImageComposite(Imaging& imaging, platform::GameObject& compgrp, platform::Camera& camera)
    : imaging_(imaging), rcam_(camera), compobj_(compgrp) {
    staticMaterial_ = OwnMaterial(platform::shaders::kStatic);
    multiplyMaterial_ = OwnMaterial(platform::shaders::kStaticMul);
    for (std::int32_t i = 0; i < kLayers; ++i) layers_[static_cast<std::size_t>(i)] = std::make_unique<ImgLayer>(*this, i);
    // The layers live on an engine layer of their own that only the composite camera sees.
    compobj_.SetLayer(kEngineLayer);
    for (auto& layer : layers_) layer->layerobj->SetLayer(kEngineLayer);
    // The mask has bit 30 alone set, so objects on other engine layers stay out of the composite.
    rcam_.cullingMask = 1u << static_cast<std::uint32_t>(kEngineLayer);
    rcam_.backgroundColor = platform::Color::clear();
    Reset();
    // Warm-up: one render into a small target.
    auto warm = std::make_shared<platform::RenderTexture>(16, 32, 0);
    auto previous = rcam_.targetTexture;
    rcam_.targetTexture = warm;
    rcam_.gameObject().SetActive(true);
    rcam_.Render();
    rcam_.gameObject().SetActive(false);
    // The former target goes back before the warm-up texture is released, so the camera is not
    // left pointing at a released one.
    rcam_.targetTexture = previous;
    warm->Release();
}

ImageComposite::~ImageComposite() = default;

// A null argument keeps the material in use. Layers pick their material up in SetShader, so a swap
// shows from the next image set on a layer, not on those already filled.
void ImageComposite::SetMaterials(std::shared_ptr<platform::Material> normal,
                                  std::shared_ptr<platform::Material> multiply) {
    if (normal) staticMaterial_ = std::move(normal);
    if (multiply) multiplyMaterial_ = std::move(multiply);
}

// Widens the box to take in a point. Reset starts the box at the origin, so the origin stays
// inside it: a single 100 by 100 image at offset (200, 0) gives x from 0 to 250, not 150 to 250.
void ImageComposite::Grow(platform::Vector3 p) {
    areaMin_ = platform::Vector3(std::min(areaMin_.x, p.x), std::min(areaMin_.y, p.y), std::min(areaMin_.z, p.z));
    areaMax_ = platform::Vector3(std::max(areaMax_.x, p.x), std::max(areaMax_.y, p.y), std::max(areaMax_.z, p.z));
}

void ImageComposite::AddLayer(std::string_view fname, std::int32_t layerIdx, platform::Vector2 offset) {
    if (layerIdx < 0 || layerIdx >= kLayers) throw std::out_of_range("Composite layer out of range");
    building_ = true;
    ImgLayer& layer = *layers_[static_cast<std::size_t>(layerIdx)];
    auto face = imaging_.faceidx.find(fname);
    // A face part with hi-res pictures allowed is the hi-res twin's cell; a part without a twin
    // is then looked up as a picture of its own name.
    std::optional<std::uint32_t> entry;
    if (face != imaging_.faceidx.end()) {
        if (imaging_.neverHi) {
            entry = face->second;
        } else if (auto hi = imaging_.faceidx.find("hi/" + std::string(fname)); hi != imaging_.faceidx.end()) {
            entry = hi->second;
        }
    }
    // The entry packs two numbers: the upper 16 bits index facedef and the lower 16 bits are the
    // cell, so 0x00020005 is cell 5 of definition 2. An index beyond the table falls through to
    // the picture lookup.
    if (entry) {
        const std::size_t def = *entry >> 16;
        if (def < imaging_.facedef.size()) {
            const Imaging::FaceDef& sheetDef = imaging_.facedef[def];
            auto sheet = imaging_.ImgCacheGrabFile(sheetDef.id);
            if (!sheet) log::Warning("Face-part sheet \"" + sheetDef.id + "\" is missing");
            layer.SetImageDataSubsect(std::move(sheet), sheetDef, static_cast<std::int32_t>(*entry & 0xFFFFu));
            // Face parts do not widen the box, so they show only as far as the box of the whole
            // images, plus padding, reaches.
            return;
        }
    }
    auto image = imaging_.ImgCacheGrabFile(fname);
    if (!image) image = imaging_.ImgCacheGrabFile("black");
    // Passed as a copy, because the size is still needed below for the box.
    layer.SetImageData(image, offset);
    if (!image || !image->tx) return;
    const float hw = static_cast<float>(image->width()) / 2.0f;
    const float hh = static_cast<float>(image->height()) / 2.0f;
    Grow(platform::Vector3(offset.x - hw, offset.y - hh, 0.0f));
    Grow(platform::Vector3(offset.x + hw, offset.y + hh, 0.0f));
}

// Setting null on the layers is what gives their image references back. CreateTex ends here too,
// whether or not it produced a picture.
void ImageComposite::Reset() {
    for (auto& layer : layers_) layer->SetImageData(nullptr, platform::Vector2(0.0f, 0.0f));
    activelayers = 0;
    areaMin_ = areaMax_ = platform::Vector3(0.0f, 0.0f, 0.0f);
    building_ = false;
}

// The other methods do not take this lock themselves, so the caller brackets the whole run of
// AddLayer and CreateTex with it. The mutex is not recursive: the thread that locked it must not
// lock again and must be the one to unlock.
void ImageComposite::Using(bool locking) {
    if (locking) {
        mutex_.lock();
    } else {
        mutex_.unlock();
    }
}

std::shared_ptr<platform::Texture> ImageComposite::CreateTex(bool allowpad, std::int32_t& pad, std::int32_t& scalever,
                                                             std::shared_ptr<platform::RenderTexture>& comprt) {
    auto width = static_cast<std::int32_t>(areaMax_.x - areaMin_.x);
    auto height = static_cast<std::int32_t>(areaMax_.y - areaMin_.y);
    pad = 0;
    // A full 1920 by 1080 picture stays unpadded. Others grow by kPad in both directions, so 800
    // by 600 becomes 804 by 604; as the camera stays centred, that is a margin of 2 pixels on each
    // side.
    if (allowpad && !(width == 1920 && height == 1080)) {
        pad = kPad;
        width += kPad;
        height += kPad;
    }
    // Read now because Reset sets the layers' value back to 1.
    scalever = layers_[0]->scalever();
    comprt.reset();
    // This exit comes before a render texture is taken from the pool, so there is nothing to hand
    // back.
    if (width <= 0 || height <= 0) {
        log::Warning("A composite with nothing of a size to draw gives no picture");
        Reset();
        return nullptr;
    }
    const platform::Vector3 centre((areaMin_.x + areaMax_.x) / 2.0f, (areaMin_.y + areaMax_.y) / 2.0f, 0.0f);

    auto rt = CompositeTexturePool::GetRT({width, height});
    auto previous = rcam_.targetTexture;
    rcam_.targetTexture = rt;
    // The orthographic size is half the visible height, so one world unit covers one pixel of the
    // target.
    rcam_.orthographicSize = static_cast<float>(height) / 2.0f;
    platform::Transform& camera = rcam_.gameObject().transform();
    const platform::Vector3 kept = camera.localPosition();
    // Centres the view on the box but keeps z, so the camera's distance to the layers is
    // unchanged.
    camera.SetLocalPosition(platform::Vector3(centre.x, centre.y, kept.z));
    // The copy from the render texture into a texture of the same size. With a render device
    // the camera draws on it and the device copies; without one (headless) the layers are drawn
    // here the same way.
    auto tex = CompositeTexturePool::GetTex({width, height});
    platform::RenderDevice* device = platform::RenderDevice::Current();
    rcam_.gameObject().SetActive(true);
    rcam_.Render();
    if (device == nullptr) DrawLayers(*rt, centre);
    rcam_.gameObject().SetActive(false);
    rcam_.targetTexture = previous;
    if (device != nullptr) {
        platform::CopyTexture(*rt, *tex);
    } else {
        tex->pixels.resize(rt->pixels.size());
        for (std::size_t i = 0; i + 3 < rt->pixels.size(); i += 4) {
            // Rotates the bytes from A R G B in the render texture to R G B A in the result.
            tex->pixels[i] = rt->pixels[i + 1];
            tex->pixels[i + 1] = rt->pixels[i + 2];
            tex->pixels[i + 2] = rt->pixels[i + 3];
            tex->pixels[i + 3] = rt->pixels[i];
        }
        // The layers were blended as premultiplied colours, as a device blends them; the
        // texture keeps straight alpha.
        platform::Unpremultiply(tex->pixels);
        tex->Touch();
    }
    // Handed back only after the copy, since the pool may give it out again; comprt therefore
    // stays null for the caller.
    CompositeTexturePool::Put(std::move(rt));
    Reset();
    tex->filterMode = platform::FilterMode::Bilinear;
    return tex;
}

// CPU version of the camera's render: for each layer it works out the quad in world units, clips
// it to the target, samples the nearest texel and blends. It needs the layers still filled, so
// CreateTex calls it before Reset.
void ImageComposite::DrawLayers(platform::RenderTexture& target, platform::Vector3 centre) const {
    const std::int32_t W = target.width();
    const std::int32_t H = target.height();
    // The target starts cleared to transparent black; bytes A R G B, colours premultiplied.
    target.pixels.assign(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4u, 0);
    // World position of the target's lower left corner. Target pixel ox has its centre at left0 +
    // ox + 0.5.
    const float left0 = centre.x - static_cast<float>(W) / 2.0f;
    const float bottom0 = centre.y - static_cast<float>(H) / 2.0f;
    const platform::Vector3 group = compobj_.transform().localPosition();
    std::vector<std::int32_t> columns;
    // Higher layer numbers sit nearer the camera: draw from 0 up.
    for (const auto& layerPtr : layers_) {
        const ImgLayer& layer = *layerPtr;
        if (!layer.layerobj->activeSelf() || !layer.sr->sprite || !layer.sr->sprite->texture) continue;
        const platform::Sprite& sprite = *layer.sr->sprite;
        const platform::Texture& tex = *sprite.texture;
        // A texture whose pixel data is shorter than its size calls for is skipped, as the row
        // reads below would run past its end.
        if (tex.pixels.size() < static_cast<std::size_t>(tex.width()) * static_cast<std::size_t>(tex.height()) * 4u) continue;
        const platform::Vector3 pos = layer.layerobj->transform().localPosition();
        const platform::Vector3 scale = layer.layerobj->transform().localScale();
        const float ppu = sprite.pixelsPerUnit > 0.0f ? sprite.pixelsPerUnit : 1.0f;
        const float qw = sprite.rect.width * scale.x / ppu;
        const float qh = sprite.rect.height * scale.y / ppu;
        // Also keeps the divisions by qw and qh below from dividing by zero.
        if (qw <= 0.0f || qh <= 0.0f) continue;
        const float qx = group.x + pos.x - qw * sprite.pivot.x;
        const float qy = group.y + pos.y - qh * sprite.pivot.y;
        const auto material = layer.sr->drawnMaterial();
        const platform::Vector2 off = material ? material->mainTextureOffset : platform::Vector2(0.0f, 0.0f);
        const platform::Vector2 st = material ? material->mainTextureScale : platform::Vector2(1.0f, 1.0f);
        const bool multiply = layer.image() && layer.image()->layermode == ImageData::Mode::Multiply;
        const platform::Color tint = layer.sr->color;
        const bool plainTint = tint == platform::Color::white();
        const bool argb = tex.format() == platform::TextureFormat::ARGB32;
        // Rounding outwards takes in partly covered pixels; the u and v tests then drop those
        // whose centre lies outside the quad.
        const std::int32_t x0 = std::max(0, static_cast<std::int32_t>(std::floor(qx - left0)));
        const std::int32_t x1 = std::min(W, static_cast<std::int32_t>(std::ceil(qx + qw - left0)));
        const std::int32_t y0 = std::max(0, static_cast<std::int32_t>(std::floor(qy - bottom0)));
        const std::int32_t y1 = std::min(H, static_cast<std::int32_t>(std::ceil(qy + qh - bottom0)));
        if (x0 >= x1 || y0 >= y1) continue;
        const float tw = static_cast<float>(tex.width());
        const float th = static_cast<float>(tex.height());
        // The source column of every target column (nearest texel), -1 outside the quad.
        columns.assign(static_cast<std::size_t>(x1 - x0), -1);
        for (std::int32_t ox = x0; ox < x1; ++ox) {
            const float u = (left0 + static_cast<float>(ox) + 0.5f - qx) / qw;
            if (u < 0.0f || u >= 1.0f) continue;
            // Applies the material's window as a shader would. For a 1024 wide sheet with offset
            // 0.5 and scale 0.25 drawn 256 wide, the pixel 127 in from the quad's left has u =
            // 127.5 / 256, which maps to texel 639, that is 127 into the cell that starts at 512.
            const float tu = ((sprite.rect.x + u * sprite.rect.width) / tw) * st.x + off.x;
            columns[static_cast<std::size_t>(ox - x0)] =
                std::clamp(static_cast<std::int32_t>(std::floor(tu * tw)), 0, tex.width() - 1);
        }
        for (std::int32_t oy = y0; oy < y1; ++oy) {
            // Row 0 is the bottom one in both target and source, so no vertical flip is needed.
            const float v = (bottom0 + static_cast<float>(oy) + 0.5f - qy) / qh;
            if (v < 0.0f || v >= 1.0f) continue;
            const float tv = ((sprite.rect.y + v * sprite.rect.height) / th) * st.y + off.y;
            const auto sy = std::clamp(static_cast<std::int32_t>(std::floor(tv * th)), 0, tex.height() - 1);
            const std::uint8_t* srcRow = tex.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(tex.width()) * 4u;
            std::uint8_t* dstRow = target.pixels.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(W) * 4u;
            for (std::int32_t ox = x0; ox < x1; ++ox) {
                const std::int32_t sx = columns[static_cast<std::size_t>(ox - x0)];
                if (sx < 0) continue;
                const std::uint8_t* p = srcRow + static_cast<std::size_t>(sx) * 4u;
                std::uint8_t* d = dstRow + static_cast<std::size_t>(ox) * 4u;
                std::uint8_t a = argb ? p[0] : p[3];
                std::uint8_t r = argb ? p[1] : p[0];
                std::uint8_t g = argb ? p[2] : p[1];
                std::uint8_t b = argb ? p[3] : p[2];
                if (!plainTint) {
                    r = Byte(r / 255.0f * tint.r);
                    g = Byte(g / 255.0f * tint.g);
                    b = Byte(b / 255.0f * tint.b);
                    a = Byte(a / 255.0f * tint.a);
                }
                if (multiply) {
                    // dst x src, faded toward no change by the source's alpha.
                    auto mul = [a](std::uint8_t dst, std::uint8_t src) {
                        // With a = 128, src = 100 and dst = 200, m is 45185 and the result 139. A
                        // source alpha of 0 gives m = 255 * 255, which leaves dst as it is.
                        const int m = 255 * 255 - a * (255 - src);  // 255 x (1 + (src - 1) x alpha), x 255
                        return static_cast<std::uint8_t>((dst * m + 255 * 255 / 2) / (255 * 255));
                    };
                    d[1] = mul(d[1], r);
                    d[2] = mul(d[2], g);
                    d[3] = mul(d[3], b);
                    // The target's alpha is left alone, so multiplying over empty pixels leaves
                    // them transparent.
                    continue;
                }
                // Shortcut for opaque texels; the blend below would give the same bytes.
                if (a == 255) {
                    d[0] = 255;
                    d[1] = r;
                    d[2] = g;
                    d[3] = b;
                    continue;
                }
                if (a == 0) continue;
                const int ia = 255 - a;
                // Source-over blend into premultiplied colours, where adding 127 rounds to
                // nearest. With a = 128 and r = 200 over an opaque red of 100, alpha stays 255 and
                // red becomes 150.
                d[0] = static_cast<std::uint8_t>(a + (d[0] * ia + 127) / 255);
                d[1] = static_cast<std::uint8_t>((r * a + d[1] * ia + 127) / 255);
                d[2] = static_cast<std::uint8_t>((g * a + d[2] * ia + 127) / 255);
                d[3] = static_cast<std::uint8_t>((b * a + d[3] * ia + 127) / 255);
            }
        }
    }
}

}  // namespace bramble
