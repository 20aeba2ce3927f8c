/*
 * Checks the memory and file streams and the copy between streams. The streams share one contract:
 * a read fills as much of the buffer as it can, a short count means the end, and operations a
 * stream does not support throw InvalidOperation. Copy relies on that contract, so a recording
 * wrapper logs the count of each read to show when copying stops. Tests on real files work in a
 * directory of their own that is removed afterwards.
 */
#include "core/stream_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The values i * 31 alone would repeat every 256 bytes; the i / 251 term makes bytes that lie 256
// apart differ, so a block copied to the wrong place shows up. For example, byte 251 is (7781 + 1)
// & 0xFF = 102.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xFF);
    return v;
}

// A stream over another one that records the size of every read it serves.
class RecordingStream : public Stream {
public:
    // Borrows the inner stream, which must outlive this one. With seekable set to false it hides
    // the inner stream's ability to seek, while Position and Length still pass through.
    RecordingStream(Stream& inner, bool seekable) : inner_(inner), seekable_(seekable) {}
    std::size_t Read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = inner_.Read(buffer);
        // Logs the count delivered, not the size asked for, so the empty read at the end appears
        // as 0.
        reads.push_back(n);
        return n;
    }
    void Write(std::span<const std::uint8_t>) override { throw InvalidOperation("read only"); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        if (!seekable_) throw InvalidOperation("Stream does not support seeking");
        return inner_.Seek(offset, origin);
    }
    std::int64_t Position() const override { return inner_.Position(); }
    std::int64_t Length() const override { return inner_.Length(); }
    bool CanSeek() const override { return seekable_; }
    std::vector<std::size_t> reads;

private:
    Stream& inner_;
    bool seekable_;
};

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart.
        dir_ = fs::temp_directory_path() / ("bramble_core_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by an interrupted run may have the same
        // name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(MemoryStream, ReadsWritesAndSeeks) {
    MemoryStream m;
    m.Write(std::string_view("hello world"));
    EXPECT_EQ(m.Length(), 11);
    EXPECT_EQ(m.Position(), 11);
    m.SetPosition(6);
    // Writing at 6 overwrites "world" and adds one more character, so the length grows from 11 to
    // 12.
    m.Write(std::string_view("there!"));
    EXPECT_EQ(m.ToString(), "hello there!");
    m.Seek(-6, SeekOrigin::End);
    std::uint8_t buf[16];
    EXPECT_EQ(m.Read(buf), 6u);
    EXPECT_EQ(std::string(buf, buf + 6), "there!");
    EXPECT_EQ(m.Read(buf), 0u);
    // A write after a seek beyond the end leaves zeros in the gap.
    m.Seek(2, SeekOrigin::End);
    // The position is 12 + 2 = 14, so the x makes the length 15. The expected string is built with
    // an explicit length because its zeros would otherwise end it early.
    m.Write(std::string_view("x"));
    EXPECT_EQ(m.ToString(), std::string("hello there!\0\0x", 15));
    // A refused seek must leave the position where it was.
    EXPECT_THROW(m.Seek(-1, SeekOrigin::Begin), std::out_of_range);
    EXPECT_EQ(m.Position(), 15);
}

TEST_F(TempDir, FileStreamRoundTripAndErrors) {
    const fs::path file = dir_ / "data.bin";
    const auto bytes = Pattern(100000);
    {
        FileStream out(file, FileStream::Mode::Create);
        EXPECT_FALSE(out.CanRead());
        out.Write(bytes);
        out.Sync();
        out.Close();
        out.Close();  // closing twice is harmless
        EXPECT_THROW(out.Write(bytes), InvalidOperation);
    }
    {
        FileStream in(file, FileStream::Mode::Read);
        EXPECT_TRUE(in.CanSeek());
        EXPECT_FALSE(in.CanWrite());
        EXPECT_EQ(in.Length(), 100000);
        in.Seek(-10, SeekOrigin::End);
        std::vector<std::uint8_t> tail(64);
        // The buffer holds 64 bytes but 10 are left, so the read is short without being an error.
        EXPECT_EQ(in.Read(tail), 10u);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + 10, bytes.end() - 10));
        EXPECT_THROW(in.Write(bytes), InvalidOperation);
    }
    {
        // This mode opens the existing content for change: bytes 1 and 2 are replaced and the rest
        // stays.
        FileStream rw(file, FileStream::Mode::ReadWrite);
        rw.SetPosition(1);
        rw.Write(std::string_view("AB"));
        rw.SetPosition(0);
        std::uint8_t head[4];
        ASSERT_EQ(rw.Read(head), 4u);
        EXPECT_EQ(head[1], 'A');
        EXPECT_EQ(head[2], 'B');
        EXPECT_EQ(rw.Length(), 100000);  // no truncation
    }
    // Failures name the file.
    try {
        FileStream missing(dir_ / "missing.bin", FileStream::Mode::Read);
        FAIL() << "opened a missing file";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.bin"), std::string::npos);
    }
    // CreateNew refuses a file that exists, a directory cannot be opened as a file, and Create
    // does not make missing parent directories.
    EXPECT_THROW(FileStream(file, FileStream::Mode::CreateNew), IoError);
    EXPECT_THROW(FileStream(dir_, FileStream::Mode::Read), IoError);
    EXPECT_THROW(FileStream(dir_ / "no" / "such" / "dir.bin", FileStream::Mode::Create), IoError);
    FileStream fresh(dir_ / "new.bin", FileStream::Mode::CreateNew);
    EXPECT_EQ(fresh.Length(), 0);
}

