/*
 * Exercises the script runner against in-memory script files and fakes that record commands,
 * scenes, music and saves. Most tests build a ScriptEnv, move through CallScript, ParseScript,
 * Load, Continue or JumpToLine, then compare the runner's position and the recorded calls. The
 * flowchart path lives in UIFlowchart statics rather than in the environment, so tests that need
 * one fill CurrentPath before the step under test. Early cases cover saving and restoring the call
 * stack, middle ones cover jumps and runaway scripts, and later ones cover the searches that
 * JumpToLine needs to rebuild a scene.
 */
#include "script/run_stack.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/error.h"
#include "core/log.h"
#include "fixtures/script_builder.h"
#include "script/flowchart_state.h"
#include "script/script_bramble.h"
#include "script_fakes.h"

namespace bramble {
namespace {

using fixtures::LinesFile;
using test::MakeNode;
using test::ScriptEnv;
using Type = UIFlowchart::Node::Type;

// Goes in front of "select ..." to form the choice lines, which the searches treat as barriers.
const std::string kC = "\xE2\x90\x85";  // U+2405
// A line of story text, which stops a normal run just after itself: with text at index 1,
// Continue() leaves scrCurLine at 2. In skip mode the run passes over it.
const std::string kText = "\xE3\x81\x82";

// Compares the path by label, in order. Two different nodes with the same label look alike here,
// so tests that care about the difference also check counts or routes.
std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (const auto& n : UIFlowchart::CurrentPath) out.push_back(n->Label);
    return out;
}

TEST(RunStackTest, TextRoundTripResumeAndDamagedTexts) {
    ScriptEnv env({{"scripts/main.bs5", LinesFile({"a", "b", "c", "d", "e", "f"})},
                   {"scripts/sub.bs5", LinesFile({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"})}});
    auto& scr = *env.scr;
    env.stack.CallScript("main");
    // This value has to be stored in main's entry when "sub" is called, because the call replaces
    // the running script. The export below still shows it as main^5.
    scr.scrExecLine = 5;
    env.stack.CallScript("sub");
    EXPECT_EQ(scr.scrName, "sub");
    scr.scrExecLine = 8;  // running line index 7
    // Export takes the top entry's line from the live scrExecLine, so the 8 set after the call
    // appears. An entry is name^line^^, and entries run from the outermost caller to the running
    // script.
    const std::string text = env.stack.Export();
    EXPECT_EQ(text, "main^5^^sub^8^^");

    env.stack.Clear();
    // Puts a different script in place before the import, so the result describes a real move:
    // from "main" at 0 to "sub" at 8.
    env.stack.CallScript("main");
    const auto d = env.stack.Import(text);
    EXPECT_EQ(d.oldScriptName, "main");
    EXPECT_EQ(d.StartLine, 0);
    EXPECT_EQ(d.EndLine, 8);
    EXPECT_TRUE(d.ScriptChanged);
    env.stack.Resume(d);
    EXPECT_EQ(scr.scrName, "sub");
    EXPECT_EQ(scr.scrCurLine, 8);
    EXPECT_EQ(env.stack.context().size(), 2u);

    // Each text breaks the entry format in its own way, such as a missing name, a missing line, a
    // line that is not a number or a negative one. The last has a good first entry and a cut-off
    // second one. The size staying at 2 shows that an import which fails halfway leaves the old
    // stack in place.
    for (const char* bad : {"", "^^^", "main", "main^x^^", "main^-1^^", "main^5^^sub"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(env.stack.Import(bad), FormatError);
        EXPECT_EQ(env.stack.context().size(), 2u);
    }

    // Return drops the top and resumes the caller at its stored line; with one context it refuses.
    EXPECT_TRUE(env.stack.Return());
    EXPECT_EQ(scr.scrName, "main");
    EXPECT_EQ(scr.scrCurLine, 5);
    EXPECT_FALSE(env.stack.Return());
    // JumpScript needs a context to act on, so it throws on an empty stack, whereas CallScript can
    // start from one.
    env.stack.Clear();
    EXPECT_THROW(env.stack.JumpScript("main"), InvalidOperation);
}

TEST(RunStackTest, RestoringAnEntryUndoesThePathOfBothScripts) {
    // The label positions decide the outcome. In "other", o1: is at 0, within the part played up
    // to 3. In "sub", a1: is at 2 and survives a restore to 8, while a2: is at 10 and does not.
    ScriptEnv env({{"scripts/other.bs5", LinesFile({"o1:", "x", "x", "o2:"})},
                   {"scripts/sub.bs5", LinesFile({"x", "x", "a1:", "x", "x", "x", "x", "x", "x", "x", "a2:"})}});
    auto root = MakeNode("root:"), a1 = MakeNode("a1:"), a2 = MakeNode("a2:"), o1 = MakeNode("o1:");
    for (auto& n : {root, a1, a2, o1}) UIFlowchart::CurrentPath.Add(n);
    env.stack.CallScript("other");
    env.scr->scrExecLine = 3;
    env.stack.Export();  // refreshes the top: other at 3
    const auto d = env.stack.Import("sub^8^^");
    env.stack.Resume(d);
    // o1 (in the old script up to its old line) and a2 (in the new script after line 8) are gone.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"root:", "a1:"}));
}

TEST(NavigationTest, CallJumpAndReturnAcrossScripts) {
    ScriptEnv env({{"scripts/main.bs5", LinesFile({"se m0", "call sub", "se m2", "call sub:scene_1", "se m4", kText})},
                   {"scripts/sub.bs5", LinesFile({"se s0", "scene_10:", "se s10", "scene_1:", "se s1", "return"})}});
    auto& scr = *env.scr;
    env.stack.CallScript("main");
    env.Continue();
    EXPECT_EQ(scr.scrName, "sub");
    EXPECT_TRUE(scr.isEnded);  // "return" ends the called script
    ASSERT_TRUE(env.stack.Return());
    EXPECT_EQ(scr.scrCurLine, 2);  // the line after the "call"
    // This run calls sub:scene_1, which enters at index 3. The label scene_10: comes earlier and
    // begins with the same characters, so a prefix match would start there and record "se s10" a
    // second time.
    env.Continue();
    ASSERT_TRUE(env.stack.Return());
    env.Continue();
    EXPECT_EQ(env.commands.plain,
              (std::vector<std::string>{"se m0", "se s0", "se s10", "se s1", "se m2", "se s1", "se m4"}));
    // Nothing is left to return to: the story ends.
    env.Continue();
    EXPECT_TRUE(scr.isEnded);
    EXPECT_FALSE(env.stack.Return());
}

TEST(NavigationTest, JumpsToScriptsAndLabels) {
    // With nothing before the colon, a jump stays in the current script. With a name, it loads
    // that script and starts at the label, so "jump b:two" passes over b0 and b1.
    ScriptEnv env({{"scripts/a.bs5", LinesFile({"jump :end", "se skipped", "end:", "jump b:two", "se never"})},
                   {"scripts/b.bs5", LinesFile({"se b0", "one:", "se b1", "two:", "se b2", "jump :missing", "se b3",
                                                "call c:nolabel"})},
                   {"scripts/c.bs5", LinesFile({"se c0", kText})}});
    env.stack.CallScript("a");
    env.Continue();
    // A label not found: after "jump" the loop goes on after the jump line; after "call" the called
    // script runs from its first line.
    EXPECT_EQ(env.commands.plain, (std::vector<std::string>{"se b2", "se b3", "se c0"}));
    EXPECT_EQ(env.scr->scrName, "c");
    EXPECT_EQ(env.scr->scrCurLine, 2);
}

TEST(NavigationTest, AScriptThatNeverStopsIsCutOffAfterAHundredThousandLines) {
    ScriptEnv env;
    auto& scr = env.Load("forever", {"top:", "jump :top"});
    // The capture must exist before the run, since the message is logged while Continue()
    // executes. No runLimit is set here, so the default of 100000 applies.
    log::Capture cap;
    env.Continue();
    EXPECT_TRUE(cap.contains("Script \"forever\" ran 100000 lines without stopping")) << cap.text();
    // The cut-off stops the run but does not mark the script as ended.
    EXPECT_FALSE(scr.isEnded);
}

TEST(NavigationTest, SceneAndMusicSearchesMatchTheCommandWord) {
    ScriptEnv env;
    auto& scr = env.Load("s", {
                                  "scene room",    // 0
                                  "bgm theme",     // 1
                                  "x",             // 2
                                  "scene_12:",     // 3: a label, not a scene change
                                  "bgm_loop:",     // 4: a label, not a music command
                                  "scenery x",     // 5
                                  "x",             // 6
                              });
    bool manual = true;
    scr.scrCurLine = 0;
    // Matching only the start of the line would give 5 for "scenery x" or 3 for the label
    // "scene_12:". The same mistake would make the "bgm" search below return "bgm_loop:".
    EXPECT_EQ(scr.FindPrevSceneChange(6, manual), 0);
    EXPECT_EQ(scr.FindPreviousCommand("bgm", 6), "bgm theme");
    EXPECT_EQ(scr.FindPreviousCommand("scene", 6), "scene room");
    // A label that begins with "jump" is no barrier on the way.
    env.Load("t", {"scene a", "x", "jumpy:", "x", "x"});
    env.scr->scrCurLine = 1;
    EXPECT_FALSE(env.scr->HasJumpIn(0, 4));
    // Were "jumpy:" taken for a jump, the start would move past it to 3 and manual would become
    // true.
    EXPECT_EQ(env.scr->FindPrevSceneChange(4, manual), 1);  // simply runs forward
    EXPECT_FALSE(manual);
}

TEST(NavigationTest, TheWalkSumsTheRoutesDoneWide) {
    ScriptEnv env;
    // Five times 2147483647 is 10737418235, which fits only a wider type. The total is then
    // clamped to the 32-bit range, so the expected result is the maximum itself; the minimum is
    // handled the same way below.
    for (std::int32_t g = 1; g <= 5; ++g) env.ops.store.SetVal(g, true, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(env.ops.store.RoutesDone(), std::numeric_limits<std::int32_t>::max());
    env.Load("s", {"@GetRoutesDone", "x"});
    // The script has no way out, so the walk reports false, yet it has already carried out
    // @GetRoutesDone and left the total in local value 10.
    EXPECT_FALSE(env.scr->OpenNextScript());
    EXPECT_EQ(env.ops.store.GetVal(10, false), std::numeric_limits<std::int32_t>::max());
    for (std::int32_t g = 1; g <= 5; ++g) env.ops.store.SetVal(g, true, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(env.ops.store.RoutesDone(), std::numeric_limits<std::int32_t>::min());
    env.ops.store.SetVal(3, true, 7);
    env.ops.store.SetVal(1, true, 1);
    env.ops.store.SetVal(2, true, 0);
    env.ops.store.SetVal(4, true, 0);
    env.ops.store.SetVal(5, true, 2);
    // Values 1 to 5 are added as they stand: 1 + 0 + 7 + 0 + 2 = 10.
    EXPECT_EQ(env.ops.store.RoutesDone(), 10);
}

TEST(NavigationTest, AScriptThatNeverStopsIsCutOff) {
    ScriptEnv env;
    auto& scr = env.Load("loop", {"top:", "se x", "jump :top"});
    scr.runLimit = 1000;
    log::Capture cap;
    env.Continue();
    EXPECT_TRUE(cap.contains("loop")) << cap.text();
    EXPECT_FALSE(scr.isEnded);
    // A line yields at most one command, so the number recorded can't exceed the line limit.
    EXPECT_LE(env.commands.plain.size(), 1000u);
}

TEST(NavigationTest, LabelHooksExtendAndShortenThePath) {
    ScriptEnv env;
    // Two successors share a label but differ in type, so taking only the first match would lose
    // the route entry and its seenRoutes bit. The bit index is 35 mod 32 = 3.
    auto root = MakeNode("start:"), x1 = MakeNode("next:"), x2 = MakeNode("next:", Type::RouteEntry);
    x2->RouteNumber = 35;  // wraps to bit 3
    auto other = MakeNode("other:");
    root->Successors = {x1, other, x2};
    auto dec = MakeNode("dec", Type::Decision);
    x2->Successors = {dec};
    UIFlowchart::CurrentPath.Add(root);

    env.Load("s", {"next: ", "\tnext:", kText});
    env.Continue();
    // The label line is the cleaned line; both successors with that label are taken.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "next:", "next:"}));
    EXPECT_EQ(UIFlowchart::AllSeenNodes.Count(), 2u);
    EXPECT_EQ(UIFlowchart::seenRoutes, 1u << 3);
    EXPECT_EQ(env.engine.debouncedSaves, 2);

    UIFlowchart::CurrentPath.Add(dec);
    env.scr->TryRemoveFlowchartNode("nope:");
    EXPECT_EQ(UIFlowchart::CurrentPath.Count(), 4u);
    // The latest match is removed along with what follows it. From start, next, next, decision
    // this leaves start and the first next; starting from the first match would have left only
    // start.
    env.scr->TryRemoveFlowchartNode("next:");  // takes the decision after it too
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "next:"}));
    env.scr->TryRemoveFlowchartNode("next:");
    env.scr->TryRemoveFlowchartNode("start:");  // the root stays
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:"}));
}

TEST(NavigationTest, NodeTextsPerLanguage) {
    UIFlowchart::Node n;
    n.NodeText = {"Dawn", "夜明け", "黎明", "黎明。"};
    EXPECT_EQ(n.NodeText.Get(0), "Dawn");
    EXPECT_EQ(n.NodeText.Get(1), "夜明け");
    EXPECT_EQ(n.NodeText.Get(3), "黎明。");
    // Four texts give valid indexes 0 to 3, so 4 is the first that throws. The cast discards the
    // result, since only the exception matters.
    EXPECT_THROW(static_cast<void>(n.NodeText.Get(4)), InvalidOperation);
    EXPECT_EQ(n.ToString(), "Dawn");
    EXPECT_EQ(n.NodeText.ToString(), "Dawn");
}

TEST(NavigationTest, LoadingAScriptEntersItsRoute) {
    ScriptEnv env({{"scripts/route2.bs5", LinesFile({"r2_start:", kText})}});
    auto root = MakeNode("start:");
    auto wrong = MakeNode("entry1", Type::RouteEntry), right = MakeNode("entry2", Type::RouteEntry);
    wrong->Successors = {MakeNode("r1_start:")};
    right->Successors = {MakeNode("r2_start:")};
    right->RouteNumber = 2;
    // Only entry2 is both a RouteEntry and followed by the label that route2 begins with. The
    // plain r2_start: node directly under the root must not be taken, and r2_start: itself is not
    // added by loading alone.
    root->Successors = {MakeNode("r2_start:"), wrong, right};
    UIFlowchart::CurrentPath.Add(root);
    env.scr->ParseScript("route2");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "entry2"}));
    EXPECT_EQ(UIFlowchart::seenRoutes, 1u << 2);
    EXPECT_EQ(UIFlowchart::AllSeenNodes.Count(), 0u);
    EXPECT_EQ(env.engine.debouncedSaves, 0);
}

TEST(NavigationTest, TryJumpToFindsChoicesAndChaptersAcrossScripts) {
    ScriptEnv env({{"scripts/prevscript.csv", LinesFile({"one,", "two,one"})},
                   {"scripts/one.bs5", LinesFile({"scene bg1", "@SetChapterName First", kText, "lflg[1] = 1",
                                                  "if lflg[1] == 1", "jump two", "else", "jump three", "endif"})},
                   {"scripts/two.bs5", LinesFile({"scene bg2", kText, "@GetRoutesDone", "lab:",
                                                  kC + "select 0:\"a\" 1:\"b\"", kText})}});
    auto& scr = *env.scr;
    env.ops.store.SetVal(3, true, 2);
    env.ops.store.SetVal(5, true, 1);
    scr.ParseScript("one");
    // A Scene jump looks for a change of chapter name. The only chapter line ahead sets "First",
    // so with that name already current there is nothing to jump to.
    scr.chaptername = "First";
    EXPECT_FALSE(scr.TryJumpTo(ScriptBramble::JumpDirection::Forward, ScriptBramble::Scene));
    EXPECT_FALSE(scr.TryJumpTo(ScriptBramble::JumpDirection::Forward, ScriptBramble::Choice));
    // The walk to the next script runs no command ("lflg[1] = 1" is passed over) but evaluates
    // conditions: the flag set here takes the jump to "two".
    env.ops.store.SetVal(1, false, 1);
    // The stored local value 1 is what the script reads as lflg[1]. The condition 1 == 1 therefore
    // holds and the walk takes "jump two" instead of the else branch.
    ASSERT_TRUE(scr.OpenNextScript());
    EXPECT_EQ(scr.scrName, "two");
    EXPECT_TRUE(scr.TryJumpTo(ScriptBramble::JumpDirection::Forward, ScriptBramble::Choice));
    EXPECT_EQ(scr.scrJumpTarget, 4);
    EXPECT_TRUE(env.engine.skipping);

    // Backward: nothing before in "two"; the previous script is "one".
    scr.scrJumpTarget.reset();
    // The choice in "two" is at index 4, so from 2 it lies ahead and a backward search must not
    // find it.
    scr.scrCurLine = 2;
    EXPECT_FALSE(scr.TryJumpTo(ScriptBramble::JumpDirection::Backward, ScriptBramble::Choice));
    ASSERT_TRUE(scr.OpenPrevScript());
    EXPECT_EQ(scr.scrName, "one");
    // The table gives "one" no predecessor, so the walk back ends here.
    EXPECT_FALSE(scr.OpenPrevScript());
    scr.scrCurLine = static_cast<std::int32_t>(scr.lines.size()) - 1;
    // A current name other than "First" makes the chapter line at index 1 count as a change, so
    // the backward search stops there.
    scr.chaptername = "Other";
    EXPECT_TRUE(scr.TryJumpTo(ScriptBramble::JumpDirection::Backward, ScriptBramble::Scene));
    EXPECT_EQ(scr.scrJumpTarget, 1);
    EXPECT_EQ(env.ui.chapters.back(), "First");
}

TEST(NavigationTest, TheWalkToTheNextScriptEvaluatesBlocksAndRoutes) {
    ScriptEnv env({{"scripts/w.bs5", LinesFile({"@GetRoutesDone", "if lwrk[0] == 3", "jump :far", "else",
                                                "jump wrong", "endif", "jump wrong2", "far:", "jump right:lab"})},
                   {"scripts/right.bs5", LinesFile({"x", "lab:", "y"})}});
    auto root = MakeNode("start:"), far = MakeNode("far:");
    root->Successors = {far};
    UIFlowchart::CurrentPath.Add(root);
    // The route values add up to 1 + 2 = 3, which @GetRoutesDone puts into lwrk[0]. The if then
    // holds, "jump :far" goes to index 7 past both wrong jumps, and "jump right:lab" opens the
    // next script at index 1.
    env.ops.store.SetVal(1, true, 1);
    env.ops.store.SetVal(5, true, 2);
    env.scr->ParseScript("w");
    ASSERT_TRUE(env.scr->OpenNextScript());
    EXPECT_EQ(env.scr->scrName, "right");
    EXPECT_EQ(env.scr->scrCurLine, 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "far:"}));
    EXPECT_TRUE(env.commands.plain.empty());
}

TEST(NavigationTest, FindPrevSceneChangeTable) {
    // The start is the latest scene change up to the target, or the current line when moving
    // forward from beyond it. If a choice or jump lies between there and the target, the start
    // moves to just after the last one and manual becomes true. From 5 to 10 the barriers are 6
    // and 8, giving 9.
    struct Case {
        const char* what;
        std::int32_t cur, target, start;
        bool manual;
    };
    // 0 scene a | 1 x | 2 choice | 3 x | 4 scene b | 5 x | 6 jump :l | 7 x | 8 choice | 9 x | 10 x
    const std::vector<std::string> lines = {"scene a", "x", kC + "select 0:\"a\"", "x", "scene b", "x",
                                            "jump :l", "x", kC + "select 0:\"b\"", "x", "x"};
    const Case cases[] = {
        {"scene change ahead, nothing in between", 0, 5, 4, false},
        {"forward past the scene change", 5, 5, 5, false},
        {"forward over a jump", 5, 7, 7, true},
        {"forward over two barriers: after the last", 5, 10, 9, true},
        {"forward, barriers only behind", 9, 10, 9, false},
        {"scene change ahead with a choice after it", 0, 3, 3, true},
        {"backward, nothing in between", 9, 5, 4, false},
        {"backward over a choice", 10, 9, 9, true},
        {"target on the first scene change", 0, 0, 0, false},
    };
    ScriptEnv env;
    env.Load("s", lines);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.scr->scrCurLine = c.cur;
        // Starts as the opposite of the expected value, so the check fails if the search leaves it
        // unset.
        bool manual = !c.manual;
        EXPECT_EQ(env.scr->FindPrevSceneChange(c.target, manual), c.start);
        EXPECT_EQ(manual, c.manual);
    }
    EXPECT_TRUE(env.scr->HasJumpIn(4, 7));
    // The jump is at 6, the first line of this range, so the lower bound is left out of the
    // search.
    EXPECT_FALSE(env.scr->HasJumpIn(6, 7));
    env.Load("t", {"x", "y"});
    bool manual = true;
    // Without any scene change, the search falls back to the first line.
    EXPECT_EQ(env.scr->FindPrevSceneChange(1, manual), 0);
    EXPECT_FALSE(manual);
}

