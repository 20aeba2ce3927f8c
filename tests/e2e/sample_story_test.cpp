// The sample game played headless from start to end, as a reader would: in-process through the
// real engine, and through the `bramble` command with its exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "screens/ui_adv.h"
#include "ops/script_ops.h"
#include "script/script_flags.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// Checks the sample story at two levels against the same expected line lists. The in-process tests
// give a HeadlessSession a callback that collects lines, then either run it to its end or step it
// up to a choice and look at the result, notes and code. The command tests start the built program
// through the shell, capture both output streams in a scratch folder and compare text and exit
// status. The save folders handed to these runs lie under FreshFolder, so progress left by an
// earlier test cannot change where a story starts. A change to the sample's wording has to be made
// in these lists too.
const std::vector<std::string> kEnglish = {
    "Rain had drummed on the glass roof of the old greenhouse since dawn.",
    "【Mina】Grandpa, the water is coming in! The seedlings will drown!",
    "【Tomas】Then we carry them to the shed, one tray at a time.",
    "They ran back and forth through the rain, their arms full of tiny green leaves.",
    "【Mina】Forty-one, forty-two... that is every single tray!",
    "【Tomas】Well done. Not one of them was lost.",
    "By evening the rain had stopped, and the shed smelled of wet soil.",
    "【Mina】Grandpa, why do you keep this old greenhouse at all?",
    "【Tomas】Your grandmother planted the first seed here. Every spring, it still remembers her.",
    "【Mina】Then I will help it remember. Next spring, and every spring after that.",
    "Outside, the first star appeared above the dripping glass.",
    "Mina held up two paper packets of seeds.",
    "Which seeds shall we sow first, Grandpa?",
    "【Tomas】Sunflowers, then. They turn to the light, as she did.",
    "— End of the first chapter —",
};

// Entries match kEnglish one for one up to the seed question; the answer after it is the bean
// branch, because the Japanese run picks option 2. The two adjacent literals in the ninth entry
// join into one string, so a comma between them would add an entry and break the comparison.
const std::vector<std::string> kJapanese = {
    "夜明けから、古い温室のガラス屋根を雨が叩き続けていた。",
    "【ミナ】おじいちゃん、水が入ってきてる！　苗が溺れちゃう！",
    "【トーマス】なら、トレイをひとつずつ小屋へ運ぼう。",
    "二人は小さな緑の葉を腕いっぱいに抱えて、雨の中を何度も往復した。",
    "【ミナ】四十一、四十二……これで全部のトレイだよ！",
    "【トーマス】よくやった。ひとつも失わずに済んだな。",
    "夕方には雨が上がり、小屋は湿った土の匂いがした。",
    "【ミナ】おじいちゃん、どうしてこの古い温室をずっと残しているの？",
    "【トーマス】おばあちゃんが最初の種をここに蒔いたんだ。春が来るたびに、ここはあの人を覚えている"
    "。",
    "【ミナ】じゃあ、わたしも手伝う。来年の春も、その次の春も。",
    "外では、しずくの垂れるガラスの上に一番星が光った。",
    "ミナは種の紙袋を二つ掲げた。",
    "おじいちゃん、どの種から蒔こうか？",
    "【トーマス】豆か。あの人のように、あきらめずに登っていく。",
    "―― 第一章　おわり ――",
};

// Joins the tag, the process id and a running counter, so two calls in one process, or two test
// processes at once, get different folders. The caller removes the folder when done.
fs::path FreshFolder(const std::string& tag) {
    static std::atomic<int> counter{0};
    fs::path dir =
        fs::temp_directory_path() /
        ("bramble-e2e-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have died and left this folder behind; clearing it
    // first means the caller starts with an empty one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Splits at each newline without keeping it. A final newline adds no empty entry, while blank
// lines in between are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives an empty list.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        // For a last line without a newline, end is the text's size, so start moves one past it
        // and the loop stops.
        start = end + 1;
    }
    return out;
}

struct Played {
    int code = -1;
    std::vector<std::string> lines;
    std::string message;
    bool newGame = false;
};

// Plays the whole story in one call and returns what a test can compare after the session is gone.
// The choices are numbered from 1 and used in order.
Played PlayInProcess(std::optional<int> lang, std::vector<int> choices) {
    RunOptions options;
    options.choices = std::move(choices);
    options.gameDir = BRAMBLE_SAMPLE_GAME;
    options.headless = true;
    options.lang = lang;
    options.saveDir = FreshFolder("save").string();
    // A ceiling on the run, so a story that stops advancing ends with a code other than the
    // story-ended one instead of hanging the test.
    options.maxFrames = 5000;
    Played p;
    // The callback writes into p by reference, so p has to be declared before the session and
    // outlive it.
    HeadlessSession session(options, [&](const std::string& line) { p.lines.push_back(line); });
    p.code = session.Run();
    p.message = session.message();
    p.newGame = session.newGameStarted();
    fs::remove_all(options.saveDir);
    return p;
}

