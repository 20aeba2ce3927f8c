// The `bramble` command where there is no story to show: a game whose start-up script loads the
// packages but never opens the title (after 10 s of nothing advancing it says so in one line
// naming the script and exits 1, instead of turning at full speed forever), and an empty folder.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/game_folder_builder.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

TEST(StartupStall, ALogoWithoutTheTitleEndsWithOneLineAndExitOne) {
    const fs::path root = fs::temp_directory_path() / ("bramble-e2e-stall-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fixtures::GameFolderBuilder game;
    game.Minimal().System("scripts/main.bs5", "a line\n").System("scripts/logo.bs5", "@LoadLate\n");
    game.Write(root / "game");
    const std::string command = std::string("'") + BRAMBLE_EXE + "' --headless --game '" + (root / "game").string() +
                                "' --save-dir '" + (root / "save").string() + "' >'" + (root / "out.txt").string() +
                                "' 2>'" + (root / "err.txt").string() + "' </dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Every line but the notice of a run without an asset server.
    std::ifstream in(root / "err.txt");
    std::string err;
    for (std::string line; std::getline(in, line);)
        if (line.find("asset server was not reached") == std::string::npos) err += line + "\n";
    std::ifstream outFile(root / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    fs::remove_all(root);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "bramble: the script logo.bs5 stopped: 10 s with no line shown, no wait running and no screen opened\n");
    EXPECT_GE(took, 9.5);
    EXPECT_LT(took, 40.0);
}

TEST(StartupStall, AnEmptyFolderSaysThereIsNoGame) {
    const fs::path root = fs::temp_directory_path() / ("bramble-e2e-empty-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game");
    // A save folder that holds a system file of its own does not make it a game.
    fs::create_directories(root / "save");
    std::ofstream(root / "save" / "system.dat") << "saved";
    for (const char* mode : {"--headless", ""}) {
        SCOPED_TRACE(mode);
        const std::string command = std::string("DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=dummy '") + BRAMBLE_EXE +
                                    "' " + mode + " --game '" + (root / "game").string() + "' --save-dir '" +
                                    (root / "save").string() + "' 2>'" + (root / "err.txt").string() + "' </dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(root / "err.txt");
        const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(err.find("bramble: no game in this folder (the game package system.dat is missing)\n"),
                  std::string::npos)
            << err;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace bramble
