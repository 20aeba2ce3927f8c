/*
 * Feeds small definition texts to UIDefine and checks the objects, sprites, sounds and errors that
 * result. A test fills the picture table, builds its lines with DefinitionBuilder, has Read or
 * ReadDef turn them into widgets under a screen, and looks those up by name. Pictures live in the
 * static tables of UIDefContainer, shared between definitions, so loops whose cases reuse a file
 * name reset them first. Definitions measure y down from the top of a 1920 by 1080 frame while the
 * pointer measures it up from the bottom, hence the 1080 - y in the taps and raycasts.
 */
#include "ui/ui_define.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/error.h"
#include "core/log.h"
#include "ui_fixture.h"

namespace bramble {
namespace {

using fixtures::DefinitionBuilder;
using platform::GameObject;
using platform::Vector2;
using Elem = UIDefine::UIElement::elemtype;

class UIDefineTest : public test::UITest {
protected:
    UIDefineTest() {
        // Width and height come first, then the picture's own offsets: a.png is 200 by 100 and
        // sits at (30, 40) when a line gives no position.
        pictures["a.png"] = {200, 100, 30, 40};
        pictures["h.png"] = {40, 20};
        pictures["r.png"] = {50, 50};
        pictures["r_on.png"] = {50, 50};
        pictures["r_mark.png"] = {30, 30};
        pictures["bg.png"] = {1920, 1080};
        pictures["band.png"] = {1920, 540};
    }

    // Finds widgets the definition registered. Groups, help rectangles and the inner parts of a
    // widget are looked up with GameObject::Find instead.
    GameObject& Obj(const UIDefine& d, std::string_view name) {
        UIDefine::UIElement* e = d.Find(name);
        EXPECT_NE(e, nullptr) << name;
        return *e->obj.get();
    }
};

void ExpectNear(Vector2 got, Vector2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
}

TEST_F(UIDefineTest, EachAnchorKeepsTheWidgetInPlaceAndFollowsAWiderParentByItsEdge) {
    DefinitionBuilder b;
    b.File("a", "a.png")
        .Image("left", "a", 100, 50, "Left")
        .Image("right", "a", 100, 50, "Right")
        .Image("center", "a", 100, 50)
        .Image("stretch", "a", 100, 50, "Stretch")
        .Image("avoid", "a", 100, 50, "RightAvoidCutouts")
        .Raw("image,offsets,a,,,")
        .Raw("button,btn4,a,500");
    auto& screen = Screen();
    auto d = Read(b, screen);

    // Anchored positions run from the anchor to the pivot. For x 100 and width 200, Right gives
    // 100 + 200 - 1920 = -1620 and Center gives 100 + 100 - 960 = -760. In the 2400 parent, Right
    // lands at 2400 - 1620 - 200 = 580 and Center at 1200 - 760 - 100 = 340, while Stretch keeps
    // both margins and grows by 480 to 680.
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchored;
        Vector2 topLeft, topLeftWide;  // in the 1920 frame, then in a 2400-wide parent
        float widthWide;
    };
    const Case cases[] = {
        {"left", {0, 1}, {0, 1}, {0, 1}, {100, -50}, {100, 50}, {100, 50}, 200},
        {"right", {1, 1}, {1, 1}, {1, 1}, {-1620, -50}, {100, 50}, {580, 50}, 200},
        {"center", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-760, -50}, {100, 50}, {340, 50}, 200},
        {"stretch", {0, 1}, {1, 1}, {0.5f, 1}, {-760, -50}, {100, 50}, {100, 50}, 680},
        {"avoid", {1, 1}, {1, 1}, {1, 1}, {-1620, -50}, {100, 50}, {580, 50}, 200},
        // Three columns after the trailing commas are cut: the picture's own offsets, Center.
        {"offsets", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-830, -40}, {30, 40}, {270, 40}, 200},
        // A button of four columns ignores the lone x and takes the picture's offsets.
        {"btn4", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {-830, -40}, {30, 40}, {270, 40}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = Obj(*d, c.name);
        const auto& rt = *o.rectTransform();
        ExpectNear(rt.anchorMin(), c.anchorMin, "anchor min");
        ExpectNear(rt.anchorMax(), c.anchorMax, "anchor max");
        ExpectNear(rt.pivot(), c.pivot, "pivot");
        ExpectNear(rt.anchoredPosition(), c.anchored, "anchored position");
        ExpectNear(TopLeft(o), c.topLeft, "top-left");
        ExpectNear(Size(o), {200, 100}, "size");
    }
    // The geometry equals that of Right; the added component is what sets this anchor apart.
    EXPECT_NE(Obj(*d, "avoid").GetComponent<AvoidCutouts>(), nullptr);
    EXPECT_NE(Obj(*d, "btn4").GetComponent<platform::Button>(), nullptr);
    EXPECT_EQ(d->Find("btn4")->type, Elem::button);
    EXPECT_EQ(d->Find("left")->type, Elem::image);

