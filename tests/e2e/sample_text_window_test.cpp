// The text window's pictures drawn by bramble-ui-sample into ui.dat, found by the real engine: the
// chapter card's word and digits, the click glyph's sheet that shows once a reveal ends, and the
// numbered chapter card of the sample story.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/animator.h"
#include "media/image/image_data.h"
#include "media/image/image_obj.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "screens/ui_chapter.h"
#include "screens/ui_tip.h"
#include "script/script_bramble.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;

class SampleTextWindow : public ::testing::Test {
protected:
    SampleTextWindow() {
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = (fs::temp_directory_path() / ("bramble-e2e-window-" + std::to_string(::getpid()))).string();
        options.maxFrames = 6000;
        options.choices = {1};
    }
    ~SampleTextWindow() override { fs::remove_all(options.saveDir); }

    RunOptions options;
    std::vector<std::string> lines;
};

TEST_F(SampleTextWindow, ChapterCardAndClickGlyphPicturesShow) {
    HeadlessSession session(options, [&](const std::string& line) { lines.push_back(line); });
    UIChapter& card = *session.objects().chapter;
    // Every picture of the card is found, with the size it was drawn at.
    ASSERT_EQ(card.Digits.size(), 10u);
    for (const auto& digit : card.Digits) {
        ASSERT_NE(digit, nullptr);
        EXPECT_EQ(digit->rect.width, 80.0f);
        EXPECT_EQ(digit->rect.height, 120.0f);
    }
    for (const auto* title : {&card.ChapterText, &card.Prestory, &card.Prologue, &card.Epilogue, &card.AfterStory})
        EXPECT_NE(*title, nullptr);
    // The click glyph's sheet: eight frames stacked.
    ImageObj& glyph = *session.engine().clickanim;
    ASSERT_NE(glyph.GetImage(), nullptr);
    ASSERT_NE(glyph.GetImage()->tx, nullptr);
    EXPECT_EQ(glyph.GetImage()->tx->height(), 8 * glyph.GetImage()->tx->width());

    // The first line: the glyph stays away during the reveal and shows when it ends.
    while (lines.empty()) ASSERT_FALSE(session.Step().has_value()) << session.message();
    UIAdv& adv = *session.objects().advmain;
    ASSERT_FALSE(adv.textFullyShown());
    EXPECT_FALSE(glyph.body.activeSelf());
    // Only the animators are stepped, so the story waits on this line while its reveal runs out.
    bool revealed = false;
    for (int i = 0; i < 1200 && !revealed; ++i) {
        session.engine().anim->Process(1.0f / 60.0f);
        revealed = adv.textFullyShown();
        if (!revealed) {
            EXPECT_FALSE(glyph.body.activeSelf());
        }
    }
    ASSERT_TRUE(revealed);
    EXPECT_TRUE(glyph.body.activeSelf());

    // The story's numbered chapter: the card shows "1 - 2" with those digit pictures.
    session.engine().prefs->textSpeed.value = 100;
    bool shown = false;
    for (int i = 0; i < 4000 && !shown; ++i) {
        if (session.Step().has_value()) break;
        if (adv.shown() && !adv.textFullyShown()) adv.FinishReveal();
        shown = session.engine().actscr->chaptername == "1-2" && card.Visible();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(card.digitImg1()->sprite, card.Digits[1]);
    EXPECT_EQ(card.digitImg2()->sprite, card.Digits[2]);
    EXPECT_TRUE(card.dash()->activeSelf());
    EXPECT_EQ(card.textImg()->sprite, card.ChapterText);

    // A tip carries the icon of the game's "ui/tip/tip" from its template.
    UITip::ShowTip("A tip", "tip", 0, 2.0f, 0.0f);
    platform::GameObject* tip = nullptr;
    for (auto* t : session.objects().infotip->GetComponentsInChildren<platform::Image>(true))
        if (t->gameObject().name() == "icon" && t->gameObject().parent() != nullptr &&
            t->gameObject().parent()->name() != "tipobj")
            tip = &t->gameObject();
    ASSERT_NE(tip, nullptr);
    const auto* icon = tip->GetComponent<platform::Image>();
    ASSERT_NE(icon->sprite, nullptr);
    EXPECT_EQ(icon->sprite->rect.width, 64.0f);
    EXPECT_TRUE(tip->activeInHierarchy());
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

TEST_F(SampleTextWindow, TheWindowComesFromItsDefinitionWithItsPictures) {
    HeadlessSession session(options, [&](const std::string& line) { lines.push_back(line); });
    UIAdv& adv = *session.objects().advmain;
    UIDefine* def = adv.windowDefinition();
    ASSERT_NE(def, nullptr);
    // Every part of the sample's window, with its picture at the drawn size.
    const struct {
        const char* name;
        float w, h;
    } parts[] = {{"bg", 1920, 300}, {"namebg", 440, 72}, {"menu", 100, 64}, {"btn_auto", 200, 56},
                 {"qsave", 120, 44}, {"voice", 120, 44}, {"skip", 180, 56}, {"auto", 180, 56}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        UIDefine::UIElement* e = def->Find(p.name);
        ASSERT_NE(e, nullptr);
        const auto* image = e->obj.get()->GetComponent<platform::Image>();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->sprite, nullptr);
        EXPECT_EQ(image->sprite->rect.width, p.w);
        EXPECT_EQ(image->sprite->rect.height, p.h);
    }
    EXPECT_EQ(adv.skipicon(), def->Find("skip")->obj.get());
    EXPECT_NE(adv.menugrp()->Find("btn_auto"), nullptr);
    EXPECT_EQ(def->Find("namebg")->obj.get()->parent(), adv.namegrp());
}

}  // namespace
}  // namespace bramble
