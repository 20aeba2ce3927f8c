/*
 * Tests the helpers that screens attach to their widgets: keeping the focus, avoiding cut-outs,
 * translated captions, language-dependent sprites and outline-free font materials. Most tests
 * build a small definition, bring a helper to its starting state by a focus check, an update or an
 * Init, and then change one outside condition, such as the focused object, the cut-outs or the
 * language. Several helpers remember something from that start (the last valid widget, a reference
 * position, the original sprite), so the steps within a test build on each other and cannot be
 * reordered freely.
 */
#include "ui/ui_kit.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/log.h"
#include "ui_fixture.h"

namespace bramble {
namespace {

using fixtures::DefinitionBuilder;
using fixtures::StringsBuilder;
using platform::GameObject;
using platform::Vector2;

class KitTest : public test::UITest {
protected:
    KitTest() {
        pictures["b.png"] = {100, 50};
        flow = &scene.CreateObject("flow").AddComponent<UIFlow>();
    }
    // The name must exist in the definition, since the result of Find is dereferenced unchecked.
    GameObject& Obj(const UIDefine& d, std::string_view name) { return *d.Find(name)->obj.get(); }
    UIFlow* flow = nullptr;
};

TEST_F(KitTest, FocusStaysOnTheScreenInFrontOnePreviousWidgetPerScreen) {
    auto& s1 = Screen("panel");
    auto& s2 = Screen("menu");
    Data({{"def/panel.csv", DefinitionBuilder()
                                .File("b", "b.png")
                                .Button("tab1", "b", 0, 0)
                                .Button("tab2", "b", 200, 0)
                                .Button("btn", "b", 400, 0)
                                .Button("btn2", "b", 600, 0)
                                .Build()},
          {"def/menu.csv", DefinitionBuilder().File("b", "b.png").Button("m1", "b", 0, 500).Build()}});
    UIDefine panel(s1), menu(s2);
    panel.ReadDef("panel.csv");
    menu.ReadDef("menu.csv");
    GameObject& def = Obj(panel, "btn2");
    GameObject& outside = scene.CreateUIObject("outside", canvas);
    // Brings the panel to the front. CheckFocus leaves a screen that is not in front alone, so the
    // table below depends on this call.
    flow->CallScreen(s1.gameObject(), false, UIFlow::TransitionType::none);

    struct Step {
        const char* focus;  // nullptr: nothing focused
        const char* after;
    };
    // The rows share state: the last valid widget carries over from one to the next. That is why
    // tab2 leads to the default in the first row, when nothing is remembered yet, and to tab1 in
    // the third.
    const Step steps[] = {
        {"tab2", "btn2"},    // a marked name that is not the first widget: to the default
        {"tab1", "tab1"},    // the first widget keeps the focus even though it is marked
        {"tab2", "tab1"},    // back to the last valid one
        {"btn", "btn"},
        {"outside", "btn"},  // an object outside the definition
        {nullptr, "btn"},
    };
    // The outside object is not part of the definition, so it cannot be found through Obj.
    auto byName = [&](const char* n) -> GameObject* {
        if (!n) return nullptr;
        if (std::string(n) == "outside") return &outside;
        return &Obj(panel, n);
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.focus ? st.focus : "nothing");
        events->SetSelectedGameObject(byName(st.focus));
        ContainFocus::CheckFocus(panel, s1.gameObject(), &def);
        EXPECT_EQ(events->currentSelectedGameObject(), byName(st.after));
    }
    // The last valid widget deactivated: the default object.
    Obj(panel, "btn").SetActive(false);
    events->SetSelectedGameObject(&outside);
    ContainFocus::CheckFocus(panel, s1.gameObject(), &def);
    EXPECT_EQ(events->currentSelectedGameObject(), &def);

    // Another screen keeps its own last widget; a screen not in front is left alone.
    flow->CallScreen(s2.gameObject(), false, UIFlow::TransitionType::none);
    events->SetSelectedGameObject(&Obj(menu, "m1"));
    ContainFocus::CheckFocus(menu, s2.gameObject(), nullptr);
    events->SetSelectedGameObject(&outside);
    // The menu is now in front, so checking the panel must not pull the focus back from the
    // outside object.
    ContainFocus::CheckFocus(panel, s1.gameObject(), &def);
    EXPECT_EQ(events->currentSelectedGameObject(), &outside);
    // Falling back to the default did not overwrite the memory: the panel still remembers btn,
    // although it is inactive.
    EXPECT_EQ(ContainFocus::prevobj(s1.gameObject()), &Obj(panel, "btn"));
    EXPECT_EQ(ContainFocus::prevobj(s2.gameObject()), &Obj(menu, "m1"));
    // No default is passed here, so the remembered m1 alone brings the focus back.
    ContainFocus::CheckFocus(menu, s2.gameObject(), nullptr);
    EXPECT_EQ(events->currentSelectedGameObject(), &Obj(menu, "m1"));

