/*
 * Checks how a bare file name becomes a package entry: each kind of asset has an ordered list of
 * folders, and the first folder that holds the name wins. The fixture builds a scrambled package
 * in a temporary folder, opens it in a package group and hands that group to AssetIO, after which
 * lookups return a stream and the path that matched. The lists and the current group are state
 * shared by the whole process, so AssetIO is reset before and after each test.
 */
#include "media/assets/asset_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/package_builder.h"
#include "media/assets/pk_main.h"
#include "media/assets/util_text.h"
#include "test_support.h"

namespace bramble {
namespace {

using Kind = AssetIO::SubDir;
using List = std::vector<std::string>;

class AssetIOTest : public testing::Test {
protected:
    void SetUp() override { AssetIO::Reset(); }
    // Runs before the fixture's members are destroyed, so AssetIO lets go of the group while it
    // still exists.
    void TearDown() override { AssetIO::Reset(); }

    // A group of one in-memory package holding `entries` (name -> text).
    void UseGroup(const std::vector<std::pair<std::string, std::string>>& entries) {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        for (const auto& [n, t] : entries) b.Add(n, t);
        test::WriteFile(dir / "system.dat", b.Build());
        // PackagedAssets is rooted at the temporary folder, which is why the bundled package is
        // opened by its bare name.
        group = std::make_unique<PkMain>(
            PkMain::Settings{fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir.path()), 4096});
        group->Open("system.dat", PkMain::PackageType::Bundled);
        // AssetIO receives a plain pointer; the fixture keeps ownership and must hold the group
        // for as long as lookups run.
        AssetIO::SetPackageGroup(group.get());
    }

    // The text found for a lookup and the found path ("<none>" when nothing is found).
    std::pair<std::string, std::string> Find(std::string_view path, Kind kind) {
        // A miss must leave this unset. A stream that comes back without a path shows as
        // "<unset>", which keeps that failure apart from an ordinary miss.
        std::optional<std::string> found;
        auto s = AssetIO::FileRead(path, kind, found);
        if (!s) {
            EXPECT_FALSE(found.has_value());
            return {"<none>", "<none>"};
        }
        const auto bytes = test::ReadInChunks(*s, 100);
        return {std::string(bytes.begin(), bytes.end()), found.value_or("<unset>")};
    }

