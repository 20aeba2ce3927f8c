// The image store: the id grammar, the single-file search, the gray placeholder, reference counts,
// the destroy lists, face-part sheets, the multiply list and the character light.
#include <gtest/gtest.h>

#include <thread>

#include "core/error.h"
#include "core/log.h"
#include "image_test_support.h"
#include "media/image/cutin.h"
#include "media/image/image_obj.h"
#include "media/image/layer_fixture.h"

namespace bramble {
namespace {

using test::Files;
using test::PictureGame;
using test::PixelAt;
using test::SolidPng;

// The placeholder for a missing file: 0x64, which is 100, in each colour channel and full alpha,
// in the byte order PixelAt returns.
constexpr std::uint32_t kGray = 0x646464FF;

// Every readable picture has its own colour and size, so one pixel and the width tell which file
// was loaded. The names end in .webp but the bytes are PNG, so decoding has to go by content and
// not by extension.
Files GrammarFiles() {
    return {
        {"bg/room.webp", SolidPng(40, 20, 0, 200, 0)},
        {"bg/v_plain.webp", SolidPng(10, 10, 1, 2, 3)},
        {"bg/ev01a.webp", SolidPng(30, 30, 200, 0, 0)},
        {"sprites/body.webp", SolidPng(8, 16, 0, 0, 255)},
        {"bg/broken.webp", test::Text("not a picture at all")},
    };
}

TEST(ImagingGrammar, IdsTable) {
    PictureGame game(GrammarFiles());
    // The hook answers with the layers that make up a listed id, or nullopt to let the lookup go
    // on as for a plain file. Here only EV01 is listed.
    game.imaging->hooks.virtualCg = [](std::string_view id) -> std::optional<std::string> {
        if (id == "EV01") return std::string("ev01a");
        return std::nullopt;
    };
    struct Case {
        const char* id;
        std::int32_t width, height;
        std::uint32_t centre;  // 0xRRGGBBAA
        bool composite;
    };
    const Case cases[] = {
        {"black", 1920, 1080, 0x000000FF, false},
        {"#000000", 1920, 1080, 0x000000FF, false},
        {"#FF8000", 1920, 1080, 0xFF8000FF, false},
        {"#ff8000", 1920, 1080, 0xFF8000FF, false},
        {"#12345", 1920, 1080, kGray, false},       // not a colour: a missing file
        {"#GG0000", 1920, 1080, kGray, false},
        {"room", 40, 20, 0x00C800FF, false},
        {"V_plain", 10, 10, 0x010203FF, false},     // V but not listed: a plain file
        {"EV01", 30, 30, 0xC80000FF, true},         // listed: a composite of one layer
        {"nothing_here", 1920, 1080, kGray, false},
        {"room+body", 40, 20, 0x0000FFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto image = game.imaging->ImgCacheGrabFile(c.id);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->tx);
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        // The centre is read because the 8 x 16 body covers just part of the 40 x 20 room; at (20,
        // 10) the upper layer must show.
        EXPECT_EQ(PixelAt(*image->tx, c.width / 2, c.height / 2), c.centre);
        EXPECT_EQ(image->isComposite, c.composite);
        // The id is kept as it was asked for, capitals included, although V_plain is found in the
        // file v_plain.
        EXPECT_EQ(image->fn, c.id);
        // A grabbed image comes with no count taken: whoever keeps it calls RefUp, and the
        // matching RefDown may then dispose of it.
        EXPECT_EQ(image->refCount, 0);
        ASSERT_TRUE(image->sprite);
        EXPECT_EQ(image->sprite->rect.width, static_cast<float>(c.width));
    }
}

TEST(ImagingGrammar, AVirtualCgInsideACompositeDoesNotOverwriteItsLayers) {
    PictureGame game(GrammarFiles());
    game.imaging->hooks.virtualCg = [](std::string_view id) -> std::optional<std::string> {
        // A space separates the layers, so this id asks for the room below and a second virtual id
        // above it.
        if (id == "EV02") return std::string("room VINNER");
        if (id == "VINNER") return std::string("body ev01a");  // a composite of its own
        return std::nullopt;
    };
    log::Capture capture;
    auto image = game.imaging->ImgCacheGrabFile("EV02");
    ASSERT_TRUE(image);
    // The room is kept as layer 0; the inner id is looked up as a file (missing: gray, 1920 x 1080).
    EXPECT_EQ(image->width(), 1920);
    EXPECT_EQ(PixelAt(*image->tx, 0, 0), kGray);
    EXPECT_TRUE(capture.contains("composite inside a composite"));
    // The outer build must have finished in spite of the refused inner one, or the next composite
    // would be taken for a nested one.
    EXPECT_FALSE(game.compositor->building());
    // The compositor works normally afterwards.
    auto next = game.imaging->ImgCacheGrabFile("room+body");
    EXPECT_EQ(next->width(), 40);
}

TEST(ImagingGrammar, MissingAndUndecodableFilesAreLoggedOnce) {
    PictureGame game(GrammarFiles());
    log::Capture capture;
    // Three rounds tell the two cases apart: the missing file is logged in the first round only,
    // while the undecodable one throws in each.
    for (int i = 0; i < 3; ++i) {
        game.imaging->ImgCacheGrabFile("nothing_here");
        // A file that is there but does not decode is the caller's error, named by its file, every
        // time (a script line reports it); it is never taken for a missing one.
        try {
            game.imaging->ImgCacheGrabFile("broken");
            ADD_FAILURE() << "no decoder error";
        } catch (const DecoderError& e) {
            EXPECT_NE(std::string(e.what()).find("\"bg/broken.webp\" does not decode"), std::string::npos) << e.what();
        }
        // The failure comes from the second layer, when the first is already in place, so the
        // compositor has to leave its building state while the exception passes through.
        EXPECT_THROW(game.imaging->ImgCacheGrabFile("room+broken"), DecoderError);
        EXPECT_FALSE(game.compositor->building());
    }
    const std::string& text = capture.text();
    // Counts the places where the text occurs in the log, going on one character after each hit.
    auto count = [&](std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"nothing_here\" is missing"), 1u);
    EXPECT_EQ(count("\"broken\" is missing"), 0u);
    // The plain single-file load tells the caller with a named result.
    ImageData direct;
    // Unlike ImgCacheGrabFile, the direct load makes no gray placeholder: it returns NotFound and
    // leaves the texture empty.
    EXPECT_EQ(direct.ImageFromFile2("nothing_here", nullptr), ImageData::LoadResult::NotFound);
    EXPECT_FALSE(direct.tx);
    EXPECT_EQ(direct.ImageFromFile2("room", nullptr), ImageData::LoadResult::Loaded);
    MemoryStream stream;
    // The id exists and has just loaded, so it is the stream argument alone that is refused.
    EXPECT_THROW(direct.ImageFromFile2("room", &stream), std::invalid_argument);
}

TEST(ImagingSearch, LanguageFoldersHiResAndSearchOrder) {
    const Files files = {
        {"bg/cn/pic.webp", SolidPng(4, 4, 10, 0, 0)}, {"bg/jp/pic.webp", SolidPng(4, 4, 20, 0, 0)},
        {"bg/pic.webp", SolidPng(4, 4, 30, 0, 0)},    {"bg/jp/only_jp.webp", SolidPng(4, 4, 40, 0, 0)},
        {"bg_hi/wide.webp", SolidPng(64, 32, 50, 0, 0)}, {"bg/wide.webp", SolidPng(32, 16, 60, 0, 0)},
        {"bg/bare.webp", SolidPng(4, 4, 70, 0, 0)},
    };
    // The red value names the file that won the search, as each picture in the package has a
    // different one.
    struct Case {
        std::int32_t language;
        bool neverHi;
        const char* id;
        std::uint8_t red;
        std::int32_t scalever, logicalWidth;
    };
    // Language 2 tries cn, then jp, then the plain folder: pic gives 10, only_jp falls through to
    // 40. Languages 1 and 0 both start at jp. The hi-res folder wins over the normal one unless
    // neverHi is set, and 64 pixels at scale 2 give the same logical width of 32.
    const Case cases[] = {
        {2, false, "pic", 10, 1, 4},    {1, false, "pic", 20, 1, 4},  {0, false, "pic", 20, 1, 4},
        {3, false, "bare", 70, 1, 4},
        {2, false, "only_jp", 40, 1, 4}, {1, false, "wide", 50, 2, 32}, {1, true, "wide", 60, 1, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " language " + std::to_string(c.language));
        // Built anew for each case, because the language is fixed when the game is constructed.
        PictureGame game(files, c.language);
        game.imaging->neverHi = c.neverHi;
        auto image = game.imaging->ImgCacheGrabFile(c.id);
        ASSERT_TRUE(image);
        EXPECT_EQ(PixelAt(*image->tx, 0, 0) >> 24, c.red);
        EXPECT_EQ(image->scalever, c.scalever);
        EXPECT_EQ(image->logicalwidth(), c.logicalWidth);
    }
}

TEST(ImagingSearch, AsymmetricPictureIsStoredBottomRowFirst) {
    // PNG stores the top row first and the texture the bottom row first, so loading has to turn
    // the rows round. A picture of one colour could not show whether it did.
    PictureGame game({{"bg/updown.webp", test::Png(fixtures::Pixels::TopRedBottomBlue(6, 4))}});
    auto image = game.imaging->ImgCacheGrabFile("updown");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->tx->format(), platform::TextureFormat::ARGB32);
    EXPECT_EQ(PixelAt(*image->tx, 2, 0), 0x0000FFFFu);  // bottom row: blue
    EXPECT_EQ(PixelAt(*image->tx, 2, 3), 0xFF0000FFu);  // top row: red
}

