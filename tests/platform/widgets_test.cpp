/*
 * Drives the UI widgets through a Scene and checks how they answer to calls from code and to
 * clicks: toggles that exclude each other in a group, sliders that clamp and round, buttons that
 * pass clicks to listeners, and a cloned toggle group. A new Scene is built per test, so no widget
 * state carries over. The toggle tests share a fixture that logs value changes as short strings
 * such as "2+", so both the final states and the order of the notifications can be compared.
 * Within a test the steps build on each other: later expectations start from the state the earlier
 * ones left.
 */
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"

namespace bramble::platform {
namespace {

// Three toggles under one group, all off at first. Members are destroyed in reverse order, so the
// connections go before the events vector their callbacks write to and before the scene the
// toggles were created in.
class ToggleGroupTest : public ::testing::Test {
protected:
    Scene scene;
    GameObject& root = scene.CreateUIObject("group");
    ToggleGroup& group = root.AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
    std::vector<Connection> connections;

    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            Toggle& t = scene.CreateUIObject("t" + std::to_string(i), &root).AddComponent<Toggle>();
            t.SetGroup(&group);
            // The index is captured by value, so each listener keeps its own number after the loop
            // has moved on.
            connections.push_back(t.onValueChanged.Connect(
                [this, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); }));
            toggles.push_back(&t);
        }
    }
    std::vector<bool> States() const {
        std::vector<bool> out;
        for (Toggle* t : toggles) out.push_back(t->isOn());
        return out;
    }
};

TEST_F(ToggleGroupTest, OneToggleOnAtATime) {
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    scene.RunUpdates();  // the group's Start turns its first toggle on
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    // Drops what the start-up recorded, so the next comparison sees the switch from toggle 0 to
    // toggle 2 alone.
    events.clear();

    toggles[2]->SetIsOn(true);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    // The order counts: the toggle that gives way reports "0-" before the new one reports "2+".
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));

    // The last toggle on cannot be switched off, by code or by a click.
    events.clear();
    toggles[2]->SetIsOn(false);
    toggles[2]->Click();
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(events.empty());
    toggles[1]->Click();
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));

    group.SetAllowSwitchOff(true);
    toggles[1]->Click();
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(group.AnyTogglesOn());

    // Without notification no event fires, and the group rule still holds.
    group.SetAllowSwitchOff(false);
    events.clear();
    // Toggle 0 goes on silently, then toggle 1 takes over and turns it off, again silently.
    toggles[0]->SetIsOnWithoutNotify(true);
    toggles[1]->SetIsOnWithoutNotify(true);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(events.empty());
    // Active means switched on here: toggle 0 comes first and its object is active, but it is off,
    // so toggle 1 is returned.
    EXPECT_EQ(group.FirstActiveToggle(), toggles[1]);
}

TEST_F(ToggleGroupTest, OnlyActiveTogglesOfAnActiveGroupFollowTheRule) {
    toggles[0]->SetIsOn(true);
    toggles[1]->gameObject().SetActive(false);
    // Deactivating the object takes its toggle out of the group's list, which drops from three to
    // two.
    EXPECT_EQ(group.toggles().size(), 2u);
    toggles[1]->SetIsOn(true);  // not in the group while inactive
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false}));
    toggles[1]->gameObject().SetActive(true);  // rejoining while on turns the others off
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));

    // A disabled group stops guarding its last toggle: all three can end up off, which the same
    // group refuses while enabled.
    group.SetEnabled(false);
    toggles[2]->SetIsOn(true);
    toggles[2]->SetIsOn(false);
    toggles[1]->SetIsOn(false);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));

    // A destroyed group leaves its toggles standing alone.
    group.SetEnabled(true);
    // Destroy is given the component, not the game object, so the toggles under that object live
    // on. The removal happens in DestroyPending, and the group reference must not be used after
    // it. The group was enabled again first, so the freedom checked below comes from its
    // destruction.
    scene.Destroy(group);
    scene.DestroyPending();
    EXPECT_EQ(toggles[0]->group(), nullptr);
    toggles[0]->SetIsOn(true);
    toggles[1]->SetIsOn(true);
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false}));

    // With the group gone, the interactable flag alone keeps this click from turning the toggle
    // on.
    toggles[2]->SetInteractable(false);
    toggles[2]->Click();
    EXPECT_FALSE(toggles[2]->isOn());
}

