/*
 * Draws passes in software and keeps the resulting pixels, so that read-backs and copies work
 * without a graphics API. DrawPass picks the target, clears it if asked and hands each item to
 * Draw, which fetches the picture to sample through Data. Data is where a texture's CPU bytes
 * become a premultiplied buffer, and Upload goes through it too. ReadPixels and Contents turn a
 * copy back to straight alpha. Passes gather in current_ until EndFrame makes them the last frame.
 */
#include "platform/recording_device.h"

#include "platform/render_shaders.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/background_free.h"

namespace bramble::platform {

// Hangs on its texture and is found again by dynamic_cast, which gives null when there is none.
// The size is kept here so that Data can notice when the texture has changed shape.
struct RecordingDevice::Buffer final : DeviceTexture {
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    // A full-screen picture's bytes are freed off the main thread.
    ~Buffer() override { BackgroundFree::Bytes(std::move(rgba)); }
    std::int32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
};

namespace {

struct Rgba {
    float r, g, b, a;
};

// The hue ring's colour at `hue` (0..12 around the circle), as the GL program makes it.
Rgba HueColour(float hue) {
    // Dropping the whole part makes the hue wrap, then x runs from 0 to 6. Hue 4 gives x = 2,
    // where red is |2 - 3| - 1 = 0, green 2 and blue 0, clamped to pure green; hue 16 lands on the
    // same green.
    const float x = (hue / 12.0f - std::floor(hue / 12.0f)) * 6.0f;
    const auto c = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {c(std::fabs(x - 3.0f) - 1.0f), c(2.0f - std::fabs(x - 2.0f)), c(2.0f - std::fabs(x - 4.0f)), 1.0f};
}

Rgba At(const std::vector<std::uint8_t>& rgba, std::int32_t w, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                           static_cast<std::size_t>(x)) * 4u;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::int32_t Wrap(float t, std::int32_t n, TextureWrapMode mode) {
    std::int32_t i = static_cast<std::int32_t>(std::floor(t * static_cast<float>(n)));
    if (mode == TextureWrapMode::Repeat) {
        // The remainder keeps the sign of the dividend, so a negative index needs n added. With n
        // = 4, t = -0.25 gives -1, then 3, while t = 1 gives 4, then 0.
        i %= n;
        if (i < 0) i += n;
        return i;
    }
    return std::clamp(i, 0, n - 1);
}

std::vector<std::uint8_t> Crop(const std::vector<std::uint8_t>& rgba, std::int32_t w, std::int32_t h, PixelRect r) {
    // The result has the size of the rectangle whatever gets clipped, so callers can index it by
    // r.width. A negative width or height gives an empty vector.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(r.width, 0)) *
                                      static_cast<std::size_t>(std::max(r.height, 0)) * 4u, 0);
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t x = 0; x < r.width; ++x) {
            const std::int32_t sx = r.x + x, sy = r.y + y;
            // Pixels outside the source keep their zeros. For r.x = -2 the first two columns stay
            // transparent and source column 0 lands in column 2.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h || rgba.empty()) continue;
            std::copy_n(rgba.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(sx)) * 4u, 4,
                        out.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) +
                                      static_cast<std::size_t>(x)) * 4u);
        }
    }
    return out;
}

}  // namespace

// Sizes below 1 are raised to 1, so Draw can divide by them. screen_ can be sized from the two
// members because they are declared before it.
RecordingDevice::RecordingDevice(std::int32_t screenWidth, std::int32_t screenHeight)
    : screenW_(std::max(screenWidth, 1)), screenH_(std::max(screenHeight, 1)),
      screen_(static_cast<std::size_t>(screenW_) * static_cast<std::size_t>(screenH_) * 4u, 0) {}

RecordingDevice::~RecordingDevice() = default;

void RecordingDevice::SetScreenSize(std::int32_t width, std::int32_t height) {
    screenW_ = std::max(width, 1);
    screenH_ = std::max(height, 1);
    screen_.assign(static_cast<std::size_t>(screenW_) * static_cast<std::size_t>(screenH_) * 4u, 0);
}

RecordingDevice::Buffer& RecordingDevice::Data(Texture& texture) {
    auto* data = dynamic_cast<Buffer*>(texture.deviceTexture());
    const bool isTarget = dynamic_cast<RenderTexture*>(&texture) != nullptr;
    const bool sized = data && data->w == texture.width() && data->h == texture.height();
    // A buffer is rebuilt when there is none, when the size differs, or when the CPU bytes have
    // another revision. Render targets skip the revision test, as their picture is drawn here and
    // a rebuild would wipe it. Empty CPU bytes skip it too: once DeviceTookContents has freed
    // them, this buffer is the copy that is left.
    if (!data || !sized || (!isTarget && data->revision != texture.revision() && !texture.pixels.empty())) {
        auto fresh = std::make_unique<Buffer>();
        fresh->w = texture.width();
        fresh->h = texture.height();
        if (isTarget) {
            fresh->rgba.assign(static_cast<std::size_t>(fresh->w) * static_cast<std::size_t>(fresh->h) * 4u, 0);
        } else {
            ToPremultipliedRgba(texture, fresh->rgba);
        }
        fresh->revision = texture.revision();
        data = fresh.get();
        texture.SetDeviceTexture(std::move(fresh));
        if (!isTarget) {
            ++uploads_;
            // This may free texture.pixels, so it has to come after the conversion above has read
            // them.
            texture.DeviceTookContents();
        }
    }
    return *data;
}

