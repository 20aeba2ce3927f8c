// The FFmpeg decoder library through FFmpegStream over in-memory files made by the fixture
// builders: pictures come out as A R G B bottom row first, sounds as exact stereo floats, and
// seeks land on the sample frame asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "backends/ffmpeg/media_decoder.h"
#include "core/stream_utils.h"
#include "fixtures/media_builder.h"
#include "fixtures/png16_builder.h"
#include "media/assets/ffmpeg_stream.h"

namespace bramble {
namespace {

using fixtures::Pixels;
using fixtures::PictureFile;
using fixtures::Sound;
using fixtures::SoundFile;

// Takes the bytes by value, so a test can pass `*file` several times and keep its own copy; the
// stream that comes back owns the bytes it was given.
std::unique_ptr<Stream> Memory(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemoryStream>(std::move(bytes));
}

// The member order is the byte order inside a frame buffer, alpha first, so At can fill it
// straight from four neighbouring bytes.
struct Argb {
    std::uint8_t a, r, g, b;
};

// Pixel (x, y) of a decoded frame, y counted from the bottom row.
Argb At(const FFmpegStream::Frame& frame, int x, int yFromBottom) {
    // Rows are packed with no padding, so the offset needs nothing but the width: in a 16 wide
    // frame, (5, 3) is pixel 3 * 16 + 5 = 53 and starts at byte 212. Nothing is bounds-checked
    // here; callers first make sure that the buffer is not null.
    const std::uint8_t* p = frame.y.buffer + (static_cast<std::size_t>(yFromBottom) * frame.width + x) * 4u;
    return Argb{p[0], p[1], p[2], p[3]};
}

TEST(MediaDecoderPictures, AsymmetricPictureComesOutBottomRowFirstInArgb) {
    struct Case {
        PictureFile kind;
        const char* decoder;
        // Largest difference allowed per colour channel: 0 for the lossless kinds, 12 for JPEG,
        // whose compression shifts colours a little. Alpha is compared exactly for every kind.
        int tolerance;
    };
    const Case cases[] = {{PictureFile::Png, "png", 0}, {PictureFile::Jpeg, "mjpeg", 12},
                          {PictureFile::WebpLossless, "webp", 0}};
    // The two halves differ on purpose: a picture of one colour would pass even if the rows came
    // out upside down.
    const Pixels source = Pixels::TopRedBottomBlue(16, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        auto file = fixtures::EncodePicture(source, c.kind);
        // Either side may be absent from a reduced FFmpeg build: an empty `file` means the fixture
        // could not encode the kind, CanDecode covers the decoder. Such a kind is logged and
        // skipped, not failed.
        if (!file || !ffmpeg::CanDecode(c.decoder)) {
            GTEST_LOG_(INFO) << "no codec for " << c.decoder << " in this FFmpeg build";
            continue;
        }
        FFmpegStream decode(Memory(*file), FFmpegStream::StreamType::Video);
        const FFmpegStream::Frame frame = decode.GetNextFrame();
        // Has to be an ASSERT, because At below reads through this pointer.
        ASSERT_NE(frame.y.buffer, nullptr);
        ASSERT_EQ(frame.width, 16);
        ASSERT_EQ(frame.height, 8);
        EXPECT_EQ(frame.y.size, 16 * 8 * 4);
        // Rows 0 and 3 are the outer and inner edge of the lower half of 8 rows; rows 4 and 7
        // below do the same for the upper half. A picture shifted by one row would therefore fail
        // at 3 or 4.
        for (int y : {0, 3}) {  // bottom half: blue
            const Argb p = At(frame, 5, y);
            EXPECT_EQ(p.a, 255);
            EXPECT_NEAR(p.r, 0, c.tolerance);
            EXPECT_NEAR(p.b, 255, c.tolerance);
        }
        for (int y : {4, 7}) {  // top half: red
            const Argb p = At(frame, 5, y);
            EXPECT_EQ(p.a, 255);
            EXPECT_NEAR(p.r, 255, c.tolerance);
            EXPECT_NEAR(p.b, 0, c.tolerance);
        }
        EXPECT_EQ(FFmpegStream::Plane::CopyToManagedArray(frame.y).size(), 16u * 8u * 4u);
    }
}

TEST(MediaDecoderPictures, AlphaAndExactColoursSurvive) {
    // The colour 10, 20, 30 comes with alpha 40, four different values, so swapped channels show
    // up. Colours multiplied by alpha would show too: 10 * 40 / 255 is about 2, not 10.
    Pixels source = Pixels::Solid(3, 2, 10, 20, 30, 40);
    // SetTop counts rows from the top, At from the bottom. In this picture of 2 rows, top row 0 is
    // the row that At calls 1.
    source.SetTop(2, 0, 200, 100, 50, 255);
    auto file = fixtures::EncodePicture(source, PictureFile::Png);
    FFmpegStream decode(Memory(*file), FFmpegStream::StreamType::Video);
    const FFmpegStream::Frame frame = decode.GetNextFrame();
    ASSERT_NE(frame.y.buffer, nullptr);
    const Argb corner = At(frame, 2, 1);  // top right
    EXPECT_EQ(corner.a, 255);
    EXPECT_EQ(corner.r, 200);
    EXPECT_EQ(corner.g, 100);
    EXPECT_EQ(corner.b, 50);
    const Argb other = At(frame, 0, 0);
    EXPECT_EQ(other.a, 40);
    EXPECT_EQ(other.r, 10);
    EXPECT_EQ(other.g, 20);
    EXPECT_EQ(other.b, 30);
}

// Damaged, oversized and 16-bit files through the picture entry point: a damaged or oversized
// one gives no frame (never a partial or a huge buffer), a 16-bit one its 8-bit values, not
// gamma-converted.
TEST(MediaDecoderPictures, DamagedOversizedAndSixteenBitFiles) {
    auto webp = fixtures::EncodePicture(Pixels::Solid(64, 64, 200, 100, 50), PictureFile::Webp);
    auto png = *fixtures::EncodePicture(Pixels::Solid(4, 4, 1, 2, 3), PictureFile::Png);
    // The header claims 100000 x 100000 (its CRC left wrong: FFmpeg and libpng both stop there).
    std::vector<std::uint8_t> huge = png;
    // A PNG starts with an 8 byte signature, then the length and type of its header chunk, 4 bytes
    // each. The width is thus at bytes 16 to 19 and the height at 20 to 23, both big-endian;
    // 0x000186A0 is 100000.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
    huge[20] = 0x00, huge[21] = 0x01, huge[22] = 0x86, huge[23] = 0xA0;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        bool decodes;
        // Expected red and blue value of a file that decodes; not looked at when `decodes` is
        // false.
        std::uint8_t grey;
    };
    // The sample 0x8080 has 0x80 as its high byte, hence the expected 128. The cut at 40 bytes
    // falls just behind the signature and header chunk, which take 8 + 25 = 33 bytes, so the size
    // is still readable but no pixel data is left.
    std::vector<Case> cases = {
        {"huge PNG header", huge, false, 0},
        {"16-bit gray PNG", fixtures::EncodePng16(2, 2, true, {0x8080, 0x8080, 0x8080, 0x8080}), true, 128},
        {"PNG cut short", std::vector<std::uint8_t>(png.begin(), png.begin() + 40), false, 0},
    };
    // WebP encoding is optional in FFmpeg, so this case joins the table only when the fixture
    // could make a file.
    if (webp) {
        cases.push_back({"WebP cut short", std::vector<std::uint8_t>(webp->begin(), webp->begin() + webp->size() / 2),
                         false, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FFmpegStream decode(Memory(c.file), FFmpegStream::StreamType::Video);
        const FFmpegStream::Frame frame = decode.GetNextFrame();
        // Failure is reported through a null buffer, not an exception. The loop must move on here,
        // since At would read through that null pointer.
        if (!c.decodes) {
            EXPECT_EQ(frame.y.buffer, nullptr);
            continue;
        }
        ASSERT_NE(frame.y.buffer, nullptr);
        const Argb p = At(frame, 1, 1);
        EXPECT_EQ(p.a, 255);
        // FFmpeg's gray conversion may land one step off; a gamma change would be far off (186).
        EXPECT_NEAR(p.r, c.grey, 1);
        EXPECT_NEAR(p.b, c.grey, 1);
    }
}

TEST(MediaDecoderFaults, UndecodableDataGivesNullFrameAndSilence) {
    // The order matters: the loop below treats index 3, the PNG cut in half, differently from the
    // rest. An input added in front of it would move that exception onto the wrong file.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0x89, 'P', 'N', 'G'},
        std::vector<std::uint8_t>(5000, 0x41),
        [] {
            auto png = *fixtures::EncodePicture(Pixels::Solid(32, 32, 1, 2, 3), PictureFile::Png);
            png.resize(png.size() / 2);
            return png;
        }(),
        [] {
            // A picture header claiming 20000 x 20000: refused before its frame is allocated.
            auto png = *fixtures::EncodePicture(Pixels::Solid(4, 4, 1, 2, 3), PictureFile::Png);
            // Overwrites the big-endian width at byte 16 and height at byte 20 with 0x00004E20,
            // which is 20000. At four bytes a pixel such a frame would take 1.6 billion bytes.
            for (std::size_t at : {std::size_t{16}, std::size_t{20}}) {
                png[at] = 0;
                png[at + 1] = 0;
                png[at + 2] = 0x4E;
                png[at + 3] = 0x20;
            }
            return png;
        }(),
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        {
            // The inner block ends this decoder before the same bytes are opened again as sound.
            FFmpegStream picture(Memory(inputs[i]), FFmpegStream::StreamType::Video);
            const FFmpegStream::Frame frame = picture.GetNextFrame();
            if (i == 3 && frame.y.buffer != nullptr) {
                // A cut PNG may still yield its rows before the cut; it must at least be whole-sized.
                EXPECT_EQ(frame.y.size, frame.width * frame.height * 4);
            } else {
                EXPECT_EQ(frame.y.buffer, nullptr);
                EXPECT_EQ(frame.y.size, 0);
            }
        }
        FFmpegStream sound(Memory(inputs[i]), FFmpegStream::StreamType::Audio);
        // Starts at 1.0 so that the silence has to be written by ReadAudio; a call that returned
        // without touching the slice would fail the comparison.
        std::vector<float> slice(64, 1.0f);
        sound.ReadAudio(slice);
        EXPECT_EQ(slice, std::vector<float>(64, 0.0f));
    }
}

// A stream whose reads fail after a number of bytes, as a package entry read past its end does.
class FailingStream final : public Stream {
public:
    FailingStream(std::vector<std::uint8_t> bytes, std::size_t failAfter) : inner_(std::move(bytes)), failAfter_(failAfter) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        // The check looks at where a read starts, not where it ends. With a limit of 40, a first
        // read at 0 may still deliver more than 40 bytes and the next one throws; with a limit of
        // 0 the very first read throws. Seeking back below the limit makes reads work again.
        if (static_cast<std::size_t>(inner_.Position()) >= failAfter_) throw std::runtime_error("entry read failed");
        return inner_.Read(buffer);
    }
    void Write(std::span<const std::uint8_t>) override {}
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        // Seeking from the end throws whatever `failAfter_` is, so finding the size that way fails
        // as well, while Length still answers.
        if (origin == SeekOrigin::End) throw std::runtime_error("seek failed");
        return inner_.Seek(offset, origin);
    }
    std::int64_t Position() const override { return inner_.Position(); }
    std::int64_t Length() const override { return inner_.Length(); }
    // Says yes although seeks from the end throw, so the decoder has no warning and meets the
    // exception inside the call.
    bool CanSeek() const override { return true; }

private:
    MemoryStream inner_;
    std::size_t failAfter_;
};

