// A save row's slide-to-delete: the frame follows horizontal drags (scaled to the 1080-line
// frame), stays within 0 .. -316, snaps open past half way and shut otherwise, ends exactly on its
// target, and a row that may not be deleted never moves and snaps shut when it stops allowing it.
// The row text and date formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "menus/ui_saveload.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"

namespace bramble {
namespace {

using platform::GameObject;
using platform::Vector2;

class SlideToDelete : public ::testing::Test {
protected:
    SlideToDelete() : scene(clock), frame(scene) {
        events = &scene.CreateObject("EventSystem").AddComponent<platform::EventSystem>();
        GameObject& row = scene.CreateUIObject("row");
        row.rectTransform()->SetSizeDelta(Vector2(1600, 284));
        scene.CreateUIObject("frame", &row).rectTransform()->SetSizeDelta(Vector2(1600, 284));
        slot = &row.AddComponent<SaveDataSlot>();
    }
    void Drag(float dx) {
        platform::PointerEventData e;
        e.delta = Vector2(dx, 0);
        slot->OnDrag(e);
    }
    void Release() {
        platform::PointerEventData e;
        slot->OnEndDrag(e);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1.0 / 60.0);
            frame.RunFrame();
        }
    }

    platform::ManualClock clock;
    platform::Scene scene;
    platform::FrameDriver frame;
    platform::EventSystem* events = nullptr;
    SaveDataSlot* slot = nullptr;
};

TEST_F(SlideToDelete, ReleasedPastHalfWayItSnapsOpenElseShut) {
    struct Case {
        float drag;
        float target;
    };
    for (const Case c : {Case{-159, SaveDataSlot::kOpen}, Case{-158, 0}, Case{-40, 0}, Case{-900, SaveDataSlot::kOpen}}) {
        Drag(c.drag);
        EXPECT_FLOAT_EQ(slot->x(), std::max(c.drag, SaveDataSlot::kOpen)) << c.drag;
        Release();
        Frames(60);
        EXPECT_FLOAT_EQ(slot->x(), c.target) << c.drag;
        EXPECT_FALSE(slot->snapping());
        EXPECT_EQ(slot->open(), c.target < 0) << c.drag;
        // Back to shut for the next case.
        Drag(1000);
        Release();
        Frames(60);
        EXPECT_FLOAT_EQ(slot->x(), 0.0f);
    }
}

TEST_F(SlideToDelete, DragsAreScaledToTheFrameAndAStoppedRowSnapsShut) {
    events->SetScreenSize(Vector2(2560, 1440));
    Drag(-200);  // 200 screen pixels are 150 lines of the 1080-line frame
    EXPECT_FLOAT_EQ(slot->x(), -150.0f);
    Drag(-200);
    EXPECT_FLOAT_EQ(slot->x(), -300.0f);
    // Not allowed any more: it snaps shut and no drag moves it.
    slot->AllowDelete(false);
    Frames(60);
    EXPECT_FLOAT_EQ(slot->x(), 0.0f);
    Drag(-300);
    Release();
    Frames(30);
    EXPECT_FLOAT_EQ(slot->x(), 0.0f);
}

TEST(SlotTexts, DatesAreYearMonthDayTwoBlanksHoursMinutes) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    EXPECT_EQ(UILoadSave::FormatDate(t), "2026-01-05  07:03");
    EXPECT_EQ(UILoadSave::SlotKind(0), "AUTO");
    EXPECT_EQ(UILoadSave::SlotKind(24), "QUICK");
    EXPECT_EQ(UILoadSave::SlotKind(35), "QUICK");
    EXPECT_EQ(UILoadSave::SlotKind(36), "");
}

}  // namespace
}  // namespace bramble
