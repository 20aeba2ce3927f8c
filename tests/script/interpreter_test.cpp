/*
 * Runs small scripts through the interpreter with fake commands, engine and screen, and checks
 * where it stops, what it handed on and which registers changed. Most tests call Load with the
 * lines and then Continue, which runs from scrCurLine until something stops it. Plain commands
 * collect in commands.plain, text lines in ops.texts and saves in engine.saves, so the order and
 * the number of effects can be compared afterwards. Other tests call the static line helpers
 * directly, or ParseScript with packaged files to cover folder lookup, line ends and failed loads.
 */
#include "script/script_bramble.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/log.h"
#include "fixtures/script_builder.h"
#include "script_fakes.h"

namespace bramble {
namespace {

using fixtures::LinesFile;
using fixtures::ScriptBuilder;
using test::ScriptEnv;

// Put before each language variant of a text line; kC below does the same for command lines.
const std::string kT = "\xE2\x90\x82";  // U+2402
const std::string kC = "\xE2\x90\x85";  // U+2405

// The source is static and keeps its value after a test ends, so a test that depends on the
// language has to set it first. The lambda holds its own copy of lang.
void UseLanguage(std::int32_t lang) {
    UtilText::SetLanguageSource([lang] { return lang; });
}

TEST(LineTest, ClassesCleaningAndArguments) {
    struct TextCase {
        std::string line;
        bool text;
    };
    // The first character decides: above U+0080 means text. There are exceptions both ways: a line
    // opening with the tag <i> is text although it is ASCII, and one opening with kC is a command
    // although U+2405 is far above the limit.
    const TextCase classes[] = {
        {"", false},
        {"<i>hello</i>", true},
        {"\xE3\x80\x90Mia\xE3\x80\x91hi", true},
        {kT + "a" + kT + "b", true},
        {kC + "bg a" + kC + "bg b", false},
        {"@Blackout 1,true", false},
        {"bg room", false},
        {"\xC2\x80x", false},  // U+0080 is not above U+0080
        {"\xC2\x81x", true},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ScriptBramble::IsTextLine(c.line), c.text);
    }
    // Counted lines are the ones the read tracker numbers. An assignment to lwrk counts like a
    // text line, even when indented, while one to lflg does not.
    EXPECT_TRUE(ScriptBramble::IsCountedLine(" \tlwrk[0] = 1"));
    EXPECT_FALSE(ScriptBramble::IsCountedLine("lflg[0] = 1"));

    struct CleanCase {
        std::string line;
        std::int32_t lang;
        std::string cleaned;
    };
    // Cleaning picks the language variant, cuts the comment, turns tabs into blanks, narrows
    // double blanks and trims the ends. When the language has no variant of its own, the first one
    // is used.
    const CleanCase clean[] = {
        {"bg  room01\tSTYLE:8 //comment", 0, "bg room01 STYLE:8"},
        {"bg   a", 0, "bg  a"},  // one left-to-right pass: three blanks become two
        {"//whole line", 0, "//whole line"},
        {"  bg a  ", 0, "bg a"},
        {kC + "bg en" + kC + "bg jp", 0, "bg en"},
        {kC + "bg en" + kC + "bg jp", 1, "bg jp"},
        {kC + "bg en" + kC + "bg jp", 3, "bg en"},  // fewer variants than the language needs
        {kC + "bg only", 1, "bg only"},
    };
    for (const auto& c : clean) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ScriptBramble::CmdClean(c.line, c.lang), c.cleaned);
    }

    using Args = std::optional<std::vector<std::string>>;
    // Without a blank after the name there is no argument list at all, which differs from a list
    // holding one empty argument, as "@Name " gives below.
    EXPECT_EQ(ScriptBramble::GetCustomCmdArgs("@LoadLate"), Args{});
    EXPECT_EQ(ScriptBramble::GetCustomCmdArgs(" @x a"), Args{});
    // Splits at commas only. Blanks and empty fields are kept, and cutting the comment leaves the
    // blank in front of it, hence "x ".
    EXPECT_EQ(ScriptBramble::GetCustomCmdArgs("@Fade 1, 2,,x //c"), (Args{{"1", " 2", "", "x "}}));
    EXPECT_EQ(ScriptBramble::GetCustomCmdArgs("@Name "), (Args{{""}}));

    // The leading dot becomes noWait and the trailing 3 becomes ch, so handlers see the bare name
    // "bustshot". The command word itself counts among the three words.
    const auto cmd = ScriptBramble::SplitCommand(".bustshot3 a TIME:5", ".bustshot3 a TIME:5");
    EXPECT_EQ(cmd.command, "bustshot");
    EXPECT_EQ(cmd.ch, 3);
    EXPECT_TRUE(cmd.noWait);
    EXPECT_EQ(cmd.words.size(), 3u);
}

