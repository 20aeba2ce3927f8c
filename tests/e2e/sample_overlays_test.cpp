// The mode panel and the side menu over the sample story, through the real engine: their slides,
// every button's action, what a replay may not do, the held skip and the return to the title.
// The screens behind some buttons (save, load, backlog) are stood in for by a placeholder child,
// so that their openers open them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/render_device.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "screens/ui_adv_mode.h"
#include "script/script_bramble.h"
#include "state/save_data_file.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_confirm.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using platform::GameObject;
using platform::Vector2;

struct OverlayRun {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;

    explicit OverlayRun(const fs::path& saveDir) {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = saveDir.string();
        options.maxFrames = 40000;
        SessionDevices devices;
        devices.interactive = true;  // the test is the reader
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); },
                                                    std::move(devices));
        session->app().SetScreenSize(1920, 1080);
        session->objects().eventSystem->SetScreenSize(Vector2(1920, 1080));
        // The screens the other buttons open stand in as placeholders.
        for (GameObject* screen : {flow().saveui, flow().loadui, flow().backlog})
            session->scene().CreateUIObject("placeholder", screen);
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    UIAdv& adv() { return *session->objects().advmain; }
    UIAdvMode& panel() { return *session->objects().advmode; }
    UISysMenu& menu() { return *session->objects().sysmenu; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    // Reads on, clicking each whole line, until `count` lines were shown and the last is whole.
    void ReadTo(std::size_t count) {
        engine().prefs->textSpeed.value = 100;
        for (int i = 0; i < 20000; ++i) {
            if (lines.size() >= count && adv().textFullyShown() && !adv().advtext().empty()) return;
            ASSERT_FALSE(session->Step().has_value()) << session->message();
            if (lines.empty()) session->PressOnTitle("continue");  // as the reader does
            if (lines.size() < count && !adv().advtext().empty() && adv().textFullyShown())
                engine().UserInputClick();
        }
        FAIL() << "line " << count << " never came";
    }
    void OpenPanel() {
        panel().SetActive(true);
        Frames(30);
    }
    void AnswerPrompt(int index) {
        for (int i = 0; i < 30 && !flow().sysConfirm->activeInHierarchy(); ++i) Frames(1);
        ASSERT_TRUE(flow().sysConfirm->activeInHierarchy()) << "no prompt";
        flow().sysConfirm->GetComponentInChildren<UIConfirm>(true)->ChoiceClick(index);
        Frames(10);
    }
    int Live(std::string_view id) {
        int n = 0;
        for (Animator* a : engine().anim->Live()) n += a->id == id && a->IsActive() ? 1 : 0;
        return n;
    }
};

float LocalY(GameObject& o) { return o.rectTransform()->layoutLocalPosition().y; }

class SampleOverlays : public ::testing::Test {
protected:
    SampleOverlays() : dir(fs::temp_directory_path() / ("bramble-e2e-overlays-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~SampleOverlays() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(SampleOverlays, ThePanelSlidesInOnceAndOutAndItsCanvasGoes) {
    OverlayRun run(dir);
    run.ReadTo(1);
    GameObject& holder = *run.flow().advmode;
    GameObject& bar = run.panel().gameObject();
    EXPECT_FALSE(holder.activeSelf());
    run.panel().SetActive(true);
    run.panel().SetActive(true);
    EXPECT_EQ(run.Live("mv_modepanel"), 1);
    EXPECT_TRUE(holder.activeSelf());
    EXPECT_TRUE(holder.GetComponent<platform::CanvasGroup>()->blocksRaycasts);
    ASSERT_NE(run.panel().definition(), nullptr);
    EXPECT_NE(run.panel().Element("qsave"), nullptr) << "ui_advmode.csv is read when the panel first shows";
    run.Frames(12);
    EXPECT_GT(LocalY(bar), 541.0f);
    EXPECT_LT(LocalY(bar), 609.0f);
    run.Frames(14);
    EXPECT_FLOAT_EQ(LocalY(bar), 540.0f);

    // Out, in again before the canvas went, out: the canvas stays for the second showing.
    run.panel().SetActive(false);
    run.panel().SetActive(false);
    EXPECT_FALSE(holder.GetComponent<platform::CanvasGroup>()->blocksRaycasts);
    run.Frames(6);
    run.panel().SetActive(true);
    run.Frames(40);
    EXPECT_TRUE(holder.activeSelf());
    EXPECT_FLOAT_EQ(LocalY(bar), 540.0f);
    run.panel().SetActive(false);
    run.Frames(20);
    EXPECT_TRUE(holder.activeSelf()) << "kept for the slide";
    run.Frames(10);
    EXPECT_FALSE(holder.activeSelf());
    EXPECT_FLOAT_EQ(LocalY(bar), 610.0f);
    // Volume adjust is not offered: nothing happens, nothing is thrown.
    EXPECT_NO_THROW(run.panel().AdjustVolume());
    // The previous line on the first one: there is none to go back to, nothing happens.
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("prevtxt"));
    run.Frames(60);
    EXPECT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.panel().visible);
}

