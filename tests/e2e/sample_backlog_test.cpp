// The backlog screen over the sample through the real engine: the wheel opens it at the newest
// lines, scrolling by wheel, keys, pad and drag, the jump back to a line (the story goes on from
// there with its background and voice), voice replay and bookmarks, the text fit.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/audio/audio_channel.h"
#include "media/image/image_obj.h"
#include "menus/ui_backlog.h"
#include "platform/input_state.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The backlog's system voice, by either of the two system voice characters.
bool IsBacklogVoice(const std::string& name) { return name == "system/1/backlog" || name == "system/2/backlog"; }

struct BacklogRun {
    std::vector<std::string> lines;
    std::vector<std::string> backgrounds;  // the background when each line showed
    std::unique_ptr<HeadlessSession> session;
    platform::InputState input;
    std::set<std::int32_t> padDown;

    BacklogRun(const fs::path& saveDir, std::int32_t lang) {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = lang;
        options.saveDir = saveDir.string();
        options.maxFrames = 20000;
        options.choices = {1};
        SessionDevices devices;
        devices.interactive = true;  // the test is the reader
        session = std::make_unique<HeadlessSession>(
            options,
            [this](const std::string& l) {
                lines.push_back(l);
                const ImageObj* bg = engine().bgIObj.get();
                backgrounds.push_back(bg ? bg->txid().value_or("") : "");
            },
            std::move(devices));
        InputManager::SetInput(&input);
        PadMap::SetJoystickSource([this](std::int32_t b) { return padDown.count(b) != 0; });
    }
    ~BacklogRun() {
        InputManager::SetInput(nullptr);
        PadMap::SetJoystickSource(nullptr);
    }
    EngineMain& engine() const { return session->engine(); }
    UIFlow& flow() const { return *session->objects().uiflow; }
    UIAdv& adv() const { return *session->objects().advmain; }
    UIBacklog& backlog() const { return *session->objects().backlog; }
    bool BacklogOnTop() const { return flow().top() == flow().backlog; }

