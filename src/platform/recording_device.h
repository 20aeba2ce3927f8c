#pragma once

// The headless render device: it keeps every texture's contents in memory (RGBA, bottom row
// first), draws each quad with a small software rasteriser (the picture times the colour, with the
// shader's blending, nearest sampling; the effect maths of the GL shaders is not reproduced), so
// copies and read-backs give real pixels, and it keeps the draw lists of the last frame for tests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render_device.h"

namespace bramble::platform {

class RecordingDevice final : public RenderDevice {
public:
    explicit RecordingDevice(std::int32_t screenWidth = 1920, std::int32_t screenHeight = 1080);
    ~RecordingDevice() override;

    std::string name() const override { return "recording"; }
    std::int32_t screenWidth() const override { return screenW_; }
    std::int32_t screenHeight() const override { return screenH_; }
    void SetScreenSize(std::int32_t width, std::int32_t height);

    void Upload(Texture& texture) override;
    void DrawPass(const RenderPass& pass) override;
    std::vector<std::uint8_t> ReadPixels(const RenderTexture& source, PixelRect rect) override;
    std::vector<std::uint8_t> ReadScreen(PixelRect rect) override;
    void CopyTexture(const RenderTexture& source, Texture& destination) override;
    void EndFrame() override;

    // The passes of the last completed frame (with the synchronous renders made during it), and
    // those drawn since.
    const std::vector<RenderPass>& lastFrame() const { return last_; }
    const std::vector<RenderPass>& currentPasses() const { return current_; }
    // The last frame's draws of every pass, in drawing order.
    std::vector<DrawItem> lastDrawList() const;
    // The last pass drawn by the named camera (in the last frame or since), or null.
    const RenderPass* LastPassOf(const std::string& cameraName) const;
    // The device's copy of a texture (RGBA in straight alpha, bottom row first), empty when it has
    // none. The device itself holds premultiplied colours, as every device does.
    std::vector<std::uint8_t> Contents(const Texture& texture) const;

    std::int64_t uploadCount() const { return uploads_; }
    std::int64_t presentCount() const { return presents_; }

private:
    struct Buffer;
    Buffer& Data(Texture& texture);
    void Draw(Buffer& target, std::int32_t w, std::int32_t h, const DrawItem& item);

    std::int32_t screenW_, screenH_;
    std::vector<std::uint8_t> screen_;
    std::vector<RenderPass> current_;
    std::vector<RenderPass> last_;
    std::int64_t uploads_ = 0;
    std::int64_t presents_ = 0;
};

}  // namespace bramble::platform