TEST(ImagingBuffers, BufferKeepsItsScaleAndMemorySize) {
    ImageData image;
    ImageData::ImageBuffer buffer;
    buffer.width = 64;
    buffer.height = 32;
    buffer.scalever = 2;
    // Four bytes per pixel make 8192 bytes, which memorysize reports as 8 units of 1024. The size
    // follows the stored 64 x 32 pixels, not the logical 32 x 16.
    buffer.Data.assign(64u * 32u * 4u, 255);
    image.ImageFromBuffer("cached", buffer);
    ASSERT_TRUE(image.tx);
    EXPECT_EQ(image.scalever, 2);
    EXPECT_EQ(image.logicalwidth(), 32);
    EXPECT_EQ(image.logicalheight(), 16);
    EXPECT_EQ(image.memorysize(), 8);
    // Ten bytes instead of 8192. The object still holds the texture of the first call, so the
    // check also proves that a refused buffer clears the old one.
    buffer.Data.resize(10);  // a buffer that does not match its size makes no texture
    image.ImageFromBuffer("bad", buffer);
    EXPECT_FALSE(image.tx);
}

TEST(ImagingCounts, CountsDisposalCacheOwnershipAndDoubleRelease) {
    PictureGame game(GrammarFiles());
    auto image = game.imaging->ImgCacheGrabFile("room");
    image->RefUp();
    image->RefUp();
    image->RefDown();
    EXPECT_FALSE(image->disposed);
    std::shared_ptr<ImageData> held = image;
    // Two RefUp and one RefDown left a count of one. Release takes that last count, which disposes
    // of the image, and empties the pointer it was given.
    ImageData::Release(held);
    EXPECT_FALSE(held);
    EXPECT_TRUE(image->disposed);
    EXPECT_FALSE(image->tx);
    // Going below zero throws, so an unbalanced release shows up at once and does not corrupt the
    // count.
    EXPECT_THROW(image->RefDown(), std::out_of_range);

    auto cached = game.imaging->ImgCacheGrabFile("room");
    // An image owned by the cache outlives a count of zero: the flag must be set before the last
    // RefDown, or that call would dispose of it as above.
    cached->inCache = true;
    cached->RefUp();
    cached->RefDown();
    EXPECT_FALSE(cached->disposed);
    EXPECT_TRUE(cached->tx);
}

