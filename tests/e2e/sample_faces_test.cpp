// The sample's characters show a face from the first line they are on screen for: every bust
// shot shown while a line is up is a body with a face part ("name+face").

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

TEST(SampleFaces, EveryBustShotOnScreenHasAFace) {
    RunOptions options;
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.headless = true;
    options.lang = 0;
    options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-faces-" + std::to_string(::getpid()))).string();
    options.maxFrames = 20000;
    options.choices = {1};
    std::set<std::string> seen;  // the pictures shown beside a line
    std::size_t lines = 0;
    HeadlessSession* running = nullptr;
    HeadlessSession session(options, [&](const std::string& line) {
        ++lines;
        for (int i = 0; i < 10; ++i) {
            const ImageObj& layer = *running->engine().chars[static_cast<std::size_t>(i)];
            if (!layer.group.activeInHierarchy() || !layer.image) continue;
            seen.insert(layer.image->fn);
            EXPECT_NE(layer.image->fn.find('+'), std::string::npos) << "bust shot " << i << " at: " << line;
        }
    });
    running = &session;
    EXPECT_EQ(session.Run(), kExitStoryEnded) << session.message();
    fs::remove_all(options.saveDir);
    EXPECT_GT(lines, 5u);
    // Both characters were seen.
    bool mina = false, tomas = false;
    for (const std::string& fn : seen) {
        mina = mina || fn.find("mina+") != std::string::npos;
        tomas = tomas || fn.find("tomas+") != std::string::npos;
    }
    EXPECT_TRUE(mina && tomas);
}

}  // namespace
}  // namespace bramble