TEST_F(SampleOverlays, EveryPanelButtonActsAndSlidesTheOthersOut) {
    OverlayRun run(dir);
    run.ReadTo(3);
    UIFlow& flow = run.flow();
    EngineMain& e = run.engine();
    const auto back = [&] {
        flow.ReturnScreen(false);
        run.Frames(30);
        if (!run.adv().shown()) run.adv().AdvGrp_ToggleVis();
        run.Frames(20);
    };
    struct Case {
        const char* button;
        std::function<bool()> done;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"auto", [&] { return e.autoMode; }, [&] { e.SetAutoMode(false); }},
        {"close", [&] { return !run.adv().shown(); }, [&] { run.adv().AdvGrp_ToggleVis(); }},
        {"system", [&] { return flow.top() == flow.sysConfig; }, back},
        {"flowchart", [&] { return flow.top() == flow.flowchart; }, back},
        {"save", [&] { return flow.top() == flow.saveui; }, back},
        {"load", [&] { return flow.top() == flow.loadui; }, back},
        {"backlog", [&] { return flow.top() == flow.backlog && !run.adv().shown(); }, back},
        {"qsave", [&] {
             for (int slot = SaveDataFile::kFirstQuickSlot; slot < SaveDataFile::kFirstQuickSlot + 12; ++slot)
                 if (e.savedata->ExistFileIdx(slot)) return true;
             return false;
         }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        run.OpenPanel();
        ASSERT_TRUE(run.panel().Press(c.button));
        EXPECT_FALSE(run.panel().visible) << "slides out first";
        run.Frames(30);
        EXPECT_TRUE(c.done());
        c.undo();
        run.Frames(30);
    }

    // A guarded action with another screen on top slides the panel out and does nothing.
    run.OpenPanel();
    flow.OpenOptions();
    run.Frames(2);
    ASSERT_TRUE(run.panel().Press("auto"));
    EXPECT_FALSE(run.panel().visible);
    run.Frames(5);
    EXPECT_FALSE(e.autoMode);
    back();

    // The previous line: the panel stays, the line before shows again.
    ASSERT_EQ(flow.top(), flow.adv);
    const std::string before = run.lines.back();
    run.ReadTo(run.lines.size() + 1);
    run.OpenPanel();
    const std::size_t shown = run.lines.size();
    ASSERT_TRUE(run.panel().Press("prevtxt"));
    EXPECT_TRUE(run.panel().visible);
    for (int i = 0; i < 300 && run.lines.size() == shown; ++i) run.Frames(1);
    ASSERT_GT(run.lines.size(), shown);
    EXPECT_EQ(run.lines.back(), before);
}

TEST_F(SampleOverlays, QuickLoadAsksAndGoesBackToTheQuickSave) {
    OverlayRun run(dir);
    run.ReadTo(2);
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("qsave"));
    run.Frames(10);
    const std::string saved = run.lines.back();
    run.ReadTo(run.lines.size() + 2);
    ASSERT_NE(run.lines.back(), saved);
    // "no" keeps the story where it is; "yes" goes back to the saved line.
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("qload"));
    const std::size_t count = run.lines.size();
    run.AnswerPrompt(0);
    run.Frames(30);
    EXPECT_EQ(run.lines.size(), count);
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("qload"));
    run.AnswerPrompt(1);
    for (int i = 0; i < 300 && run.lines.size() == count; ++i) run.Frames(1);
    ASSERT_GT(run.lines.size(), count);
    EXPECT_EQ(run.lines.back(), saved);
}