TEST(ImagingCounts, CompositeLayersGiveTheirCountsBackAndTheTextureGoesToThePool) {
    PictureGame game(GrammarFiles());
    auto room = game.imaging->ImgCacheGrabFile("room");
    room->inCache = true;  // a prefetched picture shared with the composite
    // Hands the compositor this very object for the id, so the counts it takes and returns can be
    // read on room.
    game.imaging->hooks.cacheGrab = [room](std::string_view id) { return id == "room" ? room : nullptr; };
    room->RefUp();
    auto composite = game.imaging->ImgCacheGrabFile("room+body>5,0");
    // Only the count taken by this test remains; the composite keeps its own pixels and no longer
    // needs its layers.
    EXPECT_EQ(room->refCount, 1);
    ASSERT_TRUE(composite);
    for (int i = 0; i < ImageComposite::kLayers; ++i) EXPECT_FALSE(game.compositor->layer(i).image());
    composite->RefUp();
    std::shared_ptr<ImageData> texture = composite;
    // Copied before the last RefDown, because disposal empties tx and the pool entry could not be
    // compared afterwards.
    const auto tex = composite->tx;
    composite->RefDown();
    EXPECT_TRUE(composite->disposed);
    // The pool is searched by size, so the returned texture is found under its own width and
    // height.
    const auto* entry = CompositeTexturePool::Find({tex->width(), tex->height()});
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tex1, tex);
}

