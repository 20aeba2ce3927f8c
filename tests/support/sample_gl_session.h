#pragma once

// A test fixture that plays the sample game headless through the real engine while the OpenGL
// device (EGL, no window) draws its frames. Skips the test where no EGL / OpenGL 3.3 exists.
// The including test target defines BRAMBLE_SAMPLE_GAME, the sample's game folder.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/gl/gl_device.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "platform/render_device.h"

namespace bramble::test_support {

// A pixel's colour, 0..1 a channel.
struct Rgb {
    float r, g, b;
};

inline Rgb Of(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

inline void ExpectNear(Rgb got, Rgb want, const char* what, float tol = 0.05f) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
}

class SampleGlTest : public ::testing::Test {
protected:
    // The device's screen size, and a name for the test's own save folder.
    SampleGlTest(int width, int height, std::string name) : width_(width), height_(height), name_(std::move(name)) {}

    void SetUp() override {
        try {
            device_ = gl::GlDevice::Headless(width_, height_);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no EGL / OpenGL 3.3 here: " << e.what();
        }
        platform::RenderDevice::SetCurrent(device_.get());
        save_ = std::filesystem::temp_directory_path() / ("bramble_" + name_ + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(save_);
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = save_.string();
        options.maxFrames = 6000;
        session_ = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines_.push_back(l); });
    }
    void TearDown() override {
        session_.reset();
        platform::RenderDevice::SetCurrent(nullptr);
        device_.reset();
        std::filesystem::remove_all(save_);
    }

    // Steps frames until `ready` holds (false when the story ends or the limit comes first).
    bool StepUntil(const std::function<bool()>& ready, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (ready()) return true;
            if (session_->Step()) return false;
        }
        return false;
    }

    // The drawn screen at a point of the 1920 x 1080 frame (y from the top).
    Rgb At(float x, float y) {
        const float k = 1920.0f / static_cast<float>(device_->screenWidth());
        const int px = static_cast<int>(x / k), py = static_cast<int>(y / k);
        const auto p = device_->ReadScreen(platform::PixelRect{px, device_->screenHeight() - 1 - py, 1, 1});
        return Of(p[0], p[1], p[2]);
    }

    std::unique_ptr<gl::GlDevice> device_;
    std::filesystem::path save_;
    std::unique_ptr<HeadlessSession> session_;
    // The story lines shown so far.
    std::vector<std::string> lines_;

private:
    int width_;
    int height_;
    std::string name_;
};

}  // namespace bramble::test_support