TEST_F(TempDir, FileStreamFillsEveryReadFromAPipeWrittenInChunks) {
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto bytes = Pattern(3000);
    // Opening a pipe blocks until the other end is opened too, so the writer needs its own thread.
    // The pauses between chunks of 1000 make a single system read likely to return less than was
    // asked for.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        for (std::size_t off = 0; off < bytes.size(); off += 1000) {
            out.write(reinterpret_cast<const char*>(bytes.data() + off), 1000);
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    FileStream in(fifo, FileStream::Mode::Read);
    EXPECT_FALSE(in.CanSeek());
    EXPECT_THROW(in.Seek(0, SeekOrigin::Begin), InvalidOperation);
    std::vector<std::uint8_t> buf(2500);
    EXPECT_EQ(in.Read(buf), 2500u);  // across the writer's chunks
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), bytes.begin()));
    // 3000 - 2500 = 500 bytes remain, and this read can end short once the writer has closed its
    // end.
    EXPECT_EQ(in.Read(buf), 500u);  // the end
    EXPECT_EQ(in.Read(buf), 0u);
    // The thread uses fifo and bytes by reference, and destroying a thread that was not joined
    // ends the program.
    writer.join();
}

TEST(StreamUtils, CopyRewindsAndStopsAfterTheShortRead) {
    const std::size_t size = StreamUtils::kBufferSize * 5 / 2;
    const auto bytes = Pattern(size);
    MemoryStream source{std::vector<std::uint8_t>(bytes)};
    // Leaves the source at its end, so nothing would be copied unless Copy goes back to the start
    // first.
    source.Seek(0, SeekOrigin::End);
    RecordingStream recorded(source, true);
    MemoryStream destination;
    EXPECT_EQ(StreamUtils::Copy(recorded, destination), static_cast<std::int64_t>(size));
    // Two and a half buffers give two full reads and a half one; the short read already marks the
    // end, so no empty read follows.
    EXPECT_EQ(recorded.reads,
              (std::vector<std::size_t>{StreamUtils::kBufferSize, StreamUtils::kBufferSize, StreamUtils::kBufferSize / 2}));
    EXPECT_EQ(destination.data(), bytes);

    // An exact multiple of the buffer ends with an empty read.
    MemoryStream exact{std::vector<std::uint8_t>(StreamUtils::kBufferSize, 7)};
    RecordingStream exactRec(exact, true);
    MemoryStream out2;
    StreamUtils::Copy(exactRec, out2);
    // A full read cannot tell whether more follows, so one further read is needed.
    EXPECT_EQ(exactRec.reads, (std::vector<std::size_t>{StreamUtils::kBufferSize, 0}));
    EXPECT_EQ(out2.Length(), static_cast<std::int64_t>(StreamUtils::kBufferSize));
}

TEST(StreamUtils, CopyOfANonSeekableSourceStartsWhereItStands) {
    MemoryStream source(std::string_view("abcdef"));
    // Without seeking there is no way back to "ab", so the copy holds the four characters from
    // here on.
    source.SetPosition(2);
    RecordingStream forward(source, false);
    MemoryStream destination;
    EXPECT_EQ(StreamUtils::Copy(forward, destination), 4);
    EXPECT_EQ(destination.ToString(), "cdef");
}

TEST_F(TempDir, CopyBetweenFiles) {
    const auto bytes = Pattern(StreamUtils::kBufferSize * 2 + 17);
    {
        FileStream out(dir_ / "a.bin", FileStream::Mode::Create);
        out.Write(bytes);
    }
    FileStream in(dir_ / "a.bin", FileStream::Mode::Read);
    // If Copy did not rewind, the result would be 100 bytes short.
    in.Seek(100, SeekOrigin::Begin);
    {
        // The block ends the output stream before b.bin is read back.
        FileStream out(dir_ / "b.bin", FileStream::Mode::Create);
        EXPECT_EQ(StreamUtils::Copy(in, out), static_cast<std::int64_t>(bytes.size()));
    }
    std::ifstream check(dir_ / "b.bin", std::ios::binary);
    const std::vector<std::uint8_t> copied((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copied, bytes);
}

}  // namespace
}  // namespace bramble
