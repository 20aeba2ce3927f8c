// Image archives: round trips in memory and streaming modes, the checks that refuse damaged
// files before anything is allocated, finding archives, and the open-archive list.
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/log.h"
#include "fixtures/pida_builder.h"
#include "image_test_support.h"
#include "media/image/imaging_pida.h"

namespace bramble {
namespace {

using fixtures::PidaBuilder;
using test::PixelAt;
using test::SolidPng;

std::vector<std::uint8_t> Jpeg(const fixtures::Pixels& pixels) {
    return *fixtures::EncodePicture(pixels, fixtures::PictureFile::Jpeg);
}

const std::string kLongName(70, 'n');  // 140 bytes of UTF-16: a two-byte length

// Order counts here: the damage cases address entries by index (1 is the JPEG, 2 the long name),
// and the round trip expects the button at offset 0 and the long name last. The builder is
// returned by value, so each damaged file starts from a fresh one.
PidaBuilder ThreeImages() {
    PidaBuilder b;
    b.Add("button", SolidPng(4, 2, 255, 0, 0), 12, -7, 4, 2);
    b.Add("\xE7\x94\xBB\xE5\x83\x8F", Jpeg(fixtures::Pixels::TopRedBottomBlue(16, 16)), -300, 450);  // 画像
    b.Add(kLongName, SolidPng(3, 3, 0, 0, 255), 0, 1);
    return b;
}

std::unique_ptr<PidaArchive> OpenBytes(std::vector<std::uint8_t> bytes, bool loading, std::string name = "test") {
    return ImagingPida::Open(std::move(name), std::make_unique<MemoryStream>(std::move(bytes)), loading);
}

TEST(PidaArchive, RoundTripsInBothModes) {
    // 140 does not fit in seven bits, so the length spills into a second byte; a name of 63
    // characters or fewer (126 bytes) would leave that path untested.
    EXPECT_EQ(PidaBuilder::Varint(kLongName.size() * 2).size(), 2u);
    const std::vector<std::uint8_t> file = ThreeImages().Build();
    for (bool loading : {false, true}) {
        SCOPED_TRACE(loading ? "streaming" : "in memory");
        auto archive = OpenBytes(file, loading);
        ASSERT_EQ(archive->images.size(), 3u);
        const auto& button = archive->images.at("button");
        EXPECT_EQ(button.Offset, 0u);
        EXPECT_EQ(button.Width, 4);
        EXPECT_EQ(button.OffsetX, 12);
        EXPECT_EQ(button.OffsetY, -7);
        const auto& last = archive->images.at(kLongName);
        // The last image runs to the end of the file.
        EXPECT_EQ(archive->HeaderLength + last.Offset + last.ByteSize, static_cast<std::int64_t>(file.size()));
        EXPECT_EQ(*archive->ImageBytes(kLongName), SolidPng(3, 3, 0, 0, 255));

        auto delta = archive->FindImage("\xE7\x94\xBB\xE5\x83\x8F");
        ASSERT_TRUE(delta);
        EXPECT_EQ(delta->OffsetX, -300);
        EXPECT_EQ(delta->OffsetY, 450);
        ASSERT_TRUE(delta->Texture);
        EXPECT_EQ(delta->Texture->format(), platform::TextureFormat::RGBA32);
        EXPECT_EQ(delta->Texture->width(), 16);
        // The right way up: the bottom row is blue, the top row red (a JPEG: nearly).
        EXPECT_GT(PixelAt(*delta->Texture, 8, 1) & 0xFF00u, 0xE000u);
        // PixelAt keeps red in the top byte and blue in the third, so both checks ask for more
        // than 224 of 255 and leave room for JPEG loss. Rows count from the bottom, which puts 14
        // near the top.
        EXPECT_GT(PixelAt(*delta->Texture, 8, 14) >> 24, 0xE0u);
        EXPECT_FALSE(archive->FindImage("absent"));
        // Both modes are handed the same kind of stream, but the Source left afterwards is a
        // ByteStream just in streaming mode, so the cast tells whether the loading flag took
        // effect.
        EXPECT_EQ(dynamic_cast<ByteStream*>(archive->Source.get()) != nullptr, loading);
    }
}

TEST(PidaArchive, DamagedFilesAreRefusedWithTheirName) {
    const auto good = ThreeImages().Build();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"wrong magic", ThreeImages().Magic(1, 2, 3, 4).Build(), "This is not a VOZI archive"},
        {"too short", {0x73, 0x23}, "not an image archive: \"bad\""},
        {"cut in the index", ThreeImages().TruncateTo(30).Build(), "damaged image archive \"bad\""},
        {"huge name length", ThreeImages().OverrideNameLength(1, 0xFFFFFFFFull).Build(), "damaged image archive \"bad\""},
        {"endless length bytes", [] {
             std::vector<std::uint8_t> b = {0x73, 0x23, 0xF2, 0x6D, 0, 0, 0, 0};
             // Eight 0xFF bytes all carry the high bit that announces another length byte, so the
             // number is still unfinished when the data runs out.
             b.insert(b.end(), 8, 0xFF);
             return b;
         }(), "damaged image archive \"bad\""},
        {"offsets backwards", ThreeImages().OverrideOffset(2, 1).Build(), "damaged image archive \"bad\""},
        {"offset past the end", ThreeImages().OverrideOffset(2, 0x7FFFFFF0u).Build(), "damaged image archive \"bad\""},
        {"repeated name", PidaBuilder().Add("a", {1}).Add("a", {2}).Build(), "damaged image archive \"bad\""},
        {"cut in the data", ThreeImages().TruncateTo(good.size() - 400).Build(), "damaged image archive \"bad\""},
    };
    for (const Case& c : cases) {
        for (bool loading : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (loading ? " streaming" : " in memory"));
            try {
                OpenBytes(c.bytes, loading, "bad");
                ADD_FAILURE() << "opened";
            } catch (const FormatError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

TEST(PidaArchive, EmptyArchivesOddNamesAndUndecodableBlobs) {
    auto empty = OpenBytes(PidaBuilder().Build(), false);
    EXPECT_TRUE(empty->images.empty());
    EXPECT_FALSE(empty->FindImage("x"));

    // One stray byte after a UTF-16 name is half a character. It adds a replacement mark to the
    // name, and the archive still opens.
    auto odd = OpenBytes(PidaBuilder().Add("ab", {1, 2}).OddNameBytes(0).Build(), true);
    ASSERT_EQ(odd->images.size(), 1u);
    EXPECT_EQ(odd->images.begin()->first, "ab\xEF\xBF\xBD");  // the odd byte: U+FFFD

    log::Capture capture;
    auto junk = OpenBytes(PidaBuilder().Add("junk", test::Text("not a picture")).Build(), false);
    // The texture comes back as the decoder left it (8 x 8, never written), and it is logged.
    const auto delta = junk->FindImage("junk");
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->Texture->width(), 8);
    EXPECT_EQ(delta->Texture->height(), 8);
    EXPECT_TRUE(capture.contains("\"junk\" in archive \"test\" does not decode"));
}

TEST(PidaArchive, StreamingModeReadsALongIndexInPieces) {
    PidaBuilder b;
    // Each blob is one byte, the low eight bits of i: 2999 is 11 * 256 + 183, hence the 183
    // expected at the end.
    for (int i = 0; i < 3000; ++i) b.Add("entry_number_" + std::to_string(i) + std::string(20, 'x'), {static_cast<std::uint8_t>(i)});
    const auto file = b.Build();
    // Holds the fixture to its purpose: a name takes at least 34 characters, 68 bytes of UTF-16,
    // so 3000 entries give an index of over 200,000 bytes.
    ASSERT_GT(file.size(), 64u * 1024u);
    auto archive = OpenBytes(file, true);
    EXPECT_EQ(archive->images.size(), 3000u);
    EXPECT_EQ(*archive->ImageBytes("entry_number_2999" + std::string(20, 'x')), std::vector<std::uint8_t>{183});
}

// The red value tells which copy of pic was found: 30 tc, 20 jp, 10 the bare event folder, 99
// extra. The loose files under bg are 6 x 6 and reuse the names pic and bad, so a lookup that
// prefers them to an archive shows up in colour or width.
test::Files ArchiveFiles() {
    return {
        {"event/tc/gallery.pida", PidaBuilder().Add("pic", SolidPng(2, 2, 30, 0, 0)).Build()},
        {"event/jp/gallery.pida", PidaBuilder().Add("pic", SolidPng(2, 2, 20, 0, 0)).Build()},
        {"event/gallery.pida", PidaBuilder().Add("pic", SolidPng(2, 2, 10, 0, 0)).Build()},
        {"ui/extra.pida", PidaBuilder().Add("pic", SolidPng(2, 2, 99, 0, 0)).Add("only_extra", SolidPng(2, 2, 5, 5, 5), 3, 4).Build()},
        {"ui/broken.pida", PidaBuilder().Add("bad", test::Text("nope")).Build()},
        {"bg/bad.webp", SolidPng(6, 6, 0, 99, 0)},
        {"bg/pic.webp", SolidPng(6, 6, 0, 0, 99)},
        {"gallery.pida", PidaBuilder().Add("pic", SolidPng(2, 2, 1, 1, 1)).Build()},  // the package root is not searched
    };
}

TEST(ImagingArchives, FindingFollowsTheLanguageThenJpThenTheBareName) {
    struct Case {
        std::int32_t language;
        std::uint8_t red;
    };
    // Language 3 reaches the tc copy with red 30, while 1 and 0 both end at the jp copy with red
    // 20, ahead of the bare one with 10.
    for (const Case& c : {Case{3, 30}, Case{1, 20}, Case{0, 20}}) {
        SCOPED_TRACE(c.language);
        // A new game per case, since an archive left open from the case before would answer for
        // pic first.
        test::PictureGame game(ArchiveFiles(), c.language);
        game.imaging->LoadArchive("gallery", false);
        auto image = game.imaging->ImgCacheGrabFile("pic");
        ASSERT_TRUE(image);
        EXPECT_EQ(PixelAt(*image->tx, 0, 0) >> 24, c.red);
    }
    test::PictureGame game(ArchiveFiles());
    EXPECT_THROW(game.imaging->LoadArchive("nowhere", false), IoError);
    EXPECT_THROW(game.imaging->LoadArchive("broken_name_that_is_missing", true), IoError);
}

TEST(ImagingArchives, OpenListOrderLookupAndClosing) {
    test::PictureGame game(ArchiveFiles());
    Imaging& imaging = *game.imaging;
    imaging.LoadArchive("gallery", true);
    imaging.LoadArchive("extra", false);
    // This load asks for the other mode, yet the archive neither moves to the end nor appears
    // twice. Its place matters because lookup goes in list order.
    imaging.LoadArchive("gallery", false);  // already open: kept once
    imaging.LoadArchive("broken", false);
    EXPECT_EQ(imaging.GetOpenArchives(), "gallery+extra+broken");
    EXPECT_TRUE(imaging.IsInArchive("only_extra"));
    EXPECT_FALSE(imaging.IsInArchive("nothing"));

    // The first archive opened wins; archive images carry their offsets.
    EXPECT_EQ(PixelAt(*imaging.ImgCacheGrabFile("pic")->tx, 0, 0) >> 24, 20u);
    auto extra = imaging.ImgCacheGrabFile("only_extra");
    EXPECT_EQ(extra->offsetX, 3);
    EXPECT_EQ(extra->offsetY, 4);
    // A blob that does not decode gives the archive's texture as the decoder left it.
    log::Capture capture;
    // The archive entry wins over the loose bg/bad.webp even though it can't be decoded: that file
    // would give a width of 6.
    EXPECT_EQ(imaging.ImgCacheGrabFile("bad")->width(), 8);

    imaging.CloseArchive("gallery");
    EXPECT_EQ(imaging.GetOpenArchives(), "extra+broken");
    // The pic of gallery was grabbed earlier with red 20, so this also shows that closing an
    // archive keeps its picture from being served again.
    EXPECT_EQ(PixelAt(*imaging.ImgCacheGrabFile("pic")->tx, 0, 0) >> 24, 99u);
    imaging.CloseAllArchives();
    EXPECT_EQ(imaging.GetOpenArchives(), "");
    // With no archive left the loose bg/pic.webp answers: blue 99 is 0x63, alpha is full, and the
    // lossless PNG data comes back exact.
    EXPECT_EQ(PixelAt(*imaging.ImgCacheGrabFile("pic")->tx, 0, 0), 0x000063FFu);
}

}  // namespace
}  // namespace bramble
