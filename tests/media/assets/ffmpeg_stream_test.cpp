// FFmpegStream's own work: the two callbacks over a stream, the stream table, and cutting the
// library's sample chunks to the slices asked for (with a scripted library).
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "core/stream_utils.h"
#include "media/assets/ffmpeg_stream.h"

namespace bramble {
namespace {

// A scripted library: GetSamples hands out the queued chunk sizes (floats counting up from 0),
// then the end.
struct Script {
    std::deque<std::int32_t> chunks;
    std::vector<float> current;
    float next = 0.0f;
    std::int32_t seeks = 0;
    std::int32_t releases = 0;
    std::intptr_t opaque = -1;
};
Script* script = nullptr;

extern "C" ffmpeg::StreamData FakeOpen(ffmpeg::ReadCallback, ffmpeg::SeekCallback, std::intptr_t opaque, std::int32_t) {
    script->opaque = opaque;
    ffmpeg::StreamData data{};
    data.length = 1000;
    data.freq = 48000;
    return data;
}
extern "C" ffmpeg::Frame FakeFrame(ffmpeg::StreamData*) { return ffmpeg::Frame{}; }
extern "C" ffmpeg::SampleSet FakeSamples(ffmpeg::StreamData*) {
    if (script->chunks.empty()) return ffmpeg::SampleSet{};
    const std::int32_t n = script->chunks.front();
    script->chunks.pop_front();
    script->current.resize(static_cast<std::size_t>(std::max(n, 1)));
    for (float& v : script->current) v = script->next++;
    return ffmpeg::SampleSet{script->current.data(), n};
}
extern "C" void FakeSeek(ffmpeg::StreamData*, std::int64_t) { ++script->seeks; }
extern "C" void FakeRelease(ffmpeg::StreamData*) { ++script->releases; }

const ffmpeg::DecoderLibrary kFake{&FakeOpen, &FakeFrame, &FakeSamples, &FakeSeek, &FakeRelease};

class FFmpegStreamTest : public ::testing::Test {
protected:
    void SetUp() override { script = &s; }
    void TearDown() override { script = nullptr; }
    std::unique_ptr<FFmpegStream> Open(std::vector<std::uint8_t> bytes = {}) {
        return std::make_unique<FFmpegStream>(std::make_unique<MemoryStream>(std::move(bytes)),
                                              FFmpegStream::StreamType::Audio, &kFake);
    }
    static std::vector<float> Count(float from, std::size_t n) {
        std::vector<float> v(n);
        for (float& x : v) x = from++;
        return v;
    }
    Script s;
};

TEST_F(FFmpegStreamTest, ReadCallbackReturnsCountZeroFillsAndSignalsTheEnd) {
    auto decode = Open({1, 2, 3, 4});
    std::vector<std::uint8_t> buffer(16, 0xEE);
    EXPECT_EQ(FFmpegStream::ReadCallback(s.opaque, buffer.data(), 16), 4);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FFmpegStream::ReadCallback(s.opaque, buffer.data(), 16), FFmpegStream::kEndOfData);
    EXPECT_EQ(FFmpegStream::kEndOfData, -1162823200);
    // Unknown slots and bad buffers are the end too, never a crash.
    EXPECT_EQ(FFmpegStream::ReadCallback(9999, buffer.data(), 16), FFmpegStream::kEndOfData);
    EXPECT_EQ(FFmpegStream::ReadCallback(-1, buffer.data(), 16), FFmpegStream::kEndOfData);
    EXPECT_EQ(FFmpegStream::ReadCallback(s.opaque, nullptr, 16), FFmpegStream::kEndOfData);
}

TEST_F(FFmpegStreamTest, SeekCallbackTable) {
    auto decode = Open(std::vector<std::uint8_t>(10, 7));
    using F = FFmpegStream::SeekFlags;
    struct Case {
        std::int64_t offset;
        std::int32_t whence;
        std::int64_t result;
        const char* what;
    };
    const Case cases[] = {
        {3, F::Set, 3, "set"},
        {2, F::Cur, 5, "current"},
        {-4, F::End, 6, "from the end"},
        {0, F::Size, 10, "size does not move"},
        {1, F::Set | F::Force, 1, "force bit ignored"},
        {0, 7, 1, "unknown whence does not move"},
        {10, F::Set, FFmpegStream::kEndOfData, "exactly the length is the end"},
        {11, F::Set, FFmpegStream::kEndOfData, "beyond the length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FFmpegStream::SeekCallback(s.opaque, c.offset, c.whence), c.result);
    }
    EXPECT_EQ(FFmpegStream::SeekCallback(424242, 0, F::Set), FFmpegStream::kEndOfData);
}

TEST_F(FFmpegStreamTest, SlicesAreCutFromChunksAndKeepTheRest) {
    s.chunks = {600, 600, 600, 600};
    auto decode = Open();
    std::vector<float> slice(1024);
    decode->ReadAudio(slice);
    EXPECT_EQ(slice, Count(0, 1024));  // 600 + 424
    EXPECT_EQ(decode->keptSamples(), 176u);
    decode->ReadAudio(slice);  // 176 kept, then 600, then 248 of the fourth chunk
    EXPECT_EQ(slice, Count(1024, 1024));
    EXPECT_EQ(decode->keptSamples(), 352u);
    decode->ReadAudio(slice);  // 352 kept, then the end: silence
    std::vector<float> expected = Count(2048, 352);
    expected.resize(1024, 0.0f);
    EXPECT_EQ(slice, expected);
    decode->ReadAudio(slice);
    EXPECT_EQ(slice, std::vector<float>(1024, 0.0f));
}

TEST_F(FFmpegStreamTest, EarlyEndLargerChunksAndFaultyEmptyChunks) {
    s.chunks = {100};
    auto decode = Open();
    std::vector<float> slice(1024, 9.0f);
    decode->ReadAudio(slice);
    std::vector<float> expected = Count(0, 100);
    expected.resize(1024, 0.0f);
    EXPECT_EQ(slice, expected);

    s = Script{};
    s.chunks = {10, 5000, 0, 10};  // a larger chunk replaces the keep array; a 0 chunk ends
    auto second = Open();
    std::vector<float> small(20);
    second->ReadAudio(small);
    EXPECT_EQ(small, Count(0, 20));
    EXPECT_EQ(second->keptSamples(), 4990u);
    std::vector<float> rest(5000);
    second->ReadAudio(rest);
    std::vector<float> tail = Count(20, 4990);
    tail.resize(5000, 0.0f);
    EXPECT_EQ(rest, tail);
}

TEST_F(FFmpegStreamTest, SeekDropsKeptSamplesAndLeftoversMoveByFrames) {
    s.chunks = {600, 600};
    auto decode = Open();
    std::vector<float> slice(1024);
    decode->ReadAudio(slice);
    std::vector<float> target(100, -1.0f);
    std::int32_t index = 10;
    EXPECT_EQ(decode->TakeLeftoverSamples(target, index), 45);  // 90 floats
    EXPECT_EQ(index, 100);
    EXPECT_EQ(target[10], 1024.0f);
    EXPECT_EQ(decode->keptSamples(), 86u);
    decode->Seek(5);
    EXPECT_EQ(s.seeks, 1);
    EXPECT_EQ(decode->keptSamples(), 0u);
    index = 0;
    EXPECT_EQ(decode->TakeLeftoverSamples(target, index), 0);
}

TEST_F(FFmpegStreamTest, DisposeFreesTheSlotForReuseAndReleasesOnce) {
    const std::size_t before = FFmpegStream::TableSlots();
    auto a = Open();
    auto b = Open();
    auto c = Open();
    const std::int32_t ia = a->index();
    const std::int32_t ib = b->index();
    EXPECT_LT(ia, ib);
    a->Dispose();
    b->Dispose();
    a->Dispose();
    EXPECT_EQ(s.releases, 2);
    auto d = Open();
    EXPECT_EQ(d->index(), ia);  // the lower free slot
    std::vector<std::uint8_t> buffer(4);
    EXPECT_EQ(FFmpegStream::ReadCallback(ib, buffer.data(), 4), FFmpegStream::kEndOfData);
    c.reset();
    d.reset();
    EXPECT_LE(FFmpegStream::TableSlots(), before + 3);
}

TEST_F(FFmpegStreamTest, CallbacksFindTheirStreamFromOtherThreads) {
    std::vector<std::unique_ptr<FFmpegStream>> decodes;
    std::vector<std::intptr_t> slots;
    for (int i = 0; i < 4; ++i) {
        decodes.push_back(Open(std::vector<std::uint8_t>(1000, static_cast<std::uint8_t>(i))));
        slots.push_back(s.opaque);
    }
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            std::uint8_t byte = 0;
            int good = 1;
            while (FFmpegStream::ReadCallback(slots[static_cast<std::size_t>(i)], &byte, 1) == 1) {
                if (byte != i) good = 0;
            }
            ok[static_cast<std::size_t>(i)] = good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

}  // namespace
}  // namespace bramble
