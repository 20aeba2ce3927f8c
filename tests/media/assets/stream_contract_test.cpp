// One contract every stream of the player keeps, so that StreamUtils::Copy and ReadAllBytes never
// cut a stream short: a read fills its buffer until the end, the position follows every read and
// seek, and a stream either knows its length or says it has none.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/stream_utils.h"
#include "media/assets/android_resource_stream.h"
#include "media/assets/file_read.h"
#include "media/assets/offset_stream.h"
#include "media/assets/package_file_stream.h"
#include "platform/packaged_assets.h"
#include "test_support.h"

namespace bramble {
namespace {

// More than the copy buffer, and not a multiple of any chunk used below.
constexpr std::size_t kSize = StreamUtils::kBufferSize + 70001;

struct Maker {
    const char* name;
    bool knowsLength;
    std::function<std::unique_ptr<Stream>()> open;
};

class StreamContract : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes = test::Bytes(kSize, 77);
        test::WriteFile(dir / "plain.bin", bytes);
        std::vector<std::uint8_t> prefixed(4096, 0xEE);
        prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
        test::WriteFile(dir / "assets" / "pack.bin", prefixed);
        package = fixtures::PackageBuilder(fixtures::TestScrambleParams()).Add("entry.bin", bytes).Build();
        assets = std::make_unique<platform::PackagedAssets>(dir / "assets");
    }

    std::vector<Maker> Makers() {
        return {
            {"memory", true, [this] { return std::make_unique<MemoryStream>(bytes); }},
            {"file", true,
             [this] { return std::make_unique<FileStream>(dir / "plain.bin", FileStream::Mode::Read); }},
            {"package file, small buffer", true,
             [this] { return std::make_unique<PackageFileStream>(dir / "plain.bin", 1000); }},
            {"package file, large buffer", true,
             [this] { return std::make_unique<PackageFileStream>(dir / "plain.bin", 1 << 20); }},
            {"offset", false,
             [this] {
                 return std::make_unique<OffsetStream>(
                     std::make_unique<FileStream>(dir / "assets" / "pack.bin", FileStream::Mode::Read), 4096);
             }},
            {"packaged asset at an offset", false,
             [this] {
                 return std::make_unique<OffsetStream>(
                     std::make_unique<AndroidResourceStream>(*assets, "pack.bin"), 4096);
             }},
            {"package entry", true,
             [this]() -> std::unique_ptr<Stream> {
                 reader = test::OpenInMemory(package);
                 return reader->Data("entry.bin");
             }},
        };
    }

    test::TempDir dir;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> package;
    std::unique_ptr<platform::PackagedAssets> assets;
    std::unique_ptr<PRead> reader;
};

TEST_F(StreamContract, ReadsFillUntilTheEnd) {
    for (const Maker& m : Makers()) {
        for (std::size_t chunk : {std::size_t{7}, std::size_t{4096}, std::size_t{65537}, kSize + 5}) {
            SCOPED_TRACE(std::string(m.name) + ", chunks of " + std::to_string(chunk));
            auto s = m.open();
            std::vector<std::uint8_t> got;
            std::vector<std::uint8_t> buf(chunk);
            while (true) {
                const std::size_t n = s->Read(buf);
                got.insert(got.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
                ASSERT_EQ(s->Position(), static_cast<std::int64_t>(got.size()));
                if (n < chunk) {
                    // A short read is the end: nothing follows it.
                    EXPECT_EQ(s->Read(buf), 0u);
                    break;
                }
            }
            EXPECT_EQ(got.size(), kSize);
            EXPECT_TRUE(got == bytes);
        }
    }
}

TEST_F(StreamContract, SeeksLengthsCopiesAndWholeReads) {
    for (const Maker& m : Makers()) {
        SCOPED_TRACE(m.name);
        auto s = m.open();
        ASSERT_TRUE(s->CanSeek());
        EXPECT_EQ(s->Seek(1000, SeekOrigin::Begin), 1000);
        std::vector<std::uint8_t> five(5);
        ASSERT_EQ(s->Read(five), 5u);
        EXPECT_TRUE(std::equal(five.begin(), five.end(), bytes.begin() + 1000));
        EXPECT_EQ(s->Seek(-5, SeekOrigin::Current), 1000);
        if (m.knowsLength) {
            EXPECT_EQ(s->Length(), static_cast<std::int64_t>(kSize));
        } else {
            EXPECT_THROW(static_cast<void>(s->Length()), InvalidOperation);
        }

        // Copy rewinds a seekable source and takes every byte.
        MemoryStream copy;
        EXPECT_EQ(StreamUtils::Copy(*s, copy), static_cast<std::int64_t>(kSize));
        EXPECT_TRUE(copy.data() == bytes);

        // A whole read from the middle takes the rest, length known or not.
        s->SetPosition(123);
        const auto rest = ReadAllBytes(*s);
        ASSERT_EQ(rest.size(), kSize - 123);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), bytes.begin() + 123));
    }
}

}  // namespace
}  // namespace bramble
