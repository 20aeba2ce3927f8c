// Help texts on the configuration window through the engine: the pointer over a help rectangle
// shows its text in the current language, another rectangle switches it in the same frame,
// leaving hides the line, a hidden rectangle never counts, a rectangle without an entry shows an
// empty line.

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_main.h"
#include "engine_harness.h"
#include "menus/help_text.h"
#include "platform/widgets.h"
#include "ui/ui_define.h"

namespace bramble {
namespace {

using testing::EngineHarness;
using testing::GameWithMain;

TEST(ConfigHelp, TheRectangleUnderThePointerShowsItsText) {
    fixtures::GameFolderBuilder game = GameWithMain("【A】one\n");
    game.System("def/help.txt", "#textspeed\nHow fast.\n速さ\n速度\n速度\n#master\nAll sound.\n全体\n总\n總\n");
    // Screen pixels of the 1920 x 1080 frame, y upward from the bottom.
    platform::Vector2 at(1.0f, 1.0f);
    EngineHarness::Options o;
    o.pointer = [&at] { return at; };
    EngineHarness h(game, o);
    h.Create();
    ASSERT_TRUE(h.ReachTitle());
    // Three help rectangles of 400 x 80 on the page, as "helprect" lines make them.
    platform::GameObject* page = h.objects.configPage;
    const struct {
        const char* name;
        float y;
    } rects[] = {{"textspeed", 300.0f}, {"master", 100.0f}, {"nohelp", -100.0f}};
    // The keys are preference ids, as on the real page, so the rectangles share names with the
    // controls: keep the objects themselves.
    std::vector<platform::GameObject*> made;
    for (const auto& r : rects) {
        platform::GameObject& rect = h.scene->CreateUIObject(r.name, page);
        rect.rectTransform()->SetSizeDelta(platform::Vector2(400.0f, 80.0f));
        rect.rectTransform()->SetAnchoredPosition(platform::Vector2(0.0f, r.y));
        ASSERT_TRUE(UIEnvironment::addHelpItem);
        UIEnvironment::addHelpItem(rect, r.name);
        made.push_back(&rect);
    }
    platform::GameObject* group = h.objects.sysConfig->Find("HelpConf");
    auto* text = group->Find("tx")->GetComponent<platform::Text>();
    h.objects.sysConfig->SetActive(true);
    h.Frames(2);
    EngineMain::lang = EngineMain::Language::en;
    at = {1150.0f, 540.0f + 300.0f};  // inside "textspeed", near its right edge
    h.Frames(1);
    EXPECT_TRUE(group->activeSelf());
    EXPECT_EQ(text->text(), "How fast.");
    at = {960.0f, 540.0f + 130.0f};  // "master", next frame
    h.Frames(1);
    EXPECT_EQ(text->text(), "All sound.");
    at = {960.0f, 540.0f - 100.0f};  // a rectangle without an entry
    h.Frames(1);
    EXPECT_EQ(text->text(), "");
    at = {960.0f, 540.0f + 200.0f};  // between the rectangles
    h.Frames(1);
    EXPECT_FALSE(group->activeSelf());
    EngineMain::lang = EngineMain::Language::jp;
    at = {960.0f, 540.0f + 100.0f};
    h.Frames(1);
    EXPECT_EQ(text->text(), "全体");
    // A rectangle that is hidden never counts.
    made[1]->SetActive(false);
    h.Frames(1);
    EXPECT_FALSE(group->activeSelf());
}

}  // namespace
}  // namespace bramble