TEST(MediaDecoderFaults, ThrowingSourceEndsTheDecodeCleanly) {
    const Sound sound = Sound::Pattern(20000, 2, 22050);
    auto flac = *fixtures::EncodeSound(sound, SoundFile::Flac);
    auto png = *fixtures::EncodePicture(Pixels::Solid(64, 64, 9, 9, 9), PictureFile::Png);
    // The three limits fail at different stages: on the very first read, shortly after the start
    // of the file, and halfway through the FLAC data.
    for (std::size_t failAfter : {std::size_t{0}, std::size_t{40}, flac.size() / 2}) {
        SCOPED_TRACE(failAfter);
        FFmpegStream audio(std::make_unique<FailingStream>(flac, failAfter), FFmpegStream::StreamType::Audio);
        std::vector<float> slice(4096);
        // Twenty slices of 4096 floats are 40960 stereo frames, about twice the 20000 in the file,
        // so reading goes on well after the source has failed. No sample values are checked: the
        // test fails if an exception gets out of the decoder, also from the seek and the read that
        // follow.
        for (int i = 0; i < 20; ++i) audio.ReadAudio(slice);
        audio.Seek(100);
        audio.ReadAudio(slice);
        FFmpegStream picture(std::make_unique<FailingStream>(png, failAfter), FFmpegStream::StreamType::Video);
        (void)picture.GetNextFrame();
    }
}