TEST(Slider, ValuesAreClampedAndRoundedForWholeNumbers) {
    // Ties round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A range whose
    // minimum lies above its maximum (10..0) still accepts 5, and NaN comes out as 0 instead of
    // being stored.
    struct Case {
        float min, max;
        bool whole;
        float in, out;
    } cases[] = {
        {0, 100, false, 42.25f, 42.25f}, {0, 100, false, -5, 0},   {0, 100, false, 150, 100},
        {0, 100, true, 2.5f, 2},         {0, 100, true, 3.5f, 4},  {0, 100, true, 99.6f, 100},
        {-10, 10, true, -2.5f, -2},      {10, 0, false, 5, 5},     {0, 1, false, NAN, 0},
    };
    Scene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in);
        Slider& s = scene.CreateUIObject("s").AddComponent<Slider>();
        s.SetMinValue(c.min);
        s.SetMaxValue(c.max);
        s.SetWholeNumbers(c.whole);
        // The value is set last, so it meets the finished range and rounding mode.
        s.SetValue(c.in);
        EXPECT_EQ(s.value(), c.out);
    }
}

TEST(Slider, ChangesNotifyOnlyWhenTheValueMoves) {
    Scene scene;
    Slider& s = scene.CreateUIObject("s").AddComponent<Slider>();
    s.SetMaxValue(100);
    std::vector<float> seen;
    Connection c = s.onValueChanged.Connect([&](float v) { seen.push_back(v); });
    s.SetValue(40);
    s.SetValue(40);
    s.SetValueWithoutNotify(60);
    s.SetMaxValue(50);  // re-clamps and tells
    s.SetWholeNumbers(true);
    // Traced: 40 fires, the second 40 is no change, 60 is silent, the new maximum pulls 60 down to
    // 50 and fires, and whole numbers leave 50 as it is.
    EXPECT_EQ(seen, (std::vector<float>{40, 50}));
    EXPECT_FLOAT_EQ(s.normalizedValue(), 1);
    // A quarter of the range 0..50, with whole numbers still on.
    s.SetNormalizedValue(0.25f);
    EXPECT_FLOAT_EQ(s.value(), 12);  // 12.5 rounds to even
}

TEST(Button, AClickNeedsAnActiveInteractableButtonAndSurvivesABadListener) {
    Scene scene;
    GameObject& o = scene.CreateUIObject("ok");
    Button& b = o.AddComponent<Button>();
    int clicks = 0;
    // The throwing listener is connected first, so the count reaching 1 shows that its exception
    // stops neither the later listener nor the caller.
    Connection bad = b.onClick.Connect([] { throw std::runtime_error("handler failed"); });
    Connection good = b.onClick.Connect([&] { ++clicks; });
    log::Capture capture;
    b.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(capture.contains("handler failed"));
    b.SetInteractable(false);
    b.Click();
    b.SetInteractable(true);
    // Interactable was switched back on first, so the inactive object is the one reason left for
    // this click to be ignored.
    o.SetActive(false);
    b.Click();
    EXPECT_EQ(clicks, 1);
}

TEST(Text, HoldsItsState) {
    Scene scene;
    Text& t = scene.CreateUIObject("label").AddComponent<Text>();
    t.SetText("60");
    t.SetFontSize(28);
    t.SetColor(Color::white());
    EXPECT_EQ(t.text(), "60");
    EXPECT_EQ(t.fontSize(), 28);
    EXPECT_EQ(t.color(), Color::white());
}

TEST(ToggleClone, ACopiedToggleJoinsTheCopiedGroup) {
    Scene scene;
    GameObject& tmpl = scene.CreateUIObject("radio");
    ToggleGroup& g = tmpl.AddComponent<ToggleGroup>();
    for (int i = 0; i < 2; ++i) {
        scene.CreateUIObject("opt" + std::to_string(i), &tmpl).AddComponent<Toggle>().SetGroup(&g);
    }
    GameObject& copy = scene.Clone(tmpl);
    ToggleGroup* cg = copy.GetComponent<ToggleGroup>();
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->toggles().size(), 2u);
    // Cloning redirects a reference that points inside the copied tree. Had the copies kept the
    // old pointer, this group would hold four toggles and the new one none.
    EXPECT_EQ(g.toggles().size(), 2u);
    EXPECT_EQ(copy.Find("opt1")->GetComponent<Toggle>()->group(), cg);
}

}  // namespace
}  // namespace bramble::platform
