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
    // Skip sits on RT, which has no joystick button: no state, always released.
    EXPECT_FALSE(PadMap::GetButtonByAction(PadMap::Action::Skip, false));
    EXPECT_THROW(PadMap::ShouldIgnorePress(PadMap::Action::Skip), std::out_of_range);
}

}  // namespace
}  // namespace bramble