TEST(NavigationTest, JumpToLineRestoresTheSceneAndFastForwards) {
    ScriptEnv env;
    auto root = MakeNode("start:"), b = MakeNode("b:");
    root->Successors = {b};
    UIFlowchart::CurrentPath.Add(root);
    auto& scr = env.Load("s", {
                                  "start:",                                           // 0
                                  "@SetChapterName One",                              // 1
                                  "@SetLight 1,2,3",                                  // 2
                                  "bgm track01 VOL:64",                               // 3
                                  "scene room TIME:500",                              // 4
                                  ".bg enlarge BGOX:100 BGOY:-50 MAG:512 BLUR:1 WOBBLE:1|2|3",  // 5
                                  kC + "select 0:\"a\" 1:\"b\"",                      // 6
                                  "b:",                                               // 7
                                  "se after",                                         // 8
                                  kText,                                              // 9
                                  kText,                                              // 10
                              });
    // The target lies beyond the choice at 6, so the lines before it are not replayed. Chapter,
    // light, music, scene and zoom are restored from the commands found above instead.
    scr.JumpToLine(10);
    EXPECT_EQ(env.engine.backlogClears, 1);
    EXPECT_EQ(env.ops.flushes, std::vector<bool>{true});
    EXPECT_EQ(env.imaging.archiveCloses, 1);
    EXPECT_EQ(scr.chaptername, "One");
    EXPECT_EQ(env.ui.chapters, std::vector<std::string>{"One"});
    ASSERT_EQ(env.imaging.lights.size(), 1u);
    EXPECT_EQ(env.imaging.lights[0], (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(env.engine.cameraResets + env.engine.exposureResets + env.engine.audioStops, 3);
    ASSERT_EQ(env.ops.bgm.size(), 1u);
    EXPECT_EQ(env.ops.bgm[0].fname, "track01");
    EXPECT_FLOAT_EQ(env.ops.bgm[0].volStart, 0.0f);
    EXPECT_FLOAT_EQ(env.ops.bgm[0].volEnd, -1.0f);
    EXPECT_EQ(env.ui.advTypeResets, 1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "b:"}));
    // The choice cannot be replayed: the run starts after it, with the scene shown directly.
    EXPECT_EQ(scr.scrCurLine, 7);
    ASSERT_EQ(env.ops.scenes.size(), 1u);
    EXPECT_EQ(env.ops.scenes[0].fname, "room");
    // The script's TIME:500 is replaced by 0, so the restored scene appears without a fade.
    EXPECT_EQ(env.ops.scenes[0].fadeTime, 0);
    EXPECT_TRUE(env.ops.scenes[0].scenechange);
    ASSERT_EQ(env.ops.zooms.size(), 1u);
    // Offsets change sign, so BGOX:100 becomes -100 and BGOY:-50 becomes 50. MAG is in units of
    // 1/256, so 512 gives a scale of 2.
    EXPECT_FLOAT_EQ(env.ops.zooms[0].x, -100.0f);
    EXPECT_FLOAT_EQ(env.ops.zooms[0].y, 50.0f);
    EXPECT_FLOAT_EQ(env.ops.zooms[0].scale, 2.0f);
    EXPECT_TRUE(env.ops.zooms[0].blur);
    EXPECT_EQ(env.ops.zooms[0].wobble, "1|2|3");
    EXPECT_EQ(scr.scrJumpTarget, 10);
    EXPECT_TRUE(env.engine.skipping);

    env.Continue();  // runs in skip mode until the target, which ends skipping
    EXPECT_FALSE(scr.needContinue());
    EXPECT_FALSE(env.engine.skipping);
    EXPECT_EQ(scr.scrCurLine, 10);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:", "b:"}));  // not added twice

    // Jumping back over a label removes its node; a stopped music command silences the music.
    env.ops.bgm.clear();
    scr.lines[3] = "bgm fadeout TIME:100";
    scr.JumpToLine(4);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"start:"}));
    EXPECT_FALSE(env.ops.bgm.at(0).fname.has_value());
    EXPECT_FLOAT_EQ(env.ops.bgm.at(0).volStart, -1.0f);
    // There are eleven lines, so the last valid target is 10 and 11 is one past it.
    EXPECT_THROW(scr.JumpToLine(11), std::out_of_range);
    EXPECT_THROW(scr.JumpToLine(-1), std::out_of_range);
}

