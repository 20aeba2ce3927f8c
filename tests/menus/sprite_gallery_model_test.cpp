// The sprite gallery's lists as the model reads them (short and malformed lines, empty lines,
// duplicates), the option steps' wrap-around, the face codes, and the pose and face rules over a
// character with one, two or three poses, on a stage that records what it is asked to show.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menus/sprite_gallery_model.h"

namespace bramble {
namespace {

using Model = SpriteGalleryModel;
using Option = Model::Option;

TEST(SpriteGalleryLists, CharactersSkipCommentsAndEmptyLinesAndStopAtABadLine) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> keys;
        bool error;
    };
    const std::vector<Case> cases = {
        {{"; comment", "", "あ,a,Aa,阿,阿", "い,i,Ii,伊,伊"}, {"あ", "い"}, false},
        {{"あ,a"}, {"あ"}, false},                         // a short line: names fall back
        {{"あ,a,Aa", "あ,b,Bb"}, {"あ"}, true},            // the same key twice
        {{"あ,a,Aa", "nameless", "い,i,Ii"}, {"あ"}, true},  // no English name: stops
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto chars = Model::ParseCharDef(c.lines, error);
        std::vector<std::string> keys;
        for (const auto& ch : chars) keys.push_back(ch.namejp);
        EXPECT_EQ(keys, c.keys) << (c.lines.empty() ? "" : c.lines.back());
        EXPECT_EQ(!error.empty(), c.error) << error;
    }
    std::string error;
    const auto chars = Model::ParseCharDef({"あ,a"}, error);
    EXPECT_EQ(chars[0].DisplayName(0), "a");
    EXPECT_EQ(chars[0].DisplayName(1), "あ");
    EXPECT_EQ(chars[0].DisplayName(3), "a");
}