TEST_F(SampleOverlays, ChoiceJumpsAndWhatAReplayMayNotDo) {
    OverlayRun run(dir);
    run.ReadTo(1);
    EngineMain& e = run.engine();
    // The next choice: the menu of seeds comes up.
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("nextselect"));
    AdvChoice& choice = run.adv().choice();
    const std::size_t before = run.lines.size();
    for (int i = 0; i < 2000 && !(run.adv().hasChoice() && choice.active()); ++i) {
        run.Frames(1);
        if (!run.adv().advtext().empty() && run.adv().textFullyShown()) e.UserInputClick();
    }
    ASSERT_TRUE(run.adv().hasChoice() && choice.active());
    // The garden's lines, between the first line and the choice's scene, were jumped over.
    for (std::size_t i = before; i < run.lines.size(); ++i)
        EXPECT_EQ(run.lines[i].find("Forty-one"), std::string::npos) << run.lines[i];
    choice.MakeChoice(0);
    run.ReadTo(run.lines.size() + 1);

    // In a replay the scene jumps and the quick saves cannot be used; the voice button follows the
    // first voice channel.
    e.scriptRunSingle = true;
    run.OpenPanel();
    for (const char* name : {"prevscene", "nextscene", "qsave", "qload"}) {
        EXPECT_FALSE(run.panel().Element(name)->GetComponent<platform::Button>()->interactable()) << name;
        EXPECT_FALSE(run.panel().Press(name)) << name;
    }
    EXPECT_TRUE(run.panel().Element("nextselect")->GetComponent<platform::Button>()->interactable());
    for (const bool voice : {false, true}) {
        e.achannels[2]->targetActive = voice;
        run.Frames(1);
        EXPECT_EQ(run.panel().Element("voice")->GetComponent<platform::Button>()->interactable(), voice);
    }
    // Past the last choice a replay stays in its script, where the story would go on to the next.
    const std::string script = e.actscr->scrName;
    const auto line = e.actscr->scrCurLine;
    ASSERT_TRUE(run.panel().Press("nextselect"));
    run.Frames(5);
    EXPECT_EQ(e.actscr->scrName, script);
    EXPECT_EQ(e.actscr->scrCurLine, line);
    // The side menu in a replay: no save or load, the selection on "title".
    run.menu().ShowSysMenu(false);
    run.Frames(5);
    EXPECT_FALSE(run.menu().Press("save"));
    EXPECT_FALSE(run.menu().Press("load"));
    EXPECT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), run.menu().Element("title"));
    e.scriptRunSingle = false;
}

TEST_F(SampleOverlays, TheSkipButtonSkipsWhileHeldAndWearsThePressedFrame) {
    OverlayRun run(dir);
    run.ReadTo(2);
    run.OpenPanel();
    UIAdvMode& panel = run.panel();
    UIDefine& def = *panel.definition();
    auto* skipImage = panel.Element("skip")->GetComponent<platform::Image>();
    const std::string label = def.Find("backlog")->param1;
    EXPECT_EQ(skipImage->sprite, def.LabelSprite(label));
    // Held through the pointer (down, then up) on the skip button where it is drawn.
    const platform::RenderPass pass = platform::BuildRenderPass(*run.session->objects().topCamera, 1920, 1080);
    Vector2 at(0, 0);
    for (const platform::DrawItem& item : pass.draws) {
        if (item.objectName != "skip" || !dynamic_cast<const platform::Image*>(item.source)) continue;
        for (const Vector2 c : item.ndc) at = at + Vector2((c.x + 1.0f) / 2.0f * 1920.0f / 4.0f, (c.y + 1.0f) / 2.0f * 1080.0f / 4.0f);
    }
    ASSERT_GT(at.x, 0.0f) << "the skip button is not drawn";
    platform::EventSystem& events = *run.session->objects().eventSystem;
    const std::size_t before = run.lines.size();
    events.SetPointer(at, true);
    run.Frames(1);
    EXPECT_TRUE(panel.skipping);
    for (int i = 0; i < 120; ++i) {
        run.Frames(1);
        if (run.engine().advmain->hasChoice() && run.engine().advmain->choice().active()) break;
    }
    EXPECT_GT(run.lines.size(), before + 1) << "the story skipped while the button was held";
    events.SetPointer(at, false);
    run.Frames(1);
    EXPECT_FALSE(panel.skipping);
    // Skip mode on: the skip button wears the pressed frame; off: the normal one again.
    run.engine().SetSkipMode(1);
    run.Frames(1);
    EXPECT_EQ(skipImage->sprite, def.LabelSprite(label + "_prs"));
    run.engine().StopSkipping();
    run.Frames(1);
    EXPECT_EQ(skipImage->sprite, def.LabelSprite(label));
    // With another screen on top, a press does not hold the skip.
    run.flow().OpenOptions();
    panel.HoldSkipOn();
    EXPECT_FALSE(panel.skipping);
}