TEST(InterpreterTest, TextLinesSplitSpeakerAndMessagePerLanguage) {
    ScriptEnv env;
    const std::string open = "\xE3\x80\x90", close = "\xE3\x80\x91", colon = "\xEF\xBC\x9A", ideo = "\xE3\x80\x80";
    struct Case {
        std::string line, tx, name;
    };
    // The colon, tabs or wide blank after the closing bracket belong to neither part and are
    // dropped. With several languages, names and messages are split for each variant and joined
    // again with kT between them, without one in front.
    const Case cases[] = {
        {open + "Mia" + close + colon + "\t\tHello.", "Hello.", "Mia"},
        {open + "Mia" + close + ideo + "Hello.", "Hello.", "Mia"},
        {ideo + "Plain message", "Plain message", ""},
        {"<b>x</b>", "<b>x</b>", ""},
        {"\xE3\x81\x82" + close + "b", "b", ""},  // the message starts after the first close bracket
        {open + "Mia" + close, "", "Mia"},
        {kT + open + "Mia" + close + colon + "\tHi." + kT + open + "ミア" + close + colon + "\t" + ideo + "やあ。",
         "Hi." + kT + "やあ。", "Mia" + kT + "ミア"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // One environment serves all the cases, so the texts of the case before have to go for the
        // count of one to hold.
        env.ops.texts.clear();
        env.Load("t", {c.line});
        env.Continue();
        ASSERT_EQ(env.ops.texts.size(), 1u);
        EXPECT_EQ(env.ops.texts[0].tx, c.tx);
        EXPECT_EQ(env.ops.texts[0].name, c.name);
        EXPECT_TRUE(env.ops.texts[0].logAdd);
    }
}

TEST(InterpreterTest, StopRules) {
    ScriptEnv env;
    int agains = 0;
    // A nonzero result lets the run go on and 0 ends it after the current line. The two flags set
    // here end it in spite of the result 1.
    env.commands.onPlain = [&](const ScriptCommand& c) -> std::optional<std::int32_t> {
        if (c.command == "stop") return 0;
        // Asks for a repeat only the first time. If it asked each time, scrCurLine would never get
        // past this line.
        if (c.command == "again" && agains++ == 0) env.scr->dontconsumecurrentline = true;
        if (c.command == "waiting") env.engine.waitTimerSet = true;
        return 1;
    };
    env.commands.onAt = [](const std::string& f, const std::vector<std::string>&) -> std::optional<bool> {
        return f != "Halt";
    };
    auto& scr = env.Load("s", {
                                  "",                     // 0
                                  "/ comment",            // 1
                                  "go",                   // 2
                                  "stop",                 // 3: result 0 stops on the next line
                                  "again",                // 4: asks to run again: stops on itself
                                  "waiting",              // 5: sets the script wait timer
                                  "@Go 1",                // 6
                                  "@Halt",                // 7: false stops
                                  "text @delete me",      // 8: a plain command (ASCII first)
                                  "\xE3\x81\x82@delete",  // 9: a text line with @delete is passed over
                                  "\xE3\x81\x82",         // 10: a text line stops
                                  "\xE3\x81\x84",         // 11: a text line on the last line
                              });
    // Each number is the line the next run starts from. The 4 comes twice because "again" keeps
    // its line once. The last 12 equals the number of lines, yet isEnded is still false: only the
    // next Continue finds nothing left to run.
    for (std::int32_t expected : {4, 4, 6, 8, 11, 12}) {
        SCOPED_TRACE(expected);
        env.Continue();
        EXPECT_EQ(scr.scrCurLine, expected);
        EXPECT_FALSE(scr.isEnded);
    }
    // "again" was handed on in both runs. The @ commands are absent because they go through onAt,
    // and the passed-over text line at 9 appears in neither list.
    EXPECT_EQ(env.commands.plain,
              (std::vector<std::string>{"go", "stop", "again", "again", "waiting", "text @delete me"}));
    EXPECT_EQ(env.ops.texts.size(), 2u);
    // Running off the last line ends the script; scrCurLine keeps its value.
    env.Continue();
    EXPECT_TRUE(scr.isEnded);
    EXPECT_EQ(scr.scrCurLine, 12);
}

TEST(InterpreterTest, LanguageVariantsOfACommandLine) {
    for (std::int32_t lang : {0, 1}) {
        SCOPED_TRACE(lang);
        // Set before the script is loaded and run, so both steps see the same language.
        UseLanguage(lang);
        ScriptEnv env;
        env.Load("s", {kC + "bg en_room" + kC + "bg jp_room"});
        env.Continue();
        ASSERT_EQ(env.commands.plain.size(), 1u);
        EXPECT_EQ(env.commands.plain[0], lang == 0 ? "bg en_room" : "bg jp_room");
    }
}

TEST(InterpreterTest, AFailingLineIsLoggedSkippedAndNothingBeforeItRunsTwice) {
    ScriptEnv env;
    // Throws on one line only, which leaves an assignment before it and good lines after it to
    // show what still takes effect.
    env.commands.onPlain = [](const ScriptCommand& c) -> std::optional<std::int32_t> {
        if (c.command == "bg" && c.words.size() > 1 && c.words[1] == "broken") throw FormatError("bad argument");
        return 1;
    };
    auto& scr = env.Load("story", {
                                      "lwrk[0] = lwrk[0] + 1",
                                      "bg broken",
                                      "bg fine",
                                      "lwrk[0] = lwrk[0] + 1",
                                      "\xE3\x81\x82",
                                  });
    log::Capture cap;
    env.Continue();
    EXPECT_TRUE(cap.contains("story")) << cap.text();
    EXPECT_TRUE(cap.contains("line 2")) << cap.text();
    EXPECT_TRUE(cap.contains("bad argument")) << cap.text();
    EXPECT_EQ(scr.scrCurLine, 2);  // stopped on the line after the failing one
    // lwrk[0] is kept in local register 10; the false asks for the local registers, not the global
    // ones.
    EXPECT_EQ(env.ops.store.GetVal(10, false), 1);
    EXPECT_EQ(env.engine.saves, 1);

    env.Continue();
    EXPECT_EQ(env.ops.store.GetVal(10, false), 2);  // the first add was not applied again
    EXPECT_EQ(env.commands.plain, (std::vector<std::string>{"bg broken", "bg fine"}));
    EXPECT_EQ(env.ops.texts.size(), 1u);
}

TEST(InterpreterTest, WordsNoVocabularyKnowsAreReportedAsScriptFaults) {
    ScriptEnv env({}, /*withCommands=*/false);
    auto& scr = env.Load("s", {"quakeex a", "quakeex b", "@Blackout 500,true", "@Blackout 0,false", "unknownword x", "@Nope",
                               "\xE3\x81\x82"});
    log::Capture cap;
    // One call gets through all seven lines. An unknown word is passed over without ending the
    // run, unlike the exception in the test above.
    env.Continue();
    EXPECT_EQ(scr.scrCurLine, 7);
    EXPECT_EQ(env.ops.texts.size(), 1u);
    // Counts the matches, because contains() could not tell one report per line from a single
    // report for both uses of a word.
    const auto count = [&](std::string_view needle) {
        std::size_t n = 0;
        for (auto p = cap.text().find(needle); p != std::string::npos; p = cap.text().find(needle, p + 1)) ++n;
        return n;
    };
    // With no vocabulary every word is one no vocabulary knows: a fault of the script, reported
    // once per line with its line number, and the line is passed over.
    EXPECT_EQ(count("unknown command \"quakeex\""), 2u);
    EXPECT_EQ(count("unknown command \"@Blackout\""), 2u);
    EXPECT_EQ(count("unknown command \"unknownword\""), 1u);
    EXPECT_EQ(count("unknown command \"@Nope\""), 1u);
    EXPECT_NE(cap.text().find("line 5: unknown command"), std::string::npos) << cap.text();
}

TEST(InterpreterTest, IfElseEndifBlocks) {
    struct Case {
        std::int32_t a, b;
        std::vector<std::string> ran;
    };
    // The third case matters most: with the outer condition false, the skip has to pass over the
    // whole inner block, or it would take the inner else for its own and run "se inner-else".
    const Case cases[] = {
        {1, 1, {"se inner", "se outer-true", "se after"}},
        {1, 0, {"se inner-else", "se outer-true", "se after"}},
        {0, 1, {"se outer-else", "se after"}},
        {2, 1, {"se outer-else", "se after"}},  // only 1 is true
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
        ScriptEnv env;
        env.ops.store.SetVal(1, false, c.a);
        env.ops.store.SetVal(2, false, c.b);
        auto& scr = env.Load("s", {
                                      "if lflg[1]",
                                      "\tif lflg[2] == 1",
                                      "se inner",
                                      "\telse",
                                      "se inner-else",
                                      "\tendif",
                                      "se outer-true",
                                      "else",
                                      "se outer-else",
                                      "endif",
                                      "se after",
                                  });
        env.Continue();
        EXPECT_EQ(env.commands.plain, c.ran);
        // Blocks that were run or skipped must both be closed again, or a later else would be
        // matched to the wrong if.
        EXPECT_TRUE(scr.depth.empty());
        EXPECT_TRUE(scr.isEnded);
    }
}

TEST(InterpreterTest, AFalseIfWithoutEndifEndsTheScriptInsteadOfStartingOver) {
    ScriptEnv env;
    auto& scr = env.Load("s", {"se first", "if lflg[1] == 1", "se body", "se last"});
    log::Capture cap;
    env.Continue();
    // The search for the missing endif reaches the last line and ends the script there. "se first"
    // appearing only once shows that it did not go back to the top.
    EXPECT_TRUE(scr.isEnded);
    EXPECT_EQ(env.commands.plain, (std::vector<std::string>{"se first"}));
    EXPECT_TRUE(cap.contains("endif"));
}

TEST(InterpreterTest, APositionRestoredInsideABlockLeavesItAtItsElse) {
    // A restored position (backlog, save, a caller resumed after "call") has no open blocks.
    const std::vector<std::string> lines = {
        "if lflg[1] == 1",   // 0
        "if lflg[2] == 1",   // 1
        "se inner-true",     // 2: restored here
        "else",              // 3
        "se inner-else",     // 4
        "endif",             // 5
        "se outer-true",     // 6
        "else",              // 7
        "se outer-else",     // 8
        "jump elsewhere",    // 9
        "endif",             // 10
        "se after",          // 11
        "jump next",         // 12
    };
    // Only "next" exists as a file, so following "jump elsewhere" by mistake would fail instead of
    // going unnoticed.
    ScriptEnv env({{"scripts/next.bs5", fixtures::LinesFile({"se x"})}});
    auto& scr = env.Load("s", lines);
    scr.scrCurLine = 2;
    log::Capture cap;
    env.Continue();
    EXPECT_EQ(env.commands.plain, (std::vector<std::string>{"se inner-true", "se outer-true", "se after", "se x"}));
    EXPECT_EQ(scr.scrName, "next");
    EXPECT_FALSE(cap.contains("Script \"s\" line")) << cap.text();

    // The walk to the next script passes over the else branch the same way.
    env.Load("s", lines);
    // Starts inside the true branch of the outer block, so the first jump further down lies in the
    // else branch and has to be ignored.
    scr.scrCurLine = 6;
    ASSERT_TRUE(scr.OpenNextScript());
    EXPECT_EQ(scr.scrName, "next");
}

TEST(InterpreterTest, AssignmentsSetRegistersMarkCountedLinesAndSaveAtOnce) {
    ScriptEnv env;
    // gwrk[0] is global register 20, and the assignment to lflg[1] reads it. lflg[3] starts at 1
    // so that setting it to FALSE makes a visible change.
    env.ops.store.SetVal(20, true, 9);
    env.ops.store.SetVal(3, false, 1);
    auto& scr = env.Load("s", {
                                  "\xE3\x81\x82",             // counted 0
                                  "lwrk[0] = lwrk[0] + 1",    // counted 1
                                  "lwrk[0] = lwrk[0] + -3",   // counted 2
                                  "gflg[2] = TRUE",           // not counted
                                  "lflg[1] = gwrk[0]",        //
                                  "lflg[3]=FALSE",            //
                                  "lwrk[1]=7",                // counted 3; the word's trailing digit is dropped first
                                  "\xE3\x81\x84",             // counted 4
                              });
    // Two text lines and three lwrk assignments. The count is known after loading, before anything
    // has run.
    EXPECT_EQ(scr.txcount, 5);
    // The first run stops at the opening text line; the second does all the assignments and stops
    // at the closing one.
    env.Continue();
    env.Continue();
    // 0 + 1 = 1, then 1 + -3 = -2: the second assignment has to see the result of the first.
    EXPECT_EQ(env.ops.store.GetVal(10, false), -2);
    EXPECT_EQ(env.ops.store.GetVal(2, true), 1);
    EXPECT_EQ(env.ops.store.GetVal(1, false), 9);
    EXPECT_EQ(env.ops.store.GetVal(3, false), 0);
    EXPECT_EQ(env.ops.store.GetVal(11, false), 7);
    // One save for each of the six assignments, local and global alike.
    EXPECT_EQ(env.engine.saves, 6);
    EXPECT_EQ(env.tracker.Export(), "s\n[0,5)\n");
}

TEST(InterpreterTest, ParseScriptLooksUpFoldersInOrderAndIndexesCountedLines) {
    const auto script = [](std::string text) {
        return ScriptBuilder().WithBom().Ends(ScriptBuilder::LineEnd::CRLF).Cmd("se " + text).Text("", "\xE3\x81\x82").Build();
    };
    // Each name exists in the folder that should win and, except for d, also in one that comes
    // later. The order is merge, the language's folder en, jp, the bare scripts folder, then def.
    ScriptEnv env({{"scripts/merge/a.bs5", script("merge")},
                   {"scripts/en/a.bs5", script("en")},
                   {"scripts/en/b.bs5", script("en")},
                   {"scripts/jp/b.bs5", script("jp")},
                   {"scripts/jp/c.bs5", script("jp")},
                   {"scripts/c.bs5", script("bare")},
                   {"def/d.bs5", script("def")}});
    UseLanguage(0);
    struct Case {
        std::string name, ran;
    };
    const Case cases[] = {{"a", "se merge"}, {"b.txt", "se en"}, {"c.bs5", "se jp"}, {"d", "se def"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.commands.plain.clear();
        // An extension in the name does not matter for the lookup: "b.txt" still finds b.bs5.
        // scrName and the tracker keep the name as it was given.
        env.scr->ParseScript(c.name);
        EXPECT_EQ(env.scr->scrName, c.name);
        EXPECT_TRUE(env.scr->isReady);
        EXPECT_EQ(env.scr->lines.size(), 2u);
        // Maps a line to its counted number, with -1 for the "se" line, which is not counted.
        EXPECT_EQ(env.scr->txidx, (std::vector<std::int32_t>{-1, 0}));
        EXPECT_EQ(env.tracker.curname(), c.name);
        env.Continue();
        EXPECT_EQ(env.commands.plain, std::vector<std::string>{c.ran});
    }
    EXPECT_GE(env.ops.soundInvalidations, 4);

    // A script found nowhere leaves the one loaded as it was.
    const auto before = env.scr->lines;
    const std::string beforeName = env.scr->scrName;
    EXPECT_THROW(env.scr->ParseScript("missing"), IoError);
    EXPECT_TRUE(env.scr->isReady);
    EXPECT_EQ(env.scr->lines, before);
    EXPECT_EQ(env.scr->scrName, beforeName);

    // The entry is in lower case with its extension, yet it matches "SkipMe". No such file is
    // packaged, so the script counts as ready and ended without being read.
    env.engine.skip = {"skipme.bs5"};
    env.scr->ParseScript("SkipMe");
    EXPECT_TRUE(env.scr->isReady);
    EXPECT_TRUE(env.scr->isEnded);
    EXPECT_EQ(env.engine.fades, std::vector<std::int32_t>{200});
}

TEST(InterpreterTest, ScriptFilesReadTheSameWithAnyLineEndAndMark) {
    ScriptBuilder b;
    b.Comment(" header").Label("start").Empty().TextLangs({{"Mia", "Hi."}, {"ミア", "やあ。"}}).At("SetChapterName", {"One"})
        .CmdLangs({"bg en", "bg jp"}).Cmd("lwrk[0] = 1");
    for (auto end : {ScriptBuilder::LineEnd::LF, ScriptBuilder::LineEnd::CRLF, ScriptBuilder::LineEnd::CR}) {
        for (bool bom : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(end)) + (bom ? " with mark" : ""));
            // The builder is reused with only the line end and the mark changed, so all six files
            // must give the same lines. A mark left on the first line would show up here.
            b.Ends(end).WithBom(bom);
            ScriptEnv env({{"scripts/s.bs5", b.Build()}});
            env.scr->ParseScript("s");
            EXPECT_EQ(env.scr->lines, b.lines());
            EXPECT_EQ(env.scr->txcount, 2);
        }
    }
}