TEST(SpriteGalleryLists, SpriteLinesSplitAtTheCommaBeforeTheQuote) {
    struct Case {
        std::string line;
        bool ok;
        Model::SpriteDef want;
    };
    const std::vector<Case> cases = {
        {"あ,制服,101,\"a/uniform_101\"", true, {"あ", "制服", "101", "a/uniform_101"}},
        {"あ,制服,10,1h,\"a/odd\"", true, {"あ", "制服", "10,1h", "a/odd"}},          // a comma in the code
        {"あ,制服,203h,\"a/x,\"y\"\"", true, {"あ", "制服", "203h", "a/x,\"y\""}},  // commas and quotes in the name
        {"あ,制服,101,a/unquoted", false, {}},
        {"あ,制服", false, {}},
        {"; a comment is no picture", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto sprites = Model::ParseSpriteDef({c.line}, error);
        ASSERT_EQ(sprites.size(), c.ok ? 1u : 0u) << c.line;
        EXPECT_EQ(error.empty(), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(sprites[0].character, c.want.character);
        EXPECT_EQ(sprites[0].clothes, c.want.clothes);
        EXPECT_EQ(sprites[0].face, c.want.face);
        EXPECT_EQ(sprites[0].expression, c.want.expression);
    }
    // Empty lines (a stray line end at the end of the file) hold no picture; a bad line keeps the
    // lines before it.
    std::string error;
    EXPECT_EQ(Model::ParseSpriteDef({"あ,c,101,\"p\"", "", "", "あ,c,102,\"q\""}, error).size(), 2u);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Model::ParseSpriteDef({"あ,c,101,\"p\"", "broken", "あ,c,102,\"q\""}, error).size(), 1u);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(SpriteGalleryLists, BackgroundsKeepTheirLinesAndTheirEmptyNames) {
    EXPECT_EQ(Model::ParseBgList({"; c", "", "a b", "c"}), (std::vector<std::string>{"a b", "c"}));
    EXPECT_EQ(Model::SplitBackground("day  night"), (std::vector<std::string>{"day", "", "night"}));
}

TEST(SpriteGalleryValues, StepsWrapWithoutAModuloAndEndInsideTheList) {
    struct Case {
        int value, dir, count, want;
    };
    for (const Case& c : std::vector<Case>{{11, 5, 12, 0},   // the last face +5: the first
                                           {0, -5, 12, 7},   // the first -5 of 12: the eighth
                                           {2, 1, 3, 0},     // the third pose +1: the first
                                           {3, 2, 4, 0},     // the farthest distance +2: the first
                                           {1, -1, 4, 0},
                                           {0, -1, 4, 3},
                                           {0, -2, 1, 0},    // one pose, -2: still inside
                                           {0, 1, 0, 0},     // an empty list
                                           {9999, 1, 2, 0}}) {  // the imported place, a step
        EXPECT_EQ(Model::StepValue(c.value, c.dir, c.count), c.want) << c.value << " " << c.dir << " " << c.count;
    }
    EXPECT_EQ(Model::Steps(Option::face), (std::array<std::int32_t, 4>{-5, -1, 1, 5}));
    EXPECT_EQ(Model::Steps(Option::background), (std::array<std::int32_t, 4>{-5, -1, 1, 5}));
    EXPECT_EQ(Model::Steps(Option::clothes), (std::array<std::int32_t, 4>{-2, -1, 1, 2}));
    for (const auto& [distance, scale] : std::map<int, float>{{0, 0.5f}, {1, 0.75f}, {2, 1.0f}, {3, 1.5f}, {7, 0.75f}})
        EXPECT_FLOAT_EQ(Model::DistanceScale(distance), scale);
    Model::CharDef c;
    c.pose = 0;
    c.face = 4;
    c.blush = true;
    EXPECT_EQ(c.GetFace(), "105h");
    c.pose = 2;
    c.face = 11;
    c.blush = false;
    EXPECT_EQ(c.GetFace(), "312");
}

// A stage that keeps what each layer shows.
class RecordingStage final : public Model::Stage {
public:
    std::map<int, std::string> layers;
    std::vector<std::string> backgrounds;
    bool LayerShows(std::int32_t slot) const override { return layers.count(slot) != 0; }
    float LayerScale(std::int32_t) const override { return 0.75f; }
    platform::Vector2 LayerPos(std::int32_t) const override { return {0, 995.625f}; }
    platform::Vector2 LayerPictureSize(std::int32_t) const override { return {100, 200}; }
    void ShowCharacter(std::int32_t slot, const std::string& image, platform::Vector2, float) override {
        layers[slot] = image;
    }
    void MoveCharacter(std::int32_t, platform::Vector2) override {}
    void HideCharacter(std::int32_t slot) override { layers.erase(slot); }
    void ShowBackground(const std::string& image, bool) override { backgrounds.push_back(image); }
    std::optional<std::string> BackgroundShown() const override {
        if (backgrounds.empty()) return std::nullopt;
        return backgrounds.back();
    }
    void Sfx(std::string_view) override {}
};

Model Loaded(RecordingStage& stage, const std::vector<std::string>& sprites, std::vector<std::string> bg = {"a", "b"}) {
    Model m;
    m.SetStage(&stage);
    std::string error;
    std::vector<std::string> lines;
    for (const std::string& s : sprites) lines.push_back("キ,服," + s + ",\"" + s + "\"");
    m.Load(Model::ParseCharDef({"キ,ki", "ク,ku"}, error), Model::ParseSpriteDef(lines, error), std::move(bg));
    m.reinit(true);
    return m;
}

TEST(SpriteGalleryRules, AFaceMissingInThePoseMovesToAPoseTheCharacterHas) {
    struct Case {
        std::vector<std::string> sprites;
        int pose, face, dir;
        int wantPose, wantFace;
    };
    const std::vector<Case> cases = {
        // Three poses: a face missing in the second goes to the third, missing in the third to
        // the second.
        {{"101", "102", "201", "203", "301", "302", "303"}, 1, 0, 1, 2, 1},
        {{"101", "102", "103", "201", "202", "301", "303"}, 2, 0, 1, 1, 1},
        // Two poses: face 2 missing in the second, no third: the first has it.
        {{"101", "102", "201", "203"}, 1, 0, 1, 0, 1},
        // One pose with a gap: no pose has face 2, the pose stays.
        {{"101", "103"}, 0, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        RecordingStage stage;
        Model m = Loaded(stage, c.sprites);
        m.ToggleChar("ki");
        Model::CharDef& ch = *m.current();
        ch.pose = c.pose;
        ch.face = c.face;
        m.ChangeFace(c.dir);
        EXPECT_EQ(ch.pose, c.wantPose) << c.sprites.back();
        EXPECT_EQ(ch.face, c.wantFace) << c.sprites.back();
    }
    // A pose without the face resets the face to the first.
    RecordingStage stage;
    Model m = Loaded(stage, {"101", "102", "103", "201", "202"});
    m.ToggleChar("ki");
    m.current()->face = 2;
    m.ChangePose(1);
    EXPECT_EQ(m.current()->pose, 1);
    EXPECT_EQ(m.current()->face, 0);
    EXPECT_EQ(stage.layers[0], "201");
    EXPECT_EQ(m.GetNumFaces(*m.current()), 2);
}

TEST(SpriteGalleryRules, ClothesListsButtonsAndFields) {
    RecordingStage stage;
    Model m;
    m.SetStage(&stage);
    std::string error;
    m.Load(Model::ParseCharDef({"キ,ki"}, error),
           Model::ParseSpriteDef({"キ,b,101,\"b\"", "キ,裸,101,\"n\"", "キ,a,101,\"a\"", "キ,b,102,\"b2\""}, error), {});
    // An empty place list: no place is shown, both fields say so.
    m.reinit(true);
    EXPECT_TRUE(stage.backgrounds.empty());
    EXPECT_EQ(m.FieldText(Option::background), "--");
    EXPECT_EQ(m.FieldText(Option::clothes), "--");
    EXPECT_EQ(m.GetClothes(m.chars()[0]), (std::vector<std::string>{"a", "b"}));
    // A button without its character's line changes nothing.
    m.ToggleChar("nobody");
    EXPECT_EQ(m.current(), nullptr);
    m.ToggleChar("ki");
    EXPECT_EQ(stage.layers[0], "a");
    EXPECT_EQ(m.FieldText(Option::distance), "02");
    // Changes of a place without places do nothing.
    m.ChangeBackground(1);
    m.ChangeTimeOfDay(1);
    EXPECT_EQ(m.curbg(), -1);
}

}  // namespace
}  // namespace bramble
