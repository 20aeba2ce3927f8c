// Sounds through the real media decoder, the channels and the mixer, heard on the pull device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "fixtures/media_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/asset_io.h"
#include "media/assets/pk_main.h"
#include "media/audio/audio_channel.h"
#include "media/audio/audio_stream.h"
#include "media/audio/ffmpeg_audio_decode.h"
#include "platform/audio_engine.h"
#include "platform/audio_pull_device.h"
#include "platform/packaged_assets.h"
#include "sounds/sample_sounds.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

// The patterns use the engine's own rate because the tests compare floats for equality, which a
// rate conversion would break.
constexpr std::int32_t kRate = platform::AudioEngine::kSampleRate;

fixtures::Sound Pattern(std::int64_t frames) { return fixtures::Sound::Pattern(frames, 2, kRate); }

// Gives null when the sound can't be encoded as this kind, so callers check before use. The
// encoded bytes move into the memory stream, which the decoder owns and the audio stream owns in
// turn.
std::unique_ptr<AudioStream> Decoded(const fixtures::Sound& sound, fixtures::SoundFile kind) {
    auto bytes = fixtures::EncodeSound(sound, kind);
    if (!bytes) return nullptr;
    return std::make_unique<AudioStream>(
        std::make_unique<FFmpegAudioDecode>(std::make_unique<MemoryStream>(std::move(*bytes))));
}

class DecodedAudioTest : public ::testing::Test {
protected:
    // Mixer groups are shared by the whole process, so they are reset on both sides of a test to
    // keep one test's settings out of the next.
    void SetUp() override { MixerGroups::ResetForTests(); }
    void TearDown() override {
        MixerGroups::ResetForTests();
        AssetIO::Reset();
    }
    AudioChannel& Channel(AudioChannel::ChName ch, const char* name) {
        AudioChannel& c = scene.CreateObject(name).AddComponent<AudioChannel>();
        c.ch = ch;
        return c;
    }

    // Declared before the scene so that it is destroyed after it: the channels go away while the
    // device still exists.
    platform::PullAudioDevice device;
    platform::Scene scene;
};

TEST_F(DecodedAudioTest, LoopSeamIsSampleExact) {
    const fixtures::Sound sound = Pattern(20000);
    // These kinds are lossless, so the output can be compared with the source bit for bit.
    for (auto kind : {fixtures::SoundFile::WavFloat, fixtures::SoundFile::Flac, fixtures::SoundFile::OggFlac}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto stream = Decoded(sound, kind);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->length(), 20000);
        AudioChannel& bgm = Channel(AudioChannel::ChName::bgm, "BGM");
        const BgmLoop loop{3000, 11000};
        bgm.SetClip(std::move(stream), "theme", loop, 1.0f);
        bgm.Play();
        // 11000 frames to the loop end, then the loop body over again, across many device buffers.
        std::vector<float> heard;
        // 40 pulls of 512 frames give 20480. The first seam, at frame 11000, lies 248 frames into
        // the 22nd pull, and the second, at 19000, lies 56 frames into the 38th, so both fall
        // inside a buffer.
        for (int i = 0; i < 40; ++i) {
            const auto part = device.Pull(512);
            heard.insert(heard.end(), part.begin(), part.end());
        }
        auto expect = [&](std::size_t outFrame, std::int64_t soundFrame) {
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(heard[2 * outFrame + c], sound.samples[static_cast<std::size_t>(2 * soundFrame + c)])
                    << "heard frame " << outFrame << " should be sound frame " << soundFrame;
            }
        };
        for (std::size_t f = 0; f < 11000; ++f) expect(f, static_cast<std::int64_t>(f));
        // The loop body is 8000 frames long. Heard frame 19000 is sound frame 3000 again, and the
        // last one, 20479, is 3000 + 9479 % 8000 = 4479.
        for (std::size_t f = 11000; f < 20480; ++f) expect(f, 3000 + static_cast<std::int64_t>(f - 11000) % 8000);
        // The scene keeps this channel while the next kind adds another, so its clip is removed to
        // keep it out of the next mix.
        bgm.ClearClip();
    }
}

TEST_F(DecodedAudioTest, StartPositionOfAStreamedClipIsHeard) {
    const fixtures::Sound sound = Pattern(8000);
    AudioChannel& sfx = Channel(AudioChannel::ChName::sfx0, "SFX0");
    sfx.SetClip(Decoded(sound, fixtures::SoundFile::Flac), "se", std::nullopt, 1.0f);
    sfx.Play();
    sfx.SetPosSamples(5000);
    // 3000 frames are left after position 5000. Pulling 100 more runs past the end, which brings
    // the silence and makes the channel inactive.
    const auto heard = device.Pull(3100);
    EXPECT_EQ(heard[0], sound.samples[10000]);
    EXPECT_EQ(heard[2 * 2999 + 1], sound.samples[2 * 7999 + 1]);
    EXPECT_EQ(heard[2 * 3000], 0.0f) << "the end of the sound is silence";
    EXPECT_FALSE(sfx.active());
}