TEST(InterpreterTest, ThePreviousScriptListMustBeWhole) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // The first package holds only a file with a similar name, so the list itself is missing. In
    // the second, "b" has no comma and so no second field. In the third, b is given two different
    // predecessors.
    const Case bad[] = {
        {"missing", {{"scripts/prevscript.csv.bak", ""}}},
        {"one field", {{"scripts/prevscript.csv", LinesFile({"a,", "b"})}}},
        {"listed twice", {{"scripts/prevscript.csv", LinesFile({"a,", "b,a", "b,c"})}}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        test::PackageFiles files(c.files);
        test::FakeEngine engine;
        test::FakeOps ops(engine);
        test::FakeThumb thumb;
        test::FakeImaging imaging;
        test::FakeUI ui;
        ReadTracker tracker;
        RunStack stack;
        ScriptPorts p{&engine, &ops, nullptr, &thumb, &imaging, &ui};
        EXPECT_ANY_THROW(ScriptBramble(p, tracker, stack));
        // A constructor that throws must not leave its object registered in the stack, which would
        // then point at an interpreter that was never completed.
        EXPECT_EQ(stack.interpreter(), nullptr);
    }
    ScriptEnv env({{"scripts/prevscript.csv", LinesFile({"a,", "b,a"})}});
    // The first field is the script and the second the one before it. An empty second field is
    // allowed and marks a script with no predecessor.
    EXPECT_EQ(env.scr->prevscript.at("b"), "a");
    EXPECT_EQ(env.scr->prevscript.at("a"), "");
}

