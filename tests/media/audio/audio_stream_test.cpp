/*
 * Checks that AudioStream turns a decoder's chunks into an exact run of frames, wrapping from the
 * loop end back to the loop start, and that BgmLoop::Parse accepts or refuses the text that gives
 * those points. FakeDecode takes the real decoder's place and gives each frame a value that
 * identifies it, so ExpectFrames can tell which source frame landed where. Most stream tests set
 * loop points or seek, read, then compare the buffer and position(). Buffers are interleaved
 * stereo, so their sizes count floats while positions and loop points count frames: 2048 floats
 * are 1024 frames.
 */
#include "media/audio/audio_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "media/audio/fake_decode.h"

namespace bramble {
namespace {

using testing::FakeDecode;
using testing::FrameValue;

TEST(BgmLoopTest, ParsesTheDefinitionTable) {
    struct Case {
        const char* text;
        std::int32_t a, b;
        const char* error;  // part of the message, or null for success
    };
    // A single number is the loop end with a start of 0, so "0" is refused as 0 to 0. Two spaces
    // in a row enclose an empty part that is counted, which gives "1000  5000" three parts. A
    // negative start gets the ordering message too, although -5 is below 100.
    const Case cases[] = {
        {"123456", 0, 123456, nullptr},
        {"1000 5000", 1000, 5000, nullptr},
        {"-1", 0, -1, nullptr},  // no loop end
        {"1 2 3", 0, 0, "Too many parts in BGM loop definition"},
        {"1000  5000", 0, 0, "Too many parts in BGM loop definition"},
        {"", 0, 0, "correct format"},
        {"abc", 0, 0, "correct format"},
        {"1000 x", 0, 0, "correct format"},
        {"5000 1000", 0, 0, "start must come before its end"},
        {"5000 5000", 0, 0, "start must come before its end"},
        {"0", 0, 0, "start must come before its end"},
        {"-5 100", 0, 0, "start must come before its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == nullptr) {
            const BgmLoop loop = BgmLoop::Parse(c.text);
            EXPECT_EQ(loop.A, c.a);
            EXPECT_EQ(loop.B, c.b);
        } else {
            try {
                // Only FormatError is caught below, so any other exception type also fails the
                // test.
                BgmLoop::Parse(c.text);
                ADD_FAILURE() << "parsed";
            } catch (const FormatError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
        }
    }
}

// Reads one buffer and checks that float pairs carry the given run of source frames.
void ExpectFrames(const std::vector<float>& buf, std::size_t fromFloat, std::int64_t firstFrame, std::int64_t count) {
    // A failed ASSERT leaves this helper only; the calling test carries on with its next check.
    for (std::int64_t i = 0; i < count; ++i) {
        const std::size_t at = fromFloat + 2 * static_cast<std::size_t>(i);
        ASSERT_LT(at + 1, buf.size());
        ASSERT_EQ(buf[at], FrameValue(firstFrame + i)) << "float " << at;
        ASSERT_EQ(buf[at + 1], -FrameValue(firstFrame + i)) << "float " << at + 1;
    }
}

TEST(AudioStreamTest, WrapsInsideOneBufferAtTheExactFrames) {
    AudioStream stream(std::make_unique<FakeDecode>(100000, 4096));
    stream.SetLooppoints({1000, 5000});
    // 100 frames remain before the loop end, which fill floats 0 to 199. The other 924 of the 1024
    // frames come from 1000 on, so the position ends at 1000 + 924 = 1924.
    stream.Seek(4900);
    std::vector<float> buf(2048);
    stream.Read(buf);
    ExpectFrames(buf, 0, 4900, 100);
    ExpectFrames(buf, 200, 1000, 924);
    EXPECT_EQ(stream.position(), 1924);
}

TEST(AudioStreamTest, KeptSamplesPastTheLoopEndAreCut) {
    auto decode = std::make_unique<FakeDecode>(100000, 600);
    // The stream owns the decode, so this pointer is valid only while the stream lives.
    FakeDecode* raw = decode.get();
    AudioStream stream(std::move(decode));
    stream.SetLooppoints({1000, 5000});
    stream.Seek(4800);
    // The first read ends inside a chunk: 200 frames are kept, 4900 .. 5099 (past the end).
    std::vector<float> first(200);
    stream.Read(first);
    ExpectFrames(first, 0, 4800, 100);
    ASSERT_EQ(stream.position(), 4900);
    std::vector<float> second(2048);
    stream.Read(second);
    ExpectFrames(second, 0, 4900, 100);
    ExpectFrames(second, 200, 1000, 924);
    EXPECT_EQ(stream.position(), 1924);
    // The wrap has to go through Seek, which empties the decode's kept samples. Otherwise frames
    // 5000 to 5099 would be heard before frame 1000.
    EXPECT_EQ(raw->seeks.back(), 1000);
}

TEST(AudioStreamTest, ShortLoopRepeatsOverManyReadsInsideTheBuffer) {
    struct Case {
        std::int32_t a, b;
        std::size_t chunk, buffer;
    };
    // The rows cover a loop repeated many times per read, a loop of one frame, a chunk of 3 frames
    // against a loop of 5, and a loop longer than the 50 frames of one read.
    const Case cases[] = {{10, 30, 600, 2048}, {0, 1, 8, 2048}, {7, 12, 6, 512}, {3, 2000, 600, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ".." << c.b << " chunk " << c.chunk << " buffer " << c.buffer);
        AudioStream stream(std::make_unique<FakeDecode>(100000, c.chunk));
        stream.SetLooppoints({c.a, c.b});
        std::int64_t expected = 0;
        // A guard zone after the buffer shows any write past its end.
        std::vector<float> buf(c.buffer + 64, 12345.0f);
        for (int read = 0; read < 60; ++read) {
            stream.Read(std::span<float>(buf.data(), c.buffer));
            for (std::size_t f = 0; 2 * f < c.buffer; ++f) {
                ASSERT_EQ(buf[2 * f], FrameValue(expected)) << "read " << read << " frame " << f;
                // The loop end is exclusive: with 10..30, frame 29 is followed by frame 10.
                if (++expected == c.b) expected = c.a;
            }
            for (std::size_t g = c.buffer; g < buf.size(); ++g) ASSERT_EQ(buf[g], 12345.0f);
            ASSERT_GE(stream.position(), c.a);
            // A read that stops exactly at the loop end must already report the loop start. For
            // 0..1 the position is therefore 0 after each read.
            ASSERT_LT(stream.position(), c.b);
        }
    }
}

TEST(AudioStreamTest, EndOfTheSoundIsSilenceAndThePositionStillAdvances) {
    AudioStream stream(std::make_unique<FakeDecode>(100, 600));
    // The filler is neither silence nor a frame value expected here, so floats the read leaves
    // untouched are noticed.
    std::vector<float> buf(2048, 7.0f);
    stream.Read(buf);
    ExpectFrames(buf, 0, 0, 100);
    for (std::size_t i = 200; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0.0f) << i;
    EXPECT_EQ(stream.position(), 1024);
    stream.Read(buf);
    EXPECT_EQ(buf[0], 0.0f);
    EXPECT_EQ(stream.position(), 2048);
}

TEST(AudioStreamTest, LoopPointsAreCheckedWhenSet) {
    AudioStream stream(std::make_unique<FakeDecode>(1000, 600));
    EXPECT_THROW(stream.SetLooppoints({500, 500}), std::invalid_argument);
    EXPECT_THROW(stream.SetLooppoints({600, 100}), std::invalid_argument);
    EXPECT_EQ(stream.looppoints(), BgmLoop{}) << "a refused loop changes nothing";
    log::Capture capture;
    // An end beyond the 1000 frames is only logged, and the points are stored as given, not
    // clamped.
    stream.SetLooppoints({0, 5000});
    EXPECT_TRUE(capture.contains("past the sound's end"));
    EXPECT_EQ(stream.looppoints(), (BgmLoop{0, 5000}));
}

TEST(AudioStreamTest, ClipIsMadeOnceAndAgainFromTheStartAfterItIsDestroyed) {
    auto decode = std::make_unique<FakeDecode>(48000, 600, 44100);
    FakeDecode* raw = decode.get();
    AudioStream stream(std::move(decode));
    platform::AudioClip* clip = stream.GetAudioClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(stream.GetAudioClip(), clip);
    EXPECT_EQ(clip->samples(), 48000);
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_TRUE(clip->name().empty());
    std::vector<float> buf(100);
    // Moves the position to frame 50, so the final check for 0 proves that making the new clip
    // rewinds the stream.
    stream.Read(buf);
    stream.DestroyClip();
    ASSERT_NE(stream.GetAudioClip(), nullptr);
    ASSERT_FALSE(raw->seeks.empty());
    EXPECT_EQ(raw->seeks.back(), 0);
    EXPECT_EQ(stream.position(), 0);
}

}  // namespace
}  // namespace bramble
