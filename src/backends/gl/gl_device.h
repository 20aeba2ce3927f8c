#pragma once

// The OpenGL 3.3 core render device. It draws on the GL context current when it is made: a
// window's (its screen is the default framebuffer, shown by the window's swap) or, for tests and
// screenshots, its own EGL context without a window (its screen is an off-screen framebuffer).
// Textures are uploaded as they are stored, bottom row first, which is GL's own order, so pictures
// need no flip here; read-backs give RGBA bottom row first.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/gl/pass_damage.h"
#include "platform/render_device.h"

namespace bramble::gl {

class EglContext;

class GlDevice final : public platform::RenderDevice {
public:
    using SizeFn = std::function<std::pair<std::int32_t, std::int32_t>()>;

    // On the current context of a window: `drawableSize` gives the default framebuffer's size in
    // pixels, `present` shows a finished frame. Throws std::runtime_error when the context is
    // older than OpenGL 3.3.
    GlDevice(SizeFn drawableSize, std::function<void()> present);
    // Without a window: an EGL surfaceless context of its own and an off-screen screen of the
    // given size. Throws std::runtime_error with the reason when EGL or GL 3.3 is missing.
    static std::unique_ptr<GlDevice> Headless(std::int32_t width, std::int32_t height);
    ~GlDevice() override;

    std::string name() const override { return "opengl"; }
    std::int32_t screenWidth() const override;
    std::int32_t screenHeight() const override;
    std::string renderer() const;
    // The largest texture side the context takes.
    std::int32_t maxTextureSize() const { return maxTextureSize_; }

    void Upload(platform::Texture& texture) override;
    void DrawPass(const platform::RenderPass& pass) override;
    std::vector<std::uint8_t> ReadPixels(const platform::RenderTexture& source, platform::PixelRect rect) override;
    std::vector<std::uint8_t> ReadScreen(platform::PixelRect rect) override;
    void CopyTexture(const platform::RenderTexture& source, platform::Texture& destination) override;
    void EndFrame() override;

    std::int64_t drawCalls() const { return drawCalls_; }
    // Frames shown (a window's swaps); a frame that would show the same picture again is not.
    std::int64_t framesPresented() const { return presented_; }
    // Pixels drawn into by passes (the scissored part of each), for measuring what a frame costs.
    std::int64_t pixelsDrawn() const { return pixelsDrawn_; }
    // Forgets what the targets hold (a window uncovered): the next frame draws and shows all.
    void Invalidate();

private:
    struct Program;
    struct Texture;
    struct Shared;
    GlDevice(std::unique_ptr<EglContext> context, std::int32_t width, std::int32_t height);
    void Init();
    Program& ProgramFor(const std::string& shaderName);
    Texture& Ensure(platform::Texture& texture);
    unsigned BindTexture(platform::Texture* texture, int unit, unsigned fallback);
    void Draw(const platform::DrawItem& item);
    std::vector<std::uint8_t> ReadFramebuffer(unsigned fbo, platform::PixelRect rect);

    PassDamageInputs DamageInputs();
    void EnsureScreenTexture(std::int32_t w, std::int32_t h);

    std::unique_ptr<EglContext> context_;  // only without a window; destroyed last
    std::shared_ptr<Shared> shared_;
    SizeFn drawableSize_;
    std::function<void()> present_;
    std::int32_t offscreenW_ = 0, offscreenH_ = 0;
    unsigned offscreenFbo_ = 0, offscreenTex_ = 0;
    unsigned vao_ = 0, vbo_ = 0;
    unsigned white_ = 0, clear_ = 0;
    std::int32_t maxTextureSize_ = 0;
    std::int64_t drawCalls_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Program>> programs_;
    std::unordered_map<std::string, Program*> aliases_;  // shaders whose program failed: the plain one

    // Redrawing only what changed: the previous pass of each target (0: the screen), the contents
    // count and last changed part of each render texture, the copies made into textures; a window's
    // screen is composed in a texture of its own (the default framebuffer keeps nothing over a swap)
    // and copied to it when it changed.
    struct Contents {
        std::uint64_t revision = 0;
        std::optional<PixelBox> lastChange;
        std::uint64_t copiedFrom = 0;  // for a copy's destination: the source contents it holds
    };
    std::unordered_map<std::uint64_t, PassHistory> histories_;
    std::unordered_map<std::uint64_t, Contents> contents_;
    unsigned screenTex_ = 0, screenFbo_ = 0;
    std::int32_t screenW_ = 0, screenH_ = 0;
    bool screenChanged_ = true;
    std::int64_t presented_ = 0;
    std::int64_t pixelsDrawn_ = 0;
};

}  // namespace bramble::gl
