/*
 * BuildScene fills an empty platform::Scene with the engine's object tree and returns a
 * SceneObjects with pointers into it; the tests look objects up by name or drive the text window,
 * choice menu and settings through those pointers. Each test builds its own scene, so objects
 * never carry over. The language source and the preferences are static state instead, so tests
 * that set them put them back at the end. InitUI comes before the text window or the choice menu
 * is used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"
#include "engine/scene_builder.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "menus/ui_config.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

TEST(SceneBuilder, EveryNameTheEngineLooksUpIsThereAndActive) {
    platform::Scene scene;
    const SceneObjects s = BuildScene(scene);
    std::vector<std::string> names = {"Game", "Game/UIArea", "ViewImg", "GameView", "TopCamera", "Camera",
                                      "AdvWndGrp", "AdvModeGrp", "SysMenuGrp", "Config", "AUDIO", "Quad",
                                      "proto", "XBG", "BG", "SpeakerThumb", "clickanim", "DataText",
                                      "compgrp"};
    for (int i = 0; i < 18; ++i) names.push_back("ch" + std::to_string(i));
    for (std::string_view n : kEffectHolderNames) names.emplace_back(n);
    for (std::string_view n : kSliderOptionIds) {
        names.emplace_back(n);
        // A slider's reset button is found by the slider's name plus a suffix, which gives names
        // such as "master_reset", clicked in the preference test.
        names.push_back(std::string(n) + "_reset");
    }
    for (std::string_view n : kRadioOptionIds) names.emplace_back(n);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_NE(scene.Find(name), nullptr);
    }

    // The count is asserted first because the loop below indexes children 0 to 15.
    ASSERT_EQ(s.audio->childCount(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(kAudioChannelNames[i]);
        EXPECT_EQ(s.audio->child(i)->name(), kAudioChannelNames[i]);
        // The child order, the name table and the channels array must agree, so that one index
        // means the same channel in all three.
        EXPECT_EQ(s.audio->child(i)->GetComponent<AudioChannel>(), s.channels[i]);
    }
    for (std::size_t i = 0; i < 18; ++i) {
        // The renderer must hold the very material kept in the array: with a copy, a change made
        // through effectMaterials[i] would not reach the picture.
        EXPECT_EQ(s.effectRenderers[i]->sharedMaterial(), s.effectMaterials[i]);
        EXPECT_EQ(s.effectMaterials[i]->name(), kEffectHolderNames[i]);
    }
    // Layers: group > rbase > body with a sprite renderer on the scene layer.
    for (platform::GameObject* layer : {s.bg, s.chars[0], s.chars[17], s.speakerThumb, s.clickanim}) {
        SCOPED_TRACE(layer->name());
        platform::GameObject* body = layer->Find("rbase/body");
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->GetComponent<platform::SpriteRenderer>(), nullptr);
        EXPECT_EQ(body->layer(), kSceneLayer);
    }
    EXPECT_EQ(s.compgrp->childCount(), 6u);
    EXPECT_EQ(s.game->GetComponent<UIFlow>(), s.uiflow);
    EXPECT_EQ(s.uiflow->adv, s.advWndGrp);
    // The scene camera draws into the same texture that the view image displays, which is how the
    // scene gets onto the screen.
    EXPECT_EQ(s.sceneCamera->targetTexture, s.viewImg->texture);
    // The label template is kept out of sight.
    EXPECT_FALSE(s.settingsLabelTemplate->activeInHierarchy());
    // A search by name must not land on the template either.
    EXPECT_EQ(scene.Find("label"), nullptr);
}

TEST(SceneBuilder, PreferenceControlsBindAndTheWindowClosesWithoutSaving) {
    platform::Scene scene;
    const SceneObjects s = BuildScene(scene);
    // The container is static, so values left by an earlier test are cleared before the defaults
    // are checked.
    PrefContainer::Reset();
    {
        std::vector<std::string> sounds;
        PrefUi ui{&scene, s.settingsLabelTemplate, [&](std::string_view n) { sounds.emplace_back(n); }};
        EnginePrefs prefs(ui, 1);
        PrefContainer::ApplyDefault(PrefGroup::All);
        EXPECT_EQ(scene.Find("textspeed")->GetComponent<platform::Slider>()->value(), 60.0f);
        // The radio "sceneview" shows its default choice 1.
        EXPECT_TRUE(scene.Find("sceneview")->child(1)->GetComponent<platform::Toggle>()->isOn());
        scene.Find("master_reset")->GetComponent<platform::Button>()->Click();
        // The list holds exactly one sound, so applying the defaults before the click played none.
        EXPECT_EQ(sounds, (std::vector<std::string>{"ok1"}));

        s.settingsWindow->CloseWithoutSaving();
        EXPECT_FALSE(s.sysConfig->activeSelf());
        // The flag must be down again after the close, or it would carry over to the next one.
        EXPECT_FALSE(s.settingsWindow->suppressSave());
    }
    // This runs after the inner block has ended, when the EnginePrefs object bound to this scene's
    // controls is already gone.
    PrefContainer::Reset();
}

TEST(SceneBuilder, TheTextWindowReportsEachLineInTheCurrentLanguage) {
    platform::Scene scene;
    SceneObjects s = BuildScene(scene);
    UIAdv& adv = *s.advmain;
    adv.InitUI();
    EXPECT_FALSE(adv.shown());
    std::vector<UIAdv::ShownLine> lines;
    adv.SetTextSink([&](const UIAdv::ShownLine& l) { lines.push_back(l); });

    // One string carries all languages, with this character between them; language 0 takes the
    // part before the first separator.
    const std::string sep = "\u2402";
    UtilText::SetLanguageSource([] { return 0; });  // en
    adv.ShowText("Hello." + sep + "こんにちは。", "【Mia】" + sep + "【ミア】");
    // A text without a separator is shown as it stands.
    adv.ShowText("Only one language.", "");
    UtilText::SetLanguageSource({});

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].speaker, "【Mia】");
    EXPECT_EQ(lines[0].message, "Hello.");
    EXPECT_EQ(lines[1].speaker, "");
    EXPECT_EQ(lines[1].message, "Only one language.");
    // ShowText opens the window by itself; it was still hidden after InitUI.
    EXPECT_TRUE(adv.shown());
    EXPECT_TRUE(adv.textFullyShown());
    EXPECT_EQ(adv.histtmp()[1], "Only one language.");
    adv.ClearText();
    EXPECT_TRUE(adv.advtext().empty());
    EXPECT_FALSE(adv.textFullyShown());

    // A window hidden by force stays hidden for a show that obeys the force.
    adv.AdvGrp_Hide(true, false);
    EXPECT_FALSE(adv.AdvGrp_Show(true, true));
    EXPECT_TRUE(adv.AdvGrp_Show(false, true));
}

TEST(SceneBuilder, TheMessageBoxHoldsFourLinesOfJapanese) {
    platform::Scene scene;
    SceneObjects s = BuildScene(scene);
    UIAdv& adv = *s.advmain;
    adv.InitUI();
    // The language is set before ShowText because the message's font and size depend on it.
    UtilText::SetLanguageSource([] { return 1; });  // jp
    platform::Text& message = *adv.messageWidget();
    const platform::Vector2 box = message.gameObject().rectTransform()->sizeDelta();
    // Four lines that fill the box's width: the text wraps where the box ends.
    std::string four;
    // This makes 4 * 34 = 136 characters with no space or line break among them, so the lines can
    // only come from wrapping at the box's width.
    for (int i = 0; i < 4 * 34; ++i) four += "温";
    adv.ShowText(four, "");
    EXPECT_EQ(message.fontSize(), 44);
    ASSERT_EQ(message.layout().lines.size(), 4u);
    const float height = message.preferredHeight();
    EXPECT_LE(height, box.y) << "four lines need " << height;
    // A fifth line is more than it holds: the box is no taller than four lines need.
    adv.ShowText(four + "温温温", "");
    // Three more characters, 139 in all, spill onto a fifth line. Together with the check above,
    // this pins the box's height from both sides: at least four lines, less than five.
    EXPECT_EQ(message.layout().lines.size(), 5u);
    EXPECT_GT(message.preferredHeight(), box.y);
    UtilText::SetLanguageSource({});
}

TEST(SceneBuilder, ChoiceOptionsFitAndSitInTheMiddleOfTheirPlates) {
    platform::Scene scene;
    SceneObjects s = BuildScene(scene);
    UIAdv& adv = *s.advmain;
    adv.InitUI();
    AdvChoice& choice = adv.choice();
    for (std::int32_t lang : {0, 1}) {
        SCOPED_TRACE(lang);
        UtilText::SetLanguageSource([lang] { return lang; });
        adv.ShowText("Which way?", "");  // the message's font and size for the language
        const std::string longOption =
            lang == 0 ? "Follow the narrow path between the glasshouses, past the water tank and the old potting shed, "
                        "all the way down to the gate"
                      : "温室と温室のあいだの細い道を、水槽と古い鉢植え小屋の前を通って、門までずっと下りていく";
        // The outer list holds a single option list, which is used for language 1 as well as for
        // language 0.
        ASSERT_TRUE(choice.ShowMenu({{"Stay", longOption}}, std::nullopt));
        const platform::Text& shortText = *choice.items()[0].tx;
        const platform::Text& longText = *choice.items()[1].tx;
        EXPECT_EQ(shortText.fontSize(), adv.messageWidget()->fontSize());
        // The size is fitted for each option separately: the long one shrinks while its short
        // neighbour keeps the message's size.
        EXPECT_LT(longText.fontSize(), shortText.fontSize());
        const platform::GameObject& plate = *choice.items()[1].obj;
        EXPECT_LE(longText.preferredHeight(), plate.rectTransform()->rect().height);
        EXPECT_LE(longText.preferredHeight(), longText.gameObject().rectTransform()->rect().height);
        EXPECT_EQ(shortText.alignment(), platform::TextAlignment::MiddleCenter);
        // The short option's line is centred: as much room left of it as right.
        const platform::TextLayout& l = shortText.layout();
        ASSERT_EQ(l.lines.size(), 1u);
        const float width = shortText.gameObject().rectTransform()->rect().width;
        ASSERT_FALSE(l.glyphs.empty());
        // For a width of 1000 and a line of 200, the first glyph should start at (1000 - 200) / 2
        // = 400, give or take 4 units.
        EXPECT_NEAR(l.glyphs[l.lines[0].firstGlyph].x, (width - l.lines[0].width) / 2, 4.0f);
        // The menu is closed before the next round opens it again in the other language.
        choice.HideMenu();
    }
    UtilText::SetLanguageSource({});
}

TEST(SceneBuilder, TipsStartAtTheirStackPlaceOnAPlateInReadableText) {
    platform::Scene scene;
    SceneObjects s = BuildScene(scene);
    // The tips' space is the reference frame, centred, so the stack positions are screen places.
    EXPECT_EQ(s.infotip->rectTransform()->rect().width, 1920.0f);
    EXPECT_EQ(s.infotip->rectTransform()->rect().height, 1080.0f);
    platform::GameObject& tip = *s.infotip->Find("tipobj");
    const platform::Vector3 at = tip.transform().localPosition();
    EXPECT_FLOAT_EQ(at.x, 445.0f);
    // The y works out to 286.
    EXPECT_FLOAT_EQ(at.y, 340.0f - 54.0f);  // the first place of the stack
    // On a plate lower than the stack's step, inside the screen.
    ASSERT_NE(tip.GetComponent<platform::Image>(), nullptr);
    EXPECT_GT(tip.GetComponent<platform::Image>()->color.a, 0.5f);
    const platform::Rect plate = tip.rectTransform()->rect();
    // 54 is the distance between stack places, so a plate below that height cannot overlap the
    // next tip.
    EXPECT_LT(plate.height, 54.0f);
    // The frame is centred, so its right edge lies at 1920 / 2 = 960. With x at 445, the plate may
    // be at most 2 * (960 - 445) = 1030 wide.
    EXPECT_LE(at.x + plate.width / 2, 960.0f);
    const platform::Text& text = *tip.Find("tx")->GetComponent<platform::Text>();
    EXPECT_GE(text.fontSize(), 24);
    // A line is taken as 1.2 times the font size, and may exceed the text's rectangle by up to 12
    // units: size 24 needs 28.8, so a height of 16.8 is enough.
    EXPECT_LE(text.fontSize() * 1.2f, text.gameObject().rectTransform()->rect().height + 12.0f);
}

TEST(SceneBuilder, ChoiceMenuShowsOneToThreeItemsAndReportsTheChoice) {
    // The host writes down both callbacks in one list, so the test can check their order as well
    // as their arguments. It is declared before the scene and therefore outlives the text window
    // that is given its address.
    struct Host : UIAdv::Host {
        std::vector<std::string> calls;
        void ChoiceMade(std::int32_t idx, const std::optional<std::string>& id) override {
            calls.push_back("choice " + std::to_string(idx) + " " + id.value_or("-"));
        }
        void ClickADV(bool) override { calls.push_back("click"); }
    } host;
    platform::Scene scene;
    SceneObjects s = BuildScene(scene);
    UIAdv& adv = *s.advmain;
    adv.SetHost(&host);
    adv.InitUI();
    AdvChoice& choice = adv.choice();
    {
        // An empty or over-long list is a script error with its count; no menu shows.
        for (const auto& [list, count] : {std::pair{std::vector<std::string>{}, "not 0"},
                                          std::pair{std::vector<std::string>{"a", "b", "c", "d"}, "not 4"}}) {
            try {
                choice.ShowMenu({list}, std::nullopt);
                // This line is reached only when ShowMenu accepted the bad list.
                ADD_FAILURE() << "no error for " << count;
            } catch (const std::invalid_argument& e) {
                EXPECT_NE(std::string(e.what()).find(count), std::string::npos) << e.what();
            }
        }
    }
    // A refused list must leave the menu closed, or the story would wait for a choice nobody can
    // make.
    EXPECT_FALSE(choice.active());

    choice.ShowMenu({{"Left", "Right"}}, std::string("sel1"));
    EXPECT_TRUE(choice.active());
    // While the menu is open the script may not continue.
    EXPECT_TRUE(s.uiflow->blocksScriptContinue());
    EXPECT_TRUE(choice.items()[1].obj->activeSelf());
    // The third item object still exists with two options; it is switched off, not removed.
    EXPECT_FALSE(choice.items()[2].obj->activeSelf());
    EXPECT_EQ(choice.items()[1].tx->text(), "Right");
    choice.MakeChoice(1);
    EXPECT_FALSE(choice.active());
    // The index counts from 0, so 1 is "Right". The choice is reported with the menu's id first,
    // and the click that moves the story on follows it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"choice 1 sel1", "click"}));
}

}  // namespace
}  // namespace bramble