    // Only the parent is resized and nothing is read again, so the new places must follow from the
    // anchors alone.
    canvas->rectTransform()->SetSizeDelta({2400, 1080});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in 2400");
        GameObject& o = Obj(*d, c.name);
        ExpectNear(TopLeft(o), c.topLeftWide, "top-left");
        EXPECT_NEAR(Size(o).x, c.widthWide, 0.01f);
    }
}

TEST_F(UIDefineTest, LinesThatBuildNothing) {
    DefinitionBuilder b;
    // The raw lines have an unknown type, an empty first column or a column count that fits no
    // form of their type. They are skipped without an error, unlike a line with the right shape
    // and a bad value, which fails the read.
    b.File("a", "a.png")
        .Comment("image,c1,a,1,2")
        .Raw(",image,c2,a,1,2")
        .Blank()
        .Raw("picture,c3,a,1,2")
        .Raw("radiobegin,c4,extra")
        .Raw("groupbegin,c5,extra")
        .Raw("helprect,c6,1,2,3")
        .Raw("image,c7")
        .Raw("radio,c8,a,1")
        .Raw("slider,c9,a,1,2,3,4")
        .Raw("radioend,extra")
        .Raw("file,c10,a.png,b,c,d,e,true");  // eight columns
    auto& screen = Screen();
    auto d = Read(b, screen);
    EXPECT_TRUE(d->subobj.empty());
    EXPECT_EQ(screen.gameObject().childCount(), 0u);
    EXPECT_EQ(d->imglabel.count("c10"), 0u);
    // Only the screen is left as a parent: the malformed groupbegin has not pushed a group that
    // later widgets would land in.
    EXPECT_EQ(d->topobj.size(), 1u);
}

