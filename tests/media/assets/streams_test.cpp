/*
 * Pins down the streams beneath a package: a mapped asset, the folder that assets are opened from,
 * and a stream that shifts another by a fixed offset. Both streams refuse writes, their length and
 * seeks from the end, but offer the size they can reach under another name.
 */
#include <gtest/gtest.h>

#include "core/error.h"
#include "media/assets/android_resource_stream.h"
#include "media/assets/offset_stream.h"
#include "platform/packaged_assets.h"
#include "test_support.h"

namespace bramble {
namespace {

TEST(AndroidResourceStream, ReadsSeeksAndStopsAtTheMappedEnd) {
    test::TempDir dir;
    const auto bytes = test::Bytes(2000, 21);
    test::WriteFile(dir / "system.dat", bytes);
    test::WriteFile(dir / "empty.dat", {});
    const platform::PackagedAssets assets(dir.path());

    AndroidResourceStream s(assets, "system.dat");
    EXPECT_EQ(s.MappedSize(), 2000);
    EXPECT_THROW(s.Length(), InvalidOperation);
    EXPECT_THROW(s.Seek(0, SeekOrigin::End), InvalidOperation);
    EXPECT_THROW(s.Write(std::string_view("x")), InvalidOperation);
    EXPECT_FALSE(s.CanWrite());

    std::vector<std::uint8_t> a(512), b(512), whole(1024);
    // Two reads of 512 bytes go from 100 to 1124, so going back 1024 lands on 100 again. The
    // single large read must then equal both halves joined.
    s.SetPosition(100);
    ASSERT_EQ(s.Read(a), 512u);
    ASSERT_EQ(s.Read(b), 512u);
    EXPECT_EQ(s.Seek(-1024, SeekOrigin::Current), 100);
    ASSERT_EQ(s.Read(whole), 1024u);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(a, whole);
    EXPECT_EQ(whole, std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 1124));

    s.SetPosition(1900);
    EXPECT_EQ(s.Read(whole), 100u);  // bounded by the mapping
    EXPECT_EQ(s.Position(), 2000);
    EXPECT_EQ(s.Read(whole), 0u);
    s.SetPosition(1 << 30);
    EXPECT_EQ(s.Read(whole), 0u);
    // Positions outside the mapping, negative ones too, read as the end and do not throw, unlike
    // the entry streams of a package.
    s.SetPosition(-5);
    EXPECT_EQ(s.Read(whole), 0u);

    // An asset of no bytes still opens; it is simply at its end from the start.
    AndroidResourceStream empty(assets, "empty.dat");
    EXPECT_EQ(empty.Read(whole), 0u);
}

TEST(PackagedAssets, NamesNeverLeaveTheFolderAndMissingAssetsThrow) {
    test::TempDir dir;
    test::WriteFile(dir / "games/sub/a.dat", test::Bytes("abc"));
    const platform::PackagedAssets assets(dir / "games");
    EXPECT_EQ(assets.Open("sub/a.dat")->size(), 3u);
    EXPECT_THROW(assets.Open("missing.dat"), IoError);
    EXPECT_THROW(assets.Open("sub"), IoError);  // a folder
    // Names are judged by their text and not by where they lead: two of these would resolve to the
    // existing a.dat inside the folder and are refused all the same. A badly formed name gives
    // invalid_argument, a proper name without a file IoError.
    for (const char* bad : {"", "/etc/passwd", "../games/sub/a.dat", "sub/../sub/a.dat", "./sub/a.dat",
                            "sub\\a.dat"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(assets.Open(bad), std::invalid_argument);
    }
}

TEST(OffsetStream, PositionsCountFromTheOffset) {
    auto bytes = test::Bytes(10000, 22);
    OffsetStream s(std::make_unique<MemoryStream>(bytes), 4096);
    EXPECT_EQ(s.Position(), 0);
    std::vector<std::uint8_t> buf(16);
    ASSERT_EQ(s.Read(buf), 16u);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(bytes.begin() + 4096, bytes.begin() + 4112));
    EXPECT_EQ(s.Seek(100, SeekOrigin::Begin), 100);
    EXPECT_EQ(s.Seek(-50, SeekOrigin::Current), 50);
    ASSERT_EQ(s.Read(buf), 16u);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(bytes.begin() + 4146, bytes.begin() + 4162));
    // 5904 bytes, counted from the offset and not from the current position, which is 66 by now.
    EXPECT_EQ(s.AvailableLength(), 10000 - 4096);
    EXPECT_THROW(s.Seek(0, SeekOrigin::End), InvalidOperation);
    EXPECT_THROW(s.Length(), InvalidOperation);
    EXPECT_THROW(s.Write(std::string_view("x")), InvalidOperation);
    // Position -1 would be byte 4095 of the inner stream, so the seek itself throws and does not
    // leave it to the next read.
    EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), std::out_of_range);  // never into the bytes before it
    EXPECT_THROW(s.Seek(0, static_cast<SeekOrigin>(9)), std::invalid_argument);
}

}  // namespace
}  // namespace bramble
