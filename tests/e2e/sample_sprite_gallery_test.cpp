// The sample's sprite gallery through the real engine: its lists read from the game's files, the
// composition of its one character over the model's tables (clothes, pose, face, blush, distance
// and the layer's picture), the backgrounds by time of day, the pad states on the screen stack,
// and what browsing leaves alone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine_main.h"
#include "engine/engine_sprites.h"
#include "engine/headless_runner.h"
#include "engine/run_options.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "menus/sprite_gallery.h"
#include "ops/script_ops.h"
#include "platform/codecs/picture_codec.h"
#include "platform/input_state.h"
#include "platform/widgets.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "support/open_over_title.h"
#include "ui/ui_flow.h"

namespace bramble {
namespace {

namespace fs = std::filesystem;
using Option = SpriteGalleryModel::Option;

class SampleSpriteGallery : public ::testing::Test {
protected:
    SampleSpriteGallery() : dir(fs::temp_directory_path() / ("bramble-e2e-sprites-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        RunOptions options;
        options.gameDir = BRAMBLE_SAMPLE_GAME;
        options.headless = true;
        options.lang = 0;
        options.saveDir = dir.string();
        options.maxFrames = 6000;
        session = std::make_unique<HeadlessSession>(options, [](const std::string&) {});
    }
    ~SampleSpriteGallery() override {
        session.reset();
        fs::remove_all(dir);
    }
    EngineMain& engine() { return session->engine(); }
    UIFlow& flow() { return *session->objects().uiflow; }
    // The gallery opened over the title, past its cross-fade.
    UIGallerySprite& Open() {
        auto& opener = test_support::AddOpenOverTitle(*session->objects().game, engine(),
                                                      [](UIFlow& flow) { flow.OpenSpriteGallery(); });
        for (int i = 0; i < 3000 && !opener.opened; ++i) EXPECT_FALSE(session->Step().has_value());
        Frames(20);
        return *flow().galleryChar->GetComponent<UIGallerySprite>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(session->Step().has_value()) << session->message();
    }
    std::string LayerPicture(int slot) {
        const ImageObj& c = *engine().chars[static_cast<std::size_t>(slot)];
        return c.GetImage() ? c.txid().value_or("") : "";
    }
    std::string Background() { return engine().bgIObj->txid().value_or(""); }
    std::vector<std::string> Fields(UIGallerySprite& g) {
        std::vector<std::string> out;
        for (const auto& row : g.optionButtons()) out.push_back(row.numbertext ? row.numbertext->text() : "?");
        return out;
    }

    fs::path dir;
    std::unique_ptr<HeadlessSession> session;
};

TEST_F(SampleSpriteGallery, ReadsTheSampleListsAndShowsTheFirstPlace) {
    UIGallerySprite& g = Open();
    ASSERT_TRUE(g.initdone());
    EXPECT_EQ(flow().top(), flow().galleryChar);
    const SpriteGalleryModel& m = g.model();
    // The comment and the blank line of faceinfo.csv are skipped, and the stray line end at the
    // end of spriteoffsets.csv holds no picture.
    ASSERT_EQ(m.chars().size(), 1u);
    EXPECT_EQ(m.chars()[0].nameen, "mina");
    EXPECT_EQ(m.chars()[0].DisplayName(0), "Mina");
    EXPECT_EQ(m.sprites().size(), 11u);
    EXPECT_EQ(m.GetClothes(m.chars()[0]), (std::vector<std::string>{"制服", "私服"}));
    EXPECT_EQ(m.GetNumPoses(m.chars()[0]), 2);
    // Two places: shorter than the default line, so the first place by day.
    ASSERT_EQ(m.bglist().size(), 2u);
    EXPECT_EQ(m.curbg(), 0);
    EXPECT_EQ(Background(), "greenhouse");
    // No character yet: only the place and its time of day show numbers.
    EXPECT_EQ(Fields(g), (std::vector<std::string>{"--", "--", "--", "--", "01", "01"}));
}

TEST_F(SampleSpriteGallery, ComposesTheCharacterOverTheModelsTables) {
    UIGallerySprite& g = Open();
    // Each step: the element pressed, then the picture on layer 0 and the number fields.
    struct Step {
        const char* press;
        const char* picture;
        std::vector<std::string> fields;
    };
    const std::vector<Step> steps = {
        {"chselect_mina", "gallery/mina_uniform_101", {"01", "01", "01", "02", "01", "01"}},
        {"bt_face_bg/bt_next", "gallery/mina_uniform_102", {"01", "01", "02", "02", "01", "01"}},
        {"bt_face_bg/bt_morenext", "gallery/mina_uniform_101", {"01", "01", "01", "02", "01", "01"}},  // +5 from 2: first
        {"bt_face_bg/bt_moreprev", "gallery/mina_uniform_101", {"01", "01", "01", "02", "01", "01"}},  // -5 of 3: first
        {"bt_face_bg/bt_prev", "gallery/mina_uniform_103", {"01", "01", "03", "02", "01", "01"}},  // -1: + count
        {"bt_pose_bg/bt_next", "gallery/mina_uniform_203", {"01", "02", "03", "02", "01", "01"}},
        // No second pose has face 2, and there is no third pose: the first pose has it.
        {"bt_face_bg/bt_prev", "gallery/mina_uniform_102", {"01", "01", "02", "02", "01", "01"}},
        {"hoho_off", "gallery/mina_uniform_102", {"01", "01", "02", "02", "01", "01"}},  // no blushing face 2
        {"bt_face_bg/bt_prev", "gallery/mina_uniform_101h", {"01", "01", "01", "02", "01", "01"}},
        {"bt_style_bg/bt_next", "gallery/mina_casual_101", {"02", "01", "01", "02", "01", "01"}},
        {"hoho_on", "gallery/mina_casual_101", {"02", "01", "01", "02", "01", "01"}},
        {"bt_pose_bg/bt_morenext", "gallery/mina_casual_101", {"02", "01", "01", "02", "01", "01"}},  // +2 of 2: first
        {"bt_distance_bg/bt_next", "gallery/mina_casual_101", {"02", "01", "01", "03", "01", "01"}},
        {"bt_time_bg/bt_next", "gallery/mina_casual_101", {"02", "01", "01", "03", "01", "02"}},
        {"bt_bg_bg/bt_next", "gallery/mina_casual_101", {"02", "01", "01", "03", "02", "01"}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(g.Press(s.press)) << s.press;
        Frames(2);
        EXPECT_EQ(LayerPicture(0), s.picture) << s.press;
        EXPECT_EQ(Fields(g), s.fields) << s.press;
    }
    EXPECT_EQ(Background(), "shed");
    // Distance 2 shows at scale 1 at (0, 1327.5); the default distance at 0.75 at (0, 995.625).
    const ImageObj& layer = *engine().chars[0];
    EXPECT_FLOAT_EQ(layer.scale(), 1.0f);
    EXPECT_FLOAT_EQ(layer.pos().y, 1327.5f);
    ASSERT_TRUE(g.Press("bt_distance_bg/bt_prev"));
    EXPECT_FLOAT_EQ(layer.scale(), 0.75f);
    EXPECT_FLOAT_EQ(layer.pos().x, 0.0f);
    EXPECT_FLOAT_EQ(layer.pos().y, 995.625f);
    // At the same scale a change of face keeps where the reader moved the character.
    engine().chars[0]->SetPosAndScale(-300.0f, 900.0f, 0.75f);
    ASSERT_TRUE(g.Press("bt_face_bg/bt_next"));
    EXPECT_FLOAT_EQ(layer.pos().x, -300.0f);
    // The button again (the character is current): hidden, its layer free, no current one.
    ASSERT_TRUE(g.Press("chselect_mina"));
    Frames(20);
    EXPECT_EQ(g.model().current(), nullptr);
    EXPECT_EQ(g.model().chars()[0].slot, -1);
    EXPECT_EQ(LayerPicture(0), "");
    EXPECT_EQ(Fields(g)[0], "--");
    // Reset keeps the place shown; every choice but the blush is back at its start.
    ASSERT_TRUE(g.Press("chselect_mina"));
    ASSERT_TRUE(g.Press("reset"));
    Frames(20);
    EXPECT_EQ(Background(), "shed");
    EXPECT_EQ(LayerPicture(0), "");
    const SpriteGalleryModel::CharDef& c = g.model().chars()[0];
    EXPECT_EQ(c.clothes, 0);
    EXPECT_EQ(c.distance, 1);
    EXPECT_FALSE(c.blush);
}

TEST_F(SampleSpriteGallery, WithEveryLayerInUseTheCharacterStaysHidden) {
    UIGallerySprite& g = Open();
    for (int n = 0; n < 18; ++n) engine().ops->Op_char("gallery/mina_casual_101", n, 0, 0, 0.5f, 0, 0, false, false);
    ASSERT_TRUE(g.Press("chselect_mina"));
    const SpriteGalleryModel::CharDef& c = g.model().chars()[0];
    EXPECT_FALSE(c.active);
    EXPECT_EQ(c.slot, -1);
    EXPECT_EQ(g.model().current(), &c);
}

TEST_F(SampleSpriteGallery, PadStatesAreMarkerScreensTheBackActionLeaves) {
    UIGallerySprite& g = Open();
    using P = UIGallerySprite::PadState;
    struct Case {
        P to;
        platform::GameObject* marker;
        Option option;
    };
    for (const Case& c : std::vector<Case>{{P::charsel, g.chargrp(), Option::none},
                                           {P::optsel, g.optgrp(), Option::clothes},
                                           {P::txedit, g.usertxdummy(), Option::none}}) {
        g.ChangePadState(c.to);
        EXPECT_EQ(g.padstate(), c.to);
        EXPECT_EQ(flow().top(), c.marker);
        EXPECT_EQ(g.curopt(), c.option);
        // The back action pops the marker: the gallery is on top again, in its main state.
        flow().ReturnScreen(false);
        Frames(1);
        EXPECT_EQ(flow().top(), flow().galleryChar);
        EXPECT_EQ(g.padstate(), P::main);
        EXPECT_EQ(g.curopt(), Option::none);
        EXPECT_TRUE(g.chargrp()->activeSelf()) << "the character column stays shown";
    }
    // A step without a character highlights its row and changes nothing else; the up step from
    // the first row leaves no row highlighted.
    ASSERT_TRUE(g.Press("bt_face_bg/bt_next"));
    EXPECT_EQ(g.padstate(), P::main);
    EXPECT_EQ(g.curopt(), Option::face);
    EXPECT_EQ(Fields(g)[2], "--");
    g.SetCurOpt(Option::clothes);
    g.OptNav(-1);
    EXPECT_EQ(g.curopt(), Option::none);
    g.OptNav(3);
    EXPECT_EQ(g.curopt(), Option::face);
    g.OptNav(20);
    EXPECT_EQ(g.curopt(), Option::text);
    // Hiding the interface returns to the main state; showing it again changes nothing else.
    g.HideUI(true);
    EXPECT_TRUE(g.hideui());
    EXPECT_EQ(g.padstate(), P::main);
    EXPECT_EQ(flow().top(), flow().galleryChar);
    g.HideUI(true);
    EXPECT_FALSE(g.hideui());
    // Hidden by its button with a fade; a tap anywhere shows it again and does nothing else.
    ASSERT_TRUE(g.Press("btdell"));
    Frames(2);
    EXPECT_TRUE(g.hideui());
    EXPECT_FALSE(g.definition()->Find("reset")->obj->GetComponent<platform::Button>()->IsInteractable())
        << "the hidden buttons take no press";
    platform::InputState tap;
    tap.BeginFrame();
    tap.ButtonDown(0);
    tap.ButtonUp(0);
    InputManager::SetInput(&tap);
    Frames(1);
    InputManager::SetInput(nullptr);
    EXPECT_FALSE(g.hideui());
    EXPECT_EQ(g.padstate(), P::main);
    // The name tag takes the reader's typing; Backspace takes back the last character, Return
    // ends the editing; with neither written both inputs go.
    ASSERT_TRUE(g.Press("chname"));
    EXPECT_EQ(g.padstate(), P::txedit);
    EXPECT_TRUE(g.nametagobj()->activeSelf());
    const auto type = [this](const std::function<void(platform::InputState&)>& keys) {
        platform::InputState in;
        in.BeginFrame();
        keys(in);
        InputManager::SetInput(&in);
        Frames(1);
        InputManager::SetInput(nullptr);
    };
    type([](platform::InputState& in) { in.TextTyped("Minaé"); });
    type([](platform::InputState& in) { in.KeyDown("Backspace"); });
    EXPECT_EQ(g.nametext()->text(), "Mina");
    type([](platform::InputState& in) { in.KeyDown("Return"); });
    EXPECT_EQ(g.padstate(), P::main);
    EXPECT_TRUE(g.nametagobj()->activeSelf()) << "a name tag with a name stays";
    g.nametext()->SetText("");
    g.EditTextDone();
    EXPECT_FALSE(g.nametagobj()->activeSelf());
    EXPECT_FALSE(g.usertextobj()->activeSelf()) << "nothing written: the line goes too";

    // With a character, a face step in the main state changes the face and goes to the option
    // state, which starts on the clothes row.
    ASSERT_TRUE(g.Press("chselect_mina"));
    g.ChangePadState(P::main);
    ASSERT_TRUE(g.Press("bt_face_bg/bt_next"));
    EXPECT_EQ(g.model().current()->face, 1);
    EXPECT_EQ(g.padstate(), P::optsel);
    EXPECT_EQ(g.curopt(), Option::clothes);
    const platform::Color clothes = g.optionButtons()[0].numbertext->color();
    const platform::Color face = g.optionButtons()[2].numbertext->color();
    EXPECT_FLOAT_EQ(clothes.g, 0.4f);
    EXPECT_FLOAT_EQ(face.r, 0.0f);
    // "title" leaves the gallery for the title.
    ASSERT_TRUE(g.Press("title"));
    EXPECT_EQ(flow().top(), flow().titleMenu);
}

TEST_F(SampleSpriteGallery, BrowsingThePlacesUnlocksNothing) {
    UIGallerySprite& g = Open();
    std::vector<std::string> unlocked;
    auto& hook = engine().imaging->hooks.unlock;
    auto previous = hook;
    hook = [&unlocked](std::string_view name) { unlocked.emplace_back(name); };
    for (const char* press : {"bt_time_bg/bt_next", "bt_bg_bg/bt_next", "bt_bg_bg/bt_next", "reset"}) {
        ASSERT_TRUE(g.Press(press)) << press;
    }
    EXPECT_EQ(Background(), "greenhouse");
    EXPECT_TRUE(unlocked.empty()) << unlocked.front();
    // The story's own scene change still marks its picture seen.
    engine().ops->Op_scene(std::string("evening"), std::nullopt, 0, true);
    EXPECT_EQ(unlocked, (std::vector<std::string>{"evening"}));
    hook = previous;
}

TEST_F(SampleSpriteGallery, DraggingMovesTheCurrentCharacterInUIUnits) {
    UIGallerySprite& g = Open();
    ASSERT_TRUE(g.Press("chselect_mina"));
    const ImageObj& layer = *engine().chars[0];
    const platform::Vector2 start = layer.pos();
    g.DragArea(platform::Vector2(50, 20));
    EXPECT_FLOAT_EQ(layer.pos().x, start.x) << "dragging is off";
    ASSERT_TRUE(g.Press("chmove"));
    EXPECT_TRUE(g.allowdrag());
    g.DragArea(platform::Vector2(50, 20));
    EXPECT_FLOAT_EQ(layer.pos().x, start.x + 50.0f);
    EXPECT_FLOAT_EQ(layer.pos().y, start.y - 20.0f);
    // The right stick moves it 8 a frame in the character state (down for a stick held down).
    g.ChangePadState(UIGallerySprite::PadState::charsel);
    const platform::Vector2 before = layer.pos();
    PadMap::SetAxisSource([](std::string_view axis) { return axis == "RHorz" ? -1.0f : axis == "RVert" ? 0.1f : 0.0f; });
    Frames(2);
    PadMap::SetAxisSource(nullptr);
    EXPECT_FLOAT_EQ(layer.pos().x, before.x - 16.0f);
    EXPECT_FLOAT_EQ(layer.pos().y, before.y) << "inside the dead zone";
    // RS puts it back at (0, 50); the stick stops at the picture's bounds.
    g.StickMove(platform::Vector2(0, 0), true, false);
    EXPECT_FLOAT_EQ(layer.pos().x, 0.0f);
    EXPECT_FLOAT_EQ(layer.pos().y, 50.0f);
    for (int i = 0; i < 400; ++i) g.StickMove(platform::Vector2(1, -1), false, true);
    const float bx = 0.75f * static_cast<float>(layer.txwidth()) / 2.0f + 960.0f;
    const float by = 0.75f * static_cast<float>(layer.txheight()) / 2.0f + 540.0f;
    EXPECT_FLOAT_EQ(layer.pos().x, bx);
    EXPECT_FLOAT_EQ(layer.pos().y, -by);
    // The import and save buttons' dialogs choose nothing on this system: nothing changes.
    g.ImportBg();
    g.SaveImage();
    EXPECT_EQ(g.model().curbg(), 0);
}

TEST_F(SampleSpriteGallery, ALaterShowingStartsOverTheClearedScene) {
    UIGallerySprite& g = Open();
    ASSERT_TRUE(g.Press("chselect_mina"));
    ASSERT_TRUE(g.Press("bt_bg_bg/bt_next"));
    g.HideUI(true);
    EXPECT_EQ(Background(), "shed");
    // Back to the title, which clears the scene; opened again (before the run presses the
    // title's "continue"): the first place again, no character, the interface shown.
    flow().ReturnScreen(true);
    EXPECT_EQ(flow().top(), flow().titleMenu);
    flow().OpenSpriteGallery();
    Frames(20);
    EXPECT_EQ(Background(), "greenhouse");
    EXPECT_EQ(LayerPicture(0), "");
    EXPECT_EQ(g.model().current(), nullptr);
    EXPECT_FALSE(g.hideui());
    EXPECT_EQ(g.padstate(), UIGallerySprite::PadState::main);
}

// The engine's host with an open dialog that chooses a given file.
class ChoosingHost final : public EngineSpriteGalleryHost {
public:
    using EngineSpriteGalleryHost::EngineSpriteGalleryHost;
    std::string chosen;
    std::string title, filter;
    bool BrowseOpen(std::string_view t, std::string& path, std::string_view f) override {
        title = t;
        filter = f;
        path = chosen;
        return !chosen.empty();
    }
};

TEST_F(SampleSpriteGallery, AnImportedPictureBecomesThePlaceOnlyWhenItDecodes) {
    UIGallerySprite& g = Open();
    auto owned = std::make_unique<ChoosingHost>(engine());
    ChoosingHost& host = *owned;
    g.SetHost(std::move(owned));
    const auto write = [this](const char* name, const std::vector<std::uint8_t>& bytes) {
        const fs::path p = dir / name;
        fs::create_directories(dir);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    };
    std::vector<std::uint8_t> red(16 * 16 * 4, 255);
    for (std::size_t i = 1; i < red.size(); i += 4) red[i] = red[i + 1] = 0;
    const std::vector<std::uint8_t> png = platform::EncodePng(red, 16, 16);
    std::vector<std::uint8_t> fakeJpeg = {255, 216, 255, 224};
    fakeJpeg.resize(64, 7);
    const std::vector<std::uint8_t> shortPng = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0};
    const std::string textFile = "just some words, no picture";
    // Refused files change nothing: the place stays the first line's.
    for (const std::string& path : {write("short.png", shortPng), write("fake.jpg", fakeJpeg),
                                    write("words.png", {textFile.begin(), textFile.end()}), (dir / "missing.png").string()}) {
        host.chosen = path;
        g.ImportBg();
        EXPECT_EQ(g.model().curbg(), 0) << path;
        EXPECT_EQ(Background(), "greenhouse") << path;
    }
    EXPECT_EQ(host.title, "Browse for image");
    EXPECT_EQ(host.filter, std::string("Image (.png, .jpg, .jpeg)\0*.png;*.jpg;*.jpeg\0\0", 46));
    host.chosen = write("red.png", png);
    g.ImportBg();
    EXPECT_EQ(g.model().curbg(), SpriteGalleryModel::kCustomBackground);
    EXPECT_EQ(Fields(g)[4], "--");
    EXPECT_EQ(Fields(g)[5], "--");
    ASSERT_NE(engine().bgIObj->GetImage(), nullptr);
    EXPECT_EQ(engine().bgIObj->GetImage()->width(), 16);
    // Reset keeps the imported place; the next place step goes back to the list's first.
    ASSERT_TRUE(g.Press("reset"));
    EXPECT_EQ(engine().bgIObj->GetImage()->width(), 16);
    ASSERT_TRUE(g.Press("bt_bg_bg/bt_next"));
    EXPECT_EQ(g.model().curbg(), 0);
    EXPECT_EQ(Background(), "greenhouse");
}

}  // namespace
}  // namespace bramble