TEST_F(UIDefineTest, FileLinesByColumnCount) {
    // With three pictures the disabled state falls back to the normal one; a fourth replaces it. A
    // last column of exactly "true" turns hit testing on, and "True" does not. Too few or too many
    // columns define no label.
    struct Case {
        const char* line;
        std::map<std::string, std::string, std::less<>> labels;
        bool hitTest;
    };
    const Case cases[] = {
        {"file,l,n.png", {{"l", "n.png"}}, false},
        {"file,l,n.png,true", {{"l", "n.png"}}, true},
        {"file,l,n.png,True", {{"l", "n.png"}}, false},
        {"file,l,n.png,o.png,p.png", {{"l", "n.png"}, {"l_on", "o.png"}, {"l_prs", "p.png"}, {"l_dis", "n.png"}}, false},
        {"file,l,n.png,o.png,p.png,d.png",
         {{"l", "n.png"}, {"l_on", "o.png"}, {"l_prs", "p.png"}, {"l_dis", "d.png"}}, false},
        {"file,l,n.png,o.png,p.png,d.png,true",
         {{"l", "n.png"}, {"l_on", "o.png"}, {"l_prs", "p.png"}, {"l_dis", "d.png"}}, true},
        {"file,l,n.png,o.png,p.png,d.png,true,x", {}, false},
        {"file,l", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The picture table is static and keeps the hit-test setting of a file's first entry.
        // Without the reset, the second case would find n.png already entered by the first one
        // without hit testing.
        UIDefContainer::ResetForTests();
        auto& screen = Screen();
        auto d = Read(DefinitionBuilder().Raw(c.line), screen);
        EXPECT_EQ(d->imglabel, c.labels);
        EXPECT_EQ(UIDefContainer::HitTested("n.png"), c.hitTest);
        if (!c.labels.empty()) {
            ASSERT_TRUE(UIDefContainer::spritefile.count("n.png"));
            // Hit testing has to read pixels, so such a picture may not be kept in video memory
            // only.
            EXPECT_EQ(UIDefContainer::spritefile["n.png"]->vmemonly, !c.hitTest);
        }
    }
}

TEST_F(UIDefineTest, TheFirstDefinitionOfALabelWinsAndOneFileIsLoadedOnce) {
    pictures["x.png"] = {20, 20};
    pictures["y.png"] = {30, 30};
    auto& s1 = Screen("one");
    auto& s2 = Screen("two");
    // The label l is defined twice in the first file, and the second file names x.png under
    // another label, so the label rule and the file sharing are tested separately.
    Data({{"def/one.csv", DefinitionBuilder().File("l", "x.png", true).File("l", "y.png").Image("i", "l", 0, 0).Build()},
          {"def/two.csv", DefinitionBuilder().File("m", "x.png").Image("i", "m", 0, 0).Build()}});
    UIDefine one(s1), two(s2);
    one.ReadDef("one.csv");
    two.ReadDef("two.csv");
    EXPECT_EQ(one.imglabel.at("l"), "x.png");
    // One load serves both definitions, and the losing y.png is not even requested.
    EXPECT_EQ(loads["x.png"], 1);
    EXPECT_EQ(loads.count("y.png"), 0u);
    ASSERT_EQ(UIDefContainer::uid.size(), 2u);
    // The second line naming x.png reuses the entry made with the first line's hit-test setting.
    EXPECT_FALSE(UIDefContainer::spritefile.at("x.png")->vmemonly);
    auto* i1 = Obj(one, "i").GetComponent<platform::Image>();
    auto* i2 = Obj(two, "i").GetComponent<platform::Image>();
    EXPECT_EQ(i1->sprite, i2->sprite);
    EXPECT_FLOAT_EQ(i1->alphaHitTestMinimumThreshold, 0.01f);
    EXPECT_NE(i1->alphaMask, nullptr);
}

TEST_F(UIDefineTest, ABadLineFailsTheReadAtThatLineAndKeepsWhatWasBuilt) {
    // The cases cover numbers that are malformed, not finite or out of range, anchor and direction
    // names that do not match exactly, labels never defined, a radioend without its begin, a
    // fractional slider limit, and paths that would leave the data folder.
    const char* bad[] = {
        "image,bad,a,1x,2",
        "image,bad,a,nan,2",
        "image,bad,a,inf,2",
        "image,bad,a,1e999,2",
        "image,bad,a,1,2,left",
        "image,bad,a,1,2,,Left",  // an empty anchor column is no anchor name either
        "image,bad,nolabel,1,2",
        "button,bad,nolabel",
        "radio,bad,nolabel,1,2",
        "archive,x",
        "radioend",
        "slider,bad,a,1,2,100,0,1.5",
        "slider,bad,a,1,2,100,0,10,Diagonal",
        "file,b,../secret.png",
        "file,b,/etc/passwd",
        "file,b,n.png,o.png,..\\x.png",
        "archive,,../../x.pida",
        "archive,,/abs/x.pida",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        UIDefContainer::ResetForTests();
        auto& screen = Screen();
        DefinitionBuilder b;
        b.File("a", "a.png").Image("ok", "a", 1, 2).Raw(line).Image("after", "a", 3, 4);
        Data({{"def/bad.csv", b.Build()}});
        UIDefine d(screen);
        // The capture has to exist before the read, because the error is both logged and thrown.
        log::Capture capture;
        try {
            d.ReadDef("bad.csv");
            ADD_FAILURE() << "the read went through";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.csv line 3"), std::string::npos) << e.what();
            EXPECT_EQ(e.where(), 3);
        }
        EXPECT_TRUE(capture.contains("bad.csv line 3")) << capture.text();
        EXPECT_NE(d.Find("ok"), nullptr);
        EXPECT_EQ(d.Find("after"), nullptr);
        // The failing line may not leave a half-built object under the screen.
        EXPECT_EQ(screen.gameObject().Find("bad"), nullptr);
    }
}

TEST_F(UIDefineTest, MissingDefinitionsUnsafeNamesAndTheLanguageFile) {
    auto& screen = Screen();
    Data({{"def/en/t.csv", DefinitionBuilder().File("a", "a.png").Image("english", "a", 0, 0).Build()},
          {"def/t.csv", DefinitionBuilder().File("a", "a.png").Image("plain", "a", 0, 0).Build()}});
    {
        UIDefine d(screen);
        // A file that does not exist and a name that is not allowed give different exception
        // types. The same object takes all three calls, so a failed read does not spoil the next
        // one.
        EXPECT_THROW(d.ReadDef("missing.csv"), InvalidOperation);
        EXPECT_THROW(d.ReadDef("../t.csv"), std::invalid_argument);
        EXPECT_THROW(d.ReadDef("/def/t.csv"), std::invalid_argument);
    }
    struct Case {
        std::int32_t lang;
        const char* expected;
    };
    // Language 0 takes the file under def/en ahead of the one in def, while 1 and 4 get the plain
    // file.
    for (const Case c : {Case{0, "english"}, Case{1, "plain"}, Case{4, "plain"}}) {
        SCOPED_TRACE(c.lang);
        language = c.lang;
        UIDefine d(screen);
        d.ReadDef("t.csv");
        ASSERT_EQ(d.subobj.size(), 1u);
        EXPECT_EQ(d.subobj[0]->Name(), c.expected);
    }
}

TEST_F(UIDefineTest, GroupsParentTheirWidgetsAndAnExtraGroupEndFailsTheNextWidget) {
    DefinitionBuilder b;
    b.File("a", "a.png").GroupBegin("g").Image("inner", "a", 10, 20, "Left").GroupEnd().Image("outer", "a", 30, 40, "Left");
    auto& screen = Screen();
    auto d = Read(b, screen);
    GameObject& g = *screen.gameObject().Find("g");
    EXPECT_EQ(Obj(*d, "inner").parent(), &g);
    // The group starts at the screen's top-left corner, so coordinates inside it still count from
    // the screen: (10, 20) stays (10, 20).
    ExpectNear(TopLeft(Obj(*d, "inner")), {10, 20}, "inner");
    ExpectNear(Size(g), {1920, 0}, "group spans the width, no height");
    EXPECT_EQ(Obj(*d, "outer").parent(), &screen.gameObject());
    EXPECT_EQ(d->topobj.size(), 1u);

    DefinitionBuilder extra;
    // Here the extra end takes the screen itself off the list of parents, which leaves the next
    // widget nothing to attach to.
    extra.File("a", "a.png").GroupEnd().Image("lost", "a", 0, 0);
    EXPECT_THROW(Read(extra, screen, "extra.csv"), FormatError);
}

TEST_F(UIDefineTest, CropKeepsItsAspectAndItsPlaceAtAnyHeight) {
    struct Case {
        const char* label;
        float y;
        float h;
    };
    for (const Case c : {Case{"bg", 0, 1080}, Case{"band", 100, 540}}) {
        SCOPED_TRACE(c.label);
        // The case before left the canvas at 2400 by 1350, so both the canvas and the area size
        // are put back first.
        canvas->rectTransform()->SetSizeDelta({1920, 1080});
        UIEnvironment::uiAreaSize = {1920, 1080};
        auto& screen = Screen(c.label);
        DefinitionBuilder b;
        b.File(c.label, std::string(c.label) + ".png").Image("crop", c.label, 0, c.y, "Crop");
        auto d = Read(b, screen, std::string(c.label) + ".csv");
        GameObject& o = Obj(*d, "crop");
        ExpectNear(TopLeft(o), {0, c.y}, "at 1920");
        ExpectNear(Size(o), {1920, c.h}, "at 1920");
        // Centre offset (y up) from the frame's centre, which the crop keeps.
        const float centre = 540 - c.y - c.h / 2;

        canvas->rectTransform()->SetSizeDelta({2400, 1350});
        UIEnvironment::NotifyUIAreaSizeChange({2400, 1350});
        // The factor is 1.25: the band grows from 540 to 675 and the full picture from 1080 to
        // 1350, about a centre that does not move.
        const float scale = 2400.0f / 1920.0f;
        ExpectNear(Size(o), {2400, c.h * scale}, "at 2400");
        const auto corners = o.rectTransform()->WorldCorners();
        // Corners 0 and 1 are the bottom and top of the left edge, so their mean is the vertical
        // centre. Corners 0 and 2 are diagonal and give the horizontal one.
        EXPECT_NEAR((corners[0].y + corners[1].y) / 2, centre, 0.01f);
        EXPECT_NEAR((corners[0].x + corners[2].x) / 2, 0.0f, 0.01f);

        UIEnvironment::NotifyUIAreaSizeChange({1920, 1080});
        // The canvas is still 2400 wide here, so the size follows the reported area and not the
        // parent.
        EXPECT_NEAR(Size(o).y, c.h, 0.01f);
    }
}

TEST_F(UIDefineTest, ARadioGroupStartsWithItsFirstOnAndHidesTheBaseByItsImage) {
    DefinitionBuilder b;
    b.File("r", "r.png", "r_on.png", "r_mark.png")
        .RadioBegin("grp")
        .Radio("r1", "r", 0, 0)
        .Radio("r2", "r", 100, 0)
        .Radio("r3", "r", 200, 0)
        .RadioEnd();
    auto& screen = Screen();
    auto d = Read(b, screen);
    // Runs the components' updates once, so the group's starting state has reached the images
    // before they are checked.
    scene.RunUpdates();
    auto toggle = [&](const char* n) { return Obj(*d, n).GetComponent<platform::Toggle>(); };
    auto baseImage = [&](const char* n) { return Obj(*d, n).Find("base")->GetComponent<platform::Image>(); };
    auto checkImage = [&](const char* n) { return Obj(*d, n).Find("base/check")->GetComponent<platform::Image>(); };
    // The mark is a child of the base, so deactivating the base object would hide the mark as
    // well. The base is hidden by disabling its image alone, and both objects must stay active in
    // either state.
    auto expectOn = [&](const char* on) {
        for (const char* n : {"r1", "r2", "r3"}) {
            SCOPED_TRACE(n);
            const bool isOn = std::string(n) == on;
            EXPECT_EQ(toggle(n)->isOn(), isOn);
            EXPECT_EQ(baseImage(n)->enabled(), !isOn);
            EXPECT_EQ(checkImage(n)->enabled(), isOn);
            EXPECT_TRUE(Obj(*d, n).Find("base")->activeInHierarchy());
            EXPECT_TRUE(Obj(*d, n).Find("base/check")->activeInHierarchy());
        }
    };
    expectOn("r1");
    EXPECT_EQ(d->radiogrpobj, nullptr);
    EXPECT_EQ(d->Find("r2")->type, Elem::radio);
    // A width of 30 is that of r_mark.png, so the mark comes from the third picture of the file
    // line, not from r_on.png.
    EXPECT_EQ(checkImage("r1")->sprite->rect.width, 30);
    EXPECT_EQ(Obj(*d, "r1").parent()->name(), "grp");

    // A tap on r3's picture through the event system: (225, 25) in the frame.
    events->SetPointer({225, 1080 - 25}, true);
    // The press and the release are processed separately, since a click needs the event system to
    // see both. The point is the middle of r3, which covers 200 to 250 across and 0 to 50 down.
    events->Process();
    events->SetPointer({225, 1080 - 25}, false);
    events->Process();
    expectOn("r3");
}

TEST_F(UIDefineTest, SliderGeometryAndItsHandleTravel) {
    DefinitionBuilder b;
    b.File("h", "h.png").Slider("vol", "h", 100, 200, 600, 0, 100).Slider("up", "h", 100, 200, 600, 0, 10, "Vertical");
    auto& screen = Screen();
    auto d = Read(b, screen);
    GameObject& vol = Obj(*d, "vol");
    // The object is shortened by half a handle at each end, so that the handle's edges stay within
    // the 600 given: 100 + 20 = 120 and 600 - 40 = 560.
    ExpectNear(TopLeft(vol), {120, 200}, "horizontal object");
    ExpectNear(Size(vol), {560, 20}, "horizontal size");
    auto* s = vol.GetComponent<platform::Slider>();
    ASSERT_NE(s, nullptr);
    GameObject& handle = *vol.Find("slidearea/sliderimg");
    // Converts from world coordinates, with the origin in the canvas's centre and y up, to the
    // definition's frame.
    auto centre = [&](const GameObject& o) {
        const auto c = o.rectTransform()->WorldCorners();
        return Vector2((c[0].x + c[2].x) / 2 + 960, 540 - (c[0].y + c[2].y) / 2);
    };
    EXPECT_NEAR(centre(handle).x, 120, 0.01f);
    ExpectNear(Size(handle), {40, 20}, "handle");
    s->SetValue(100);
    EXPECT_NEAR(centre(handle).x, 680, 0.01f);
    s->SetValue(50);
    // Halfway between 120 and 680.
    EXPECT_NEAR(centre(handle).x, 400, 0.01f);
    EXPECT_EQ(s->transition(), platform::Selectable::Transition::None);

    GameObject& up = Obj(*d, "up");
    // Here the handle's height counts: 200 + 10 = 210 and 600 - 20 = 580, so the handle travels
    // between 210 and 790.
    ExpectNear(TopLeft(up), {100, 210}, "vertical object");
    ExpectNear(Size(up), {40, 580}, "vertical size");
    auto* v = up.GetComponent<platform::Slider>();
    GameObject& vh = *up.Find("slidearea/sliderimg");
    EXPECT_NEAR(centre(vh).y, 790, 0.01f);  // the minimum at the bottom
    v->SetValue(10);
    EXPECT_NEAR(centre(vh).y, 210, 0.01f);
}

TEST_F(UIDefineTest, HelpRectanglesTakeNoHitsAndRegister) {
    std::vector<std::string> registered;
    // Set before the read, because the rectangle is registered while the definition is being
    // built.
    UIEnvironment::addHelpItem = [&](GameObject&, std::string_view n) { registered.emplace_back(n); };
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder().HelpRect("tip", 10, 20, 300, 40), screen);
    EXPECT_TRUE(d->subobj.empty());
    GameObject* o = screen.gameObject().Find("tip");
    ASSERT_NE(o, nullptr);
    ExpectNear(Size(*o), {300, 40}, "size");
    EXPECT_EQ(registered, std::vector<std::string>{"tip"});
    // The point is (20, 30) from the top-left, inside the rectangle, so a null result means that
    // the ray passes through it.
    EXPECT_EQ(events->RaycastTopmost({20, 1080 - 30}), nullptr);
}