// A texture that notes the thread its last reference went on.
class WatchedTexture final : public platform::Texture {
public:
    WatchedTexture(std::thread::id* where) : Texture(4, 4), where_(where) {}
    // Runs on the thread that drops the last shared pointer, which is what the test needs to know.
    ~WatchedTexture() override { *where_ = std::this_thread::get_id(); }

private:
    std::thread::id* where_;
};

TEST(ImagingDestroyLists, ImagesDroppedOnOtherThreadsLetGoOnlyOnTheMainThread) {
    PictureGame game({});
    std::thread::id textureGone;
    std::thread::id rtGone;
    {
        auto image = std::make_shared<ImageData>();
        image->tx = std::make_shared<WatchedTexture>(&textureGone);
        image->sprite = platform::Sprite::Whole(image->tx);
        image->comprt = std::make_shared<platform::RenderTexture>(4, 4);
        image->comprt->Create();
        // A second owner keeps the render texture alive past the cleanup, so that its created
        // state can still be asked.
        auto rt = image->comprt;
        // The image is moved into the lambda, and the reset inside drops its last reference on the
        // worker thread. The lambda has to be mutable for that.
        std::thread worker([img = std::move(image)]() mutable { img.reset(); });
        worker.join();
        // A default thread id means that the destructor of the texture has not run on any thread
        // yet.
        EXPECT_EQ(textureGone, std::thread::id());  // still waiting
        EXPECT_TRUE(rt->created());
        // Three objects were waiting: the sprite, the texture and the render texture.
        EXPECT_EQ(game.imaging->DestroyablesCleanup(), 3u);
        EXPECT_FALSE(rt->created());  // released first
    }
    EXPECT_EQ(textureGone, std::this_thread::get_id());
    (void)rtGone;
    EXPECT_EQ(game.imaging->DestroyablesCleanup(), 0u);

    // A disposed image hands nothing over.
    auto disposed = std::make_shared<ImageData>();
    disposed->ImageFromBlank("blank", 2, 2);
    // Disposal on this thread lets go of everything directly, so the destructor finds nothing left
    // to put on the destroy lists.
    disposed->Dispose();
    disposed.reset();
    EXPECT_EQ(game.imaging->DestroyablesCleanup(), 0u);
}

