#pragma once

// The sprite gallery's model: the characters ("faceinfo.csv"), their pictures by clothes and face
// ("spriteoffsets.csv") and the backgrounds by time of day ("bglist.csv"); per character the
// chosen clothes, pose, face, blush, distance and character layer; the steps of each option with
// their wrap-around; and how the chosen picture and background are shown on the stage.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace bramble {

class SpriteGalleryModel {
public:
    using LineList = std::vector<std::string>;

    enum class Option : std::int32_t {
        none = 0, clothes = 1, pose = 2, face = 3, blush = 4, distance = 5, background = 6, timeofday = 7,
        nametag = 8, text = 9
    };

    struct CharDef {
        std::string namejp, nameen, nameenfull, namecn, nametc;
        bool active = false;
        std::int32_t clothes = 0, pose = 0, face = 0, distance = 1;
        bool blush = false;
        std::int32_t slot = -1;
        // Pose digit, face number as two digits, "h" when blushing: "105h".
        std::string GetFace() const;
        // Not shown, first clothes, pose and face, distance 1, no layer; blush kept.
        void Reset();
        // The display name for a language (0 en, 1 jp, 2 cn, 3 tc).
        const std::string& DisplayName(std::int32_t lang) const;
    };

    struct SpriteDef {
        std::string character, clothes, face, expression;
    };

    // The stage the gallery composes on: the character layers and the background layer.
    class Stage {
    public:
        virtual ~Stage() = default;
        virtual bool LayerShows(std::int32_t slot) const = 0;
        virtual float LayerScale(std::int32_t slot) const = 0;
        virtual platform::Vector2 LayerPos(std::int32_t slot) const = 0;
        // The picture's logical size on that layer (0 x 0 when none).
        virtual platform::Vector2 LayerPictureSize(std::int32_t slot) const = 0;
        // Shows `image` on the layer at `pos` and `scale` with a 200 ms fade.
        virtual void ShowCharacter(std::int32_t slot, const std::string& image, platform::Vector2 pos, float scale) = 0;
        // Moves the layer at once, keeping its scale.
        virtual void MoveCharacter(std::int32_t slot, platform::Vector2 pos) = 0;
        // Fades the layer out over 200 ms.
        virtual void HideCharacter(std::int32_t slot) = 0;
        // Shows a background (200 ms, no mask), as a scene change when asked.
        virtual void ShowBackground(const std::string& image, bool scenechange) = 0;
        // The background layer's picture, if any.
        virtual std::optional<std::string> BackgroundShown() const = 0;
        virtual void Sfx(std::string_view name) = 0;
    };

    // What the screen does when the model changes.
    class Listener {
    public:
        virtual ~Listener() = default;
        // A value was stepped: the screen goes to its option state when not in it.
        virtual void EnterOptionState() {}
        // A character button was pressed: the screen goes to its character state when not in it.
        virtual void EnterCharState() {}
        virtual void SetCurrentOption(Option /*option*/) {}
        virtual void ClearSelection() {}
        virtual void ValuesChanged() {}
        virtual void NameButtonsChanged() {}
        virtual void SelectBlushBox(bool /*on*/) {}
    };

    static constexpr std::int32_t kLayers = 18;
    static constexpr std::int32_t kCustomBackground = 9999;
    static constexpr std::int32_t kDefaultBackgroundLine = 16;
    static constexpr const char* kCustomBackgroundImage = "_custombg";
    static constexpr const char* kNoClothes = "裸";
    // The character's height on screen per unit of scale.
    static constexpr float kBaseY = 1327.5f;

    // The parsers stop at a malformed line: what was read before it is returned, `error` says
    // which line and why (empty when the whole list was read).
    static std::vector<CharDef> ParseCharDef(const LineList& lines, std::string& error);
    static std::vector<SpriteDef> ParseSpriteDef(const LineList& lines, std::string& error);
    static LineList ParseBgList(const LineList& lines);
    // A background line's names by time of day (single blanks separate; two give an empty name).
    static std::vector<std::string> SplitBackground(std::string_view line);
    // 0 0.5, 1 0.75, 2 1.0, 3 1.5, else 0.75.
    static float DistanceScale(std::int32_t distance);
    // value + dir, below 0 plus count, at count or more 0 (not a modulo); ends inside
    // 0 .. count - 1 (0 when count is 0).
    static std::int32_t StepValue(std::int32_t value, std::int32_t dir, std::int32_t count);
    // The steps of the buttons "bt_moreprev", "bt_prev", "bt_next", "bt_morenext" of an option.
    static std::array<std::int32_t, 4> Steps(Option option);

    void SetStage(Stage* stage) { stage_ = stage; }
    void SetListener(Listener* listener) { listener_ = listener; }
    // Takes the three lists (read once, at the first showing).
    void Load(std::vector<CharDef> chars, std::vector<SpriteDef> sprites, LineList bglist);
    bool loaded() const { return loaded_; }

    // The characters in file order; by key and by button name.
    const std::vector<CharDef>& chars() const { return chars_; }
    const std::vector<SpriteDef>& sprites() const { return sprites_; }
    const LineList& bglist() const { return bglist_; }
    CharDef* Char(std::string_view namejp);
    CharDef* CharByEnName(std::string_view nameen);
    CharDef* current();
    const CharDef* current() const;
    std::int32_t curbg() const { return curbg_; }
    std::int32_t curbgtime() const { return curbgtime_; }
    const std::vector<std::string>& bgfn() const { return bgfn_; }

    // The lists of a character.
    std::vector<std::string> GetClothes(const CharDef& c) const;
    std::int32_t GetNumPoses(const CharDef& c) const;
    std::int32_t GetNumFaces(const CharDef& c) const;
    bool FaceExistsInPose(const CharDef& c, std::string_view code) const;
    // The picture the character's choices name, or none (no clothes, or no line matches).
    std::optional<std::string> SpriteImage(const CharDef& c) const;

    // The option steps; background and time of day need no current character.
    void ChangeClothes(std::int32_t dir);
    void ChangePose(std::int32_t dir);
    void ChangeFace(std::int32_t dir);
    void ChangeDistance(std::int32_t dir);
    void ChangeBackground(std::int32_t dir);
    void ChangeTimeOfDay(std::int32_t dir);
    void SetBlush(bool on);
    // Applies a step to an option (blush toggles; name tag, text and none do nothing).
    void OptVal(Option option, std::int32_t dir);
    // A character button: current first, then shown or hidden.
    void ToggleChar(std::string_view nameen);
    void UpdateSprite(CharDef& c);
    // Hides every character, resets them, and shows the background (the default one when asked).
    void reinit(bool resetbg);
    // The imported background takes the place of the list's.
    void ShowCustomBackground();

    // The number field of an option: "{0:d2}" of index + 1, or "--".
    std::string FieldText(Option option) const;

private:
    std::int32_t ChangeCharValue(std::int32_t value, std::int32_t dir, std::int32_t count);
    void SetOption(Option option);
    void Refresh();
    void SelectBackground(std::int32_t line);
    std::int32_t FreeLayer() const;

    Stage* stage_ = nullptr;
    Listener* listener_ = nullptr;
    bool loaded_ = false;
    std::vector<CharDef> chars_;
    std::vector<SpriteDef> sprites_;
    LineList bglist_;
    std::int32_t curbg_ = 0;
    std::int32_t curbgtime_ = 0;
    std::vector<std::string> bgfn_;
    std::optional<std::size_t> curchar_;
};

}  // namespace bramble