// The pad asks this set which joystick buttons are down, so a test presses or releases one by
// editing the set.
class ClickGuardTest : public UIDefineTest {
protected:
    ClickGuardTest() {
        PadMap::Init();
        PadMap::SetJoystickSource([this](std::int32_t b) { return held.count(b) != 0; });
    }
    std::set<std::int32_t> held;
};

TEST_F(ClickGuardTest, AnIgnoredEnterDropsTheClickAndAnActionUsesThePress) {
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder().File("a", "a.png").Button("b", "a", 0, 0, "Left").Image("i", "a", 500, 0), screen);
    int runs = 0, gestures = 0, unused = 0;
    UIEnvironment::gestureDispatched = [&] { ++gestures; };
    d->Find("b")->AssignBtnAction([&] { ++runs; });
    d->Find("i")->AssignBtnAction([&] { ADD_FAILURE() << "an image takes no button action"; });
    auto c = events->onUnusedClick.Connect([&](Vector2) { ++unused; });
    // Each tap is a complete press and release. At (50, 1050) it lands on the button, which covers
    // 0 to 200 across and 980 to 1080 up.
    auto tap = [&](Vector2 p) {
        events->SetPointer(p, true);
        events->Process();
        events->SetPointer(p, false);
        events->Process();
    };

    // Enter (pad B, joystick 1) held while the buttons were captured: its next press is ignored.
    held = {1};
    PadMap::CapturePressedButtons();
    ASSERT_TRUE(PadMap::ShouldIgnorePress(PadMap::Action::Enter));
    tap({50, 1050});
    EXPECT_EQ(runs, 0);

    held.clear();
    // A release counts only after two frames up, so a single update would leave Enter still
    // ignored and the next tap would be dropped too.
    PadMap::Update();
    PadMap::Update();
    PadMap::CapturePressedButtons();
    held = {2};  // X held when the action runs
    tap({50, 1050});
    EXPECT_EQ(runs, 1);
    // One gesture after two taps: the dropped click did not count as one.
    EXPECT_EQ(gestures, 1);
    EXPECT_TRUE(events->pressUsed());
    // X went down after the last capture made by the test, so this mark comes from the click's own
    // handling.
    EXPECT_TRUE(PadMap::State(PadMap::PadButton::X)->IgnoreNextPress);
    // Neither tap reached the game view, not even the first, whose action was dropped.
    EXPECT_EQ(unused, 0);

    // A tap on nothing reaches the game view once.
    tap({1800, 900});
    EXPECT_EQ(unused, 1);
    EXPECT_FALSE(events->pressUsed());
}