    void Frame(const std::function<void(platform::InputState&)>& feed = nullptr) {
        input.BeginFrame();
        if (feed) feed(input);
        ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Reads on, a click once each line is whole, until `count` lines have shown.
    void ReadTo(std::size_t count) {
        engine().prefs->textSpeed.value = 100;
        for (int i = 0; i < 20000 && lines.size() < count; ++i) {
            Frame();
            if (lines.empty()) session->PressOnTitle("continue");  // as the reader would
            if (flow().advOnTop() && !adv().advtext().empty() && adv().textFullyShown()) engine().UserInputClick();
        }
        ASSERT_EQ(lines.size(), count);
        Frames(30);
    }
    // The backlog as the text window asks for it (0.2 s, then the fade).
    void Open() {
        adv().AdvOpenBacklog();
        Frames(20);
        ASSERT_TRUE(BacklogOnTop());
    }
    void Key(const char* key) {
        Frame([key](platform::InputState& in) {
            in.KeyDown(key);
            in.KeyUp(key);
        });
    }
    void Pad(std::int32_t button, int frames) {
        padDown.insert(button);
        Frames(frames);
        padDown.erase(button);
        Frames(3);  // the release passes the debounce, then the screen reads it
    }
    // Replaces the backlog by `count` plain lines "line 0".. (speaker "A" on even ones).
    void FillBacklog(int count) {
        engine().backlog->Clear();
        for (int i = 0; i < count; ++i)
            engine().backlog->AddEntrySnapshot(BacklogEntry(i % 2 ? "" : "【A】", "line " + std::to_string(i)));
    }
    // In game on the first line, then the backlog over `count` plain lines.
    void OpenOver(int count) {
        ReadTo(1);
        FillBacklog(count);
        Open();
    }
    std::string FrameText(int frame) const {
        const UIBacklog::MsgFrame& f = backlog().frames()[static_cast<std::size_t>(frame)];
        return f.msgtxt ? f.msgtxt->text() : "";
    }
};

class SampleBacklog : public ::testing::Test {
protected:
    SampleBacklog() : dir(fs::temp_directory_path() / ("bramble-e2e-backlog-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~SampleBacklog() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(SampleBacklog, TheWheelOpensItAndATapGoesBackToThatLine) {
    BacklogRun run(dir, 0);
    run.ReadTo(8);
    ASSERT_NE(run.backgrounds[1], run.backgrounds[7]) << "the evening has a background of its own";
    // A notch up opens the backlog at the newest five lines, the oldest of them at the top.
    run.Frame([](platform::InputState& in) { in.Wheel(1.0f); });
    run.Frames(20);
    ASSERT_TRUE(run.BacklogOnTop());
    UIBacklog& backlog = run.backlog();
    EXPECT_EQ(backlog.idxBegin(), 3);
    EXPECT_EQ(backlog.cursorIdx(), 0);
    ASSERT_NE(backlog.scrollbar(), nullptr);
    EXPECT_FLOAT_EQ(backlog.scrollbar()->value(), 0.0f);
    EXPECT_EQ(run.FrameText(4), "Grandpa, why do you keep this old greenhouse at all?");
    EXPECT_EQ(backlog.frames()[4].nametxt->text(), "Mina");
    // The backlog's own system voice.
    EXPECT_TRUE(IsBacklogVoice(run.engine().achannels.voice0->fn.value_or("")));
    // Two notches further up: Mina's first line is in the top frame.
    run.Frame([](platform::InputState& in) { in.Wheel(1.0f); });
    run.Frame([](platform::InputState& in) { in.Wheel(1.0f); });
    EXPECT_EQ(backlog.idxBegin(), 1);
    EXPECT_NEAR(backlog.scrollbar()->value(), 1.0f - 1.0f / 3.0f, 1e-5);
    EXPECT_EQ(run.FrameText(0), "Grandpa, the water is coming in! The seedlings will drown!");
    // A tap on it: the screen closes, everything fades, and 1 s later the line is back with its
    // background and voice, and the story goes on from there.
    platform::PointerEventData tap;
    backlog.frames()[0].msgtxt->gameObject().GetComponent<BacklogMessage>()->OnPointerClick(tap);
    EXPECT_TRUE(tap.used());
    run.Frames(90);
    EXPECT_TRUE(run.flow().advOnTop());
    EXPECT_EQ(run.adv().advtext(), "Grandpa, the water is coming in! The seedlings will drown!");
    EXPECT_EQ(run.engine().bgIObj->txid().value_or(""), run.backgrounds[1]);
    EXPECT_EQ(run.engine().achannels.voice0->fn.value_or(""), "mina/mina_001");
    EXPECT_EQ(run.engine().backlog->entries.size(), 2u) << "the lines after it are dropped";
    const std::size_t shown = run.lines.size();
    run.ReadTo(shown + 1);
    EXPECT_EQ(run.lines.back(), "【Tomas】Then we carry them to the shed, one tray at a time.");
}

TEST_F(SampleBacklog, ScrollingByTheListsLength) {
    BacklogRun run(dir, 0);
    run.ReadTo(1);
    UIBacklog& backlog = run.backlog();
    struct Case {
        int count;
        int distance;
        bool exit;
        int idx;      // idxBegin after the scroll
        bool closes;
    };
    // Each case starts from a fresh opening at the newest entries.
    const std::vector<Case> cases = {
        {12, 1, true, 7, true},    // one past the newest closes
        {12, 4, false, 7, false},  // Page Down at the end stays
        {12, -4, false, 3, false}, {12, -9, true, 0, false}, {12, -1, true, 6, false},
        {6, 1, true, 1, true},     {6, -1, false, 0, false},
        {5, 1, true, 0, true},     {5, -1, true, 0, false},
        // Short lists close on the same direction as full ones.
        {3, 1, true, 0, true},     {3, -1, true, 0, false},  {3, 4, false, 0, false},
        {0, 1, true, 0, true},     {0, -4, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " entries, " + std::to_string(c.distance) + (c.exit ? " exit" : ""));
        run.FillBacklog(c.count);
        run.Open();
        EXPECT_EQ(backlog.idxBegin(), std::max(c.count - 5, 0));
        EXPECT_FLOAT_EQ(backlog.scrollbar()->value(), c.count < 6 ? 1.0f : 0.0f);
        for (int i = 0; i < UIBacklog::kFrames; ++i) {
            EXPECT_EQ(backlog.frames()[static_cast<std::size_t>(i)].root->activeSelf(), i < c.count) << i;
            if (i < c.count) {
                EXPECT_EQ(run.FrameText(i), "line " + std::to_string(std::max(c.count - 5, 0) + i));
            }
        }
        backlog.Scroll(c.distance, c.exit);
        EXPECT_EQ(backlog.idxBegin(), c.idx);
        run.Frames(10);
        EXPECT_EQ(!run.BacklogOnTop(), c.closes);
        if (!c.closes) {
            const float span = c.count > 5 ? static_cast<float>(c.count - 5) : 1.0f;
            EXPECT_NEAR(backlog.scrollbar()->value(), 1.0f - static_cast<float>(c.idx) / span, 1e-5);
            if (c.count > 0) {
                EXPECT_EQ(run.FrameText(0), "line " + std::to_string(c.idx));
            }
            run.flow().ReturnScreen(false);
            run.Frames(10);
        }
        ASSERT_TRUE(run.flow().advOnTop());
    }
    // The scrollbar moves the list, rounding halves to even.
    run.FillBacklog(12);
    run.Open();
    for (const auto& [value, idx] : std::vector<std::pair<float, int>>{{1.0f, 0}, {0.5f, 4}, {1.0f - 2.5f / 7.0f, 2}, {0.0f, 7}}) {
        backlog.scrollbar()->SetValue(value);
        EXPECT_EQ(backlog.idxBegin(), idx) << value;
    }
}

TEST_F(SampleBacklog, KeysWheelAndPad) {
    BacklogRun run(dir, 0);
    run.OpenOver(12);
    UIBacklog& backlog = run.backlog();
    run.Key("PageUp");
    EXPECT_EQ(backlog.idxBegin(), 3);
    run.Key("PageDown");
    run.Key("PageDown");
    EXPECT_EQ(backlog.idxBegin(), 7);
    EXPECT_TRUE(run.BacklogOnTop()) << "Page Down does not close";
    // Up at the top frame scrolls toward older lines; Down walks the cursor to the bottom frame,
    // and one more past the newest closes.
    run.Key("Up");
    EXPECT_EQ(backlog.idxBegin(), 6);
    EXPECT_EQ(backlog.cursorIdx(), 0);
    for (int i = 0; i < 4; ++i) run.Key("Down");
    EXPECT_EQ(backlog.cursorIdx(), 4);
    run.Key("Down");
    EXPECT_EQ(backlog.idxBegin(), 7);
    run.Key("Down");
    run.Frames(10);
    EXPECT_TRUE(run.flow().advOnTop());
    EXPECT_EQ(run.lines.size(), 1u) << "the key that closed the backlog did not also advance";

    // A held trigger steps at once, again after the repeat delay, then at the repeat rate.
    run.Open();
    run.Pad(PadMap::kLeftTrigger, 30);  // 0.5 s: steps at 0, 0.4 and 0.48 s
    EXPECT_EQ(backlog.idxBegin(), 4);
    run.padDown.insert(PadMap::kRightTrigger);
    run.Frames(3);
    UIDefine::UIElement* skipIcon = run.adv().windowDefinition()->Find("skip");
    ASSERT_NE(skipIcon, nullptr);
    EXPECT_FALSE(skipIcon->obj->activeSelf()) << "the held trigger scrolls the backlog, it does not skip under it";
    run.padDown.erase(PadMap::kRightTrigger);
    run.Frames(3);
    EXPECT_EQ(backlog.idxBegin(), 5);
    EXPECT_TRUE(run.BacklogOnTop()) << "the triggers do not close";
    // The wheel turned down past the newest closes, and the notch is not a click as well.
    for (int i = 0; i < 3; ++i) run.Frame([](platform::InputState& in) { in.Wheel(-1.0f); });
    run.Frames(10);
    EXPECT_TRUE(run.flow().advOnTop());
    EXPECT_EQ(run.lines.size(), 1u);
    // A short list: the Down key past its last line closes it too.
    run.FillBacklog(3);
    run.Open();
    run.Key("Down");
    run.Key("Down");
    EXPECT_EQ(backlog.cursorIdx(), 2);
    EXPECT_TRUE(run.BacklogOnTop());
    run.Key("Down");
    run.Frames(10);
    EXPECT_TRUE(run.flow().advOnTop());
}

TEST_F(SampleBacklog, TheCursorStaysOnTheLinesShown) {
    BacklogRun run(dir, 0);
    run.ReadTo(3);
    UIBacklog& backlog = run.backlog();
    run.Open();
    // Three lines: the pad cursor stops at the third frame, and Enter replays that line's voice.
    for (int i = 0; i < 4; ++i) run.Pad(PadMap::kDpadDown, 1);
    EXPECT_EQ(backlog.cursorIdx(), 2);
    run.Pad(1, 1);  // the pad's Enter (button B)
    EXPECT_TRUE(IsBacklogVoice(run.engine().achannels.voice0->fn.value_or("")))
        << "the replay leaves the current voice's name as it was";
    EXPECT_TRUE(run.engine().achannels.voice0->active());
    // An empty backlog: nothing to replay, bookmark or go back to.
    run.flow().ReturnScreen(false);
    run.Frames(10);
    run.FillBacklog(0);
    run.Open();
    for (int i = 0; i < 3; ++i) run.Pad(PadMap::kDpadDown, 1);
    EXPECT_EQ(backlog.cursorIdx(), 0);
    run.Pad(1, 1);
    run.Pad(PadMap::kDpadRight, 1);
    backlog.JumpLine(0);
    run.Frames(80);
    EXPECT_TRUE(run.BacklogOnTop());
    EXPECT_FALSE(run.engine().voicebookmark->entry.has_value());
}

TEST_F(SampleBacklog, VoiceReplayAndBookmarks) {
    BacklogRun run(dir, 0);
    run.ReadTo(1);
    UIBacklog& backlog = run.backlog();
    EngineMain& e = run.engine();
    e.backlog->Clear();
    BacklogEntry both("【Mina】", "Two voices.");
    both.aud[2].fn = "mina/mina_001";  // voice channel 0
    both.aud[4].fn = "tomas/tomas_001";  // voice channel 2
    e.backlog->AddEntrySnapshot(both);
    BacklogEntry second("【Tomas】", "Only voice channel 1.");
    second.aud[3].fn = "tomas/tomas_001";
    e.backlog->AddEntrySnapshot(second);
    run.Open();
    AudioChannel& v0 = *e.achannels.voice0;
    AudioChannel& v2 = *e.achannels.voice2;
    v0.SetMeta(std::string("current/line"));
    v2.SetMeta(std::nullopt);
    backlog.VoiceReplay(0);
    EXPECT_TRUE(v0.active());
    EXPECT_TRUE(v2.active());
    EXPECT_EQ(v0.fn.value_or(""), "current/line");
    EXPECT_FALSE(v2.fn.has_value());
    // The frames' buttons: replay where a voice is, bookmark only with voice channel 0.
    EXPECT_TRUE(backlog.frames()[0].voice->activeSelf());
    EXPECT_TRUE(backlog.frames()[0].bookmark->activeSelf());
    EXPECT_TRUE(backlog.frames()[1].voice->activeSelf());
    EXPECT_FALSE(backlog.frames()[1].bookmark->activeSelf());
    // Without a voice on channel 0 nothing is kept; with one the entry is kept and the voice
    // bookmark screen is asked for (which is not made: said once).
    log::Capture capture;
    backlog.BookmarkVoice(1);
    EXPECT_FALSE(e.voicebookmark->entry.has_value());
    run.Pad(PadMap::kDpadRight, 1);  // the cursor is on the first frame
    ASSERT_TRUE(e.voicebookmark->entry.has_value());
    EXPECT_EQ(e.voicebookmark->entry->text(), "Two voices.");
    EXPECT_TRUE(capture.contains("There is no voice-bookmark screen"));
    // Opening the backlog again lets the bookmark go.
    run.flow().ReturnScreen(false);
    run.Frames(10);
    run.Open();
    EXPECT_FALSE(e.voicebookmark->entry.has_value());
}

TEST_F(SampleBacklog, ItsFlowchartButtonOpensTheFlowchartAndTheBackActionReturns) {
    BacklogRun run(dir, 0);
    run.ReadTo(3);
    run.Open();
    UIDefine::UIElement* button = run.backlog().definition()->Find("flowchart");
    ASSERT_NE(button, nullptr);
    button->obj->GetComponent<platform::Button>()->onClick.Invoke();
    run.Frames(20);
    EXPECT_EQ(run.flow().top(), run.flow().flowchart);
    run.flow().ReturnScreen(true);
    run.Frames(20);
    ASSERT_TRUE(run.BacklogOnTop());
    EXPECT_EQ(run.FrameText(2), "Then we carry them to the shed, one tray at a time.");
    run.flow().ReturnScreen(true);
    run.Frames(20);
    EXPECT_TRUE(run.flow().advOnTop());
    EXPECT_TRUE(run.adv().shown());
}

TEST_F(SampleBacklog, DragAndInertia) {
    BacklogRun run(dir, 0);
    run.OpenOver(12);
    UIBacklog& backlog = run.backlog();
    const float row = UIEnvironment::screenSize.y / 1080.0f * backlog.framedistance;
    ASSERT_GT(row, 0.0f);
    // Dragging down shows older lines: 2.5 rows round to 2, 3.5 to 4 (halves to even).
    backlog.BeginDrag();
    backlog.Drag(100.0f - 2.5f * row, 100.0f, -10.0f);
    EXPECT_EQ(backlog.idxBegin(), 5);
    backlog.Drag(100.0f - 3.5f * row, 100.0f, -10.0f);
    EXPECT_EQ(backlog.idxBegin(), 3);
    backlog.Drag(100.0f - 30.0f * row, 100.0f, 0.0f);
    EXPECT_EQ(backlog.idxBegin(), 0);
    EXPECT_FLOAT_EQ(backlog.inertialScrollSpeed(), 0.0f);
    backlog.EndDrag();
    run.Frames(2);
    EXPECT_FALSE(backlog.inertialScrollOngoing()) << "no speed: the inertia stops at once";
    EXPECT_EQ(backlog.idxBegin(), 0);
    // A fling upward slows by 10000 a second and carries the list on; past the newest it closes.
    backlog.BeginDrag();
    backlog.Drag(100.0f + row, 100.0f, row / 3.0f);  // about 3.4 rows more
    EXPECT_EQ(backlog.idxBegin(), 1);
    EXPECT_GT(backlog.inertialScrollSpeed(), 0.0f);
    backlog.EndDrag();
    for (int i = 0; i < 120 && backlog.inertialScrollOngoing(); ++i) run.Frame();
    EXPECT_FALSE(backlog.inertialScrollOngoing());
    EXPECT_GT(backlog.idxBegin(), 1);
    EXPECT_TRUE(run.BacklogOnTop()) << "a gentle fling stops before the newest";
    backlog.BeginDrag();
    backlog.Drag(100.0f + row, 100.0f, row * 4.0f);
    backlog.EndDrag();
    run.Frames(60);
    EXPECT_TRUE(run.flow().advOnTop()) << "a strong fling past the newest closes";
    // No frame step: a drag does nothing rather than divide by it.
    run.Open();
    const float step = backlog.framedistance;
    backlog.framedistance = 0.0f;
    backlog.BeginDrag();
    backlog.Drag(500.0f, 100.0f, 50.0f);
    backlog.EndDrag();
    run.Frames(2);
    EXPECT_EQ(backlog.idxBegin(), 7);
    EXPECT_FALSE(backlog.inertialScrollOngoing());
    backlog.framedistance = step;
}

TEST_F(SampleBacklog, LongEnglishLinesShrinkJapaneseOnesDoNot) {
    const std::string longLine(420, 'w');
    struct Case {
        std::int32_t lang;
        bool shrinks;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.lang);
        BacklogRun run(dir, c.lang);
        run.ReadTo(1);
        UIBacklog& backlog = run.backlog();
        run.engine().backlog->Clear();
        run.engine().backlog->AddEntrySnapshot(BacklogEntry("", "short"));
        run.engine().backlog->AddEntrySnapshot(BacklogEntry("", longLine));
        run.Open();
        const platform::Text& shortText = *backlog.frames()[0].msgtxt;
        const platform::Text& longText = *backlog.frames()[1].msgtxt;
        EXPECT_FLOAT_EQ(shortText.characterSpacing(), 0.0f);
        if (c.shrinks) {
            EXPECT_LT(longText.characterSpacing(), 0.0f);
            EXPECT_LE(longText.fontSize(), 49);
            EXPECT_TRUE(longText.preferredHeight() < 180.0f || longText.fontSize() == 38);
        } else {
            EXPECT_FLOAT_EQ(longText.characterSpacing(), 0.0f);
            EXPECT_EQ(longText.fontSize(), shortText.fontSize());
        }
    }
}

}  // namespace
}  // namespace bramble