TEST(InterpreterTest, WaitForAnimWaitsOnAMatchingAnimationOrAPlainTimer) {
    ScriptEnv env;
    auto& scr = *env.scr;
    // Lengths here are in seconds while WaitForAnim takes milliseconds, so 500 has to match 0.5.
    env.engine.anims = {{false, true, false, true, 0.5f},   // a 500 ms fade
                        {true, true, false, true, 0.4f},    // looping
                        {false, true, true, true, 0.4f},    // a UI animation
                        {false, true, false, true, 0.5f}};  // the last match is taken
    scr.WaitForAnim(500);
    EXPECT_EQ(env.engine.waitedOn, 3u);
    EXPECT_TRUE(env.ops.waits.empty());
    // Two animations last 400 ms, but one loops and the other belongs to the UI, so neither is
    // waited on and a plain timer takes over.
    scr.WaitForAnim(400);
    EXPECT_EQ(env.ops.waits, std::vector<std::int32_t>{400});
    // While waits are ignored, neither call adds a timer, so the one from the 400 ms wait stays
    // the only entry.
    env.engine.ignoreWaits = true;
    scr.WaitForAnim(300);
    scr.WaitForAnim(0);
    EXPECT_EQ(env.ops.waits.size(), 1u);
    env.engine.ignoreWaits = false;
    env.engine.perfActive = true;
    scr.WaitForAnim(100);
    EXPECT_EQ(env.engine.warmupExt, 4);
}