class FeedbackTest : public UIDefineTest {
protected:
    // Records the sound names in order instead of playing them.
    struct Host : UIFlow::Host {
        std::vector<std::string> played;
        void PlaySfx(std::string_view n) override { played.emplace_back(n); }
    };
    FeedbackTest() {
        flow = &scene.CreateObject("flow").AddComponent<UIFlow>();
        flow->SetHost(&host);
    }
    Host host;
    UIFlow* flow = nullptr;
};

TEST_F(FeedbackTest, WidgetSoundsWaitForTheBuiltUIAndSlidersAlwaysPlayChange) {
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder()
                      .File("a", "a.png")
                      .File("h", "h.png")
                      .File("r", "r.png", "r_on.png", "r_mark.png")
                      .Button("b", "a", 0, 0)
                      .Slider("s", "h", 0, 300, 400, 0, 10)
                      .RadioBegin("g")
                      .Radio("r1", "r", 0, 600)
                      .Radio("r2", "r", 100, 600)
                      .RadioEnd(),
                  screen);
    d->Find("b")->AssignSfx(std::string("ok2"));
    // Assigning no sound leaves the earlier one in place, as the expected "ok2" shows.
    d->Find("b")->AssignSfx(std::nullopt);
    auto* b = Obj(*d, "b").GetComponent<platform::Button>();
    auto* s = Obj(*d, "s").GetComponent<platform::Slider>();
    auto* r2 = Obj(*d, "r2").GetComponent<platform::Toggle>();
    b->Click();
    s->SetValue(3);
    EXPECT_TRUE(host.played.empty());  // before the UI is built
    // A sound asked of the flow directly is played even while widget sounds are off.
    flow->Sfx("cancel");
    EXPECT_EQ(host.played, std::vector<std::string>{"cancel"});

    UIDefine::AllowSfx = true;
    host.played.clear();
    b->Click();
    // The value must differ from the 3 set earlier, which was stored although its sound was
    // dropped.
    s->SetValue(4);
    r2->SetIsOn(true);  // r1 goes off and r2 on: one sound each
    EXPECT_EQ(host.played, (std::vector<std::string>{"ok2", "chg1", "ok1", "ok1"}));
}