// The two rows differ in language and in answer, so together they cover both languages and both
// branches.
TEST(SampleStory, PlaysInEnglishAndJapanese) {
    struct Case {
        const char* name;
        int lang;
        std::vector<int> choices;  // what to sow: 1 sunflowers, 2 beans
        const std::vector<std::string>* story;
    };
    const Case cases[] = {{"en", 0, {1}, &kEnglish}, {"jp", 1, {2}, &kJapanese}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p = PlayInProcess(c.lang, c.choices);
        EXPECT_EQ(p.code, kExitStoryEnded) << p.message;
        // The save folder is empty, so the run has to begin a new game, not continue one.
        EXPECT_TRUE(p.newGame);
        // Compares whole lists, so a missing, extra or reordered line fails as well as a changed
        // word. The option labels are not among these lines; only the command test expects them.
        EXPECT_EQ(p.lines, *c.story);
    }
}

// Puts up a menu of its own in the middle of the story, so the answer rules are tested apart from
// the sample's own choice. Each row builds a new session, because an answer is used up once taken.
TEST(SampleStory, ChoicesAreAnsweredFromTheList) {
    struct Case {
        std::vector<int> choices;
        // Answers count from 1 but the stored index counts from 0: answer 2 stores 1. With {1, 2}
        // only the first answer is used here, storing 0. Answer 3 is past the two options, so no
        // index is expected.
        std::optional<int> chosen;  // the index stored in the result register, or the run fails
    };
    // With no answer left the first option is taken (and a note says so).
    const Case cases[] = {{{2}, 1}, {{1, 2}, 0}, {{}, 0}, {{3}, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choices.size());
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = FreshFolder("save").string();
        options.maxFrames = 5000;
        options.choices = c.choices;
        std::vector<std::string> lines;
        HeadlessSession session(options, [&](const std::string& line) { lines.push_back(line); });
        std::vector<std::string> notes;
        // Set before the first step, so a note from any point of the run is counted, including one
        // from before the menu opens.
        session.onNote = [&](const std::string& note) { notes.push_back(note); };
        while (lines.empty()) ASSERT_FALSE(session.Step().has_value());
        // The story offers two options (the choice command itself comes with the choice menu).
        AdvChoice& menu = session.objects().advmain->choice();
        // The menu is opened only after the first line has come out, when the story is under way;
        // the single step that follows has to answer it.
        menu.ShowMenu({{"Stay", "Go"}}, std::string("sample_choice"));
        const auto code = session.Step();
        // Tests whether an index is present, not its value, so an expected index of 0 still takes
        // this branch.
        if (c.chosen) {
            EXPECT_FALSE(code.has_value()) << session.message();
            EXPECT_FALSE(menu.active());
            // Register 10 is where the chosen index is read back; it is the zero-based one, so the
            // first option reads as 0.
            EXPECT_EQ(session.engine().ops->flags().GetVal(10, false), *c.chosen);
            // Only the row without answers may produce a note, and exactly one. An answer taken
            // from the list is silent.
            EXPECT_EQ(notes.size(), c.choices.empty() ? 1u : 0u);
            if (!notes.empty()) {
                EXPECT_NE(notes[0].find("taking option 1 (Stay)"), std::string::npos) << notes[0];
            }
        } else {
            EXPECT_EQ(code, kExitError);
            EXPECT_NE(session.message().find("choice"), std::string::npos) << session.message();
        }
        fs::remove_all(options.saveDir);
    }
}

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the `bramble` command with a shell-quoted argument list.
CommandResult RunBramble(const std::string& args) {
    // The arguments go into the shell line as they are, so callers quote paths themselves and may
    // add a redirection such as "</dev/null". Each call has its own folder, so the output of two
    // runs never mixes.
    const fs::path dir = FreshFolder("cmd");
    const fs::path out = dir / "out.txt";
    const fs::path err = dir / "err.txt";
    const std::string command = std::string("'") + BRAMBLE_EXE + "' " + args + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    CommandResult r;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked. A run ended
    // by a signal has no exit code and gives -1, which matches no expected code.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Reads the file whole and in binary, so the bytes compared are the ones printed. A file that
    // cannot be opened gives an empty string.
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    r.out = read(out);
    r.err = read(err);
    fs::remove_all(dir);
    return r;
}

// The command's own message lines ("bramble: ..."), beside any logged diagnostics.
// The player's own lines on standard error, less the one every run without an asset server says.
std::vector<std::string> Messages(const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(err)) {
        // Searching backwards from position 0 can match only at the line's start, so this is a
        // prefix test. Diagnostics that merely mention the name further in are left out.
        if (line.rfind("bramble: ", 0) == 0 && line.find("asset server was not reached") == std::string::npos)
            out.push_back(line);
    }
    return out;
}