void RecordingDevice::Upload(Texture& texture) {
    if (dynamic_cast<RenderTexture*>(&texture)) return;
    Data(texture);
}

void RecordingDevice::Draw(Buffer& target, std::int32_t w, std::int32_t h, const DrawItem& item) {
    const Shader& shader = *item.material->shader();
    if (shader.cullBack() && !item.frontFacing()) return;
    // The quad is a parallelogram on the target: p = bl + s (br - bl) + t (tl - bl).
    const Vector2 o = item.ndc[0], es = item.ndc[3] - item.ndc[0], et = item.ndc[1] - item.ndc[0];
    const float det = es.x * et.y - es.y * et.x;
    if (std::fabs(det) < 1e-12f) return;
    float minX = 1, minY = 1, maxX = -1, maxY = -1;
    for (const Vector2& c : item.ndc) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const auto px = [](float ndc, std::int32_t n) { return (ndc + 1.0f) * 0.5f * static_cast<float>(n); };
    // The bounding box in pixels, rounded outwards and cut to the target. On a target 200 wide, an
    // NDC range of -0.5 to 1.5 gives 50 to 250, so columns 50 to 199 are visited.
    const std::int32_t x0 = std::max(0, static_cast<std::int32_t>(std::floor(px(minX, w))));
    const std::int32_t x1 = std::min(w, static_cast<std::int32_t>(std::ceil(px(maxX, w))));
    const std::int32_t y0 = std::max(0, static_cast<std::int32_t>(std::floor(px(minY, h))));
    const std::int32_t y1 = std::min(h, static_cast<std::int32_t>(std::ceil(px(maxY, h))));

    // Data uploads the picture here if it is new or changed, so drawing does not depend on an
    // earlier Upload.
    Buffer* tex = item.mainTexture ? &Data(*item.mainTexture) : nullptr;
    const TextureWrapMode wrap = item.mainTexture ? item.mainTexture->wrapMode : TextureWrapMode::Clamp;
    const Vector2 offset = item.ui ? Vector2(0, 0) : item.material->mainTextureOffset;
    const Vector2 scale = item.ui ? Vector2(1, 1) : item.material->mainTextureScale;
    const Vector2 uv0 = item.uv[0], uvS = item.uv[3] - item.uv[0], uvT = item.uv[1] - item.uv[0];
    const bool hueShader = shader.name() == shaders::kUIHue;
    const Rgba hue = hueShader ? HueColour(item.material->GetFloat("_Hue")) : Rgba{1, 1, 1, 1};

    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) {
            const Vector2 p{(static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2.0f - 1.0f,
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2.0f - 1.0f};
            const Vector2 d = p - o;
            // Solves d = s es + t et by Cramer's rule, which also covers turned and sheared quads.
            const float s = (d.x * et.y - d.y * et.x) / det;
            const float t = (es.x * d.y - es.y * d.x) / det;
            // The ranges leave out 1, so where two equally oriented quads share an edge, a centre
            // right on it is not blended twice.
            if (s < 0.0f || s >= 1.0f || t < 0.0f || t >= 1.0f) continue;
            Rgba src{1, 1, 1, 1};
            if (tex && tex->w > 0 && !tex->rgba.empty()) {
                const Vector2 uv = uv0 + uvS * s + uvT * t;
                const float u = uv.x * scale.x + offset.x, v = uv.y * scale.y + offset.y;
                src = At(tex->rgba, tex->w, Wrap(u, tex->w, wrap), Wrap(v, tex->h, wrap));
            }
            if (hueShader) {
                // Red weighs the full hue, green weighs white (premultiplied in, premultiplied out).
                src = {src.r * hue.r + src.g, src.r * hue.g + src.g, src.r * hue.b + src.g, src.a};
            }
            // Texels are premultiplied; so is the tint, which scales the colour by its alpha too.
            const float ta = item.color.a;
            // Half-transparent white (0.5, 0.5, 0.5, 0.5) under a red tint of alpha 0.5 becomes
            // (0.25, 0, 0, 0.25).
            src = {src.r * item.color.r * ta, src.g * item.color.g * ta, src.b * item.color.b * ta, src.a * ta};
            std::uint8_t* q = target.rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                   static_cast<std::size_t>(x)) * 4u;
            const Rgba dst{q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, q[3] / 255.0f};
            Rgba out{};
            switch (shader.blend()) {
                // The source already holds its alpha, so only the target is weighed. That (0.25,
                // 0, 0, 0.25) over opaque white gives (1, 0.75, 0.75, 1).
                case BlendMode::Alpha:
                    out = {src.r + dst.r * (1 - src.a), src.g + dst.g * (1 - src.a), src.b + dst.b * (1 - src.a),
                           src.a + dst.a * (1 - src.a)};
                    break;
                case BlendMode::Additive:
                    out = {dst.r + src.r, dst.g + src.g, dst.b + src.b, dst.a};
                    break;
                case BlendMode::Multiply: {
                    // Transparent parts of the picture leave the target as it is: 1 + (c - 1) x a, with
                    // c x a already in the texel.
                    const auto m = [&](float premultiplied) { return 1.0f - src.a + premultiplied; };
                    // A texel of colour 0.5 and alpha 0.5 holds 0.25, so the factor is 1 - 0.5 +
                    // 0.25 = 0.75 and a target of 0.8 falls to 0.6.
                    out = {dst.r * m(src.r), dst.g * m(src.g), dst.b * m(src.b), dst.a};
                    break;
                }
                case BlendMode::Opaque:
                    out = src;
                    break;
            }
            q[0] = Byte(out.r), q[1] = Byte(out.g), q[2] = Byte(out.b), q[3] = Byte(out.a);
        }
    }
}

