// Saves in a child process killed with SIGKILL at random moments: after every kill each slot, each
// quick save and the system file is readable and holds its old or its new version, and the quick
// saves lose nothing but the save that stood in slot 35.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "saves/save_fixtures.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "support/temp_dir.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// Supplies what a save asks its host for. The message is the version number, which lets the parent
// tell from a file's CMT2 text which step wrote it.
struct ChildHost : SaveDataFile::Host {
    std::string message;
    std::vector<std::uint8_t> thumb = fixtures::ThumbnailBytes(12000);
    std::vector<std::uint8_t> CaptureThumbnail() override { return thumb; }
    std::string CurrentMessage() override { return message; }
};

// One journal line per step: "B <kind> <version>" before, "E <kind> <version>" after.
[[noreturn]] void ChildLoop(const std::string& dir, int out, std::uint32_t start, int version) {
    // This loop leaves only by SIGKILL or _exit. _exit skips the exit handlers and stream buffers
    // that the fork copied from the test process.
    ChildHost host;
    Backlog backlog;
    fixtures::FillBacklog(backlog, 40);
    SaveDataFile file(dir);
    file.SetHost(&host);
    file.SetBacklog(&backlog);
    std::mt19937 rng(start);
    for (;; ++version) {
        const int pick = static_cast<int>(rng() % 3);
        const char kind = pick == 0 ? 's' : pick == 1 ? 'q' : 'g';
        const std::string tag = std::to_string(version);
        host.message = tag;
        file.SetGlobalDataString(tag);
        std::string b = std::string("B ") + kind + " " + tag + "\n";
        // Written straight to the pipe, unbuffered, so the line outlives the child. Pipe writes
        // this short are atomic, so a kill cannot leave half a line.
        if (::write(out, b.data(), b.size()) < 0)
            ::_exit(3);
        bool ok = true;
        // The slot follows from the version, for example version 7 goes to slot 2. The parent
        // repeats this formula, so both must change together.
        if (kind == 's')
            ok = file.SaveFile(1 + version % 3);
        else if (kind == 'q')
            ok = file.SaveQsave();
        else
            ok = file.SaveGlobalData();
        if (!ok)
            ::_exit(4);
        // The end mark is sent only after the save reported success. A kill between the two leaves
        // the step open although its file may already be new, which is why the parent accepts
        // either version for an open step.
        b[0] = 'E';
        if (::write(out, b.data(), b.size()) < 0)
            ::_exit(3);
    }
}

struct Step {
    char kind = ' ';
    int version = 0;
};

// The step begun but not ended when the child was killed (kind ' ': none).
struct Open : Step {
    // Together with the arrow operator and reset(), this lets the type be used like an optional
    // Step.
    explicit operator bool() const { return kind != ' '; }
    const Step* operator->() const { return this; }
    void reset() { kind = ' '; }
};