TEST_F(FeedbackTest, TheFirstSelectOnAShownScreenIsSilent) {
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder().File("a", "a.png").Button("b1", "a", 0, 0).Button("b2", "a", 400, 0), screen);
    for (const char* n : {"b1", "b2"}) Obj(*d, n).AddComponent<UIDefine::SelectSoundPlayer>();
    flow->ShowScreen(screen.gameObject(), UIFlow::TransitionType::none);
    // The screen has just been shown, so this selection is the initial one and not a move by the
    // player. The next one, from b1 to b2 on its right, is heard.
    events->SetSelectedGameObject(&Obj(*d, "b1"));
    EXPECT_TRUE(host.played.empty());
    events->Navigate(platform::MoveDirection::Right);
    EXPECT_EQ(events->currentSelectedGameObject(), &Obj(*d, "b2"));
    EXPECT_EQ(host.played, std::vector<std::string>{"sel1"});
}

class ReloadTest : public UIDefineTest {};

TEST_F(ReloadTest, ALanguageReloadSwapsEveryPictureBeforeDisposingTheOldOnes) {
    pictures["btn.png"] = {60, 30};
    pictures["jp/btn.png"] = {80, 40};
    pictures["pk.png"] = {70, 70, 0, 0, 1, 0, 255};  // left half clear, right half opaque
    pictures["jp/pk.png"] = {90, 90, 0, 0, 1, 0, 255};
    pictures["arc.png"] = {50, 50};
    // This picture can be loaded only while an archive is open, so it shows whether the reload
    // opens the archive again.
    archiveOnly.insert("arc.png");
    auto& s1 = Screen("one");
    auto& s2 = Screen("two");
    int reinit1 = 0, reinit2 = 0;
    Data({{"def/one.csv", DefinitionBuilder()
                              .Archive("pics.pida")
                              .File("btn", "btn.png")
                              .File("nul", "null")
                              .File("pk", "pk.png", true)
                              .File("arc", "arc.png")
                              .Button("b", "btn", 0, 0)
                              .Image("n", "nul", 0, 100)
                              .Image("p", "pk", 0, 200, "Left")
                              .Image("a", "arc", 0, 400)
                              .Build()},
          {"def/two.csv", DefinitionBuilder().File("x", "btn.png").Image("i", "x", 0, 0).Build()}});
    UIDefine one(s1, [&] { ++reinit1; }), two(s2, [&] { ++reinit2; });
    one.ReadDef("one.csv");
    two.ReadDef("two.csv");
    EXPECT_EQ(archiveLog, (std::vector<std::string>{"open pics.pida", "close pics.pida"}));
    EXPECT_TRUE(openArchives.empty());
    // Holding the old entries keeps them readable after the reload has replaced them in the table.
    const auto oldEntry = UIDefContainer::spritefile.at("btn.png");
    const auto oldArc = UIDefContainer::spritefile.at("arc.png");
    ASSERT_NE(oldArc->sprite, nullptr);

    language = 1;
    clock.Advance(0.1);
    // A new frame gives the clock another frame count, so the load time checked below cannot be
    // the one from the first read.
    clock.BeginFrame();
    UIDefContainer::ReloadAll();
    EXPECT_EQ(reinit1, 1);
    EXPECT_EQ(reinit2, 1);
    EXPECT_EQ(*one.ImageLoadTime, clock.frameCount());
    EXPECT_TRUE(oldEntry->disposed);
    const auto newEntry = UIDefContainer::spritefile.at("btn.png");
    ASSERT_NE(newEntry, oldEntry);
    // Both definitions show the new picture, the button in all four states.
    auto* b = Obj(one, "b").GetComponent<platform::Button>();
    auto* bi = Obj(one, "b").GetComponent<platform::Image>();
    EXPECT_EQ(bi->sprite, newEntry->sprite);
    // Button states hold sprites of their own. One that was missed would still point at a picture
    // that has been disposed.
    for (const auto& st : {b->spriteState.highlightedSprite, b->spriteState.pressedSprite,
                           b->spriteState.selectedSprite, b->spriteState.disabledSprite}) {
        EXPECT_EQ(st, newEntry->sprite);
    }
    // The second definition uses its own label for the same file and must end up with the same new
    // entry.
    EXPECT_EQ(Obj(two, "i").GetComponent<platform::Image>()->sprite, newEntry->sprite);
    ExpectNear(Size(Obj(two, "i")), {80, 40}, "resized to the new picture");
    // "null" stays empty; the archive-only picture came back because its archive was reopened.
    EXPECT_EQ(Obj(one, "n").GetComponent<platform::Image>()->sprite, nullptr);
    EXPECT_NE(Obj(one, "a").GetComponent<platform::Image>()->sprite, nullptr);
    EXPECT_NE(Obj(one, "a").GetComponent<platform::Image>()->sprite, oldArc->sprite);
    // The reload adds a second open and close to the two entries logged by the first read.
    EXPECT_EQ(archiveLog.size(), 4u);
    EXPECT_TRUE(openArchives.empty());
    // The hit-tested picture keeps a mask of its new picture: clear left half, opaque right.
    auto* pk = Obj(one, "p").GetComponent<platform::Image>();
    // The hit-test setting has to survive, since without it the new picture would have no mask to
    // test against.
    EXPECT_FALSE(UIDefContainer::spritefile.at("pk.png")->vmemonly);
    ASSERT_NE(pk->alphaMask, nullptr);
    EXPECT_EQ(pk->alphaMask->width, 90);
    // The picture now covers 0 to 90 across and 200 to 290 down. At x 20 the mask is clear and the
    // ray goes through; at x 70 it is opaque and hits.
    EXPECT_EQ(events->RaycastTopmost({20, 1080 - 245}), nullptr);
    EXPECT_EQ(events->RaycastTopmost({70, 1080 - 245}), &Obj(one, "p"));
}