TEST_F(SampleOverlays, TheSideMenuSlidesInOnTheStackAndItsButtonsAct) {
    OverlayRun run(dir);
    run.ReadTo(2);
    UIFlow& flow = run.flow();
    UISysMenu& menu = run.menu();
    GameObject& grp = menu.gameObject();
    const std::size_t depth = flow.depth();
    run.engine().achannels[2]->targetActive = false;
    menu.ShowSysMenu();
    menu.ShowSysMenu();
    EXPECT_EQ(flow.depth(), depth + 1) << "pushed once";
    EXPECT_EQ(flow.top(), &grp);
    EXPECT_TRUE(flow.adv->activeInHierarchy()) << "the text window stays under it";
    run.Frames(30);
    EXPECT_FLOAT_EQ(grp.rectTransform()->layoutLocalPosition().x, -960.0f);
    EXPECT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), menu.Element("save"));
    EXPECT_FALSE(menu.Press("playvoice")) << "no voice plays";
    EXPECT_FALSE(menu.Press("savevoice"));
    // Released keys stay with the menu, but for the arrows left and right and Escape.
    ASSERT_TRUE(InputManager::keyFilter);
    for (const auto& [key, kept] : std::vector<std::pair<const char*, bool>>{
             {"Return", true}, {"H", true}, {"F11", true}, {"Left", false}, {"Right", false}, {"Escape", false}})
        EXPECT_EQ(InputManager::keyFilter(key), kept) << key;

    // Cancel: popped, kept for its slide, then gone.
    ASSERT_TRUE(menu.Press("cancel"));
    EXPECT_EQ(flow.depth(), depth);
    EXPECT_FALSE(InputManager::keyFilter);
    run.Frames(20);
    EXPECT_TRUE(grp.activeSelf());
    run.Frames(10);
    EXPECT_FALSE(grp.activeSelf());
    EXPECT_FLOAT_EQ(grp.rectTransform()->layoutLocalPosition().x, -376.0f);

    // The screens it opens take its place on the stack.
    struct Case {
        const char* button;
        GameObject* screen;
    };
    for (const Case& c : std::vector<Case>{{"save", flow.saveui}, {"load", flow.loadui}, {"config", flow.sysConfig}}) {
        SCOPED_TRACE(c.button);
        menu.ShowSysMenu();
        run.Frames(30);
        ASSERT_TRUE(menu.Press(c.button));
        run.Frames(2);
        EXPECT_EQ(flow.top(), c.screen);
        EXPECT_EQ(flow.depth(), depth + 1);
        EXPECT_FALSE(menu.visible);
        flow.ReturnScreen(false);
        run.Frames(30);
        EXPECT_EQ(flow.top(), flow.adv);
        if (!run.adv().shown()) run.adv().AdvGrp_ToggleVis();
    }
}

TEST_F(SampleOverlays, TheTitleFromTheSideMenuAsksAndAutosaves) {
    OverlayRun run(dir);
    run.ReadTo(3);
    UIFlow& flow = run.flow();
    UISysMenu& menu = run.menu();
    menu.ShowSysMenu();
    run.Frames(30);
    // No: the menu stays as it was.
    ASSERT_TRUE(menu.Press("title"));
    run.AnswerPrompt(0);
    EXPECT_EQ(flow.top(), &menu.gameObject());
    EXPECT_TRUE(menu.visible);
    EXPECT_EQ(flow.mode, UIFlow::RunState::game);
    EXPECT_FALSE(run.engine().savedata->ExistFileIdx(SaveDataFile::kAutosaveSlot));
    // Yes: the play so far is autosaved and the title comes, the menu gone from the stack.
    ASSERT_TRUE(menu.Press("title"));
    run.AnswerPrompt(1);
    for (int i = 0; i < 300 && flow.top() != flow.titleMenu; ++i) run.Frames(1);
    EXPECT_TRUE(run.engine().savedata->ExistFileIdx(SaveDataFile::kAutosaveSlot));
    EXPECT_EQ(flow.mode, UIFlow::RunState::title);
    EXPECT_EQ(flow.top(), flow.titleMenu);
    EXPECT_EQ(flow.depth(), 1u);
    EXPECT_FALSE(menu.visible);
    EXPECT_EQ(std::count(flow.stack().begin(), flow.stack().end(), &menu.gameObject()), 0);
    EXPECT_FALSE(menu.visible);
}