TEST(InterpreterTest, SpeakerThumbnailDecisions) {
    const std::string en = "\xE3\x80\x90" "Mia" "\xE3\x80\x91" "hi";
    const std::string multi = kT + en + kT + en;
    const std::string plain = "\xE3\x81\x82";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::int32_t cur;
        bool show;
    };
    // Each script is asked from line cur, which may lie before the text line; the decision then
    // looks ahead to the next one. The first case meets all the conditions, and the others each
    // change something about it.
    const std::vector<Case> cases = {
        {"voiced multi-language line", {"bg a", "voice v1", multi}, 2, true},
        {"not multi-language", {"bg a", "voice v1", en}, 2, false},
        {"no voice", {"bg a", "se x", multi}, 2, false},
        {"text two lines before", {plain, "voice v1", multi}, 2, false},
        {"suppressed", {"@SuppressSpeakerThumbnail", "voice v1", multi}, 0, false},
        {"set by the script", {"@SetSpeakerThumbnail 0,true,x", "voice v1", multi}, 1, false},
        {"bust shot ahead", {"bustshot1 a", "voice v1", multi}, 0, false},
        {"voice-synchronised change ahead", {"bustshot1 change a b", "voice v1", multi}, 0, true},
        {"two text lines before", {plain, plain, "voice v1", multi}, 2, false},
        {"no text ahead", {"bg a", "se b"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptEnv env;
        env.Load("s", c.lines);
        env.scr->scrCurLine = c.cur;
        EXPECT_EQ(env.scr->ShouldShowThumb(), c.show);
        // Without character portraits the answer is no, whatever the script says.
        env.engine.charPortraits = false;
        EXPECT_FALSE(env.scr->ShouldShowThumb());
    }

    ScriptEnv env;
    env.Load("s", {"bustshot2 a", "bustshot3 b", "voice v", plain, "bustshot4 c", "@SetSpeakerThumbnail 1", plain});
    auto& scr = *env.scr;
    scr.scrCurLine = 0;
    // The argument is a bust shot number. Ahead of the first text line come bustshot2 and then
    // bustshot3, so only 3 is answered with yes.
    EXPECT_FALSE(scr.ShouldUpdateThumb(2));  // the last bust shot before the text decides
    EXPECT_TRUE(scr.ShouldUpdateThumb(3));
    EXPECT_FALSE(scr.ShouldUpdateThumb(10));
    scr.scrCurLine = 3;
    EXPECT_TRUE(scr.ShouldUpdateThumb(7));  // the text line is the current line
    // bustshot4 would match the 4, but the script's own thumbnail command follows it before the
    // text and takes over.
    scr.scrCurLine = 4;
    EXPECT_FALSE(scr.ShouldUpdateThumb(4));  // "@SetSpeakerThumbnail" comes later

    // The loop shows or hides the thumbnail group after each run.
    env.Load("t", {"bg a", "voice v1", multi});
    env.Continue();
    EXPECT_EQ(env.thumb.groupActive.back(), true);
    EXPECT_EQ(env.ui.thumbShown.back(), true);

    scr.UpdateThumb("face01", true, 0.25f);
    ASSERT_EQ(env.thumb.images.size(), 1u);
    EXPECT_TRUE(env.thumb.images[0].crossFade);
    // Works out to -75 - 175 = -250.
    EXPECT_FLOAT_EQ(*env.thumb.groupY, -0.5f * 0.5f * 300.0f - 175.0f);
    EXPECT_EQ(env.ops.thumbHeights, std::vector<std::int32_t>{0});
}

TEST(InterpreterTest, MovieTable) {
    const auto& t = ScriptBramble::videoInfos();
    // Adding or removing a movie changes this count.
    ASSERT_EQ(t.size(), 7u);
    const auto& op = t.at("op");
    EXPECT_FALSE(op.Bundled);
    EXPECT_TRUE(op.StopsSkipping);
    EXPECT_EQ(op.Extension, ".mp4");
    // The rate depends on the argument for this movie: 2 and 3 give 30, while 0, 1 and 4 give 24.
    // "ed" gives 24 for 2 as well, so the rule belongs to the entry and not to the whole table.
    EXPECT_EQ(op.RealFramerate(0), 24);
    EXPECT_EQ(op.RealFramerate(1), 24);
    EXPECT_EQ(op.RealFramerate(2), 30);
    EXPECT_EQ(op.RealFramerate(3), 30);
    EXPECT_EQ(op.RealFramerate(4), 24);
    EXPECT_EQ(t.at("ed").RealFramerate(2), 24);
    const auto& eye = t.at("アイキャッチ夜のみ");
    EXPECT_FALSE(eye.StopsSkipping);
    EXPECT_TRUE(eye.Bundled);
    EXPECT_EQ(eye.RealFramerate(0), 30);
}

}  // namespace
}  // namespace bramble