    test::TempDir dir;
    std::unique_ptr<PkMain> group;
};

TEST_F(AssetIOTest, ListsAndTheAllAgesInsertions) {
    // The closing empty string stands for the package root, so a file there is used only when no
    // folder has it.
    EXPECT_EQ(AssetIO::Lookup(Kind::img),
              (List{"fgimage", "sprites", "bgimage", "bg", "rule", "event", "evcg", "hevcg", "sd", "effects", "animation",
                    "thumbnails", "hthumbnails", "ui_hi", "ui", "image", ""}));
    // Each folder ending in _hi stands directly before its plain twin, so a high-resolution
    // picture is preferred and the plain one is the fallback.
    EXPECT_EQ(AssetIO::Lookup(Kind::imghi),
              (List{"fgimage", "sprites_hi", "sprites", "bgimage", "bg_hi", "bg", "rule", "event_hi", "event",
                    "evcg_hi", "evcg", "hevcg_hi", "hevcg", "sd_hi", "sd", "effects_hi", "effects", "animation_hi",
                    "animation", "thumbnails", "hthumbnails", "ui_hi", "ui", "image_hi", "image", ""}));
    EXPECT_EQ(AssetIO::Lookup(Kind::snd), (List{"voice", "bgm", "sound", "se", ""}));
    EXPECT_EQ(AssetIO::Lookup(Kind::ext), (List{"scripts", "def", ""}));
    // This list has no empty entry, so an archive at the package root is not found.
    EXPECT_EQ(AssetIO::Lookup(Kind::ar), (List{"event", "ui"}));

    // All-ages mode, set up twice (a second engine of the process): the lists are the same.
    AssetIO::UseCensoredFolders();
    // The second call must not insert the censored folders again.
    AssetIO::UseCensoredFolders();
    EXPECT_EQ(AssetIO::Lookup(Kind::img),
              (List{"fgimage", "sprites", "bgimage", "bg", "rule", "event", "evcg_censor", "evcg", "hevcg", "sd",
                    "effects", "animation", "thumbnails_censor", "thumbnails", "hthumbnails", "ui_hi", "ui", "image",
                    ""}));
    // Both censored evcg folders come before evcg_hi, so a censored picture of plain resolution
    // beats an uncensored one of high resolution.
    EXPECT_EQ(AssetIO::Lookup(Kind::imghi),
              (List{"fgimage", "sprites_hi", "sprites", "bgimage", "bg_hi", "bg", "rule", "event_hi", "event",
                    "evcg_censor_hi", "evcg_censor", "evcg_hi", "evcg", "hevcg_hi", "hevcg", "sd_hi", "sd",
                    "effects_hi", "effects", "animation_hi", "animation", "thumbnails_censor", "thumbnails",
                    "hthumbnails", "ui_hi", "ui", "image_hi", "image", ""}));
    // One insertion twice is one insertion.
    AssetIO::SetLookupPriorityAA("evcg_censor", "evcg");
    // Begin and end come from two separate calls, which is valid only while Lookup returns a
    // reference to one stored list.
    EXPECT_EQ(std::count(AssetIO::Lookup(Kind::img).begin(), AssetIO::Lookup(Kind::img).end(), "evcg_censor"), 1);

    // Pictures: a censored twin wins in both lists, whatever resolution the uncensored one has.
    UseGroup({{"evcg_censor/cg1.webp", "censored"}, {"evcg/cg1.webp", "plain"}, {"evcg_hi/cg2.webp", "hi"},
              {"evcg/cg2.webp", "plain2"}, {"evcg_censor_hi/cg2.webp", "censored hi"},
              {"evcg_hi/cg3.webp", "uncensored hi"}, {"evcg_censor/cg3.webp", "censored"},
              {"thumbnails/t1.webp", "plain"}, {"thumbnails_censor/t1.webp", "censored"}});
    struct Case {
        const char* name;
        Kind kind;
        const char* found;
    };
    // For cg3.webp with imghi, evcg_censor_hi has no such file, evcg_censor does, and the search
    // stops before it reaches evcg_hi. For cg2.webp with img, the censored copy exists only in
    // evcg_censor_hi, a folder that list lacks, so evcg/cg2.webp is found.
    const Case cases[] = {
        {"cg1.webp", Kind::img, "evcg_censor/cg1.webp"},
        {"cg1.webp", Kind::imghi, "evcg_censor/cg1.webp"},
        {"cg2.webp", Kind::imghi, "evcg_censor_hi/cg2.webp"},
        {"cg2.webp", Kind::img, "evcg/cg2.webp"},
        {"cg3.webp", Kind::imghi, "evcg_censor/cg3.webp"},
        {"t1.webp", Kind::img, "thumbnails_censor/t1.webp"},
        {"t1.webp", Kind::imghi, "thumbnails_censor/t1.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.kind == Kind::img ? " img" : " imghi"));
        EXPECT_EQ(Find(c.name, c.kind).second, c.found);
    }
}

TEST_F(AssetIOTest, LookupOrderCaseAndFoundPath) {
    UseGroup({{"scripts/bgm.csv", "scripts"}, {"def/bgm.csv", "def"}, {"bgm.csv", "root"}, {"def/list.csv", "def"},
              {"root.csv", "root"}, {"bg/sky01.webp", "sky"}, {"ui.pida", "root archive"},
              {"ui/menu.pida", "ui archive"}, {"se/ok1.ogg", "ok"}});
    // Matching ignores case, but the reported path keeps the caller's spelling: Sky01.WEBP matches
    // bg/sky01.webp and is reported as bg/Sky01.WEBP. A root match is the empty folder plus "/"
    // and the name, hence "/root.csv". A ".." is not collapsed, so BG/../Sky01.WEBP finds nothing
    // although Sky01.WEBP alone would.
    struct Case {
        const char* path;
        Kind kind;
        const char* text;
        const char* found;
    } cases[] = {
        {"bgm.csv", Kind::ext, "scripts", "scripts/bgm.csv"},
        {"list.csv", Kind::ext, "def", "def/list.csv"},
        {"root.csv", Kind::ext, "root", "/root.csv"},
        {"BG/../Sky01.WEBP", Kind::img, "<none>", "<none>"},
        {"Sky01.WEBP", Kind::img, "sky", "bg/Sky01.WEBP"},
        {"Sky01.WEBP", Kind::imghi, "sky", "bg/Sky01.WEBP"},
        {"ui.pida", Kind::ar, "<none>", "<none>"},  // never at the package root
        {"menu.pida", Kind::ar, "ui archive", "ui/menu.pida"},
        {"ok1.ogg", Kind::snd, "ok", "se/ok1.ogg"},
        {"ok1.ogg", Kind::ext, "<none>", "<none>"},
        {"none.csv", Kind::ext, "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Find(c.path, c.kind), std::make_pair(std::string(c.text), std::string(c.found)));
    }
    // One exact path: one leading "/" removed, then lower-cased.
    EXPECT_TRUE(AssetIO::FileReadPGroup("/DEF/BGM.csv"));
    // Only one slash is removed, and the remaining "/def/bgm.csv" matches no entry.
    EXPECT_FALSE(AssetIO::FileReadPGroup("//def/bgm.csv"));
}

TEST_F(AssetIOTest, NothingIsFoundBeforeTheGroupExists) {
    // SetUp has reset AssetIO and no group was set, so these lookups must report nothing rather
    // than fail on the absent group.
    EXPECT_FALSE(AssetIO::FileRead("bgm.csv", Kind::ext));
    EXPECT_FALSE(AssetIO::FileReadPGroup("def/bgm.csv"));
    EXPECT_FALSE(UtilText::TxtToList("bgm.csv", Kind::ext).has_value());
}

TEST_F(AssetIOTest, LineListsThroughTheLookup) {
    UseGroup({{"def/arcs.txt", "bg.dat\r\n\r\nvoice.dat\n"}, {"def/empty.txt", ""}, {"def/bom.txt", "\xEF\xBB\xBF"}});
    // Both line endings are accepted and the blank line in the middle is kept, but the final
    // newline adds no extra item: three items in all.
    EXPECT_EQ(UtilText::TxtToList("arcs.txt", Kind::ext), (List{"bg.dat", "", "voice.dat"}));
    // An empty file gives an empty list, while a missing one, as in the last check, gives no list
    // at all. Callers can tell the two apart.
    EXPECT_EQ(UtilText::TxtToList("empty.txt", Kind::ext), List{});
    // A file holding only a byte order mark counts as empty, not as one line.
    EXPECT_EQ(UtilText::TxtToList("bom.txt", Kind::ext), List{});
    EXPECT_FALSE(UtilText::TxtToList("extoption.txt", Kind::ext).has_value());
}

}  // namespace
}  // namespace bramble
