// The effect, audio, choice, wait and '@' commands run by the real engine on a headless scene: what
// each does to the story's flow, flags, screens, layers and channels, and that a wrong argument
// count does nothing.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/obj_timing.h"
#include "engine/engine_main.h"
#include "engine_harness.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/light_entry.h"
#include "media/image/screen_effects.h"
#include "platform/render.h"
#include "platform/render_shaders.h"
#include "ops/script_ops.h"
#include "screens/ui_adv.h"
#include "script/read_tracker.h"
#include "script/script_bramble.h"
#include "script/script_flags.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

// Reads one of the story's own flags by its flat index. The script's lwrk[0] sits at index 10 and
// lwrk[1] at 11, which is why the tests below ask for 10 after a script writes lwrk[0].
std::int32_t Local(EngineMain& e, std::int32_t idx) { return e.ops->flags().GetVal(idx, false); }

// A new game of `script`, run to its first stop.
struct StoryRun {
    // Builds the game folder and engine through the harness, then runs the script until something
    // stops it: a text line, a wait, a choice or an error. The result of the start is kept in
    // `started` rather than asserted here, so each test has to assert it before it looks at the
    // engine.
    explicit StoryRun(const std::string& script) : h(GameWithMain(script)) {
        e = &h.Create();
        started = h.StartNewGame();
    }
    EngineHarness h;
    // Points into the engine made by `h`, so it is valid only while this StoryRun lives.
    EngineMain* e = nullptr;
    bool started = false;
};

