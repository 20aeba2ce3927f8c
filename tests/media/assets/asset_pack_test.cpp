/*
 * Checks that packages stored inside one asset pack can be found by name and opened in place,
 * without being unpacked first. Each test writes a pack to a temporary folder, asks AssetPacks for
 * it and lets the request finish, either by blocking or by awaiting it in a task. Only then does
 * it look at the status, the error text or the file locations. A request ends as Completed or
 * Failed, and failures are reported through the request instead of being thrown.
 */
#include "platform/asset_pack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/task.h"

#include "fixtures/asset_pack_builder.h"
#include "fixtures/package_builder.h"
#include "media/assets/pk_main.h"
#include "test_support.h"

namespace bramble {
namespace {

using platform::AssetPackStatus;

std::string Text(std::unique_ptr<PRead::PkStream> s) {
    if (!s) return "<none>";
    const auto bytes = test::ReadInChunks(*s, 64);
    return std::string(bytes.begin(), bytes.end());
}

TEST(AssetPack, PackagesOpenFromTheirOffsetsInThePack) {
    test::TempDir dir;
    fixtures::AssetPackBuilder pack;
    for (const char* name : {"bg.dat", "bgm.dat", "voice.dat"}) {
        fixtures::PackageBuilder b(fixtures::TestScrambleParams());
        // Every package has the same entry names, but which.txt holds the package's own name, so
        // the text read back shows which package answered.
        b.Add("def/which.txt", name).Add("bg/big.webp", test::Bytes(5000, 1));
        pack.Add(name, b.Build());
    }
    pack.Write(dir / "game");

    const platform::AssetPacks packs(dir / "game");
    const auto request = packs.Retrieve("bundledAssets");
    request->Wait();
    ASSERT_EQ(request->status(), AssetPackStatus::Completed) << request->error();
    // A completed request still gives no location for a name that the pack does not hold.
    EXPECT_FALSE(request->GetAssetLocation("evcg.dat"));

    // No asset source is needed here, because the packages are opened by absolute path.
    PkMain group({fixtures::TestScrambleParams(), nullptr, 4096});
    // Starting from 0 means that the first offset must be above 0; as a multiple of 4096 it is
    // then at least 4096.
    std::int64_t previous = 0;
    for (const char* name : {"bg.dat", "bgm.dat", "voice.dat"}) {
        SCOPED_TRACE(name);
        const auto at = request->GetAssetLocation(name);
        ASSERT_TRUE(at);
        EXPECT_GT(at->offset, previous);
        EXPECT_EQ(at->offset % 4096, 0);
        previous = at->offset;
        ASSERT_TRUE(group.Open(at->path.string(), PkMain::PackageType::AbsolutePath, at->offset));
        // Packages opened earlier stay in the group with the same entry, so this also checks that
        // the one opened last wins.
        EXPECT_EQ(Text(group.Get("def/which.txt")), name);
    }
}

// How start-up waits for the pack: a task awaits the request's completion, frame by frame.
platform::Task AwaitPack(std::shared_ptr<platform::AssetPackRequest> request, AssetPackStatus& seen) {
    // The task holds its own share of the request while it waits. The status is written through a
    // reference, so the caller's variable must still exist when the task resumes.
    seen = co_await request->Completion();
}

TEST(AssetPack, ATaskAwaitsTheRequest) {
    test::TempDir dir;
    fixtures::AssetPackBuilder().Add("bg.dat", test::Bytes(10, 1)).Write(dir.path());
    for (const char* pack : {"bundledAssets", "otherAssets"}) {
        SCOPED_TRACE(pack);
        platform::ManualClock clock;
        platform::TaskScheduler scheduler(clock);
        AssetPackStatus seen = AssetPackStatus::Pending;
        const auto request = platform::AssetPacks(dir.path()).Retrieve(pack);
        scheduler.Start(AwaitPack(request, seen));
        // The request finishes in real time while the clock moves by hand, so each frame sleeps 1
        // ms. The limit of 5000 frames turns a request that never finishes into a failed check
        // instead of a hang.
        for (int frame = 0; frame < 5000 && seen == AssetPackStatus::Pending; ++frame) {
            clock.BeginFrame();
            scheduler.RunTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Only bundledAssets was written, so the other name must end as Failed, and the await must
        // still return that status.
        EXPECT_EQ(seen, std::string(pack) == "bundledAssets" ? AssetPackStatus::Completed : AssetPackStatus::Failed);
        EXPECT_EQ(seen, request->status());
    }
}

TEST(AssetPack, RequestsFailWithAReason) {
    test::TempDir dir;
    const platform::AssetPacks packs(dir.path());
    const auto missing = packs.Retrieve("bundledAssets");
    missing->Wait();
    EXPECT_EQ(missing->status(), AssetPackStatus::Failed);
    EXPECT_NE(missing->error().find("bundledAssets"), std::string::npos);
    EXPECT_FALSE(missing->GetAssetLocation("bg.dat"));

    // The packs object was created while the folder was empty, so Retrieve has to look at the disk
    // again on each call.
    fixtures::AssetPackBuilder("bundledAssets").Add("bg.dat", test::Bytes(100, 1)).Write(dir.path());
    // An index line is offset, size and name, separated by tabs. The first case claims 200 bytes
    // for a file of 100, so its range runs past the end of the pack.
    struct Case {
        const char* index;
        const char* why;
    } cases[] = {
        {"4096\t200\tbg.dat\n", "outside"},
        {"4096\t100\tbg.dat\n4096\t10\tbg.dat\n", "twice"},
        {"4096 100 bg.dat\n", "expected"},
        {"-1\t100\tbg.dat\n", "bad offset"},
        {"4096\t100\t\n", "empty name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Only the index is replaced; the pack data stays as built, so each failure comes from the
        // index text.
        test::WriteFile(dir / "bundledAssets.index", test::Bytes(c.index));
        const auto r = packs.Retrieve("bundledAssets");
        r->Wait();
        EXPECT_EQ(r->status(), AssetPackStatus::Failed);
        EXPECT_NE(r->error().find(c.why), std::string::npos) << r->error();
    }
}

}  // namespace
}  // namespace bramble
