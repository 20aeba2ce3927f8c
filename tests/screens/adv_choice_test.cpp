#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

#include "core/log.h"
#include "screens/adv_scene.h"

namespace bramble {
namespace {

using testing::AdvScene;

TEST(AdvChoice, ListsByLanguageWithFallbackAndErrorsLogged) {
    struct Case {
        const char* name;
        std::int32_t lang;
        std::vector<std::vector<std::string>> lists;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"one list serves every language", 1, {{"A", "B"}}, {"A", "B"}},
        {"the reader's language", 1, {{"Left", "Right"}, {"左", "右"}}, {"左", "右"}},
        {"fewer lists than the reader's language: the first", 3, {{"Left", "Right"}, {"左", "右"}}, {"Left", "Right"}},
        {"three answers", 0, {{"1", "2", "3"}}, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvScene s;
        AdvScene::Language(c.lang);
        AdvChoice& choice = s.adv->choice();
        ASSERT_TRUE(choice.ShowMenu(c.lists, std::nullopt));
        EXPECT_EQ(choice.shownTexts(), c.shown);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(s.Item(static_cast<int>(k)).activeSelf(), k < c.shown.size());
            if (k < c.shown.size()) {
                EXPECT_EQ(s.ItemText(static_cast<int>(k)).text(), c.shown[k]);
            }
        }
        // The menu stops auto mode and skipping.
        EXPECT_EQ(s.host.calls, (std::vector<std::string>{"stop auto", "stop skip"}));
    }
    AdvScene s;
    // An empty or over-long list is an argument error for the interpreter to report; no menu.
    EXPECT_THROW(s.adv->choice().ShowMenu({}, std::nullopt), std::invalid_argument);
    EXPECT_THROW(s.adv->choice().ShowMenu({{"1", "2", "3", "4"}}, std::nullopt), std::invalid_argument);
    EXPECT_FALSE(s.adv->choice().active());
}

TEST(AdvChoice, PadNavigatesHighlightsAndAnswers) {
    AdvScene s;
    AdvChoice& choice = s.adv->choice();
    ASSERT_TRUE(choice.ShowMenu({{"Stay", "Go", "Wait"}}, std::string("door")));
    s.host.calls.clear();
    // Down with nothing selected selects item 0; the next frame highlights it.
    choice.Navigate(1);
    EXPECT_EQ(s.events->currentSelectedGameObject(), &s.Item(0));
    choice.FrameActions();
    EXPECT_EQ(s.ItemText(0).color(), AdvChoice::kHighlight);
    choice.Navigate(1);
    choice.Navigate(1);
    choice.Navigate(1);  // past the last item: stays
    choice.FrameActions();
    EXPECT_EQ(s.events->currentSelectedGameObject(), &s.Item(2));
    EXPECT_EQ(s.ItemText(0).color(), platform::Color::white());
    EXPECT_EQ(s.ItemText(2).color(), AdvChoice::kHighlight);
    choice.Navigate(-1);
    choice.FrameActions();
    EXPECT_EQ(s.ItemText(1).color(), AdvChoice::kHighlight);
    // An emptied selection goes back to the last highlighted item.
    s.events->SetSelectedGameObject(nullptr);
    choice.FrameActions();
    EXPECT_EQ(s.events->currentSelectedGameObject(), &s.Item(1));

    choice.Submit();
    EXPECT_EQ(s.host.calls, (std::vector<std::string>{"choice 1 door", "click"}));
    EXPECT_FALSE(choice.active());
    EXPECT_EQ(s.events->currentSelectedGameObject(), nullptr);
}

TEST(AdvChoice, PointerHoverAndClick) {
    AdvScene s;
    AdvChoice& choice = s.adv->choice();
    ASSERT_TRUE(choice.ShowMenu({{"Stay", "Go"}}, std::nullopt));
    s.host.calls.clear();
    choice.ChoiceHover(&s.Item(1));
    EXPECT_EQ(s.ItemText(1).color(), AdvChoice::kHighlight);
    EXPECT_EQ(s.events->currentSelectedGameObject(), &s.Item(1));
    choice.ChoiceHoverOff();
    EXPECT_EQ(s.ItemText(1).color(), platform::Color::white());
    EXPECT_EQ(s.events->currentSelectedGameObject(), nullptr);
    choice.FrameActions();  // the last hovered item comes back
    EXPECT_EQ(s.ItemText(1).color(), AdvChoice::kHighlight);

    // The item's button click takes the choice; the press is used up.
    s.Item(0).GetComponent<platform::Button>()->onClick();
    EXPECT_EQ(s.host.calls, (std::vector<std::string>{"choice 0 -", "click"}));
    EXPECT_FALSE(choice.active());
    // An index that is not shown is ignored.
    log::Capture cap;
    choice.MakeChoice(2);
    EXPECT_EQ(s.host.calls.size(), 2u);
    EXPECT_TRUE(cap.contains("No choice 2"));
}

TEST(AdvChoice, NumberKeysAnswerAsAClickOnTheirItem) {
    AdvScene s;
    AdvChoice& choice = s.adv->choice();
    EXPECT_FALSE(choice.NumberKey(1));  // no menu
    ASSERT_TRUE(choice.ShowMenu({{"Stay", "Go"}}, std::string("door")));
    s.host.calls.clear();
    choice.ChoiceHover(&s.Item(0));
    EXPECT_FALSE(choice.NumberKey(3));  // past the shown items
    EXPECT_FALSE(choice.NumberKey(0));
    EXPECT_TRUE(s.host.calls.empty());
    EXPECT_TRUE(choice.NumberKey(2));
    EXPECT_EQ(s.host.calls, (std::vector<std::string>{"choice 1 door", "click"}));
    EXPECT_FALSE(choice.active());
    // As a click: the selection is cleared.
    EXPECT_EQ(s.events->currentSelectedGameObject(), nullptr);
}

TEST(AdvChoice, ANewLineHidesTheMenu) {
    AdvScene s;
    ASSERT_TRUE(s.adv->choice().ShowMenu({{"a", "b"}}, std::nullopt));
    s.adv->ShowText("next", "");
    EXPECT_FALSE(s.adv->choice().active());
}

}  // namespace
}  // namespace bramble