TEST_F(ReloadTest, ReloadIfUnloadedOnlyForADefinitionNeverLoaded) {
    auto& screen = Screen();
    int reinit = 0;
    UIDefine d(screen, [&] { ++reinit; });
    // Nothing has been read, so there is no load time and the call runs the callback. It also sets
    // the time, which makes the second call do nothing.
    d.ReloadIfUnloaded();
    EXPECT_EQ(reinit, 1);
    EXPECT_TRUE(d.ImageLoadTime.has_value());
    d.ReloadIfUnloaded();
    EXPECT_EQ(reinit, 1);
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

TEST_F(FeedbackTest, ConfNavFxShowsTheSelectedSpritesOfARadioLikeWidget) {
    pictures["o.png"] = {40, 40};
    pictures["o_mark.png"] = {20, 20};
    pictures["o_sel.png"] = {44, 44};
    pictures["o_sel_mark.png"] = {22, 22};
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder()
                      .File("o", "o.png", "o.png", "o_mark.png")
                      .File("o_sel", "o_sel.png", "o_sel.png", "o_sel_mark.png")
                      .Radio("opt", "o", 0, 0),
                  screen);
    GameObject& opt = Obj(*d, "opt");
    auto& fx = opt.AddComponent<UIDefine::ConfNavFx>();
    // Both fields are needed before the selection changes: the sprites are looked up in this
    // definition under labels made from the prefix.
    fx.Uid = d.get();
    fx.Prefix = "o";
    auto* base = opt.Find("base")->GetComponent<platform::Image>();
    auto* check = opt.Find("base/check")->GetComponent<platform::Image>();
    events->SetSelectedGameObject(&opt);
    // Selection swaps both layers, the base from "o" to "o_sel" and the mark from "o_prs" to
    // "o_sel_prs".
    EXPECT_EQ(base->sprite, d->LabelSprite("o_sel"));
    EXPECT_EQ(check->sprite, d->LabelSprite("o_sel_prs"));
    events->SetSelectedGameObject(nullptr);
    EXPECT_EQ(base->sprite, d->LabelSprite("o"));
    EXPECT_EQ(check->sprite, d->LabelSprite("o_prs"));
    // Comparing two lookups would also pass if both were null or wrong; the width of 40 pins the
    // sprite to o.png.
    EXPECT_EQ(base->sprite->rect.width, 40);
}

}  // namespace
}  // namespace bramble

namespace bramble {
namespace {

TEST_F(UIDefineTest, AMissingPictureLeavesAnEmptyWidgetNotAScreenCoveringPlaceholder) {
    UIEnvironment::loadImage = nullptr;  // the image store's own single-file loader
    auto& screen = Screen();
    log::Capture capture;
    auto d = Read(DefinitionBuilder().File("m", "nosuchpicture").Button("b", "m", 10, 10), screen);
    EXPECT_TRUE(capture.contains("nosuchpicture")) << capture.text();
    GameObject& b = Obj(*d, "b");
    EXPECT_EQ(b.GetComponent<platform::Image>()->sprite, nullptr);
    ExpectNear(Size(b), {0, 0}, "no size");
    // The middle of the canvas is far from the button at (10, 10), so a hit here would mean that
    // something large had been put in place of the missing picture.
    EXPECT_EQ(events->RaycastTopmost({960, 540}), nullptr);
}

}  // namespace
}  // namespace bramble