TEST(NavigationTest, AZoomLineWithoutItsKeysShowsTheSceneUnzoomed) {
    ScriptEnv env;
    // The zoom line carries MAG but no BGOX or BGOY. The scene must still be shown and the zoom
    // left out, instead of the whole restore failing.
    env.Load("s", {"scene room", ".bg enlarge MAG:512", "jump :x", "x:", kText});
    env.scr->scrCurLine = 0;
    env.scr->ManualExecuteSceneChange(4);
    EXPECT_EQ(env.ops.scenes.size(), 1u);
    EXPECT_TRUE(env.ops.zooms.empty());
}

TEST(NavigationTest, AFastForwardThatCannotReachItsTargetEnds) {
    ScriptEnv env({{"scripts/other.bs5", LinesFile({"se o"})}});
    auto& scr = env.Load("s", {"x:", "jump other", "y", "z"});
    scr.JumpToLine(3);
    // The script "other" has a single line, so a run that gets there never meets target 3.
    // Reaching the end must itself switch skipping off, or the engine would remain in skip mode.
    env.Continue();
    EXPECT_TRUE(scr.isEnded);
    EXPECT_FALSE(scr.needContinue());
    EXPECT_FALSE(env.engine.skipping);
}

TEST(NavigationTest, FindPreviousCommandFollowsTheStoryPlayed) {
    ScriptEnv env;
    auto root = MakeNode("start:"), c = MakeNode("c:"), e = MakeNode("e:");
    for (auto& n : {root, c, e}) UIFlowchart::CurrentPath.Add(n);
    auto& scr = env.Load("main", {
                                     "start:",      // 0
                                     "bgm one",     // 1
                                     "b:",          // 2: never reached
                                     "bgm two",     // 3
                                     "c:",          // 4
                                     "bgm three",   // 5
                                     "d:",          // 6: never reached
                                     "bgm four",    // 7
                                     "e:",          // 8
                                     "se x",        // 9
                                 });
    // Searching back from 9, "bgm four" sits under "d:", which is not on the path, so it is passed
    // over. "bgm three" sits under "c:", which is.
    EXPECT_EQ(scr.FindPreviousCommand("bgm", 9), "bgm three");
    // The given line itself is part of the search.
    EXPECT_EQ(scr.FindPreviousCommand("se", 9), "se x");
    // Going back to before the latest label: "bgm two" (under "b:") was never played.
    EXPECT_EQ(scr.FindPreviousCommand("bgm", 4), "bgm one");
    // Takes "c:" off the path, so "bgm three" no longer counts as played and the search falls back
    // to the section under "start:".
    UIFlowchart::CurrentPath.RemoveAt(1);
    EXPECT_EQ(scr.FindPreviousCommand("bgm", 9), "bgm one");
    EXPECT_EQ(scr.FindPreviousCommand("scene", 9), std::nullopt);
    UIFlowchart::ResetStatics();
    // With an empty path there is nothing to filter by, so the nearest command above wins.
    EXPECT_EQ(scr.FindPreviousCommand("bgm", 9), "bgm four");
}

}  // namespace
}  // namespace bramble