TEST(ImagingFaceDefs, SheetsPartsHiResAndBadLines) {
    const Files files = {
        {"sprites/defs.txt", test::Text(">sheet_a,800,1000,100,50,64,32\nsmile\nfrown\n\nwink\n"
                                        ">sheet_b,10,10,0,0,5,5\nnod\n"
                                        ">sheet_c,1,1,0,0,1,1\nlast\n")},
        {"sprites_hi/defs.txt", test::Text(">sheet_a_hi,1600,2000,200,100,128,64\nsmile\n")},
    };
    log::Capture capture;
    PictureGame game(files);
    const auto& idx = game.imaging->faceidx;
    // An index packs the sheet above the low 16 bits and the part below them: sheet * 65536 +
    // part. For example nod, the first part of the second sheet, is 65536.
    EXPECT_EQ(idx.at("smile"), 0u * 65536u + 0u);
    EXPECT_EQ(idx.at("frown"), 1u);
    // The blank line before wink is skipped without using up a part number.
    EXPECT_EQ(idx.at("wink"), 2u);
    EXPECT_EQ(idx.at("nod"), 1u * 65536u + 0u);
    EXPECT_EQ(idx.at("last"), 2u * 65536u);
    // Sheets of the hi-res file are numbered on from the normal ones, and the prefix keeps its
    // smile from counting as a repeat of the first.
    EXPECT_EQ(idx.at("hi/smile"), 3u * 65536u);
    ASSERT_EQ(game.imaging->facedef.size(), 4u);
    EXPECT_EQ(game.imaging->facedef[3].id, "sheet_a_hi");
    EXPECT_EQ(game.imaging->facedef[3].scalever, 2);
    EXPECT_EQ(game.imaging->facedef[0].w, 64);

    // A malformed number or a repeated part stops the reading with the file and line named.
    struct Bad {
        const char* lines;
        const char* message;
    };
    // Line numbers start at 1 and include header lines. The cases are a header with too few
    // numbers, a number that is too large, and a part listed twice, where the error names the
    // second place.
    const Bad bad[] = {
        {">ok,1,1,0,0,1,1\nsmile\n>bad,1,2,3\nlost\n", "(sprites/defs.txt line 3)"},
        {">big,70000,1,1,1,1,1\nlost\n", "(sprites/defs.txt line 1)"},
        {">ok,1,1,0,0,1,1\nnod\nsmile\nnod\n", "Repeated face part (sprites/defs.txt line 4)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.lines);
        // The definitions are read during construction, so the error already leaves the
        // constructor.
        try {
            PictureGame broken({{"sprites/defs.txt", test::Text(b.lines)}});
            ADD_FAILURE() << "read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

TEST(ImagingLists, MultiplyListAndItsAbsence) {
    // The blank line is not an entry, and glow has no picture: the list goes by name alone.
    PictureGame with({{"fgimage/multiplylayers.txt", test::Text("shade\n\nglow\n")}, {"bg/shade.webp", SolidPng(2, 2, 9, 9, 9)}});
    EXPECT_TRUE(with.imaging->ReadMultiplyLayers());
    EXPECT_EQ(with.imaging->GetLayerMode("glow"), ImageData::Mode::Multiply);
    // The mode is stamped on the image as it is loaded, so the list has to be read before the
    // pictures it names.
    EXPECT_EQ(with.imaging->ImgCacheGrabFile("shade")->layermode, ImageData::Mode::Multiply);
    EXPECT_EQ(with.imaging->GetLayerMode("other"), ImageData::Mode::Normal);

    PictureGame without({});
    // A package without the list is a normal case: the result is false and the list stays empty,
    // with no exception.
    EXPECT_FALSE(without.imaging->ReadMultiplyLayers());
    EXPECT_TRUE(without.imaging->multiplylayers.empty());
}

TEST(ImagingLight, KeywordFollowsTheLightAndEqualLightsChangeNothing) {
    PictureGame game({});
    int refreshes = 0;
    game.imaging->hooks.refreshSlotMaterials = [&] { ++refreshes; };
    auto warm = std::make_shared<const LightEntry>(platform::Color(1.0f, 0.8f, 0.6f), 200, 100);
    game.imaging->ChangeLight(warm);
    EXPECT_TRUE(platform::Shader::IsKeywordEnabled("MORVE_LIGHT"));
    // Another object with the same values: lights are compared by value, and the pointer check
    // below shows that the first one stayed.
    game.imaging->ChangeLight(std::make_shared<const LightEntry>(platform::Color(1.0f, 0.8f, 0.6f), 200, 100));
    EXPECT_EQ(game.imaging->light(), warm);  // the equal light was not installed
    game.imaging->ChangeLight(nullptr);
    EXPECT_FALSE(platform::Shader::IsKeywordEnabled("MORVE_LIGHT"));
    game.imaging->ChangeLight(nullptr);
    // Two of the four calls change the light, once on and once off, yet a single refresh is
    // expected in all. Refreshing on both changes would give 2.
    EXPECT_EQ(refreshes, 1);

    platform::Material material(platform::Shader::Find("zzStatic"));
    warm->Apply(material);
    // Brightness and contrast are passed on as fractions of 256: 200 becomes 0.78125 and 100
    // becomes 0.390625. The colour goes through unscaled.
    EXPECT_FLOAT_EQ(material.GetFloat("_Brightness"), 200.0f / 256.0f);
    EXPECT_FLOAT_EQ(material.GetFloat("_Contrast"), 100.0f / 256.0f);
    EXPECT_EQ(material.GetColor("_Light"), platform::Color(1.0f, 0.8f, 0.6f));
}

TEST(ImagingBudget, CacheSizeFollowsSystemMemory) {
    // The two values sit on either side of the step, and 2560 itself already gets the larger
    // cache.
    EXPECT_EQ(Imaging(2559).cachesize(), 150 * 1024);
    EXPECT_EQ(Imaging(2560).cachesize(), 200 * 1024);
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

// A picture from a "_hi" folder is drawn at its logical size (its texture halved), and a layer
// showing it measures, pivots and scales by that size, exactly as with its normal twin.
TEST(ImagingSearch, AHiResTwinIsDrawnAndPlacedAtItsLogicalSize) {
    // The twins differ in red and in pixel count, yet both have to come out as 100 x 200 in
    // logical units.
    const test::Files files = {
        {"sprites_hi/tomas.webp", test::SolidPng(200, 400, 10, 0, 0)},
        {"sprites/tomas.webp", test::SolidPng(100, 200, 20, 0, 0)},
    };
    for (bool neverHi : {false, true}) {
        SCOPED_TRACE(neverHi ? "normal twin" : "hi-res twin");
        test::PictureGame game(files);
        game.imaging->neverHi = neverHi;
        auto image = game.imaging->ImgCacheGrabFile("tomas");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), neverHi ? 100 : 200);
        ASSERT_TRUE(image->sprite);
        // Dividing by pixelsPerUnit gives the drawn size: 200 / 2 for the hi-res twin and 100 / 1
        // for the normal one.
        EXPECT_FLOAT_EQ(image->sprite->rect.width / image->sprite->pixelsPerUnit, 100.0f);
        EXPECT_FLOAT_EQ(image->sprite->rect.height / image->sprite->pixelsPerUnit, 200.0f);

        testing::LayerStage st;
        ImageObj& c = st.Slot(3);
        c.SetImageData(image);
        EXPECT_EQ(c.txwidth(), 100);
        EXPECT_EQ(c.txheight(), 200);
        c.SetPivotAbs(50.0f, 200.0f);  // bottom centre
        // The lift is 200 - 200 / 2 = 100. Measured on the 400 stored rows it would come out as 0
        // and the hi-res twin would sit lower.
        EXPECT_EQ(c.body.transform().localPosition(), platform::Vector3(0.0f, 100.0f, 0.0f));
        Cutin cut(c);
        // The scale that stretches the logical size over 1920 x 1080: 19.2 across and 5.4 down.
        // Stored pixels would halve both for the hi-res twin.
        EXPECT_FLOAT_EQ(cut.GetScale().x, 1920.0f / 100.0f);
        EXPECT_FLOAT_EQ(cut.GetScale().y, 1080.0f / 200.0f);
    }
}

}  // namespace
}  // namespace bramble
