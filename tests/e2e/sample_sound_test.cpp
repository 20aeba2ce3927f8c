// The sample game heard: the story played headless through the real engine while the pull device
// takes the mixer's output frame by frame; the music and the voices are found in the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "platform/audio_engine.h"
#include "platform/audio_pull_device.h"
#include "sounds/sample_sounds.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

constexpr int kRate = platform::AudioEngine::kSampleRate;
constexpr std::size_t kWindow = 9600;  // 0.2 s
constexpr std::size_t kLine = 57600;   // 1.2 s

// The amplitude of one frequency in a window of the left channel (Hann-weighted, so that the
// other tones nearby leak little into it).
double Amplitude(const std::vector<float>& stereo, std::size_t firstFrame, double hz) {
    std::complex<double> sum = 0;
    for (std::size_t f = 0; f < kWindow; ++f) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(f) / kWindow);
        sum += w * static_cast<double>(stereo[2 * (firstFrame + f)]) *
               std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(f) / kRate);
    }
    return 4 * std::abs(sum) / kWindow;
}

TEST(SampleSound, MusicAndVoicesAreHeardWhereTheStoryPlaysThem) {
    platform::AudioEngine::Instance().ResetForTests();
    test_support::TempDir save;
    RunOptions options;
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.headless = true;
    options.lang = 0;
    options.saveDir = save.path().string();
    options.maxFrames = 5000;
    options.choices = {1};  // the story's choice of seeds
    std::vector<float> heard;
    std::vector<std::size_t> lineStarts;  // the heard frame at which each line was shown
    {
        platform::PullAudioDevice device;
        // The headless reader clicks as soon as a line is shown; the audio clock runs on by the
        // time a reader would listen (1.2 s a line) before the game goes on.
        auto listen = [&](std::size_t frames) {
            const auto part = device.Pull(frames);
            heard.insert(heard.end(), part.begin(), part.end());
        };
        HeadlessSession session(options, [&](const std::string&) {
            lineStarts.push_back(heard.size() / 2);
            listen(kLine);
        });
        std::optional<int> code;
        while (!code) {
            code = session.Step();
            listen(kRate / 60);
        }
        ASSERT_EQ(*code, kExitStoryEnded) << session.message();
    }
    ASSERT_GE(lineStarts.size(), 10u);
    const std::size_t frames = heard.size() / 2;

    // The music's bass while the story is told: 0.08 at full volume, through the music category
    // at its default of 50 (20 x ln(0.5) dB).
    const double expected = 0.08 * std::pow(0.5, std::log(10.0));
    double lowest = 1, highest = 0;
    for (std::size_t line = 0; line + 1 < lineStarts.size(); ++line) {
        for (std::size_t at = lineStarts[line]; at + kWindow <= lineStarts[line] + kLine; at += kWindow) {
            const double a = Amplitude(heard, at, sounds::kMusicBassHz);
            lowest = std::min(lowest, a);
            highest = std::max(highest, a);
        }
    }
    EXPECT_NEAR(lowest, expected, expected * 0.25) << "the music plays on at its level";
    EXPECT_NEAR(highest, expected, expected * 0.25);
    EXPECT_LT(Amplitude(heard, 0, sounds::kMusicBassHz), expected * 0.05) << "no music before the story starts it";

    // The voices: each speaker's fundamental stands out while that speaker's voiced line shows.
    auto strongestIn = [&](std::size_t from, std::size_t to, double hz) {
        double best = 0;
        for (std::size_t at = from; at + kWindow <= std::min(frames, to); at += kWindow / 2) {
            best = std::max(best, Amplitude(heard, at, hz));
        }
        return best;
    };
    auto strongest = [&](std::size_t line, double hz) {
        return strongestIn(lineStarts[line], lineStarts[line] + kLine, hz);
    };
    EXPECT_GT(strongest(1, sounds::kMinaHz), 0.02) << "Mina's first line is voiced";
    EXPECT_GT(strongest(2, sounds::kTomasHz), 0.02) << "Tomas's first line is voiced";
    EXPECT_LT(strongest(0, sounds::kMinaHz), 0.005) << "the narration has no speaker's voice";
    // The system voice greets the reader as the story begins (the scene fades in before the
    // first line).
    const std::size_t begin = lineStarts[0] > 2 * kRate ? lineStarts[0] - 2 * kRate : 0;
    EXPECT_GT(std::max(strongestIn(begin, lineStarts[0] + kLine, sounds::kSystemVoice1Hz),
                       strongestIn(begin, lineStarts[0] + kLine, sounds::kSystemVoice2Hz)),
              0.02)
        << "the system voice greets the reader";
    platform::AudioEngine::Instance().ResetForTests();
}

}  // namespace
}  // namespace bramble
