/*
 * Checks how info tips stack, replace one another, fade and disappear. Frames steps the animator
 * list and the tips' own Tick by the same 1/60 s, so every moment in a tip's life can be counted
 * in frames. A serial number ties a tip's object to its animators: "t2" goes with "mi_tip2" and
 * "fo_tip2", and the tests look animators up by these ids. ShowTip is static and needs a live
 * instance to show anything.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/image/animator.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/widgets.h"
#include "screens/ui_tip.h"

namespace bramble {
namespace {

class TipScene {
public:
    TipScene() {
        AnimatorList::SetCurrent(&anim);
        platform::GameObject& grp = scene.CreateUIObject("InfoTip");
        // The "tipobj" child with its text is the model for the tips: those shown later appear
        // under names of their own, such as "t1".
        platform::GameObject& tipobj = scene.CreateUIObject("tipobj", &grp);
        tipobj.AddComponent<platform::CanvasGroup>();
        scene.CreateUIObject("tx", &tipobj).AddComponent<platform::Text>();
        tips = &grp.AddComponent<UITip>();
        tips->Start();
    }
    ~TipScene() { AnimatorList::SetCurrent(nullptr); }
    // Frames of 1/60 s: the animators, then the tips.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            anim.Process(1.0f / 60.0f);
            tips->Tick(1.0f / 60.0f);
        }
    }
    // The index is a place in the current list, not a serial number: after a replacement, index 0
    // holds "t2".
    std::string Text(std::size_t i) const { return tips->list()[i].text.get()->text(); }
    float Alpha(std::size_t i) const { return tips->list()[i].obj.get()->GetComponent<platform::CanvasGroup>()->alpha; }

    platform::Scene scene;
    AnimatorList anim;
    UITip* tips = nullptr;
};

TEST(UITip, SamePriorityReplacesOthersStack) {
    TipScene s;
    UITip::ShowTip("Quicksave completed", "tip", 0, 2.0f, 0.0f);
    UITip::ShowTip("Quicksave completed again", "tip", 0, 2.0f, 0.0f);
    ASSERT_EQ(s.tips->list().size(), 1u);  // the second took the first one's slot
    EXPECT_EQ(s.Text(0), "Quicksave completed again");
    UITip::ShowTip("The Greenhouse", "tip", 30, 3.0f, 0.0f);
    UITip::ShowTip("Negative one", "tip", -1, 2.0f, 0.0f);
    UITip::ShowTip("Negative two", "tip", -1, 2.0f, 0.0f);  // a negative priority never replaces
    // Five calls leave four entries: the second took the first one's slot, priority 30 opened
    // another, and the two with -1 were both added.
    ASSERT_EQ(s.tips->list().size(), 4u);
    EXPECT_EQ(s.tips->list()[0].obj.get()->name(), "t2");
    EXPECT_EQ(s.tips->list()[1].obj.get()->name(), "t3");
    // The replaced tip's animators are gone and its object is destroyed 0.2 s later.
    EXPECT_FALSE(s.anim.Exists("mi_tip1"));
    EXPECT_FALSE(s.anim.Exists("fo_tip1"));
    EXPECT_TRUE(s.anim.Exists("mi_tip2"));
    // Unlike list(), this still counts the replaced tip, so it holds one entry for each of the
    // five calls.
    EXPECT_EQ(s.tips->shown().size(), 5u);
}

TEST(UITip, FadesInOutAndIsRemovedOnTime) {
    TipScene s;
    UITip::ShowTip("Quicksave completed", "tip", 0, 2.0f, 0.0f);
    // 30 frames are 0.5 s, by which time the fade-in is complete.
    s.Frames(30);
    EXPECT_FLOAT_EQ(s.Alpha(0), 1.0f);
    s.Frames(90);  // 2 s: the fade-out begins
    // 129 frames in all, or 2.15 s: partway through the fade-out, so alpha lies strictly between 0
    // and 1.
    s.Frames(9);
    EXPECT_LT(s.Alpha(0), 1.0f);
    EXPECT_GT(s.Alpha(0), 0.0f);
    s.Frames(60);  // 3.15 s: still listed
    EXPECT_EQ(s.tips->list().size(), 1u);
    // 219 frames in all, or 3.65 s. The tip leaves the list 1.5 s after its two seconds of display
    // have passed.
    s.Frames(30);  // past 3.5 s: taken down
    EXPECT_TRUE(s.tips->list().empty());
    // The serial goes back to zero once the list is empty, so names and animator ids are used
    // again.
    EXPECT_EQ(s.tips->serial(), 0);
    // The next tip starts again at "t1".
    UITip::ShowTip("Quickload completed", "tip", 0, 2.0f, 0.0f);
    EXPECT_EQ(s.tips->list()[0].obj.get()->name(), "t1");
}

TEST(UITip, ARemovalSlidesTheOthersIntoTheStack) {
    TipScene s;
    UITip::ShowTip("short", "tip", 0, 1.0f, 0.0f);
    UITip::ShowTip("long", "tip", 30, 5.0f, 0.0f);
    // 160 frames are 2.67 s. The long tip began as the second entry and now has to move to the
    // first place.
    s.Frames(160);  // the short one (2.5 s) is gone
    ASSERT_EQ(s.tips->list().size(), 1u);
    EXPECT_EQ(s.Text(0), "long");
    EXPECT_TRUE(s.anim.Exists("mv_tip2"));
    EXPECT_TRUE(s.anim.Exists("mo_tip2"));
    s.Frames(40);
    const platform::Vector3 p = s.tips->list()[0].obj.get()->transform().localPosition();
    EXPECT_NEAR(p.x, 445.0f, 0.5f);
    // The first place in the stack is at (445, 286). The tolerance allows for rounding in the
    // slide.
    EXPECT_NEAR(p.y, 340.0f - 54.0f, 0.5f);
    // Taking it down cancels all of its animators.
    UITip& tips = *s.tips;
    // list() gives read-only access while Remove takes a mutable reference to the listed item
    // itself, hence the cast.
    tips.Remove(const_cast<UITip::TipItem&>(tips.list()[0]));
    for (const char* id : {"mi_tip2", "fo_tip2", "mv_tip2", "mo_tip2"}) EXPECT_FALSE(s.anim.Exists(id)) << id;
}

TEST(UITip, NoLiveInstanceShowsNothing) {
    ASSERT_EQ(UITip::inst, nullptr);
    EXPECT_NO_THROW(UITip::ShowTip("x", "tip", 0, 2.0f, 0.0f));
}

}  // namespace
}  // namespace bramble