// `floats` counts single values, two per sample frame. Asking for more than the sound holds is
// allowed; the surplus comes back as silence.
std::vector<float> ReadAll(FFmpegStream& decode, std::size_t floats) {
    std::vector<float> out(floats);
    decode.ReadAudio(out);
    return out;
}

std::vector<float> Stereo(const Sound& sound) {
    if (sound.channels == 2) return sound.samples;
    std::vector<float> out;
    for (float v : sound.samples) {
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(MediaDecoderSound, LosslessFilesDecodeToTheExactStereoSamples) {
    struct Case {
        SoundFile kind;
        std::int32_t channels;
        const char* name;
    };
    const Case cases[] = {{SoundFile::WavFloat, 2, "wav float"}, {SoundFile::WavPcm16, 2, "wav pcm16"},
                          {SoundFile::Flac, 2, "flac"},          {SoundFile::OggFlac, 2, "ogg flac"},
                          {SoundFile::WavPcm16, 1, "wav mono"},  {SoundFile::Flac, 1, "flac mono"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 12345 frames are 3 * 4096 + 57, not a round number of blocks, so a short remainder at
        // the end of the file has to come through as well.
        const Sound sound = Sound::Pattern(12345, c.channels, 32000);
        auto file = fixtures::EncodeSound(sound, c.kind);
        ASSERT_TRUE(file.has_value());
        FFmpegStream decode(Memory(*file), FFmpegStream::StreamType::Audio);
        EXPECT_EQ(decode.freq(), 32000);
        // The length counts sample frames, not floats: it is 12345 for mono and stereo alike,
        // while `expected` holds 24690 floats in both cases.
        EXPECT_EQ(decode.length(), 12345);
        const std::vector<float> expected = Stereo(sound);
        // Reads 100 floats past the end in the same call, so one slice has to hold both the last
        // samples and the silence behind them.
        std::vector<float> got = ReadAll(decode, expected.size() + 100);
        ASSERT_EQ(std::vector<float>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
        for (std::size_t i = expected.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << i;
        // After the end it keeps giving silence.
        std::vector<float> more(512, 5.0f);
        decode.ReadAudio(more);
        EXPECT_EQ(more, std::vector<float>(512, 0.0f));
    }
}

TEST(MediaDecoderSound, SeeksLandExactlyOnTheSampleFrame) {
    const Sound sound = Sound::Pattern(30000, 2, 44100);
    // Covers the first and last frame, both sides of 4096, and jumps backwards as well as
    // forwards. One decoder runs through the whole list, so each seek starts from where the read
    // before it stopped.
    const std::vector<std::int64_t> targets = {0, 1, 4095, 4096, 4097, 12345, 29999, 0, 20000, 7};
    for (SoundFile kind : {SoundFile::WavFloat, SoundFile::Flac, SoundFile::OggFlac}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto file = fixtures::EncodeSound(sound, kind);
        ASSERT_TRUE(file.has_value());
        FFmpegStream decode(Memory(*file), FFmpegStream::StreamType::Audio);
        std::vector<float> slice(300);
        decode.ReadAudio(slice);  // leaves kept samples behind, which the seek must drop
        for (std::int64_t target : targets) {
            SCOPED_TRACE(target);
            decode.Seek(target);
            EXPECT_EQ(decode.keptSamples(), 0u);
            // Limits the read to what is left after the target, so `got` never asks past the end
            // of the source: at 29999 one frame remains, which is 2 floats, elsewhere the full 600
            // are read.
            std::vector<float> got(std::min<std::size_t>(600, static_cast<std::size_t>(30000 - target) * 2));
            decode.ReadAudio(got);
            const auto from = sound.samples.begin() + static_cast<std::ptrdiff_t>(target * 2);
            ASSERT_EQ(got, std::vector<float>(from, from + static_cast<std::ptrdiff_t>(got.size())));
        }
        // A seek to exactly the length is the end: silence, no error.
        decode.Seek(30000);
        std::vector<float> tail(64, 3.0f);
        decode.ReadAudio(tail);
        EXPECT_EQ(tail, std::vector<float>(64, 0.0f));
        // And a seek back from there plays again.
        decode.Seek(10);
        std::vector<float> again(4);
        decode.ReadAudio(again);
        // Frame 10 starts at float 20, so these four floats are frames 10 and 11.
        EXPECT_EQ(again, std::vector<float>(sound.samples.begin() + 20, sound.samples.begin() + 24));
    }
}

// Lossy sounds: the length leaves out the encoder's lead-in (Opus pre-skip), the decode lines up
// with the source, and a seek gives the very samples a decode from the start gives there.
TEST(MediaDecoderSound, LossySeeksMatchADecodeFromTheStart) {
    Sound sound;
    sound.rate = 48000;
    sound.channels = 2;
    sound.samples.resize(96000u * 2u);
    for (std::size_t f = 0; f < 96000u; ++f) {
        // The peaks add up to at most 0.6, which leaves room below 1.0 for coding errors. The
        // right channel is the left one negated, so a shift by a single float, which swaps the
        // channels, gives a large difference.
        const float v = 0.4f * std::sin(static_cast<float>(f) * 0.03f) + 0.2f * std::sin(static_cast<float>(f) * 0.0071f);
        sound.samples[2 * f] = v;
        sound.samples[2 * f + 1] = -v;
    }
    for (SoundFile kind : {SoundFile::OggOpus, SoundFile::OggVorbis}) {
        SCOPED_TRACE(kind == SoundFile::OggOpus ? "opus" : "vorbis");
        auto file = fixtures::EncodeSound(sound, kind);
        if (!file) {
            GTEST_LOG_(INFO) << "no encoder for this kind in this FFmpeg build";
            continue;
        }
        FFmpegStream whole(Memory(*file), FFmpegStream::StreamType::Audio);
        EXPECT_EQ(whole.length(), 96000);
        std::vector<float> reference(96000u * 2u);
        whole.ReadAudio(reference);
        float lineUp = 0.0f;
        // Floats 4000 to 7999 are frames 2000 to 3999, so the comparison with the source stays
        // clear of the very beginning of the sound.
        for (std::size_t i = 4000; i < 8000; ++i) lineUp = std::max(lineUp, std::fabs(reference[i] - sound.samples[i]));
        EXPECT_LT(lineUp, 0.08f);  // a shift of even a few samples would be far larger
        for (std::int64_t target : {std::int64_t{1000}, std::int64_t{12345}, std::int64_t{50000}, std::int64_t{87000}}) {
            SCOPED_TRACE(target);
            // A fresh decoder for each target makes the seek the first thing it does, with nothing
            // decoded before it that could help.
            FFmpegStream decode(Memory(*file), FFmpegStream::StreamType::Audio);
            decode.Seek(target);
            std::vector<float> got(8000);
            decode.ReadAudio(got);
            float worst = 0.0f;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // `target` is in frames and `i` in floats, hence the doubling. The last window
                // covers frames 87000 to 90999, still inside the 96000 of the reference.
                worst = std::max(worst, std::fabs(got[i] - reference[static_cast<std::size_t>(target) * 2u + i]));
            }
            EXPECT_LT(worst, 1e-3f);
        }
    }
}

// Two decoders are open at the same time on one thread. They differ in rate, channel count and
// file kind, so anything shared between them would show in the samples or in freq().
TEST(MediaDecoderSound, ParallelDecodesKeepTheirOwnStreams) {
    const Sound a = Sound::Pattern(5000, 2, 8000);
    const Sound b = Sound::Pattern(7000, 1, 16000);
    FFmpegStream first(Memory(*fixtures::EncodeSound(a, SoundFile::Flac)), FFmpegStream::StreamType::Audio);
    FFmpegStream second(Memory(*fixtures::EncodeSound(b, SoundFile::WavPcm16)), FFmpegStream::StreamType::Audio);
    std::vector<float> x(1000), y(1000);
    first.ReadAudio(x);
    second.ReadAudio(y);
    EXPECT_EQ(x, std::vector<float>(a.samples.begin(), a.samples.begin() + 1000));
    const std::vector<float> bStereo = Stereo(b);
    EXPECT_EQ(y, std::vector<float>(bStereo.begin(), bStereo.begin() + 1000));
    EXPECT_EQ(first.freq(), 8000);
    EXPECT_EQ(second.freq(), 16000);
}

}  // namespace
}  // namespace bramble