// Each round forks a saving child, kills it, replays its journal to learn what must be on disk,
// and compares. What is found then becomes the expectation for the next round, since an
// interrupted save may rightly have gone either way.
TEST(CrashSafety, KilledSavesLeaveOldOrNewVersions) {
    std::uint32_t seed = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // A given seed repeats the random draws, but not the exact instant at which a kill lands in a
    // save.
    if (const char* s = std::getenv("BRAMBLE_CRASH_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::cout << "crash safety: seed=" << seed << " (BRAMBLE_CRASH_SEED)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 rng(seed);

    test_support::TempDir tmp;
    const std::string dir = tmp.str();
    int version = 1;
    std::map<int, int> slotVersion;   // slot -> version last completed
    int systemVersion = 0;            // 0: none yet
    std::vector<int> quick;           // versions present, slot 24 first
    int kills = 0, completed = 0, interruptedQuick = 0;
    // Bounds the run on a slow machine; the counts checked at the end then fail instead of the
    // loop running on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(170);

    while ((completed < 200 || kills < 40) && std::chrono::steady_clock::now() < deadline) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            // This draw advances only the child's copy of the generator. The parent's own next
            // draw picks the delay, from 2 ms to just under 62 ms.
            ChildLoop(dir, fds[1], rng(), version);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 60000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that left through _exit, with 3 for a failed journal write or 4 for a failed
        // save, was not ended by a signal and stops the test here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        ++kills;
        std::string journal;
        char buf[4096];
        // The read ends because the child is dead and the parent has closed its own write end.
        // With that end still open, it would block forever once the pipe was empty.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) journal.append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);

        std::istringstream lines(journal);
        Open open;
        std::vector<Step> done;
        // For example "B q 12", "E q 12", "B s 13" gives quick save 12 as done and slot save 13 as
        // open.
        for (std::string mark, kind; lines >> mark >> kind;) {
            int v = 0;
            lines >> v;
            if (mark == "B")
                open.kind = kind[0], open.version = v;
            else {
                done.push_back(Step{kind[0], v});
                open.reset();
            }
        }
        // What must be there now: every completed step applied, the open one either way.
        for (const Step& s : done) {
            // Set for steps of all kinds: slot and quick saves are expected to renew the system
            // file too.
            systemVersion = s.version;
            if (s.kind == 's')
                slotVersion[1 + s.version % 3] = s.version;
            version = s.version + 1;
        }
        completed += static_cast<int>(done.size());
        // The number of an interrupted step is not used again, so a version found on disk points
        // to one step only.
        if (open)
            version = open->version + 1;

        SaveDataFile check(dir);  // clears what the killed write left
        auto message = [&](const std::string& name) {
            const SaveContent c = check.ReadFile(name);
            EXPECT_TRUE(c.meta.Valid()) << name;
            const SaveSegment* m = c.Find("CMT2");
            return m ? std::stoi(std::string(m->text())) : -1;
        };
        // The system file.
        if (!check.io().ExistFile("system.dat")) {
            // The file may be missing only as long as no step has completed and none was found
            // earlier.
            EXPECT_EQ(systemVersion, 0) << "system.dat was lost after kill " << kills;
        } else {
            const SaveContent c = check.ReadFile("system.dat");
            const int v = std::stoi(std::string(c.Find("FLOW")->text()));
            EXPECT_TRUE(v == systemVersion || (open && v == open->version)) << v << " after kill " << kills;
            systemVersion = v;
        }
        // The slots.
        for (int slot = 1; slot <= 3; ++slot) {
            const std::string name = SaveDataFile::NameSaveStr(slot);
            const bool openHere = open && open->kind == 's' && 1 + open->version % 3 == slot;
            if (!check.io().ExistFile(name)) {
                EXPECT_FALSE(slotVersion.contains(slot)) << name << " was lost after kill " << kills;
                continue;
            }
            const int v = message(name);
            // For a slot without a completed save, the lookup inserts 0, so only the open step's
            // version can match. The next line then stores what was found.
            EXPECT_TRUE(v == slotVersion[slot] || (openHere && v == open->version)) << name << " holds " << v;
            slotVersion[slot] = v;
        }
        // The quick saves: whole, newest first, and only the oldest may have gone.
        std::vector<int> before = quick;
        int quickSteps = 0;
        for (const Step& s : done)
            if (s.kind == 'q') {
                // Inserting at the front keeps the newest first: steps 5 and 8 on top of {3, 2}
                // give {8, 5, 3, 2}.
                before.insert(before.begin(), s.version);
                ++quickSteps;
            }
        if (open && open->kind == 'q') {
            // An open quick save may already have pushed an old one out, so it counts here
            // although its own version is not in the list.
            ++quickSteps;
            ++interruptedQuick;
        }
        std::vector<int> now;
        for (int slot = 24; slot <= 35; ++slot) {
            const std::string name = SaveDataFile::NameSaveStr(slot);
            if (check.io().ExistFile(name))
                now.push_back(message(name));
        }
        // Strictly falling versions also rule out a duplicate left by a half-done shift. Empty
        // slots were skipped, so a gap alone is no failure.
        for (std::size_t i = 1; i < now.size(); ++i) EXPECT_GT(now[i - 1], now[i]) << "quick saves out of order";
        const std::set<int> present(now.begin(), now.end());
        // Every save but the oldest `quickSteps` of the earlier ones is still there.
        int lost = 0;
        // With twelve slots full and three more quick saves done, the list holds 15, of which
        // three may be gone.
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            if (!present.contains(*it))
                ++lost;
        EXPECT_LE(lost, quickSteps) << "after kill " << kills;
        // Losses must fall on the oldest. The limit of 11 leaves one of the twelve slots for a
        // save that was under way.
        for (std::size_t i = 0; i + static_cast<std::size_t>(quickSteps) < before.size() && i < 11; ++i)
            EXPECT_TRUE(present.contains(before[i])) << "quick save " << before[i] << " lost after kill " << kills;
        quick = now;
        // Further rounds would take the damaged state as their expectation, so the first failure
        // ends the loop.
        if (HasFailure())
            break;
    }
    std::cout << "crash safety: " << kills << " kills, " << completed << " completed saves, " << interruptedQuick
              << " kills inside a quick save" << std::endl;
    EXPECT_GE(completed, 200);
    EXPECT_GE(kills, 40);
}

}  // namespace
}  // namespace bramble
