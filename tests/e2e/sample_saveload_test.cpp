// The sample's load and save screens through the real engine, with the test as the reader: the
// save screen's autosave row, a new slot, saving into it, overwriting after the prompt, deleting
// by the slid-open button and (asking first) by focus, the quick-save rows; loading in game after
// the prompt and from the title without one, the story going on from the saved line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "menus/ui_saveload.h"
#include "menus/ui_title.h"
#include "platform/input_state.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "state/backlog.h"
#include "state/save_data_file.h"
#include "ui/input_manager.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_confirm.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

// The sample played with the test as the reader: it presses the title's continue and clicks each
// line once it is whole.
struct Reader {
    std::vector<std::string> lines;
    std::unique_ptr<HeadlessSession> session;
    bool continued = false;

    explicit Reader(const fs::path& saveDir) {
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = saveDir.string();
        options.maxFrames = 40000;
        SessionDevices devices;
        devices.interactive = true;
        session = std::make_unique<HeadlessSession>(options, [this](const std::string& l) { lines.push_back(l); },
                                                    std::move(devices));
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    UIAdv& adv() { return *session->objects().advmain; }
    SaveDataFile& saves() { return *engine().savedata; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    // Reads on until `count` lines have been shown, then lets the last one settle.
    void ReadTo(std::size_t count) {
        for (int guard = 0; lines.size() < count; ++guard) {
            ASSERT_LT(guard, 30000) << "the story stopped at " << lines.size() << " lines";
            ASSERT_FALSE(session->Step().has_value()) << session->message();
            if (!lines.empty()) engine().prefs->textSpeed.value = 100;
            // The title comes first: the reader presses its "continue" (a new game).
            UITitle* title = session->objects().title;
            if (lines.empty() && !continued && engine().lateLoadDone() && flow().top() == flow().titleMenu && title)
                continued = title->Press("continue");
            if (flow().advOnTop() && !adv().advtext().empty() && adv().textFullyShown()) engine().UserInputClick();
        }
        Frames(30);
    }
    template <class T>
    T& Screen() {
        T* s = flow().saveui->GetComponent<T>();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    UIConfirm& confirm() { return *flow().sysConfirm->GetComponentInChildren<UIConfirm>(true); }
    bool Asking() const { return session->objects().uiflow->sysConfirm->activeInHierarchy(); }
    static void Press(platform::GameObject* o) {
        ASSERT_NE(o, nullptr);
        auto* b = o->GetComponent<platform::Button>();
        ASSERT_NE(b, nullptr) << o->name();
        b->Click();
    }
    void PressRow(UILoadSave& screen, std::size_t row) {
        ASSERT_LT(row, screen.items.size());
        Press(screen.items[row].grp->Find("frame"));
        Frames(2);
    }
};

std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SampleSaveLoad : public ::testing::Test {
protected:
    SampleSaveLoad() : dir(fs::temp_directory_path() / ("bramble-e2e-saveload-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~SampleSaveLoad() override { fs::remove_all(dir); }
    fs::path Slot(int n) const { return dir / "SaveData" / SaveDataFile::NameSaveStr(n); }
    fs::path dir;
};

TEST_F(SampleSaveLoad, SaveIntoANewSlotOverwriteAfterThePromptAndDelete) {
    Reader r(dir);
    r.ReadTo(3);
    r.flow().OpenSaveMenu();
    r.Frames(20);
    UISave& save = r.Screen<UISave>();
    EXPECT_TRUE(save.isActiveAndEnabled());
    EXPECT_FALSE(r.Screen<UILoad>().enabled());
    EXPECT_EQ(r.flow().top(), r.flow().saveui);
    // No save yet: opening made the autosave, shown dimmed as row 0, which cannot be saved over.
    ASSERT_TRUE(fs::exists(Slot(0)));
    ASSERT_EQ(save.items.size(), 1u);
    EXPECT_TRUE(save.items[0].present);
    EXPECT_FLOAT_EQ(save.items[0].canvasgrp->alpha, 0.5f);
    EXPECT_FALSE(save.items[0].delbtn->activeSelf());
    EXPECT_EQ(save.items[0].kind->text(), "AUTO");
    const auto autosaved = Bytes(Slot(0));
    r.PressRow(save, 0);
    EXPECT_FALSE(r.Asking());
    EXPECT_EQ(Bytes(Slot(0)), autosaved);

    // The new-slot button adds one empty row at the end and scrolls to it.
    ASSERT_NE(save.newSlotButton, nullptr);
    EXPECT_TRUE(save.newSlotButton->gameObject().activeSelf());
    ASSERT_TRUE(save.newSlotButton->IsInteractable());
    Reader::Press(&save.newSlotButton->gameObject());
    ASSERT_EQ(save.items.size(), 2u);
    EXPECT_FALSE(save.newSlotButton->IsInteractable());
    EXPECT_EQ(save.items[1].date->text(), "---------- --:--");
    EXPECT_EQ(save.items[1].text->text(), "---");
    EXPECT_FLOAT_EQ(save.items[1].canvasgrp->alpha, 1.0f);
    EXPECT_FLOAT_EQ(save.saveArea->RelativePos(), 1.0f);

    // Saving into the empty row asks nothing.
    r.PressRow(save, 1);
    EXPECT_FALSE(r.Asking());
    ASSERT_TRUE(fs::exists(Slot(1))) << r.saves().lastError();
    ASSERT_EQ(save.items.size(), 2u);
    const UILoadSave::SaveItem& row = save.items[1];
    EXPECT_TRUE(row.present);
    EXPECT_TRUE(std::regex_match(row.date->text(), std::regex(R"(\d{4}-\d\d-\d\d  \d\d:\d\d)"))) << row.date->text();
    // The line's message (the printed line puts its speaker before it).
    const std::string& shown = r.lines.back();
    ASSERT_FALSE(row.text->text().empty());
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), row.text->text().size())), row.text->text());
    ASSERT_NE(row.thumb->sprite, nullptr);
    EXPECT_EQ(row.thumb->sprite->texture->width(), 322);
    EXPECT_EQ(row.thumb->sprite->texture->height(), 181);
    EXPECT_TRUE(row.thumb->gameObject().activeSelf());
    EXPECT_FALSE(save.emptySlotAtEnd);
    EXPECT_TRUE(save.newSlotButton->IsInteractable());

    // Overwriting asks: no leaves the file alone, yes writes it again.
    const auto first = Bytes(Slot(1));
    r.PressRow(save, 1);
    ASSERT_TRUE(r.Asking());
    EXPECT_EQ(r.confirm().message, Prompt::dialog_rewrite);
    r.confirm().ChoiceClick(0);
    r.Frames(30);
    EXPECT_EQ(Bytes(Slot(1)), first);
    r.PressRow(save, 1);
    ASSERT_TRUE(r.Asking());
    r.confirm().ChoiceClick(1);
    r.Frames(30);
    EXPECT_NE(Bytes(Slot(1)), first);

    // The autosave row never slides open; a slid-open row's delete button deletes at once.
    platform::PointerEventData drag;
    drag.delta = platform::Vector2(-250.0f, 0.0f);
    save.items[0].slot->OnDrag(drag);
    EXPECT_FLOAT_EQ(save.items[0].slot->x(), 0.0f);
    SaveDataSlot& slot = *save.items[1].slot;
    slot.OnDrag(drag);
    EXPECT_FLOAT_EQ(slot.x(), -250.0f);
    slot.OnEndDrag(drag);
    r.Frames(20);
    EXPECT_FLOAT_EQ(slot.x(), SaveDataSlot::kOpen);
    Reader::Press(save.items[1].delbtn);
    EXPECT_FALSE(r.Asking());
    EXPECT_FALSE(fs::exists(Slot(1)));
    EXPECT_EQ(save.items.size(), 1u) << "the list shortens when its last slot goes";

    // Reached by focus while its frame covers it, the delete button asks first.
    Reader::Press(&save.newSlotButton->gameObject());
    r.PressRow(save, 1);
    ASSERT_TRUE(fs::exists(Slot(1)));
    Reader::Press(save.items[1].delbtn);
    ASSERT_TRUE(r.Asking());
    EXPECT_EQ(r.confirm().message, Prompt::dialog_delete);
    r.confirm().ChoiceClick(0);
    r.Frames(30);
    EXPECT_TRUE(fs::exists(Slot(1)));
    Reader::Press(save.items[1].delbtn);
    r.confirm().ChoiceClick(1);
    r.Frames(30);
    EXPECT_FALSE(fs::exists(Slot(1)));

    // Closing shows the story again where it was.
    save.Close();
    r.Frames(30);
    EXPECT_TRUE(r.flow().advOnTop());
    EXPECT_FALSE(r.flow().saveui->activeSelf());
}

TEST_F(SampleSaveLoad, QuickSaveRowsAreListedButNeverSavedIntoAndNewSlotsSkipThem) {
    Reader r(dir);
    r.ReadTo(2);
    // Manual saves up to 23, and two quick saves.
    for (int n : {0, 5, 23}) ASSERT_TRUE(r.saves().SaveFile(n));
    ASSERT_TRUE(r.saves().SaveQsave());
    ASSERT_TRUE(r.saves().SaveQsave());
    r.flow().OpenSaveMenu();
    r.Frames(20);
    UISave& save = r.Screen<UISave>();
    ASSERT_EQ(save.items.size(), 26u);  // 0 .. 25
    EXPECT_EQ(save.items[24].kind->text(), "QUICK");
    EXPECT_TRUE(save.items[24].present);
    EXPECT_FLOAT_EQ(save.items[24].canvasgrp->alpha, 0.5f);
    EXPECT_FLOAT_EQ(save.items[3].canvasgrp->alpha, 1.0f) << "an empty row of the reader's own";
    const auto quick = Bytes(Slot(24));
    r.PressRow(save, 24);
    EXPECT_FALSE(r.Asking());
    EXPECT_EQ(Bytes(Slot(24)), quick);
    // The new slot lands past the quick saves, at 36.
    Reader::Press(&save.newSlotButton->gameObject());
    ASSERT_EQ(save.items.size(), 37u);
    r.PressRow(save, 36);
    EXPECT_TRUE(fs::exists(Slot(36)));
    EXPECT_FALSE(fs::exists(Slot(26)));
    // The load screen lists the quick saves as rows that load.
    save.OpenLoadMenu();
    UILoad& load = r.Screen<UILoad>();
    ASSERT_TRUE(load.isActiveAndEnabled());
    EXPECT_FALSE(save.enabled());
    ASSERT_EQ(load.items.size(), 37u);
    EXPECT_FLOAT_EQ(load.items[24].canvasgrp->alpha, 1.0f);
    EXPECT_FLOAT_EQ(load.items[26].canvasgrp->alpha, 0.5f);
    EXPECT_FALSE(load.items[26].delbtn->activeSelf());
    // The wheel over the list scrolls it a row a notch (up from the end, where the new slot was).
    platform::EventSystem& events = *r.session->objects().eventSystem;
    events.SetPointer(platform::Vector2(960, 460), false);
    r.Frames(1);
    const float top = load.saveArea->Offset();
    ASSERT_GT(top, UILoadSave::kRowStep);
    events.AddScroll(1.0f);
    r.Frames(1);
    EXPECT_FLOAT_EQ(load.saveArea->Offset(), top - UILoadSave::kRowStep);
    EXPECT_EQ(r.flow().top(), r.flow().saveui) << "the wheel is the list's, not the backlog's";
    // Once slot 99 exists no slot can be added.
    ASSERT_TRUE(r.saves().SaveFile(99));
    load.OpenSaveMenu();
    ASSERT_TRUE(save.isActiveAndEnabled());
    EXPECT_EQ(save.items.size(), 100u);
    EXPECT_FALSE(save.newSlotButton->IsInteractable());
}

TEST_F(SampleSaveLoad, PageKeysKeepTheOnePageAndWithShiftSwitchBetweenTheScreens) {
    Reader r(dir);
    r.ReadTo(2);
    platform::InputState keys;
    InputManager::SetInput(&keys);
    const auto press = [&](std::vector<std::string> held) {
        keys.BeginFrame();
        for (const std::string& k : held) keys.KeyDown(k);
        r.Frames(1);
        keys.BeginFrame();
        for (const std::string& k : held) keys.KeyUp(k);
        r.Frames(10);
    };
    r.flow().OpenSaveMenu();
    r.Frames(20);
    UISave& save = r.Screen<UISave>();
    UILoad& load = r.Screen<UILoad>();
    press({"Page Down"});
    press({"Page Up"});
    EXPECT_TRUE(save.isActiveAndEnabled());
    EXPECT_EQ(save.page, 0);
    press({"Left Shift", "Page Down"});  // the next screen: the load screen
    EXPECT_TRUE(load.isActiveAndEnabled());
    EXPECT_FALSE(save.enabled());
    EXPECT_EQ(r.flow().top(), r.flow().saveui);
    press({"Right Shift", "Page Up"});  // the previous one: the save screen (in game)
    EXPECT_TRUE(save.isActiveAndEnabled());
    InputManager::SetInput(nullptr);
}

TEST_F(SampleSaveLoad, LoadInGameAsksAndFromTheTitleDoesNot) {
    Reader r(dir);
    r.ReadTo(3);
    ASSERT_TRUE(r.saves().SaveFile(1));
    const std::string saved = r.lines.back();
    r.ReadTo(6);
    ASSERT_NE(r.lines.back(), saved);

    // In game: the load asks first; no changes nothing, yes goes on from the saved line.
    r.flow().OpenLoadMenu();
    r.Frames(20);
    UILoad& load = r.Screen<UILoad>();
    ASSERT_TRUE(load.isActiveAndEnabled());
    EXPECT_TRUE(load.saveButton->IsInteractable()) << "the save tab acts in game";
    ASSERT_EQ(load.items.size(), 2u);
    EXPECT_FALSE(load.items[0].present);  // no autosave yet
    r.PressRow(load, 0);
    EXPECT_FALSE(r.Asking()) << "an empty row does not react";
    r.PressRow(load, 1);
    ASSERT_TRUE(r.Asking());
    EXPECT_EQ(r.confirm().message, Prompt::dialog_load);
    r.confirm().ChoiceClick(0);
    r.Frames(30);
    EXPECT_EQ(r.flow().top(), r.flow().saveui);
    const std::size_t before = r.lines.size();
    r.PressRow(load, 1);
    r.confirm().ChoiceClick(1);
    r.ReadTo(before + 1);
    EXPECT_EQ(r.lines[before], saved);
    EXPECT_TRUE(r.flow().advOnTop());
    EXPECT_FALSE(r.flow().saveui->activeSelf());

    // The save tab outside the game is dimmed; from the title a load asks nothing.
    r.flow().PromptTitle();
    r.Frames(2);
    ASSERT_TRUE(r.Asking());
    r.confirm().ChoiceClick(1);
    for (int i = 0; i < 600 && r.flow().top() != r.flow().titleMenu; ++i) r.Frames(1);
    ASSERT_EQ(r.flow().mode, UIFlow::RunState::title);
    r.Frames(120);
    UITitle& title = *r.session->objects().title;
    ASSERT_TRUE(title.Press("load"));
    r.Frames(20);
    ASSERT_TRUE(load.isActiveAndEnabled());
    EXPECT_FALSE(load.saveButton->IsInteractable());
    ASSERT_EQ(load.items.size(), 2u);
    EXPECT_TRUE(load.items[0].present) << "going to the title autosaved";
    const std::size_t atTitle = r.lines.size();
    r.PressRow(load, 1);
    EXPECT_FALSE(r.Asking());
    r.ReadTo(atTitle + 1);
    EXPECT_EQ(r.flow().mode, UIFlow::RunState::game);
    EXPECT_EQ(r.lines[atTitle], saved);
}

TEST_F(SampleSaveLoad, DamagedAndForeignFilesAreShownAndAskedAboutAndABadLoadStaysOnTheScreen) {
    Reader r(dir);
    r.ReadTo(2);
    ASSERT_TRUE(r.saves().SaveFile(2));
    ASSERT_TRUE(r.saves().SaveFile(3));
    {
        std::ofstream(Slot(1), std::ios::binary | std::ios::trunc) << "not a save";
    }
    r.flow().OpenLoadMenu();
    r.Frames(20);
    UILoad& load = r.Screen<UILoad>();
    ASSERT_EQ(load.items.size(), 4u);
    EXPECT_EQ(load.items[1].text->text(), "This save is damaged");
    EXPECT_FALSE(load.items[1].present);
    // Slot 3 breaks after the list was read: the load is refused and the screen stays, the row
    // now shown as damaged.
    {
        std::ofstream(Slot(3), std::ios::binary | std::ios::trunc) << "broken since";
    }
    const std::size_t before = r.lines.size();
    r.PressRow(load, 3);
    r.confirm().ChoiceClick(1);
    r.Frames(30);
    EXPECT_EQ(r.flow().top(), r.flow().saveui);
    EXPECT_EQ(load.items[3].text->text(), "This save is damaged");
    EXPECT_EQ(r.lines.size(), before);
    EXPECT_FALSE(r.saves().lastError().empty());
    // Saving over the damaged slot asks first.
    load.OpenSaveMenu();
    UISave& save = r.Screen<UISave>();
    ASSERT_TRUE(save.isActiveAndEnabled());
    r.PressRow(save, 1);
    ASSERT_TRUE(r.Asking());
    EXPECT_EQ(r.confirm().message, Prompt::dialog_rewrite);
    r.confirm().ChoiceClick(0);
    r.Frames(30);
}

TEST_F(SampleSaveLoad, ThumbnailTexturesDoNotPileUpAcrossRefreshes) {
    Reader r(dir);
    r.ReadTo(2);
    for (int n : {1, 2, 3}) ASSERT_TRUE(r.saves().SaveFile(n));
    r.flow().OpenLoadMenu();
    r.Frames(20);
    UILoad& load = r.Screen<UILoad>();
    ASSERT_NE(load.items[1].thumb->sprite, nullptr);
    const std::size_t live = platform::Texture::liveCount();
    for (int i = 0; i < 5; ++i) load.RefreshUI();
    EXPECT_EQ(platform::Texture::liveCount(), live);
    // Pages stay on the one page there is; a page button of any name picks no other slot.
    load.PageAdvance(3);
    EXPECT_EQ(load.page, 0);
    load.PageSet(7);
    EXPECT_EQ(load.page, 0);
    EXPECT_EQ(UILoadSave::SlotKind(7), "");
}

}  // namespace
}  // namespace bramble