TEST(SampleStory, CommandPrintsTheStoryAndExitsZero) {
    // All three runs share this folder, and each is still expected to print the story from its
    // first line.
    const fs::path save = FreshFolder("save");
    const std::string args =
        std::string("--game '") + BRAMBLE_SAMPLE_GAME + "' --headless --lang en --save-dir '" + save.string() + "'";
    // The choice's options are printed, numbered, after its question.
    std::vector<std::string> printed = kEnglish;
    const auto question = std::find(printed.begin(), printed.end(), "Which seeds shall we sow first, Grandpa?");
    ASSERT_NE(question, printed.end());
    // The insertion point comes from the question's text, so lines may be added before it without
    // changing this. With the two labels the list grows from 15 to 17 entries. The insertion may
    // invalidate the iterator, which is not used again.
    printed.insert(question + 1, {"[1] The sunflowers", "[2] The beans"});
    CommandResult r = RunBramble(args + " --choices 1");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(SplitLines(r.out), printed);
    // The other answer takes the other branch.
    r = RunBramble(args + " --choices 2");
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::string> beans = printed;
    // The answer is the last line but one, just before the chapter's end: index 15 of 17. It is
    // the only line that differs between the branches.
    beans[beans.size() - 2] = "【Tomas】Beans, then. They climb and never give up, as she did.";
    EXPECT_EQ(SplitLines(r.out), beans);
    // No answer and no terminal to ask (standard input is not one): the first option, said once
    // on standard error, and the story runs to its end.
    r = RunBramble(args + " </dev/null");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(SplitLines(r.out), printed);
    EXPECT_EQ(Messages(r.err),
              std::vector<std::string>{
                  "bramble: choice 1: no answer in --choices and no terminal to ask; taking option 1 (The sunflowers)"})
        << r.err;
    fs::remove_all(save);
}

// Each row runs the command once and checks its code together with its message, so a run that
// fails for another reason than the intended one does not pass.
TEST(SampleStory, CommandExitCodes) {
    const fs::path work = FreshFolder("games");
    // A copy of the sample whose system package is cut short, and one whose asset pack member
    // "ep0.dat" is overwritten.
    const fs::path cut = work / "cut";
    fs::copy(BRAMBLE_SAMPLE_GAME, cut, fs::copy_options::recursive);
    fs::resize_file(cut / "system.dat", 600);
    const fs::path badPack = work / "badpack";
    fs::copy(BRAMBLE_SAMPLE_GAME, badPack, fs::copy_options::recursive);
    {
        std::ifstream index(badPack / "bundledAssets.index");
        std::string line;
        std::int64_t offset = -1;
        while (std::getline(index, line)) {
            // An index line starts with a number and ends with the member's name. The length check
            // keeps the substring's start in range, and stoll reads the leading digits and stops
            // at the first character that is not part of the number.
            if (line.size() > 8 && line.substr(line.size() - 7) == "ep0.dat")
                offset = std::stoll(line);
        }
        // The offset stays -1 if no line names the member; stopping here prevents a write at a
        // meaningless position.
        ASSERT_GT(offset, 0);
        // Opening for both reading and writing keeps the existing bytes, where writing alone would
        // empty the file. The enclosing block closes the stream, so the damage is on disk before
        // the command runs.
        std::fstream pack(badPack / "bundledAssets.pack",
                          std::ios::in | std::ios::out | std::ios::binary);
        pack.seekp(offset + 16);
        const std::string junk(64, '\x7F');
        pack.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const std::string save = " --save-dir '" + (work / "save").string() + "'";
    const std::string sample = std::string("'") + BRAMBLE_SAMPLE_GAME + "'";

    struct Case {
        const char* name;
        std::string args;
        int code;
        // Empty means that the run must print no message of its own at all, not that the message
        // is ignored.
        std::string errHas;  // a part of the one-line message
    };
    const Case cases[] = {
        {"help", "--help", 0, ""},
        {"frame limit", "--game " + sample + " --headless --max-frames 3" + save, 3, "frame limit"},
        {"no game folder", "--game '" + (work / "none").string() + "' --headless" + save, 1,
         "no game folder"},
        {"no --game", "--headless", 1, "no game folder"},
        {"damaged package", "--game '" + cut.string() + "' --headless" + save, 1, "system.dat"},
        {"damaged asset pack member",
         "--game '" + badPack.string() + "' --headless --max-frames 2000" + save, 1, "ep0.dat"},
        {"bad option", "--game " + sample + " --headless --lang xx", 1, "unknown language"},
        {"a quit request ends the run cleanly", "--game " + sample + " --headless --quit-after 0.5" + save, 0, ""},
        {"bad quit time", "--game " + sample + " --headless --quit-after 0", 1, "bad time"},
        {"window run without a display", "--game " + sample + save, 1, "no display"},
    };
    // No display server for these runs, whatever the machine has.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    // The children started by std::system inherit this process's environment, so the variables
    // have to be unset before the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult r = RunBramble(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        const auto messages = Messages(r.err);
        if (c.errHas.empty()) {
            EXPECT_TRUE(messages.empty()) << r.err;
        } else {
            // Stops the test unless there is exactly one message, which also keeps the index below
            // valid.
            ASSERT_EQ(messages.size(), 1u) << r.err;
            EXPECT_NE(messages[0].find(c.errHas), std::string::npos) << r.err;
        }
    }
    // The help text is looked for on standard output; its row above already requires that no
    // message goes to standard error.
    EXPECT_NE(RunBramble("--help").out.find("--max-frames"), std::string::npos);
    fs::remove_all(work);
}

}  // namespace
}  // namespace bramble
