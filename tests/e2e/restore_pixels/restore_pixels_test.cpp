// A quick save loaded back after the story has moved on: the game view shows the same pixels
// on the OpenGL device and every audio channel is in the state it was in when the line was saved.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "platform/render_device.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "support/sample_gl_session.h"

namespace bramble {
namespace {

struct ChannelState {
    std::optional<std::string> fn;
    bool targetActive;
    float vol;
    bool loop;
    bool playing;
    AudioEffect effect;
    bool operator==(const ChannelState&) const = default;
};

class RestorePixels : public test_support::SampleGlTest {
protected:
    RestorePixels() : SampleGlTest(192, 108, "restore_pixels") {}
    EngineMain& engine() { return session_->engine(); }

    std::vector<std::uint8_t> View() {
        device_->RenderFrame(session_->scene());
        auto* rt = dynamic_cast<platform::RenderTexture*>(engine().viewimg->texture.get());
        return device_->ReadPixels(*rt, platform::PixelRect{0, 0, rt->width(), rt->height()});
    }
    std::vector<ChannelState> Channels() {
        std::vector<ChannelState> out;
        for (std::int32_t i = 0; i < 16; ++i) {
            const AudioChannel& c = *engine().achannels[i];
            // The voice of a line ends by itself; what the save keeps is what each channel was set to.
            out.push_back({c.targetActive ? c.fn : std::nullopt, c.targetActive, c.targetVol, c.loop(),
                           i >= 2 && i <= 9 ? false : c.active(), c.effect});
        }
        return out;
    }
    std::string Names() {
        std::string n;
        for (const Animator* a : engine().anim->Live()) n += a->id + (a->loop ? "(loop) " : " ");
        return n;
    }
    // Steps until the line count is reached and no animator runs.
    bool Settle(std::size_t lines) {
        auto still = [&] {
            for (const Animator* a : engine().anim->Live())
                if (!a->loop && a->delay <= 0.0f && !a->id.starts_with("textfi"))
                    return false;  // the text window's own fade-in is not in the game view
            return true;
        };
        if (!StepUntil([&] { return lines_.size() >= lines && still(); }, 6000)) return false;
        // Pictures decoded and composed off the main thread land within a few frames of real
        // time: give them those before a frame is compared (a loaded machine is slow to).
        for (int i = 0; i < 30; ++i) {
            if (session_->Step()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(RestorePixels, QuickLoadShowsTheSavedScreenAndSound) {
    // A line with both bust shots up; four lines later the faces have changed.
    const std::size_t at = 6;
    ASSERT_TRUE(Settle(at));
    const std::string savedLine = lines_.back();
    // The speaker thumbnail is no part of a backlog entry: a restored line shows without it, and
    // the next voiced line brings it back.
    ImageObj& thumb = *engine().speakerThumb;
    const bool thumbShown = thumb.group.activeSelf();
    thumb.group.SetActive(false);
    const auto pixels = View();
    thumb.group.SetActive(thumbShown);
    const auto channels = Channels();
    engine().QuickSave();
    ASSERT_TRUE(engine().savedata->ExistFileIdx(24)) << engine().savedata->lastError();

    ASSERT_TRUE(Settle(at + 4)) << lines_.size() << " lines; " << session_->message() << " anims " << Names();
    ASSERT_NE(View(), pixels) << "the story has moved on to another picture";

    const std::size_t before = lines_.size();
    ASSERT_TRUE(engine().savedata->LoadQsave()) << engine().savedata->lastError();
    ASSERT_TRUE(Settle(before + 1));
    EXPECT_EQ(lines_.back(), savedLine);
    const auto after = View();
    ASSERT_EQ(after.size(), pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < after.size(); i += 4) {
        int d = 0;
        for (std::size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(after[i + k]) - int(pixels[i + k])));
        if (d > 2)
            ++differ;
    }
    // The recorded frame itself carries a few stray blocks of a composite picture still being
    // drawn; everything else matches to 2 in 255.
    EXPECT_LT(differ, after.size() / 4 / 200) << differ << " pixels differ";
    EXPECT_EQ(Channels(), channels);
}

}  // namespace
}  // namespace bramble
