#include <gtest/gtest.h>

#include <set>

#include "ui/pad_map.h"

namespace bramble {
namespace {

class PadMapTest : public ::testing::Test {
protected:
    PadMapTest() {
        PadMap::Init();
        PadMap::SetJoystickSource([this](std::int32_t key) { return down_.count(key) != 0; });
    }
    ~PadMapTest() override { PadMap::ResetForTests(); }

    // One frame with the B button (joystick button 1, the Enter action) down or up.
    PadMap::ButtonMessage Frame(bool bDown) {
        if (bDown) {
            down_.insert(1);
        } else {
            down_.erase(1);
        }
        PadMap::Update();
        return PadMap::State(PadMap::PadButton::B)->Message;
    }

    std::set<std::int32_t> down_;
};

using M = PadMap::ButtonMessage;

TEST_F(PadMapTest, AReleaseCountsOnlyAfterTwoFramesUp) {
    EXPECT_EQ(Frame(true), M::Press);
    EXPECT_EQ(Frame(false), M::None);  // one frame up between held frames: still held
    EXPECT_TRUE(PadMap::GetButtonByAction(PadMap::Action::Enter, false));
    EXPECT_EQ(Frame(true), M::None);
    EXPECT_EQ(Frame(false), M::None);
    EXPECT_EQ(Frame(false), M::Release);
    EXPECT_TRUE(PadMap::GetButtonByAction(PadMap::Action::Enter, true));
    EXPECT_FALSE(PadMap::GetButtonByAction(PadMap::Action::Enter, false));
}

TEST_F(PadMapTest, ACapturedPressIsSwallowedWhole) {
    EXPECT_EQ(Frame(true), M::Press);
    PadMap::CapturePressedButtons();
    EXPECT_TRUE(PadMap::ShouldIgnorePress(PadMap::Action::Enter));
    EXPECT_EQ(Frame(false), M::None);
    EXPECT_EQ(Frame(false), M::None);  // the release that would have counted
    EXPECT_FALSE(PadMap::ShouldIgnorePress(PadMap::Action::Enter));
    EXPECT_EQ(Frame(true), M::Press);
}

TEST_F(PadMapTest, TriggersAndTheDpadHaveStates) {
    // Skip sits on RT, a trigger read past half way as pressed.
    EXPECT_FALSE(PadMap::GetButtonByAction(PadMap::Action::Skip, false));
    EXPECT_FALSE(PadMap::ShouldIgnorePress(PadMap::Action::Skip));
    down_.insert(PadMap::kRightTrigger);
    down_.insert(PadMap::kDpadUp);
    PadMap::Update();
    EXPECT_TRUE(PadMap::GetButtonByAction(PadMap::Action::Skip, false));
    EXPECT_TRUE(PadMap::GetButton(PadMap::PadButton::Up, false));
    PadMap::CapturePressedButtons();
    EXPECT_TRUE(PadMap::ShouldIgnorePress(PadMap::Action::Skip));
    // An action without a button asks nothing of a state.
    EXPECT_FALSE(PadMap::ShouldIgnorePress(PadMap::Action::None));
    EXPECT_FALSE(PadMap::GetButton(PadMap::PadButton::Unk, false));
}

}  // namespace
}  // namespace bramble