TEST_F(SampleOverlays, SceneJumpsVoiceReplayAndTheBookmarksOpener) {
    OverlayRun run(dir);
    run.ReadTo(2);
    EngineMain& e = run.engine();
    // The voice of the line plays again from its start.
    AudioChannel& voice = *e.achannels[2];
    ASSERT_TRUE(voice.targetActive) << "the sample's second line is voiced";
    run.OpenPanel();
    run.Frames(20);
    const float played = voice.pos();
    ASSERT_GT(played, 0.2f);
    ASSERT_TRUE(run.panel().Press("voice"));
    run.Frames(2);
    EXPECT_LT(voice.pos(), played);
    EXPECT_TRUE(voice.targetActive);
    // The bookmark screen is described nowhere: its opener says so once and nothing opens.
    {
        log::Capture capture;
        run.OpenPanel();
        ASSERT_TRUE(run.panel().Press("bookmark"));
        EXPECT_TRUE(capture.contains("voice-bookmark screen"));
        EXPECT_EQ(run.flow().top(), run.flow().adv);
    }
    // The side menu's voice buttons while the voice is meant to play: the replay, the bookmarks'
    // opener.
    run.menu().ShowSysMenu();
    run.Frames(30);
    const float again = voice.pos();
    ASSERT_TRUE(run.menu().Press("playvoice"));
    run.Frames(2);
    EXPECT_LT(voice.pos(), again);
    // (The opener said so once already, from the panel: nothing opens, the menu stays.)
    ASSERT_TRUE(run.menu().Press("savevoice"));
    EXPECT_EQ(run.flow().top(), &run.menu().gameObject());
    run.menu().SetActive(false);
    run.Frames(30);
    // The next scene is the chapter "1-2"; the previous one from there the prologue again.
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("nextscene"));
    run.Frames(5);
    EXPECT_EQ(e.actscr->chaptername, "1-2");
    run.ReadTo(run.lines.size() + 1);
    run.OpenPanel();
    ASSERT_TRUE(run.panel().Press("prevscene"));
    run.Frames(5);
    EXPECT_EQ(e.actscr->chaptername, "prologue");
}

TEST_F(SampleOverlays, ThePadOpensAndClosesBoth) {
    OverlayRun run(dir);
    run.ReadTo(1);
    std::set<std::int32_t> down;
    PadMap::SetJoystickSource([&down](std::int32_t b) { return down.count(b) > 0; });
    const auto tap = [&](std::int32_t button) {
        down.insert(button);
        run.Frames(1);
        down.erase(button);
        run.Frames(4);
    };
    constexpr std::int32_t kOption = 3;  // the Y button
    // Option opens the side menu and leaves it open in the frame it opened; Option again closes it.
    tap(kOption);
    EXPECT_TRUE(run.menu().visible);
    run.Frames(30);
    EXPECT_TRUE(run.menu().visible);
    tap(kOption);
    EXPECT_FALSE(run.menu().visible);
    run.Frames(30);
    // Up slides the mode panel in, Down out.
    tap(PadMap::kDpadUp);
    EXPECT_TRUE(run.panel().visible);
    run.Frames(30);
    tap(PadMap::kDpadDown);
    EXPECT_FALSE(run.panel().visible);
    // The pad walks the bar's buttons and presses the selected one: from the backlog button
    // (selected at first) right to auto.
    tap(PadMap::kDpadUp);
    run.Frames(30);
    ASSERT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), run.panel().Element("backlog"));
    tap(PadMap::kDpadRight);
    EXPECT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), run.panel().Element("auto"));
    constexpr std::int32_t kEnter = 1;  // the B button
    tap(kEnter);
    EXPECT_TRUE(run.engine().autoMode);
    EXPECT_FALSE(run.panel().visible);
    run.engine().SetAutoMode(false);
    run.Frames(30);
    // In the side menu, down from "save" to "load", which opens the load screen.
    tap(kOption);
    run.Frames(30);
    tap(PadMap::kDpadDown);
    EXPECT_EQ(platform::EventSystem::current()->currentSelectedGameObject(), run.menu().Element("load"));
    tap(kEnter);
    EXPECT_EQ(run.flow().top(), run.flow().loadui);
    run.flow().ReturnScreen(false);
    run.Frames(30);
    // Enter held on the panel's selected skip button skips read lines (and every line with
    // holdSkipAll on).
    run.engine().prefs->holdSkipAll.value = true;
    tap(PadMap::kDpadUp);
    run.Frames(30);
    platform::EventSystem::current()->SetSelectedGameObject(run.panel().Element("skip"));
    const std::size_t before = run.lines.size();
    down.insert(kEnter);
    for (int i = 0; i < 200 && run.lines.size() < before + 2; ++i) {
        platform::EventSystem::current()->SetSelectedGameObject(run.panel().Element("skip"));
        run.Frames(1);
    }
    down.erase(kEnter);
    EXPECT_GE(run.lines.size(), before + 2) << "held Enter on the skip button skipped";
    PadMap::SetJoystickSource(nullptr);
}

}  // namespace
}  // namespace bramble
