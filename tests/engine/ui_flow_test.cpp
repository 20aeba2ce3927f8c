/*
 * Exercises UIFlow's screen stack, run mode, timed transitions and confirm dialog on a scene built
 * without an engine. Time moves only when a test calls Frame, so a wait can be checked just before
 * and just after it ends. What UIFlow asks of the engine goes to RecordingHost, whose call list
 * shows both the effects and their order. Tests usually clear that list before the step under
 * test, since opening the game or a screen adds calls of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <set>
#include <string>
#include <vector>

#include "engine/scene_builder.h"
#include "media/image/animator.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/ui_confirm.h"
#include "ui/ui_flow.h"
#include "ui/ui_kit.h"

namespace bramble {
namespace {

// Turns the effects UIFlow asks for into strings, so one vector comparison checks which calls
// came, their order and that nothing else was called. TakeBacklogRequest, PromptEnabled and
// DisablePrompt leave no entry; they work on the two fields at the end instead.
struct RecordingHost : UIFlow::Host {
    std::vector<std::string> calls;
    void SetAllowQuit(bool allow) override { calls.push_back(allow ? "allowQuit" : "refuseQuit"); }
    void QuitGame() override { calls.push_back("quit"); }
    void ClearScriptRunSingle() override { calls.push_back("clearSingle"); }
    void ReInit() override { calls.push_back("reinit"); }
    void FadeAll(std::int32_t ms) override { calls.push_back("fadeAll " + std::to_string(ms)); }
    void ToggleTextWindow() override { calls.push_back("toggleText"); }
    // The second argument is dropped from the record, so a change in it would not fail a test.
    void HideTextWindow(bool forced, bool) override { calls.push_back(forced ? "hideText forced" : "hideText"); }
    void ShowTitleMenu() override { calls.push_back("showTitle"); }
    void PlaySfx(std::string_view name) override { calls.push_back("sfx " + std::string(name)); }
    void NotifyUIAreaSizeChange(platform::Vector2 size) override {
        calls.push_back("uiSize " + std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y)));
    }
    void StopSkipping() override { calls.push_back("stopSkip"); }
    void StopAuto() override { calls.push_back("stopAuto"); }
    void QuickLoad() override { calls.push_back("quickLoad"); }
    void ShowBacklog() override { calls.push_back("showBacklog"); }
    void ShowCgGallery(bool reset) override { calls.push_back(reset ? "showCg reset" : "showCg"); }
    void ShowSpriteGallery() override { calls.push_back("showSprites"); }
    void ShowMusicGallery() override { calls.push_back("showMusic"); }
    void EnableSlotScreen(bool save) override { calls.push_back(save ? "slots save" : "slots load"); }
    void EnableEpisodeSelect() override { calls.push_back("episodes"); }
    // Reading the request also clears it, so of two reads after one request only the first gets
    // true. A test that needs another request has to set the field again.
    bool TakeBacklogRequest() override {
        const bool was = backlogRequest;
        backlogRequest = false;
        return was;
    }
    void FinishAllAnimators() override { calls.push_back("finishAnimators"); }
    void HideNamePlate() override { calls.push_back("hideName"); }
    void ExecEntry(std::int32_t eidx) override { calls.push_back("execEntry " + std::to_string(eidx)); }
    bool Autosave() override {
        calls.push_back("autosave");
        return true;
    }
    void PlaySysVoice(std::string_view name) override { calls.push_back("voice " + std::string(name)); }
    bool PromptEnabled(Prompt p) const override { return disabled.count(p) == 0; }
    void DisablePrompt(Prompt p) override { disabled.insert(p); }

    bool backlogRequest = true;
    // Prompts the reader has switched off. A prompt is enabled while it is absent from this set,
    // so inserting one by hand has the same effect as an earlier "don't ask" answer.
    std::set<Prompt> disabled;
};

// A screen component that refuses the back action while block is true. The flag can be flipped
// while the screen is open, so one screen can show both the refusal and the normal return.
struct Blocker final : platform::Component, IReturnScreenBlock {
    bool block = true;
    bool BlockReturn() const override { return block; }
};

class UIFlowTest : public ::testing::Test {
protected:
    // The initialisers depend on the order in which the members are declared: the scene needs the
    // clock, the frame driver and BuildScene need the scene, and flow_ refers to an object found
    // through objects_. Moving a member would build one from another that does not exist yet.
    UIFlowTest() : scene_(clock_), frames_(scene_), objects_(BuildScene(scene_)), flow_(*objects_.uiflow) {
        flow_.SetHost(&host_);
        Frame();  // components start
        AnimatorList::SetCurrent(&anim_);
    }
    // The current animator list is a global pointer to anim_. It is cleared here because the
    // destructor body runs before the members are destroyed, so the pointer does not outlive the
    // list.
    ~UIFlowTest() override { AnimatorList::SetCurrent(nullptr); }

    // Moves the clock first and then runs exactly one frame, whatever the step. Frame(1.1)
    // therefore passes a 1 s wait in a single frame, while Frame(0.5) followed by Frame(0.6) looks
    // at both sides of it.
    void Frame(double seconds = 1.0 / 60.0) {
        clock_.Advance(seconds);
        frames_.RunFrame();
    }

    platform::ManualClock clock_;
    platform::Scene scene_;
    platform::FrameDriver frames_;
    SceneObjects objects_;
    UIFlow& flow_;
    RecordingHost host_;
    AnimatorList anim_;
};

// Walks one flow through start, game and title, with each part starting from the stack the
// previous one left. The back action gives three different results on the way: it closes a screen
// on top, toggles the text window when the game screen is alone, and quits when the title is
// alone.
TEST_F(UIFlowTest, RunModeAndStackFromStartThroughGameToTitle) {
    EXPECT_EQ(flow_.mode, UIFlow::RunState::unknown);
    ASSERT_EQ(flow_.depth(), 1u);
    EXPECT_EQ(flow_.top(), objects_.titleMenu);

    // Into the game with the options and the replay gallery open on top: both close.
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::txf);
    flow_.CallScreen(*objects_.galleryReplay, false, UIFlow::TransitionType::cvf);
    // The stack holds the title, the options and the gallery at this point. Entering the game
    // reduces these three entries to the game screen alone and deactivates each of them.
    flow_.OpenGame();
    EXPECT_EQ(flow_.mode, UIFlow::RunState::game);
    ASSERT_EQ(flow_.depth(), 1u);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(objects_.advWndGrp->activeSelf());  // shows itself with the first line
    EXPECT_FALSE(objects_.sysConfig->activeSelf());
    EXPECT_FALSE(objects_.galleryReplay->activeSelf());
    EXPECT_FALSE(objects_.titleMenu->activeSelf());
    EXPECT_FALSE(flow_.menuOpen());

    // A screen on top opens the menus; the back action closes it again with its sound.
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::txf);
    EXPECT_TRUE(flow_.menuOpen());
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(objects_.sysConfig->activeSelf());
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"sfx cancel"}));

    // With only the game screen open the back action toggles the text window.
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"toggleText", "sfx sel2"}));

    // To the title: the engine is reset and faded, the title comes 1 s later.
    host_.calls.clear();
    flow_.OpenTitleMenu();
    EXPECT_EQ(flow_.mode, UIFlow::RunState::title);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"hideText forced", "reinit", "fadeAll 500"}));
    // Half a second after the request the mode already says title, but the game screen is still on
    // the stack. The next step brings the total to 1.1 s, past the 1 s wait, and the title takes
    // over.
    Frame(0.5);
    EXPECT_TRUE(flow_.advOnTop());
    Frame(0.6);
    EXPECT_EQ(flow_.top(), objects_.titleMenu);
    EXPECT_TRUE(objects_.titleMenu->activeSelf());
    EXPECT_EQ(host_.calls.back(), "showTitle");

    // Back on the title alone quits at once.
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"allowQuit", "quit"}));
}

// Covers what makes blocksScriptContinue true: a screen over the game, an active choice menu and
// an active shade. Each one is taken away again before the next is tried, so that every result has
// a single cause.
TEST_F(UIFlowTest, BlockingScreensAndScriptHolds) {
    // The download screen is given the blocker because the rule comes from a component on the
    // screen object, not from the stack.
    Blocker& blocker = objects_.uiflow->download->AddComponent<Blocker>();
    objects_.shade->SetActive(false);  // as the engine leaves it at start-up
    flow_.OpenGame();
    EXPECT_FALSE(flow_.blocksScriptContinue());
    flow_.CallScreen(*flow_.download, false, UIFlow::TransitionType::txf);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    host_.calls.clear();
    flow_.ReturnScreen(true);
    EXPECT_EQ(flow_.top(), flow_.download);  // refused, silently
    EXPECT_TRUE(host_.calls.empty());
    blocker.block = false;
    flow_.ReturnScreen(true);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(flow_.blocksScriptContinue());

    // Entering the game closes even a screen that refuses the back action.
    blocker.block = true;
    flow_.CallScreen(*flow_.download, false, UIFlow::TransitionType::txf);
    flow_.OpenGame();
    EXPECT_EQ(flow_.depth(), 1u);
    EXPECT_TRUE(flow_.advOnTop());
    EXPECT_FALSE(flow_.download->activeSelf());

    objects_.choice->SetActive(true);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    objects_.choice->SetActive(false);

    // The shade holds the script while it fades and until it is deactivated.
    flow_.FadeShade(false);
    EXPECT_TRUE(flow_.blocksScriptContinue());
    // The fade is driven by stepping the animator list directly, without running frames. The limit
    // of 200 steps keeps a shade that does not finish from hanging the test; the check after the
    // loop then fails instead.
    for (int i = 0; i < 200 && objects_.shade->activeSelf(); ++i) anim_.Process(0.05f);
    EXPECT_FALSE(objects_.shade->activeSelf());
    EXPECT_FALSE(flow_.blocksScriptContinue());
}

TEST_F(UIFlowTest, DownloadsScaleModeAndWaking) {
    EXPECT_TRUE(flow_.RequireDownload(0));
    EXPECT_FALSE(flow_.RequireDownload(3));  // nothing is downloaded yet
    EXPECT_FALSE(flow_.RequireDownload(9));

    flow_.SetScaleMode(0);
    EXPECT_EQ(host_.calls.back(), "uiSize 1920x1080");
    EXPECT_EQ(flow_.ScaleMode(), 0);

    // The two calls are checked on different objects: after false the text window and the backlog
    // are inactive, and after true the title and the flowchart are active.
    flow_.WakeInitObjects(false);
    EXPECT_FALSE(objects_.advWndGrp->activeSelf());
    EXPECT_FALSE(flow_.backlog->activeSelf());
    flow_.WakeInitObjects(true);
    EXPECT_TRUE(objects_.titleMenu->activeSelf());
    EXPECT_TRUE(flow_.flowchart->activeSelf());
}

// A placeholder screen object becomes a screen once something is built on it.
void Build(platform::Scene& scene, platform::GameObject& screen) {
    // Adds a child only when the screen has none of its own content yet, so calling it on a
    // finished screen changes nothing.
    if (!UIFlow::ScreenBuilt(&screen)) scene.CreateUIObject("content", &screen);
}

// Runs every opener from the same start, the game with the replay gallery over it. An opener
// either pushes its screen onto the gallery or takes the gallery's place, and the depth tells the
// two apart, since the gallery is inactive in both cases.
TEST_F(UIFlowTest, EveryOpenerPushesOrReplacesItsScreen) {
    struct Case {
        const char* what;
        std::function<void()> open;
        platform::GameObject* screen;
        bool replaces;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"options", [&] { flow_.OpenOptions(); }, flow_.sysConfig, false, {"hideText"}},
        {"options as a jump", [&] { flow_.OpenOptions(true); }, flow_.sysConfig, true, {"hideText"}},
        {"load", [&] { flow_.OpenLoadMenu(); }, flow_.loadui, false, {"slots load"}},
        {"save", [&] { flow_.OpenSaveMenu(); }, flow_.saveui, false, {"slots save"}},
        {"picture gallery", [&] { flow_.OpenGalleryCG(false, false); }, flow_.galleryCg, false, {"showCg"}},
        {"character gallery", [&] { flow_.OpenSpriteGallery(true); }, flow_.galleryChar, true, {"showSprites"}},
        {"music gallery", [&] { flow_.OpenGalleryMusic(); }, flow_.galleryMusic, true, {"showMusic"}},
        {"flowchart", [&] { flow_.OpenFlowchart(false); }, flow_.flowchart, false, {}},
        {"episodes", [&] { flow_.OpenEpisodeSelect(); }, flow_.episodelist, false, {"episodes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the stack for each row, because the screen opened by the previous row is still on
        // it.
        flow_.OpenGame();
        flow_.CallScreen(*objects_.galleryReplay, true, UIFlow::TransitionType::none);
        // Not built yet: said once, nothing opens.
        if (!UIFlow::ScreenBuilt(c.screen)) {
            host_.calls.clear();
            log::Capture capture;
            // An opener for a screen without content must leave the gallery on top and only log.
            // The screen is then built and the same opener is called again, so such a row checks
            // both outcomes.
            c.open();
            EXPECT_EQ(flow_.top(), objects_.galleryReplay);
            EXPECT_TRUE(capture.contains("does not exist yet"));
            Build(scene_, *c.screen);
        }
        // Drops the calls made by OpenGame and by the refused attempt, leaving only those of the
        // opener that succeeds.
        host_.calls.clear();
        c.open();
        EXPECT_EQ(flow_.top(), c.screen);
        EXPECT_TRUE(c.screen->activeSelf());
        // The game and the gallery make a depth of 2. A replacing opener keeps it at 2, and a
        // pushing one such as the load screen raises it to 3.
        EXPECT_EQ(flow_.depth(), c.replaces ? 2u : 3u);
        EXPECT_FALSE(objects_.galleryReplay->activeSelf());  // hidden or replaced
        EXPECT_EQ(host_.calls, c.calls);
    }
    // Outside the game the save screen does not open; the quick-load and voice-bookmark screens
    // never do.
    flow_.OpenGame();
    // Only the mode is changed, by hand; the stack still holds just the game screen. The refusal
    // of the save screen thus follows from the mode, and an unchanged depth of 1 proves that none
    // of the three calls pushed anything.
    flow_.mode = UIFlow::RunState::title;
    flow_.OpenSaveMenu();
    flow_.OpenQLoadMenu();
    flow_.OpenVoiceBookmarks();
    EXPECT_EQ(flow_.depth(), 1u);
}

TEST_F(UIFlowTest, TheTitleFromTheGameLeavesOnlyTheTitle) {
    flow_.OpenGame();
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::txf);
    flow_.CallScreen(*objects_.galleryReplay, false, UIFlow::TransitionType::none);
    flow_.OpenTitleMenu();
    // The second request falls inside the first one's 1 s wait. The count of "showTitle" below is
    // what would reveal a second opening, as the stack alone could look the same.
    flow_.OpenTitleMenu();  // a second request while the first waits changes nothing
    Frame(1.1);
    EXPECT_EQ(flow_.stack(), std::vector<platform::GameObject*>{objects_.titleMenu});
    EXPECT_EQ(std::count(host_.calls.begin(), host_.calls.end(), "showTitle"), 1);
    EXPECT_FALSE(objects_.advWndGrp->activeSelf());
    EXPECT_FALSE(objects_.sysConfig->activeSelf());
}

TEST_F(UIFlowTest, TheBacklogOpensAfterItsWaitWhileTheRequestStands) {
    Build(scene_, *flow_.backlog);
    flow_.OpenGame();
    // Withdrawn within the wait: nothing opens.
    host_.backlogRequest = true;
    // The request is withdrawn 0.1 s into the 0.2 s wait. By the end of the second frame 0.25 s
    // have passed, so the wait is over and the backlog stayed closed because the request was gone.
    flow_.OpenBacklog();
    Frame(0.1);
    host_.backlogRequest = false;
    Frame(0.15);
    EXPECT_TRUE(flow_.advOnTop());
    // Standing: it opens once, 0.2 s later, even when asked twice.
    host_.calls.clear();
    host_.backlogRequest = true;
    // At 0.15 s neither call has opened anything, and at 0.25 s the backlog is on top. A depth of
    // 2 and a single "showBacklog" show that the second call added no further opening.
    flow_.OpenBacklog();
    flow_.OpenBacklog();
    Frame(0.15);
    EXPECT_TRUE(flow_.advOnTop());
    Frame(0.1);
    EXPECT_EQ(flow_.top(), flow_.backlog);
    EXPECT_EQ(flow_.depth(), 2u);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"finishAnimators", "showBacklog"}));

    // The return into the story restores the entry 1 s after the fade-out starts.
    host_.calls.clear();
    flow_.JumpFromBacklog(-2);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"hideText forced", "hideName", "stopSkip", "stopAuto", "fadeAll 500"}));
    // After 0.9 s the list still has its five calls from the start of the jump. The next 0.15 s
    // bring the total to 1.05 s, past the 1 s wait, and only then is the entry restored. The
    // negative index reaches the host unchanged.
    Frame(0.9);
    EXPECT_EQ(host_.calls.size(), 5u);
    Frame(0.15);
    EXPECT_EQ(host_.calls.back(), "execEntry -2");

    // The repeaters act five times, every 0.1 s.
    host_.calls.clear();
    flow_.CrStopSkip();
    // Twenty frames of 0.05 s cover a full second, about twice what five repeats at 0.1 s need. A
    // sixth repeat would therefore show up in the list and fail the comparison.
    for (int i = 0; i < 20; ++i) Frame(0.05);
    EXPECT_EQ(host_.calls, std::vector<std::string>(5, "stopSkip"));
}

// Adds captions, a fixed language and an open game, so that prompts can be shown and answered.
// Only the four labels listed here get a caption, and the test for prompts without one relies on
// the others being absent.
class PromptTest : public UIFlowTest {
protected:
    PromptTest() {
        std::map<Label, ButtonLabelController::Translations> captions;
        for (Label l : {Label::dialog_title, Label::dialog_load, Label::dialog_overwrite, Label::dialog_jump})
            captions[l] = {"Sure? " + std::string(LabelName(l)), "jp", "cn", "tc"};
        ButtonLabelController::SetForTests(std::move(captions));
        UtilText::SetLanguageSource([] { return 0; });  // English
        dialog = flow_.sysConfirm->GetComponentInChildren<UIConfirm>(true);
        flow_.OpenGame();
    }
    // Captions and the language source are static state that would otherwise carry over into later
    // tests. This runs before the base destructor, while the scene and the dialog still exist.
    ~PromptTest() override {
        ButtonLabelController::ResetForTests();
        UtilText::SetLanguageSource(nullptr);
    }

    // Invokes the button's handler directly, so no pointer position, hit test or frame is
    // involved.
    void Click(platform::Button* b) { b->onClick.Invoke(); }
    bool Shown() const { return flow_.sysConfirm->activeSelf(); }

    UIConfirm* dialog = nullptr;
};

// Each row sets how the prompt is asked and answered, then what must follow. The action runs for a
// yes and for a prompt that is not shown at all; the tick is stored only together with a yes. In
// the last two rows no dialog appears, so their answer value is not used.
TEST_F(PromptTest, AnswersActOnlyOnYesAndDontAskIsKeptOnlyWithYes) {
    struct Case {
        const char* what;
        bool switchOff;
        bool skip;
        bool tick;
        int answer;  // 1 yes, 0 no, -1 back
        bool acts;
        bool shown;
        bool disabledAfter;
    };
    const Case cases[] = {
        {"yes", false, false, false, 1, true, true, false},
        {"no", false, false, false, 0, false, true, false},
        {"back", false, false, false, -1, false, true, false},
        {"ticked yes", false, false, true, 1, true, true, true},
        {"ticked no asks again", false, false, true, 0, false, true, false},
        {"switched off", true, false, false, 1, true, false, true},
        {"skipped by the caller", false, true, false, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switched-off set outlives a row: without this reset the "ticked yes" row would keep
        // the dialog from appearing in the row after it.
        host_.disabled.clear();
        if (c.switchOff) host_.disabled.insert(Prompt::dialog_load);
        host_.calls.clear();
        int acted = 0;
        // Confirm returns true even when no dialog is shown, so its result means that the request
        // was accepted, not that the reader said yes.
        ASSERT_TRUE(flow_.Confirm(Prompt::dialog_load, [&] { ++acted; }, c.skip));
        EXPECT_EQ(Shown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(dialog->text->text(), "Sure? dialog_load");
            EXPECT_EQ(host_.calls, std::vector<std::string>{"voice load"});
            EXPECT_EQ(dialog->skipLabel->text(), "Don't ask next time");
            EXPECT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), &dialog->yesButton->gameObject());
            if (c.tick) dialog->skipCheckbox->SetIsOn(true);
            if (c.answer == 1) Click(dialog->yesButton);
            if (c.answer == 0) Click(dialog->noButton);
            if (c.answer == -1) {
                // Back is tried with no button selected, so the "no" it gives cannot come from a
                // button that had the focus.
                platform::EventSystem::current()->SetSelectedGameObject(nullptr);
                flow_.ReturnScreen(true);
            }
        } else {
            EXPECT_TRUE(host_.calls.empty());  // no voice
        }
        EXPECT_FALSE(Shown());
        // The dialog closes with the answer itself, but the action is counted only after two more
        // frames. A test that looks at the result right after the click would be too early.
        Frame();
        Frame();
        EXPECT_EQ(acted, c.acts ? 1 : 0);
        EXPECT_EQ(host_.disabled.count(Prompt::dialog_load) != 0, c.disabledAfter);
        EXPECT_TRUE(flow_.advOnTop());
    }
}

TEST_F(PromptTest, ASecondPromptAndAPromptWithoutCaptionOpenNothing) {
    int first = 0, second = 0;
    ASSERT_TRUE(flow_.Confirm(Prompt::dialog_title, [&] { ++first; }));
    // The first dialog is still open, so this request is refused and its action is dropped rather
    // than queued. The yes given next belongs to the first prompt alone, which leaves the counts
    // at 1 and 0.
    EXPECT_FALSE(flow_.Confirm(Prompt::dialog_load, [&] { ++second; }));
    Click(dialog->yesButton);
    Frame();
    Frame();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // A prompt without a caption row, or whose caption is missing, answers no and shows nothing.
    for (Prompt p : {Prompt::dialog_sceanend, Prompt::dialog_qsave}) {
        log::Capture capture;
        EXPECT_FALSE(flow_.Confirm(p, [&] { ++second; }));
        EXPECT_TRUE(capture.contains("answers no"));
        EXPECT_FALSE(Shown());
        // The stored answer reads 0, which is "no", so code that asks for the value later sees the
        // same refusal as the return value. The depth stays at 1 because no dialog was pushed.
        EXPECT_EQ(flow_.GetConfirmRetVal(), 0);
        EXPECT_EQ(flow_.depth(), 1u);
    }
    Frame();
    EXPECT_EQ(second, 0);

    // Pad navigation: right from "no" reaches the checkbox, left returns, right stays.
    EXPECT_EQ(dialog->noButton->navigation.selectOnRight.get(), &dialog->skipCheckbox->gameObject());
    EXPECT_EQ(dialog->skipCheckbox->navigation.selectOnLeft.get(), &dialog->noButton->gameObject());
    EXPECT_EQ(dialog->skipCheckbox->navigation.selectOnRight.get(), &dialog->skipCheckbox->gameObject());
}

// Follows two prompts from the question to their effect on the host. The title prompt depends on
// the run mode, so it is tried from the game and again from the title; the quick load prompt is
// tried from the game.
TEST_F(PromptTest, TitleAndQuickLoadPrompts) {
    // In the game the title asks; yes autosaves before the title opens.
    flow_.PromptTitle();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(host_.calls.back(), "voice titleback");
    Click(dialog->yesButton);
    Frame();
    Frame();
    // The fade is the last call of the move to the title, so finding it here shows that the yes
    // has already led into OpenTitleMenu. The autosave is searched for because other calls lie
    // between the two.
    EXPECT_EQ(host_.calls.back(), "fadeAll 500");
    EXPECT_NE(std::find(host_.calls.begin(), host_.calls.end(), "autosave"), host_.calls.end());
    Frame(1.1);
    EXPECT_EQ(flow_.top(), objects_.titleMenu);
    // Outside the game it opens the title at once, without asking.
    host_.calls.clear();
    // The mode is already title here, with the options lying over it, and that mode is what lets
    // PromptTitle skip the dialog.
    flow_.CallScreen(*objects_.sysConfig, true, UIFlow::TransitionType::none);
    flow_.PromptTitle();
    EXPECT_FALSE(Shown());

    // The quick load asks (its caption is the load caption) and loads on yes.
    flow_.OpenGame();
    host_.calls.clear();
    flow_.PromptQuickload();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(dialog->text->text(), "Sure? dialog_load");
    Click(dialog->yesButton);
    Frame();
    Frame();
    EXPECT_EQ(host_.calls.back(), "quickLoad");
}

}  // namespace
}  // namespace bramble
