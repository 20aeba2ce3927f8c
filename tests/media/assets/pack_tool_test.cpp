#include "pack/pack_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "fixtures/package_builder.h"
#include "platform/asset_pack.h"
#include "test_support.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

struct Result {
    int code;
    std::string out, err;
};

Result Tool(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = pack::Run(args, out, err);
    return {code, out.str(), err.str()};
}

std::map<std::string, std::vector<std::uint8_t>> Tree(const fs::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = test::ReadFile(e.path());
    return files;
}

std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

class PackToolTest : public testing::Test {
protected:
    void SetUp() override {
        scramble = (dir / "scramble.txt").string();
        test::WriteFile(scramble, test::Bytes(fixtures::TestScrambleParams().ToText()));
    }
    test::TempDir dir;
    std::string scramble;
};

TEST_F(PackToolTest, PackThenExtractReproducesTheTree) {
    const auto src = dir / "game";
    test::WriteFile(src / "def/arcs.txt", test::Bytes("bg.dat\n"));
    test::WriteFile(src / "def/empty.txt", {});
    test::WriteFile(src / "scripts/main.bs5", test::Bytes(3000, 1));
    test::WriteFile(src / "bg/deep/er/\xC3\xA9t\xC3\xA9.webp", test::Bytes((1 << 20) + 17, 2));
    test::WriteFile(src / "root.bin", test::Bytes(5, 3));

    const auto pkg = (dir / "system.dat").string();
    auto r = Tool({"pack", "--scramble", scramble, "--version", "12", src.string(), pkg});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Tool({"extract", pkg, (dir / "out").string(), "--scramble", scramble});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Tree(dir / "out"), Tree(src));

    r = Tool({"list", "--scramble", scramble, pkg});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1048593\tbg/deep/er/\xC3\xA9t\xC3\xA9.webp\n7\tdef/arcs.txt\n0\tdef/empty.txt\n5\troot.bin\n"
                     "3000\tscripts/main.bs5\n");
}

TEST_F(PackToolTest, NamesAreLowerCaseAndMayNotCollide) {
    const auto src = dir / "game";
    test::WriteFile(src / "BG/Sky.WEBP", test::Bytes("sky"));
    auto r = Tool({"pack", "--scramble", scramble, src.string(), (dir / "bg.dat").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Tool({"list", "--scramble", scramble, (dir / "bg.dat").string()}).out, "3\tbg/sky.webp\n");

    test::WriteFile(src / "bg/sky.webp", test::Bytes("other"));
    r = Tool({"pack", "--scramble", scramble, src.string(), (dir / "bg2.dat").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_FALSE(fs::exists(dir / "bg2.dat"));
}

TEST_F(PackToolTest, DamagedPackagesGiveOneLineAndFailure) {
    fixtures::PackageBuilder good(fixtures::TestScrambleParams());
    good.Add("def/a.txt", test::Bytes(300, 1)).Add("def/b.txt", test::Bytes(300, 2));
    const auto bytes = good.Build();
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damaged = {
        {"truncated", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 1100)},
        {"tiny", test::Bytes("not a package")},
        {"count", fixtures::PackageBuilder(good).OverrideCount(0x7FFFFFFF).Build()},
        {"noise", test::Bytes(5000, 77)},
    };
    for (const auto& [label, data] : damaged) {
        SCOPED_TRACE(label);
        const auto path = (dir / (label + ".dat")).string();
        test::WriteFile(path, data);
        for (const auto& command : {"list", "extract"}) {
            SCOPED_TRACE(command);
            std::vector<std::string> args = {command, "--scramble", scramble, path};
            if (std::string(command) == "extract") args.push_back((dir / "out").string());
            const auto r = Tool(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(Lines(r.err), 1u) << r.err;
            EXPECT_EQ(r.err.rfind("bramble-pack: ", 0), 0u) << r.err;
        }
    }
    const auto missing = Tool({"list", "--scramble", scramble, (dir / "none.dat").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(Lines(missing.err), 1u);
    EXPECT_FALSE(fs::exists(dir / "out")) << "nothing extracted from a damaged package";
}

TEST_F(PackToolTest, ExtractNeverWritesOutsideItsFolder) {
    const auto out = dir / "nest/out";
    fs::create_directories(out);
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", out / "link");
    for (const std::string bad : {"../evil.txt", "/tmp/abs.txt", "a/../../evil.txt", "a/./b.txt", "a//b.txt",
                                  "a\\..\\evil.txt", "link/evil.txt", "def/a.txt/inner"}) {
        SCOPED_TRACE(bad);
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        b.Add("def/a.txt", "fine").Add(bad, "evil");
        const auto pkg = (dir / "bad.dat").string();
        b.Write(pkg);
        const auto r = Tool({"extract", "--scramble", scramble, pkg, out.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_FALSE(fs::exists(dir / "nest/evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
}

TEST_F(PackToolTest, AssetPackAndUsage) {
    fixtures::PackageBuilder b(fixtures::TestScrambleParams());
    b.Add("def/x.txt", "x").Write(dir / "bg.dat");
    b.Write(dir / "voice.dat");
    auto r = Tool({"assetpack", (dir / "game").string(), (dir / "bg.dat").string(), (dir / "voice.dat").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto index = platform::AssetPacks::ReadIndex(dir / "game", "bundledAssets");
    ASSERT_EQ(index.size(), 2u);
    EXPECT_GT(index.at("bg.dat").offset, 0);
    EXPECT_EQ(test::ReadFile(dir / "game/bundledAssets.pack").size(),
              static_cast<std::size_t>(index.at("voice.dat").offset + index.at("voice.dat").size));

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate"}, {"list"}, {"list", (dir / "bg.dat").string()}, {"pack", "--scramble"},
             {"pack", "--bogus", "x", "y"}, {"assetpack", (dir / "game").string()}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Tool(args).code, 2);
    }
    std::vector<std::string> bad = {"list", "--scramble", (dir / "bg.dat").string(), (dir / "bg.dat").string()};
    EXPECT_EQ(Tool(bad).code, 1) << "settings that are not settings";
}

}  // namespace
}  // namespace bramble
