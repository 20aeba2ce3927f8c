#include "media/assets/pk_main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/error.h"
#include "fixtures/package_builder.h"
#include "platform/packaged_assets.h"
#include "test_support.h"

namespace bramble {
namespace {

using fixtures::PackageBuilder;
using Type = PkMain::PackageType;

std::string Text(std::unique_ptr<PRead::PkStream> s) {
    if (!s) return "<none>";
    const auto bytes = test::ReadInChunks(*s, 64);
    return std::string(bytes.begin(), bytes.end());
}

// A package whose entries all hold `tag`, with a version.
void WritePackage(const std::filesystem::path& path, const std::vector<std::string>& names, const std::string& tag,
                  std::uint32_t version = 1) {
    PackageBuilder b(fixtures::TestScrambleParams());
    b.Version(version);
    for (const auto& n : names) b.Add(n, tag);
    std::filesystem::create_directories(path.parent_path());
    b.Write(path);
}

std::vector<std::string> Names(const PkMain& g) {
    std::vector<std::string> out;
    for (const auto& p : *g.group()) out.push_back(p->name());
    return out;
}

class PkMainTest : public testing::Test {
protected:
    PkMain::Settings Settings() const {
        return {fixtures::TestScrambleParams(), std::make_shared<platform::PackagedAssets>(dir.path()), 4096};
    }
    test::TempDir dir;
};

TEST_F(PkMainTest, LaterOpenWinsAndTryOpenKeepsOrAppendsItsPlace) {
    WritePackage(dir / "system.dat", {"def/arcs.txt", "def/shared.txt", "def/system.txt"}, "system");
    WritePackage(dir / "bg.dat", {"def/shared.txt", "bg/a.webp"}, "bg", 3);
    WritePackage(dir / "ep1.dat", {"def/shared.txt", "def/ep1.txt"}, "ep1 v1", 10);
    PkMain g(Settings());
    EXPECT_TRUE(g.Open("system.dat", Type::Bundled));
    EXPECT_TRUE(g.Open("bg.dat", Type::Bundled));
    EXPECT_EQ(Text(g.Get("def/shared.txt")), "bg");
    EXPECT_EQ(Text(g.Get("def/system.txt")), "system");
    EXPECT_EQ(g.GetPackageVersion("bg.dat"), 3u);

    // A new episode without overriding is searched last.
    EXPECT_TRUE(g.TryOpen(dir / "ep1.dat", false));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"bg.dat", "system.dat", "ep1.dat"}));
    EXPECT_EQ(Text(g.Get("def/shared.txt")), "bg");
    EXPECT_EQ(Text(g.Get("def/ep1.txt")), "ep1 v1");

    // Reopening the same file name keeps its place and reads the new file.
    WritePackage(dir / "ep1.dat", {"def/ep1.txt"}, "ep1 v2", 11);
    EXPECT_TRUE(g.TryOpen(dir / "ep1.dat", false));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"bg.dat", "system.dat", "ep1.dat"}));
    EXPECT_EQ(Text(g.Get("def/ep1.txt")), "ep1 v2");
    EXPECT_EQ(g.GetPackageVersion("ep1.dat"), 11u);

    // Overriding puts it first.
    WritePackage(dir / "patch.dat", {"def/shared.txt"}, "patch");
    EXPECT_TRUE(g.TryOpen(dir / "patch.dat", true));
    EXPECT_EQ(Names(g).front(), "patch.dat");
    EXPECT_EQ(Text(g.Get("def/shared.txt")), "patch");
    EXPECT_TRUE(g.TryOpen(dir / "ep1.dat", true));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"ep1.dat", "patch.dat", "bg.dat", "system.dat"}));

    EXPECT_FALSE(g.Get("def/none.txt"));
    EXPECT_THROW(g.GetPackageVersion("ep2.dat"), InvalidOperation);
}