TEST_F(DecodedAudioTest, FileReadAudioFindsSoundsInTheSoundFoldersAndRefusesOthers) {
    test_support::TempDir dir;
    auto flac = fixtures::EncodeSound(Pattern(4800), fixtures::SoundFile::Flac);
    ASSERT_TRUE(flac);
    fixtures::PackageBuilder b(fixtures::TestScrambleParams());
    // FLAC bytes under an .opus name: the format is found from the content, not the extension. The
    // lookup below asks for "Theme.opus", so case doesn't matter either.
    b.Add("bgm/theme.opus", *flac);
    b.Add("se/broken.ogg", std::string_view("not a sound at all"));
    {
        const auto bytes = b.Build();
        // The temporary stream is closed at the end of this statement, so the whole package is on
        // disk before Open reads it.
        std::ofstream(dir / "system.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    PkMain group(PkMain::Settings{fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
    group.Open("system.dat", PkMain::PackageType::Bundled);
    AssetIO::SetPackageGroup(&group);
    auto theme = AssetIO::FileReadAudio("Theme.opus");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->length(), 4800);
    EXPECT_EQ(theme->freq(), kRate);
    EXPECT_EQ(AssetIO::FileReadAudio("missing.opus"), nullptr);
    // This entry exists but doesn't decode; the caller gets null just as for a missing file, not
    // an exception.
    EXPECT_EQ(AssetIO::FileReadAudio("broken.ogg"), nullptr);
    theme.reset();
    // The group is a local that is gone before TearDown runs, so it is detached here, after the
    // sound read through it has been released.
    AssetIO::SetPackageGroup(nullptr);
}

TEST_F(DecodedAudioTest, SampleMusicLoopsIntoWhatAStraightDecodeHasAtTheLoopStart) {
    // The sample's music and the same track as Opus (what real game music is): after the wrap
    // the frames are the loop start's as a decode read straight from the beginning has them,
    // not as another seek gives them (lossy data: a small tolerance).
    const fixtures::Sound music = sounds::Music();
    const auto files = sounds::SampleFiles();
    ASSERT_EQ(files.front().path, "bgm/greenhouse.opus");
    for (const fixtures::SoundFile kind : {files.front().kind, fixtures::SoundFile::OggOpus}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto bytes = fixtures::EncodeSound(music, kind);
        ASSERT_TRUE(bytes);
        auto decode = [&] {
            // Copies the bytes instead of moving them, because this runs twice for each kind.
            return std::make_unique<AudioStream>(std::make_unique<FFmpegAudioDecode>(std::make_unique<MemoryStream>(*bytes)));
        };
        auto stream = decode();
        EXPECT_EQ(stream->freq(), kRate);
        EXPECT_EQ(stream->length(), sounds::kMusicLoopEnd);
        stream->SetLooppoints({static_cast<std::int32_t>(sounds::kMusicLoopStart), static_cast<std::int32_t>(sounds::kMusicLoopEnd)});
        // The read of 3000 frames takes 1000 up to the loop end and 2000 after the wrap, so the
        // wrapped part starts at float 2000.
        stream->Seek(sounds::kMusicLoopEnd - 1000);
        std::vector<float> wrapped(2 * 3000);
        stream->Read(wrapped);
        std::vector<float> straight(2 * (sounds::kMusicLoopStart + 2000));
        decode()->Read(straight);
        const std::size_t at = 2 * static_cast<std::size_t>(sounds::kMusicLoopStart);
        double worst = 0, level = 0;
        for (std::size_t i = 0; i < 2 * 2000; ++i) {
            worst = std::max(worst, std::abs(double(wrapped[2000 + i]) - straight[at + i]));
            level = std::max(level, std::abs(double(straight[at + i])));
        }
        EXPECT_LT(worst, 2e-3);
        // Without this check two nearly silent stretches would pass the tolerance and prove
        // nothing.
        EXPECT_GT(level, 0.05) << "the loop start is not silence";
    }
}

TEST_F(DecodedAudioTest, EverySampleSoundDecodesToItsLength) {
    for (const auto& file : sounds::SampleFiles()) {
        SCOPED_TRACE(file.path);
        auto bytes = fixtures::EncodeSound(file.sound, file.kind);
        ASSERT_TRUE(bytes);
        // Uses the decoder directly, so the length checked is its own and no stream or loop takes
        // part.
        FFmpegAudioDecode decode(std::make_unique<MemoryStream>(std::move(*bytes)));
        EXPECT_EQ(decode.freq(), sounds::kRate);
        // Every kind comes out at its exact length (the Opus encoder's pre-skip is not counted).
        EXPECT_EQ(decode.length(), file.sound.frames());
    }
}

}  // namespace
}  // namespace bramble