    // A validator of the screen's own.
    ContainFocus::CheckFocus(menu, s2.gameObject(), nullptr, [](std::string_view n) { return n == "outside"; });
    EXPECT_EQ(events->currentSelectedGameObject(), &Obj(menu, "m1"));
}

TEST_F(KitTest, CutOutsMoveEdgeWidgetsOnlyWhileTheAreaFillsTheScreen) {
    std::vector<platform::Rect> cuts;
    // Reads cuts on each call, so filling the vector before the Invoke below is enough to give a
    // case its own cut-outs.
    UIEnvironment::cutouts = [&] { return cuts; };
    auto& screen = Screen();
    auto d = Read(DefinitionBuilder()
                      .File("b", "b.png")
                      .Button("menu", "b", 1800, 100, "RightAvoidCutouts")
                      .Button("back", "b", 20, 100, "LeftAvoidCutouts"),
                  screen);
    scene.RunUpdates();  // Start records where they belong
    auto* right = Obj(*d, "menu").GetComponent<AvoidCutouts>();
    auto* left = Obj(*d, "back").GetComponent<AvoidCutouts>();
    // Read after the update, because the reference positions are recorded there. The expected
    // positions are all measured from these two values.
    const float refRight = right->refX, refLeft = left->refX;
    std::vector<float> moved;
    auto c = right->ElementMoved.Connect([&](float x) { moved.push_back(x); });
    auto x = [&](const char* n) { return Obj(*d, n).rectTransform()->anchoredPosition().x; };

    struct Case {
        const char* what;
        std::int32_t scaleMode;
        Vector2 screenPixels;
        std::vector<platform::Rect> cutouts;
        float rightShift, leftShift;
    };
    // The shift equals the cut-out's width. On the doubled screen, 160 pixels x 1920 / 3840 give
    // 80 units. Rect y counts up from the bottom, so the cut-out of height 200 at y 0 lies below
    // the widgets and moves nothing.
    const Case cases[] = {
        {"right edge, 80 wide", 1, {1920, 1080}, {{1840, 0, 80, 1080}}, -80, 0},
        {"fixed area", 0, {1920, 1080}, {{1840, 0, 80, 1080}}, 0, 0},
        {"screen twice the area: pixels become units", 1, {3840, 2160}, {{3680, 0, 160, 2160}}, -80, 0},
        {"left edge", 1, {1920, 1080}, {{0, 0, 60, 1080}}, 0, 60},
        {"below the widgets", 1, {1920, 1080}, {{1840, 0, 80, 200}}, 0, 0},
        {"gone", 1, {1920, 1080}, {}, 0, 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        UIEnvironment::scaleMode = cs.scaleMode;
        UIEnvironment::screenSize = cs.screenPixels;
        cuts = cs.cutouts;
        UIEnvironment::CheckForCutoutPositions.Invoke();
        // Measured from the reference and not from the previous case, so shifts must not add up
        // and must vanish once the cut-out is gone.
        EXPECT_FLOAT_EQ(x("menu"), refRight + cs.rightShift);
        EXPECT_FLOAT_EQ(x("back"), refLeft + cs.leftShift);
        ASSERT_FALSE(moved.empty());
        // The signal carries the new position, not the distance moved. Earlier reports stay in the
        // list, so if a case leaves the widget in place, the last report received still has to
        // match.
        EXPECT_FLOAT_EQ(moved.back(), refRight + cs.rightShift);
    }
}

TEST_F(KitTest, CaptionsComeFromTheStringsFileAndFollowTheLanguage) {
    // One entry has an unknown name and one lacks three languages. Init logs both and still loads
    // the rest.
    Data({{"def/button_strings.json", StringsBuilder()
                                          .Caption("start", "Start", "はじめる", "开始", "開始")
                                          .RawMember("nosuchcaption", R"({"en":"x","jp":"x","cn":"x","tc":"x"})")
                                          .RawMember("load", R"({"en":"Load"})")
                                          .Caption("exit", "Exit", "終了", "退出", "退出")
                                          .Build()}});
    // Must exist before Init, which writes the messages checked below.
    log::Capture capture;
    ButtonLabelController::Init();
    EXPECT_TRUE(capture.contains("nosuchcaption"));
    EXPECT_TRUE(capture.contains("\"load\""));
    ASSERT_TRUE(ButtonLabelController::loaded());

    auto& screen = Screen();
    // Read swaps the package for one without the strings file. The captions still work because
    // Init has already loaded them.
    auto d = Read(DefinitionBuilder().File("b", "b.png").Button("go", "b", 0, 0), screen, "t.csv");
    auto& caption = Obj(*d, "go").AddComponent<ButtonLabelController>();
    // Set before the update, in which the component finds its text object and fills it.
    caption.LabelID = Label::start;
    scene.RunUpdates();
    ASSERT_NE(caption.caption(), nullptr);
    EXPECT_EQ(caption.caption()->gameObject().name(), "text");
    EXPECT_EQ(caption.caption()->text(), "Start");

    language = 1;
    // Changing language alone does not touch a caption already shown; the reload makes it fetch
    // its text again.
    UIDefContainer::ReloadAll();
    EXPECT_EQ(caption.caption()->text(), "はじめる");

    platform::PointerEventData e;
    caption.OnPointerEnter(e);
    EXPECT_EQ(caption.caption()->color(), ButtonLabelController::s_hoverColor);
    caption.OnPointerExit(e);
    EXPECT_EQ(caption.caption()->color(), platform::Color::black());

    platform::Text& t = caption.caption()->gameObject().AddComponent<platform::Text>();
    language = 3;
    ButtonLabelController::SetText(Label::exit, t);
    EXPECT_EQ(t.text(), "退出");
    // The incomplete entry was rejected as a whole, so even its English text is not available.
    EXPECT_THROW(ButtonLabelController::SetText(Label::load, t), std::out_of_range);
    // Languages run from 0 to 3, so 4 is the first invalid one.
    EXPECT_THROW(ButtonLabelController::Translations{}.GetTranslation(4), std::invalid_argument);
    EXPECT_EQ(ParseLabel("dialog_vsave"), Label::dialog_vsave);
    // The underscore is there because continue is a C++ keyword, and it remains in the name.
    EXPECT_EQ(LabelName(Label::_continue), "_continue");
    // Names match by exact case: start is a label, Start is not.
    EXPECT_FALSE(ParseLabel("Start").has_value());
}

TEST_F(KitTest, AMissingOrBrokenStringsFileLeavesNoCaptions) {
    for (const char* text : {"", "[1,2]", "{\"start\":", "not json"}) {
        SCOPED_TRACE(text);
        // A text without characters is stored under another name, so the package then has no
        // strings file. The other texts are a JSON array in place of an object, a cut-off object
        // and plain words.
        Data({{std::string(*text ? "def/button_strings.json" : "def/other.json"), text}});
        ButtonLabelController::Init();
        EXPECT_FALSE(ButtonLabelController::loaded());
        platform::Text t = platform::Text();
        EXPECT_THROW(ButtonLabelController::SetText(Label::start, t), std::out_of_range);
    }
}

TEST_F(KitTest, LanguageSpritesAndOutlineMaterialsPerFont) {
    auto sprite = [](float w) {
        auto s = std::make_shared<platform::Sprite>();
        s->rect = {0, 0, w, 10};
        return s;
    };
    GameObject& o = scene.CreateUIObject("logo", canvas);
    auto& im = o.AddComponent<platform::Image>();
    const auto own = sprite(10);
    // The sprite the image starts with has to be remembered, because language 1 brings it back
    // below.
    im.sprite = own;
    auto& ls = o.AddComponent<LanguageSpecific>();
    ls.English = sprite(20);
    language = 0;
    ls.SetSprite();
    EXPECT_EQ(im.sprite, ls.English);
    EXPECT_EQ(o.rectTransform()->sizeDelta(), Vector2(20, 10));
    // Tried while the English sprite is showing, so keeping it can be told apart from going back
    // to the original.
    language = 2;  // no Simplified Chinese sprite: unchanged
    ls.SetSprite();
    EXPECT_EQ(im.sprite, ls.English);
    language = 1;
    ls.SetSprite();
    EXPECT_EQ(im.sprite, own);

    LanguageSpecificSprite lss{sprite(1), sprite(2), sprite(3), sprite(4)};
    language = 3;
    EXPECT_EQ(lss.LanguageSprite(), lss.ChineseTraditional);
    // An unknown language throws instead of falling back to one of the four sprites.
    language = 4;
    EXPECT_THROW(lss.LanguageSprite(), InvalidOperation);

    auto shader = std::make_shared<platform::Shader>("text");
    auto fontA = std::make_shared<platform::Material>(shader, "A");
    fontA->SetFloat("_OutlineWidth", 0.2f);
    fontA->EnableKeyword("UNDERLAY_ON");
    auto fontB = std::make_shared<platform::Material>(shader, "B");
    auto strip = [&](const char* font, std::shared_ptr<platform::Material> m) {
        GameObject& t = scene.CreateUIObject("t", canvas);
        // The component does its work on activation, so the object stays inactive until the font
        // name and material are set. The result can then be read without running a frame.
        t.SetActive(false);
        auto& c = t.AddComponent<DisableOutline>();
        c.fontName = font;
        c.fontMaterial = std::move(m);
        t.SetActive(true);
        return c.material;
    };
    const auto a1 = strip("A", fontA), a2 = strip("A", fontA), b1 = strip("B", fontB);
    // Two texts with the same font share one stripped material, while another font gets its own.
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b1);
    EXPECT_EQ(b1->name(), "B");
    EXPECT_FLOAT_EQ(a1->GetFloat("_OutlineWidth"), 0.0f);
    EXPECT_FALSE(a1->IsKeywordEnabled("UNDERLAY_ON"));
    EXPECT_TRUE(fontA->IsKeywordEnabled("UNDERLAY_ON"));  // the font's own material is left alone
}

}  // namespace
}  // namespace bramble