TEST_F(PkMainTest, FailedOpensLeaveTheGroupAsItWas) {
    WritePackage(dir / "system.dat", {"def/a.txt"}, "system");
    WritePackage(dir / "ep1.dat", {"def/ep1.txt"}, "ep1");
    PkMain g(Settings());
    g.Open("system.dat", Type::Bundled);
    ASSERT_TRUE(g.TryOpen(dir / "ep1.dat", false));

    // A missing new file: false, and no package of that name.
    EXPECT_FALSE(g.TryOpen(dir / "ep2.dat", false));
    EXPECT_FALSE(g.TryOpen(dir / "ep2.dat", true));
    EXPECT_EQ(Names(g), (std::vector<std::string>{"system.dat", "ep1.dat"}));

    // A damaged download over an open package: the error passes on, the old package stays readable.
    auto damaged = PackageBuilder(fixtures::TestScrambleParams()).Add("def/ep1.txt", "new").TruncateTo(1040).Build();
    test::WriteFile(dir / "incoming/ep1.dat", damaged);
    EXPECT_THROW(g.TryOpen(dir / "incoming/ep1.dat", false), FormatError);
    EXPECT_EQ(Names(g), (std::vector<std::string>{"system.dat", "ep1.dat"}));
    EXPECT_EQ(Text(g.Get("def/ep1.txt")), "ep1");

    // The file of an open package removed: reopening reports false and keeps the old one.
    std::filesystem::remove(dir / "ep1.dat");
    EXPECT_FALSE(g.TryOpen(dir / "ep1.dat", false));
    EXPECT_EQ(Text(g.Get("def/ep1.txt")), "ep1");

    // Open: a missing asset or file throws, a damaged one too; nothing enters the group.
    EXPECT_THROW(g.Open("nothing.dat", Type::Bundled), IoError);
    EXPECT_THROW(g.Open((dir / "nothing.dat").string(), Type::AbsolutePath), IoError);
    EXPECT_THROW(g.Open((dir / "incoming/ep1.dat").string(), Type::AbsolutePath), FormatError);
    EXPECT_THROW(g.Open("incoming/ep1.dat", Type::Bundled), FormatError);  // bounded by the mapping
    EXPECT_THROW(g.Open("../system.dat", Type::Bundled), std::invalid_argument);
    EXPECT_EQ(Names(g), (std::vector<std::string>{"system.dat", "ep1.dat"}));
}

TEST_F(PkMainTest, EntryStreamsOutliveReplacedPackagesAndTheGroup) {
    const auto voice = test::Bytes(50000, 5);
    {
        PackageBuilder b(fixtures::TestScrambleParams());
        b.Add("voice/v1.ogg", voice);
        b.Write(dir / "ep1.dat");
    }
    auto g = std::make_unique<PkMain>(Settings());
    ASSERT_TRUE(g->TryOpen(dir / "ep1.dat", false));
    auto reading = g->Get("voice/v1.ogg");
    std::vector<std::uint8_t> first(1000);
    ASSERT_EQ(reading->Read(first), 1000u);

    // The downloader moves a new file over the old one and reopens it.
    WritePackage(dir / "ep1.new", {"voice/v1.ogg"}, "replaced");
    std::filesystem::rename(dir / "ep1.new", dir / "ep1.dat");
    ASSERT_TRUE(g->TryOpen(dir / "ep1.dat", false));
    EXPECT_EQ(Text(g->Get("voice/v1.ogg")), "replaced");
    g.reset();

    auto rest = test::ReadInChunks(*reading, 777);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, voice);
}

TEST_F(PkMainTest, LookupsOnWorkersWhileTheMainThreadReopens) {
    WritePackage(dir / "system.dat", {"def/a.txt"}, "system");
    WritePackage(dir / "ep1.dat", {"def/ep1.txt"}, "ep1 first");
    WritePackage(dir / "other/ep1.dat", {"def/ep1.txt"}, "ep1 second");
    PkMain g(Settings());
    g.Open("system.dat", Type::Bundled);
    ASSERT_TRUE(g.TryOpen(dir / "ep1.dat", false));

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const auto t = Text(g.Get("def/ep1.txt"));
                if (t != "ep1 first" && t != "ep1 second") ++bad;
                if (Text(g.Get("def/a.txt")) != "system") ++bad;
                ++reads;
            }
        });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(g.TryOpen(dir / (i % 2 ? "ep1.dat" : "other/ep1.dat"), i % 3 == 0));
    while (reads.load() < 200) std::this_thread::yield();
    stop = true;
    for (auto& t : workers) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(Names(g).size(), 2u);
}

TEST_F(PkMainTest, RawBufferFollowsSystemMemory) {
    auto s = Settings();
    for (const auto& [mb, size] : std::vector<std::pair<std::int64_t, std::size_t>>{
             {1024, 4096}, {2560, 4096}, {2561, 1048576}, {8192, 1048576}}) {
        s.systemMemoryMB = mb;
        EXPECT_EQ(PkMain(s).RawBufferSize(), size) << mb;
    }
}

}  // namespace
}  // namespace bramble
