// Every command of the sample game's scripts belongs to a vocabulary, and the whole sample runs
// headless without a script fault, shows its movie and ends at the title.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/video/video.h"
#include "ops/script_ops.h"
#include "script/script_bramble.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// Both tests start the sample the same way: SampleOptions builds the run settings around a folder
// that SaveFolder has just emptied, and each test deletes that folder as its last step. The
// vocabulary test never steps its session; it only needs the command tables the engine holds, and
// walks the script sources itself, line by line. The run test steps until an exit code arrives,
// watching the video on the way, then judges the run by the engine's end state and the captured
// log.
RunOptions SampleOptions(const fs::path& save) {
    RunOptions options;
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.headless = true;
    options.lang = 0;
    options.saveDir = save.string();
    options.maxFrames = 5000;
    options.choices = {1};  // the story's choice of seeds
    return options;
}

// The process id keeps test processes running side by side apart. Tests in one process share the
// path, so it is wiped first: a failed ASSERT returns before the removal at the end of a test.
fs::path SaveFolder() {
    const fs::path dir = fs::temp_directory_path() / ("bramble-e2e-commands-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<fs::path> SampleScripts() {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(BRAMBLE_SAMPLE_SOURCE))
        if (entry.path().extension() == ".bs5") out.push_back(entry.path());
    return out;
}

std::vector<std::string> Lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        // getline drops only the newline. With CRLF endings a blank line would otherwise be "\r",
        // not empty, and be checked as a command.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Accepts what needs no vocabulary entry: one-character words, labels such as "top:", flow words,
// and commands starting with a flag or work prefix. The command must have at least one word, since
// front() is read unchecked.
bool InterpreterWord(const ScriptCommand& cmd) {
    static const std::set<std::string> own = {"if", "else", "endif", "call", "jump", "return"};
    const std::string& w = cmd.words.front();
    return w.size() < 2 || w.back() == ':' || own.count(cmd.command) != 0 || cmd.command.starts_with("lflg") ||
           cmd.command.starts_with("gflg") || cmd.command.starts_with("lwrk") || cmd.command.starts_with("gwrk");
}

TEST(SampleCommands, EveryCommandOfEveryScriptHasItsVocabulary) {
    const fs::path save = SaveFolder();
    HeadlessSession session(SampleOptions(save), [](const std::string&) {});
    ScriptCommands& vocabulary = session.engine().ops->commands();
    const auto scripts = SampleScripts();
    // Without this, a folder with no scripts would pass with nothing checked.
    ASSERT_GE(scripts.size(), 3u);
    for (const fs::path& script : scripts) {
        const auto lines = Lines(script);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line.empty() || line.front() == '/' || ScriptBramble::IsTextLine(line)) continue;
            SCOPED_TRACE(script.filename().string() + " line " + std::to_string(i + 1) + ": " + line);
            if (line.front() == '@') {
                const auto blank = line.find(' ');
                // For "@abc 1" the blank is at 4, so three characters from index 1 give "abc".
                EXPECT_TRUE(vocabulary.HasAt(line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1)));
                continue;
            }
            const ScriptCommand cmd = ScriptBramble::SplitCommand(line, ScriptBramble::CmdClean(line));
            EXPECT_TRUE(InterpreterWord(cmd) || vocabulary.HasPlain(cmd.command));
        }
    }
    fs::remove_all(save);
}

TEST(SampleCommands, TheWholeSampleRunsWithoutAFaultAndShowsItsMovie) {
    const fs::path save = SaveFolder();
    // Declared before the session so that messages logged while it is being built are captured
    // too.
    log::Capture cap;
    std::vector<std::string> lines;
    HeadlessSession session(SampleOptions(save), [&](const std::string& line) { lines.push_back(line); });
    bool moviePlayed = false;
    std::optional<int> code;
    while (!code) {
        code = session.Step();
        // Sampled after every step, because the movie may no longer be active when the run ends.
        if (session.engine().video && session.engine().video->active()) moviePlayed = true;
    }
    EXPECT_EQ(*code, kExitStoryEnded) << session.message();
    EXPECT_FALSE(lines.empty());
    EXPECT_TRUE(moviePlayed);
    EXPECT_EQ(session.engine().actscr->chaptername, "1-2");
    EXPECT_EQ(session.objects().uiflow->mode, UIFlow::RunState::title);
    // No line of any script was a fault: no unknown word, no bad argument, no missing label.
    EXPECT_FALSE(cap.contains("Script \"")) << cap.text();
    // These checks match log wording, so they must change along with the messages.
    EXPECT_FALSE(cap.contains("unknown command")) << cap.text();
    EXPECT_FALSE(cap.contains("the movie is skipped")) << cap.text();
    fs::remove_all(save);
}

}  // namespace
}  // namespace bramble