void RecordingDevice::DrawPass(const RenderPass& pass) {
    Buffer screen;
    Buffer* target = &screen;
    std::int32_t w = screenW_, h = screenH_;
    if (pass.target) {
        target = &Data(*pass.target);
        w = target->w, h = target->h;
    } else {
        screen.w = w, screen.h = h;
        // The screen's bytes are lent to a temporary Buffer, so Draw has one kind of target to
        // write to.
        screen.rgba = std::move(screen_);
    }
    if (pass.clear) {
        const std::uint8_t c[4] = {Byte(pass.clearColor.r), Byte(pass.clearColor.g), Byte(pass.clearColor.b),
                                   Byte(pass.clearColor.a)};
        for (std::size_t i = 0; i < target->rgba.size(); i += 4) std::copy_n(c, 4, target->rgba.data() + i);
    }
    for (const DrawItem& item : pass.draws) Draw(*target, w, h, item);
    // Without this hand-back the picture would be lost, as the temporary's destructor gives its
    // bytes away to be freed.
    if (!pass.target) screen_ = std::move(screen.rgba);
    current_.push_back(pass);
}

std::vector<std::uint8_t> RecordingDevice::ReadPixels(const RenderTexture& source, PixelRect rect) {
    const auto* data = dynamic_cast<const Buffer*>(source.deviceTexture());
    // A target without a buffer reads as transparent black in the requested size.
    if (!data) return Crop({}, source.width(), source.height(), rect);
    std::vector<std::uint8_t> out = Crop(data->rgba, data->w, data->h, rect);
    Unpremultiply(out);
    return out;
}

// The bytes go out as they are held, without the alpha conversion that ReadPixels does.
std::vector<std::uint8_t> RecordingDevice::ReadScreen(PixelRect rect) { return Crop(screen_, screenW_, screenH_, rect); }

void RecordingDevice::CopyTexture(const RenderTexture& source, Texture& destination) {
    if (source.width() != destination.width() || source.height() != destination.height()) {
        throw std::invalid_argument("CopyTexture needs textures of the same size");
    }
    auto copy = std::make_unique<Buffer>();
    copy->w = source.width();
    copy->h = source.height();
    const auto* data = dynamic_cast<const Buffer*>(source.deviceTexture());
    copy->rgba = Crop(data != nullptr ? data->rgba : std::vector<std::uint8_t>{}, copy->w, copy->h,
                      {0, 0, copy->w, copy->h});
    // Taking the destination's present revision makes Data accept the copy as current; otherwise
    // the next draw could upload the CPU bytes over it. Those CPU bytes are not changed here.
    copy->revision = destination.revision();
    destination.SetDeviceTexture(std::move(copy));
}

void RecordingDevice::EndFrame() {
    last_ = std::move(current_);
    current_.clear();
    ++presents_;
}

std::vector<DrawItem> RecordingDevice::lastDrawList() const {
    std::vector<DrawItem> all;
    for (const RenderPass& p : last_) all.insert(all.end(), p.draws.begin(), p.draws.end());
    return all;
}

const RenderPass* RecordingDevice::LastPassOf(const std::string& cameraName) const {
    // Newest first, this frame's passes before the last frame's. The result points into current_
    // or last_, so it is good only until the next DrawPass or EndFrame.
    for (auto it = current_.rbegin(); it != current_.rend(); ++it) {
        if (it->cameraName == cameraName) return &*it;
    }
    for (auto it = last_.rbegin(); it != last_.rend(); ++it) {
        if (it->cameraName == cameraName) return &*it;
    }
    return nullptr;
}

std::vector<std::uint8_t> RecordingDevice::Contents(const Texture& texture) const {
    const auto* data = dynamic_cast<const Buffer*>(texture.deviceTexture());
    // No upload is forced here: a texture that the device has not taken yet gives an empty vector.
    if (!data) return {};
    std::vector<std::uint8_t> out = data->rgba;
    Unpremultiply(out);
    return out;
}

}  // namespace bramble::platform