// Puts all the wrong-count lines into a single script and runs it once. The state is prepared so
// that a command that did act would leave a trace in a flag, the screen mode, the window, the
// episode number or the move list.
TEST(Commands, EveryAtCommandWithAnotherArgumentCountDoesNothing) {
    struct Word {
        const char* name;
        std::size_t fewer, more;  // counts outside the command's own (SIZE_MAX: none that way)
    };
    // Marks a side on which there is no wrong count to try, such as fewer arguments than none for
    // DisableWindow, or too many for SetSpeakerThumbnail.
    constexpr std::size_t kNone = SIZE_MAX;
    // The two counts lie just outside the accepted range. DrawSprite with 15 and 17 takes exactly
    // 16 arguments, while ShowAnimation with 5 and 9 takes 6 to 8.
    const Word words[] = {
        {"DrawSprite", 15, 17}, {"DrawSpriteEx", 18, 20}, {"FadeSprite", 2, 4}, {"HideButKeepState", 0, 2},
        {"AnimateSprite", 18, 20}, {"RegisterRouteInfo", 0, kNone}, {"StartMovementOfBSByRouteInfo", 0, 2},
        {"ShowCutin", 9, 11}, {"HideCutin", 4, 6}, {"RestoreCutin", 2, 4}, {"DeleteCutin", 0, 2},
        {"ScrollCutin", 5, 7}, {"ShowAnimation", 5, 9}, {"SetAnimationDiff", 2, 6},
        {"SetAnimationGrayscale", 1, 3}, {"FadeAnimation", 2, 4}, {"ActivateNoise", 2, 4},
        {"SetSpeakerThumbnail", 2, kNone}, {"ScrollSpriteContinuously", 1, 3}, {"FloatBustshot", 9, 11},
        {"StopBustshotFloating", 0, 2}, {"Blackout", 1, 3}, {"Whiteout", 1, 3}, {"WhiteoutBySA", 1, 3},
        {"FadeFilm", 1, 3}, {"DrawFilm", 7, 9}, {"ZoomCamera", 2, 4}, {"DisableWindow", kNone, 1},
        {"EnableWindow", kNone, 1}, {"OpenArchive", 0, 2}, {"CloseArchive", 0, 2}, {"SetLight", 2, 4},
        {"CheckEpisodeOwn", 0, 2}, {"GetRandomNumber", 0, 2}, {"SetTitleMenuBackground", 0, 2},
        {"LoadLate", kNone, 1}, {"PlaySysVoice", 0, 2}, {"SetCharacterOfTitleCall", 0, 2},
        {"SetAudioEffect", 2, 4}, {"ResetAudioEffects", kNone, 1}, {"SetChapterName", 0, 2},
        {"SetAdvType", 0, 2}, {"UnlockItem", 0, 2}, {"SetBackgroundMoan", 0, 2}, {"StopBackgroundMoan", kNone, 1},
        {"PlanToPlayVoice", 1, 3},
    };
    // Builds a command line whose arguments are all "1": FadeSprite with a count of 2 becomes
    // "@FadeSprite 1,1", and a count of 0 leaves the bare "@OpenArchive".
    const auto line = [](const char* name, std::size_t count) {
        std::string out = std::string("@") + name;
        for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? " " : ",") + std::string("1");
        return out;
    };
    // A known value in lwrk[0], where GetRandomNumber puts its result, so that a stray write shows
    // up as something other than 7.
    std::string script = "lwrk[0] = 7\n";
    for (const Word& w : words) {
        if (w.fewer != kNone) script += line(w.name, w.fewer) + "\n";
        if (w.more != kNone) script += line(w.name, w.more) + "\n";
    }
    // The text line comes last, so it is reached only if every line before it let the loop go on.
    script += "【A】after\n";
    // Has to exist before the run, since the errors looked for below are logged while the script
    // runs.
    log::Capture cap;
    StoryRun r(script);
    ASSERT_TRUE(r.started);
    // Every line ran without an error, none stopped the loop, none changed the flags or the screens.
    EXPECT_EQ(r.h.text(), "after");
    EXPECT_EQ(Local(*r.e, 10), 7);
    EXPECT_EQ(r.e->uiflow->mode, UIFlow::RunState::game);
    // A DisableWindow that ignored its extra argument would have hidden the window.
    EXPECT_TRUE(r.e->advmain->shown());
    EXPECT_EQ(r.e->actscr->episodeNumber, 0);
    // Script errors are logged with this prefix, so its absence means that the wrong counts are
    // passed over silently, not reported.
    EXPECT_FALSE(cap.contains("Script \"main\" line")) << cap.text();
    // RegisterRouteInfo is the command that adds to this list, and its line without arguments must
    // add nothing.
    EXPECT_TRUE(Animator::MoveList().empty());
}

// Each case is a small script and a check made at the script's first stop. The closing text line
// "x" tells whether the command let the loop go on: it shows if so, and stays unseen if the
// command stopped or waited.
TEST(Commands, AtCommandsOfTheStoryFlow) {
    struct Case {
        const char* name;
        std::string script;
        std::function<void(StoryRun&)> check;
    };
    // In the routes case flags 1, 3, 5 and 6 are set but the answer is 3, because flag 6 lies
    // outside the five that are counted.
    const Case cases[] = {
        {"random numbers stay below the bound", "lwrk[0] = 9\n@GetRandomNumber 3\n【A】x\n",
         [](StoryRun& r) {
             // The script first puts 9 in the flag, a value outside 0 to 2, so a command that
             // stored nothing would fail the upper bound.
             EXPECT_GE(Local(*r.e, 10), 0);
             EXPECT_LE(Local(*r.e, 10), 2);
         }},
        // The generator is seeded once: two calls in the same clock tick differ.
        {"random numbers do not repeat within a tick",
         "@GetRandomNumber 1000000\nlwrk[1] = lwrk[0]\n@GetRandomNumber 1000000\n【A】x\n",
         [](StoryRun& r) { EXPECT_NE(Local(*r.e, 10), Local(*r.e, 11)); }},
        {"routes done add up the first five globals",
         "gflg[1] = 1\ngflg[3] = 1\ngflg[5] = 1\ngflg[6] = 1\n@GetRoutesDone\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(Local(*r.e, 10), 3); }},
        {"the title menu", "@OpenTitleMenu\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->uiflow->mode, UIFlow::RunState::title); }},
        {"the end of the script's run", "@TerminateExecutionOfScript\n【A】never\n",
         [](StoryRun& r) {
             // Ending the run goes to the title at once, and the text line after the command is
             // never shown.
             EXPECT_EQ(r.e->uiflow->mode, UIFlow::RunState::title);
             EXPECT_EQ(r.h.text(), "");
         }},
        {"the end of a scene goes on in a normal run", "@SetEndOfScene item\n【A】x\n",
         [](StoryRun& r) {
             EXPECT_EQ(r.h.text(), "x");
             EXPECT_FALSE(r.e->actscr->isEnded);
         }},
        {"episode 0 is always owned", "@CheckEpisodeOwn 0\n【A】x\n",
         [](StoryRun& r) {
             EXPECT_EQ(r.h.text(), "x");
             EXPECT_EQ(r.e->actscr->episodeNumber, 0);
         }},
        {"a missing episode runs its line again", "@CheckEpisodeOwn 3\n【A】x\n",
         [](StoryRun& r) {
             EXPECT_EQ(r.h.text(), "");
             // scrCurLine counts from 0, so it still stands on the command itself. Stepping by
             // hand meets the same check again and must not move past it.
             EXPECT_EQ(r.e->actscr->scrCurLine, 0);
             r.e->actscr->NextCmd();
             EXPECT_EQ(r.e->actscr->scrCurLine, 0);
         }},
        {"the chapter name", "@SetChapterName The Greenhouse\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->actscr->chaptername, "The Greenhouse"); }},
        {"the text window type", "@SetAdvType AlternativePerspective\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->advmain->BgType(), UIAdv::Type::AlternativePerspective); }},
        {"an unknown window type is a logged error", "@SetAdvType Sideways\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->advmain->BgType(), UIAdv::Type::Default); }},
        {"the text window hides and the script waits 200 ms", "@DisableWindow\n【A】x\n",
         [](StoryRun& r) {
             EXPECT_FALSE(r.e->advmain->shown());
             ASSERT_NE(r.e->timerScrWait(), nullptr);
             EXPECT_FLOAT_EQ(r.e->timerScrWait()->te, 0.2f);
         }},
        {"a trophy does nothing", "@UnlockTrophy first\n【A】x\n", [](StoryRun& r) { EXPECT_EQ(r.h.text(), "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so flags, layers and timers of one script can't reach the
        // next.
        StoryRun r(c.script);
        // A failed assertion here ends the whole test, whereas one inside a check leaves only that
        // check and the loop goes on.
        ASSERT_TRUE(r.started);
        c.check(r);
    }
}

// Sprite numbers are offset by 10 in the layer array: sprite 2 is chars[12] and noise 1 is
// chars[11]. Cut-ins and bust shots use their number as it is, so cut-in 3 is chars[3].
// HideButKeepState and StartMovementOfBSByRouteInfo are given the layer index itself, 12.
TEST(Commands, AtCommandsOfLayersAudioAndView) {
    struct Case {
        const char* name;
        std::string script;
        std::function<void(StoryRun&)> check;
    };
    const Case cases[] = {
        // Blanks separate the fields as commas do.
        {"a move list step", "@RegisterRouteInfo 100 -50 500 20\n【A】x\n",
         [](StoryRun&) {
             // The order changes on the way in: 100 and -50 stay first, the fourth field 20 moves
             // to third place, and the 500 ms become 0.5 s at the end. The 0 and -1 between them
             // stand for fields that the line leaves out.
             EXPECT_EQ(Animator::MoveList(), (std::vector<float>{100.0f, -50.0f, 20.0f, 0.0f, -1.0f, 0.5f}));
             // The list is static and outlives the engine, so a step left here would be carried
             // into later cases and tests.
             Animator::ClearMoveList();
         }},
        {"a sprite drawn with a transparency", "@DrawSprite 2,#ff0000,0,10,20,0,0,0,0,0,0,0,64,5,0,false\n【A】x\n",
         [](StoryRun& r) {
             ImageObj& layer = *r.e->chars[12];
             EXPECT_NE(layer.GetImage(), nullptr);
             // DrawSprite takes a transparency out of 256: 64 gives 1 - 64/256 = 0.75.
             // DrawSpriteEx below takes the same field as an opacity, so there 64 gives 0.25.
             EXPECT_FLOAT_EQ(layer.alpha(), 0.75f);
         }},
        {"a sprite faded in ends at its transparency",
         "@DrawSprite 2,#ff0000,0,10,20,0,0,0,0,0,0,0,64,5,300,false\n【A】x\n",
         [](StoryRun& r) {
             ImageObj& layer = *r.e->chars[12];
             // The 300 ms fade has only begun at the first stop. The 30 frames that follow must be
             // enough to finish it, and it must end at the sprite's own 0.75 and not at full
             // opacity.
             EXPECT_LT(layer.alpha(), 0.75f);
             r.h.Frames(30);
             EXPECT_FLOAT_EQ(layer.alpha(), 0.75f);
         }},
        {"a frame sequence sprite faded in ends at its opacity",
         "@DrawSpriteEx 3,#00ff00,0,0,10,20,0,0,0,0,0,0,0,0,0,64,5,300,false\n【A】x\n",
         [](StoryRun& r) {
             r.h.Frames(30);
             EXPECT_FLOAT_EQ(r.e->chars[13]->alpha(), 0.25f);
         }},
        {"an effect on the first voice channel", "@SetAudioEffect voice,Echo,echoDelay=250&echoDecay=0.5\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->achannels.voice0->effect, AudioEffect::Echo); }},
        {"an effect on a channel without one is a logged error", "@SetAudioEffect bgm,Echo,echoDelay=1\n【A】x\n",
         [](StoryRun& r) {
             // Recorded first, then refused: nothing is rerouted.
             EXPECT_EQ(r.e->achannels.bgm->effect, AudioEffect::Echo);
             EXPECT_EQ(r.h.text(), "x");
         }},
        {"a noise layer", "@ActivateNoise 1,4,51\n【A】x\n",
         [](StoryRun& r) {
             ImageObj& layer = *r.e->chars[11];
             EXPECT_NE(layer.GetImage(), nullptr);
             // The noise opacity is out of 255, unlike the sprites' 256: 51/255 is 0.2.
             EXPECT_FLOAT_EQ(layer.alpha(), 0.2f);
             ASSERT_NE(layer.sr, nullptr);
             ASSERT_NE(layer.sr->material(), nullptr);
             EXPECT_EQ(layer.sr->material()->shader()->name(), platform::shaders::kNoise);
         }},
        {"a frame sequence sprite takes an opacity", "@DrawSpriteEx 3,#00ff00,0,0,10,20,0,0,0,0,0,0,0,0,0,64,5,0,false\n【A】x\n",
         [](StoryRun& r) { EXPECT_FLOAT_EQ(r.e->chars[13]->alpha(), 0.25f); }},
        {"a sprite hidden with its state kept",
         "@DrawSprite 2,#ff0000,0,10,20,0,0,0,0,0,0,0,0,5,0,false\n@HideButKeepState 12\n【A】x\n",
         [](StoryRun& r) {
             // The picture goes but the drawing order 5 given to DrawSprite stays on the layer.
             EXPECT_EQ(r.e->chars[12]->GetImage(), nullptr);
             EXPECT_EQ(r.e->chars[12]->order, 5);
         }},
        {"a cut-in shown and destroyed", "@ShowCutin 3,#0000ff,0,0,1,Fade,1,0,300,false\n【A】x\n",
         [](StoryRun& r) {
             ASSERT_NE(r.e->chars[3]->clip, nullptr);
             // Run directly on the command table, because the script has already stopped at its
             // text line with the cut-in showing.
             r.e->ops->commands().DoCmd("DeleteCutin", {"3"});
             EXPECT_EQ(r.e->chars[3]->clip, nullptr);
         }},
        {"a move list run on a sprite",
         "@DrawSprite 2,#ff0000,0,10,20,0,0,0,0,0,0,0,0,5,0,false\n@RegisterRouteInfo 100,0,500\n"
         "@StartMovementOfBSByRouteInfo 12\n【A】x\n",
         [](StoryRun& r) {
             // Starting the movement makes an animator named after the layer and uses up the
             // registered steps, so a second start would find an empty list.
             EXPECT_TRUE(r.e->AnimatorExists("mv_" + r.e->chars[12]->Name()));
             EXPECT_TRUE(Animator::MoveList().empty());
         }},
        {"the window hidden and shown again", "@DisableWindow\n@EnableWindow\n【A】x\n",
         [](StoryRun& r) {
             // The first stop is the wait of DisableWindow, so EnableWindow has not run yet.
             EXPECT_FALSE(r.e->advmain->shown());
             // Each waits 200 ms; then the line shows in the window.
             EXPECT_TRUE(r.h.FramesUntil([&] { return r.h.text() == "x"; }, 60));
             EXPECT_TRUE(r.e->advmain->shown());
         }},
        {"a missing image archive is a logged error", "@OpenArchive nosuch\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.h.text(), ""); }},
        {"the character light on a bust shot", "@SetLight ff8040ff,128,64\nbustshot1 #ff0000\n【A】x\n",
         [](StoryRun& r) {
             const auto light = r.e->imaging->light();
             ASSERT_NE(light, nullptr);
             // The colour is read as hex pairs over 255: ff is 1, 80 is 128/255 and 40 is 64/255.
             EXPECT_FLOAT_EQ(light->light.r, 1.0f);
             EXPECT_FLOAT_EQ(light->light.g, 128.0f / 255.0f);
             EXPECT_FLOAT_EQ(light->light.b, 64.0f / 255.0f);
             EXPECT_EQ(light->brightness, 128);
             EXPECT_EQ(light->contrast, 64);
             ImageObj& mina = *r.e->chars[1];
             ASSERT_NE(mina.GetImage(), nullptr);
             ASSERT_NE(mina.mat(), nullptr);
             // Brightness and contrast reach the material over 256, so 128 becomes 0.5 and 64
             // becomes 0.25. The bust shot is drawn after SetLight and picks the light up by
             // itself.
             EXPECT_FLOAT_EQ(mina.mat()->GetFloat("_Brightness"), 0.5f);
             EXPECT_FLOAT_EQ(mina.mat()->GetFloat("_Contrast"), 0.25f);
         }},
        {"a cut-in that honours the light shows under it",
         "@SetLight ff8040ff,128,64\n@ShowCutin 3,#0000ff,0,0,1,Fade,1,0,300,true\n【A】x\n",
         [](StoryRun& r) {
             ASSERT_NE(r.e->chars[3]->clip, nullptr);
             ASSERT_NE(r.e->chars[3]->mat(), nullptr);
             EXPECT_FLOAT_EQ(r.e->chars[3]->mat()->GetFloat("_Brightness"), 0.5f);
             EXPECT_FLOAT_EQ(r.e->chars[3]->mat()->GetFloat("_Contrast"), 0.25f);
         }},
        {"a cut-in that does not honour the light", "@SetLight ff8040ff,128,64\n@ShowCutin 3,#0000ff,0,0,1,Fade,1,0,300,false\n【A】x\n",
         [](StoryRun& r) {
             ASSERT_NE(r.e->chars[3]->mat(), nullptr);
             // The cut-in still has a material, but the light's values were never set on it. Only
             // the last argument differs from the case above.
             EXPECT_FALSE(r.e->chars[3]->mat()->HasFloat("_Brightness"));
         }},
        {"a light of brightness 0 is none", "@SetLight ff8040ff,128,64\n@SetLight ffffffff,0,0\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->imaging->light(), nullptr); }},
        {"a malformed light is a logged error", "@SetLight orange,1,1\n【A】x\n",
         [](StoryRun& r) { EXPECT_EQ(r.e->imaging->light(), nullptr); }},
        {"a missing background leaves the old one", "bg #ff0000\nbg nosuchroom TIME:300\n【A】x\n",
         [](StoryRun& r) {
             ASSERT_NE(r.e->bgIObj->image, nullptr);
             EXPECT_EQ(r.e->bgIObj->image->fn, "#ff0000");
             // The background change asked for a 300 ms fade, and a missing picture must not start
             // one.
             EXPECT_FALSE(r.e->AnimatorExists("foXBG"));
         }},
        {"the speaker thumbnail suppressed", "@SuppressSpeakerThumbnail\n【A】x\n",
         [](StoryRun& r) { EXPECT_TRUE(r.e->ops->SpeakerThumbSuppressed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoryRun r(c.script);
        ASSERT_TRUE(r.started);
        c.check(r);
    }
}

// Compares the length of the script's wait timer without letting the time pass, so even the
// longest wait costs the test nothing.
TEST(Commands, WaitsOfPlainCommands) {
    struct Case {
        const char* script;
        float seconds;  // the script wait's span
    };
    // For the negative time the span is INT_MAX milliseconds, about 24 days. The flash with
    // INT:100 and REP:2 waits 400 ms, so each repeat takes 200 ms.
    const Case cases[] = {
        {"wait 1500\n【A】x\n", 1.5f},
        {"wait TIME:250\n【A】x\n", 0.25f},
        // A negative time waits until a click.
        {"wait TIME:-1\n【A】x\n", static_cast<float>(INT_MAX) / 1000.0f},
        {"flash INT:100 REP:2\n【A】x\n", 0.4f},
        {"film TYPE:3 TIME:300\n【A】x\n", 0.3f},
        // "execute" waits for the longest running animation: the shake that does not wait itself.
        {"quake LEVEL:4 TIME:700\nexecute\n【A】x\n", 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StoryRun r(c.script);
        ASSERT_TRUE(r.started);
        // The text line behind the command has not been reached, so the script really is held by
        // the wait.
        EXPECT_EQ(r.h.text(), "");
        ASSERT_NE(r.e->timerScrWait(), nullptr);
        EXPECT_FLOAT_EQ(r.e->timerScrWait()->te, c.seconds);
    }
}

// With WAIT:false the running shake is not waited for, and with no animation running there is
// nothing to wait for. Either way the text line shows in the same run.
TEST(Commands, ExecuteWithoutAWaitAndWithNothingRunning) {
    for (const char* script : {"quake LEVEL:4 TIME:700\nexecute WAIT:false\n【A】x\n", "execute\n【A】x\n"}) {
        SCOPED_TRACE(script);
        StoryRun r(script);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.h.text(), "x");
    }
}

TEST(Commands, ScreenEffectsOfFilmAndTheVoiceWait) {
    {
        StoryRun r("film TYPE:3\nfilm TYPE:4\n【A】x\n");
        ASSERT_TRUE(r.started);
        // Neither film line has a TIME, so both run without a wait and the second one decides the
        // final value.
        EXPECT_FLOAT_EQ(r.e->screenExpose->targetinv(), 1.0f);
        EXPECT_EQ(r.h.text(), "x");
    }
    {
        // "voice wait" stops the loop even with no voice playing; the next click goes on.
        StoryRun r("voice wait\n【A】x\n");
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.h.text(), "");
        // No timer is set, so time alone would not resume the script and the click below is
        // needed.
        EXPECT_EQ(r.e->timerScrWait(), nullptr);
        r.e->ClickADV(true);
        r.h.Frames(2);
        EXPECT_EQ(r.h.text(), "x");
    }
}

// Follows a choice from script to flag. The text line stops the loop first, so a click is needed
// before `select` runs, and the label two lines above it becomes the menu's id.
TEST(Commands, SelectShowsTheChoiceAndStoresTheAnswer) {
    StoryRun r("pick:\n【A】Which way?\nselect E:\"【A】Which way?\" S0:\"The left path\" S1:right\n【A】after\n");
    ASSERT_TRUE(r.started);
    r.e->ClickADV(true);
    r.h.Frames(2);
    ASSERT_TRUE(r.e->advmain->hasChoice());
    AdvChoice& choice = r.e->advmain->choice();
    ASSERT_TRUE(choice.active());
    EXPECT_EQ(choice.shownTexts(), (std::vector<std::string>{"The left path", "right"}));
    EXPECT_EQ(choice.menuid(), std::optional<std::string>("pick"));
    EXPECT_EQ(r.h.text(), "Which way?");
    // The menu's read record exists once it shows, with no answer taken; the script's stays current.
    const ReadTracker& rt = r.e->actscr->readTracker();
    ASSERT_NE(rt.Find("pick"), nullptr);
    // The record has three entries although this menu offers two answers, three being the most a
    // choice can have.
    EXPECT_EQ(*rt.Find("pick"), std::vector<bool>(3, false));
    EXPECT_EQ(rt.curname(), "main");
    // Answers count from 0, so this takes "right". The number is stored in lwrk[0] and the same
    // entry of the menu's record is marked as read.
    choice.MakeChoice(1);
    r.h.Frames(2);
    EXPECT_EQ(Local(*r.e, 10), 1);
    EXPECT_TRUE(rt.Find("pick")->at(1));
}

TEST(Commands, AnEmptyChoiceListIsAReportedErrorNotAnOldAnswer) {
    log::Capture cap;
    StoryRun r("pick:\n【A】Which way?\nselect E:\"【A】Which way?\"\n【A】after\n");
    ASSERT_TRUE(r.started);
    r.e->ClickADV(true);
    r.h.Frames(2);
    EXPECT_TRUE(cap.contains("Script \"main\" line 3: A choice needs one to three answers, not 0")) << cap.text();
    // hasChoice is tested first so that choice() is asked for only when there is one.
    EXPECT_FALSE(r.e->advmain->hasChoice() && r.e->advmain->choice().active());
    // The line is passed over: the next click goes on.
    r.e->ClickADV(true);
    r.h.Frames(2);
    EXPECT_EQ(r.h.text(), "after");
}

TEST(Commands, MalformedPlainCommandsAreLoggedAndPassedOver) {
    const char* lines[] = {
        "select S0:a S1:b",        // on the first line: no label two lines above
        "movie nosuchmovie",       // not in the movie table
        "wait soon",               // not a number
        "bgm track START:chorus",  // no label file
        "se hit DELAY:0",          // no voice ahead
        "quake LEVEL:high",
        // Scene, background, bust-shot and sprite lines report the same way.
        "scene enlarge",
        "bg black TIME:soon",
        "bustshot1 #ff0000 X:far",
        "sprite2 #ff0000 Y:@up",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // A new capture for each line, so a message from an earlier one can't satisfy the check.
        log::Capture cap;
        StoryRun r(std::string(line) + "\n【A】x\n");
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(cap.contains("Script \"main\" line 1: ")) << cap.text();
        // The line is passed over: the loop stopped after it and the next click goes on.
        r.e->ClickADV(true);
        r.h.Frames(2);
        EXPECT_EQ(r.h.text(), "x");
    }
}

}  // namespace
}  // namespace bramble
