#pragma once

// The sprite gallery's screen: the reader composes characters (clothes, pose, face, blush,
// distance) over a background and time of day, moves the current character by dragging or with
// the right stick, writes a line and a name tag over a text-window picture, and hides the
// interface to look at the picture. Its controls come from "exchview.csv": a column of character
// buttons ("chselect_" + the English name), six option rows with four step buttons and a number
// field each, blush boxes and the buttons of the table below. Its pad states other than the main
// one sit as small marker screens on the screen stack, so the back action returns to the main
// state.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menus/sprite_gallery_model.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

class UIDefine;
class UIFlow;

namespace platform {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace platform

class UIGallerySprite : public platform::Component, private SpriteGalleryModel::Listener {
public:
    using Option = SpriteGalleryModel::Option;
    using LineList = SpriteGalleryModel::LineList;
    enum class PadState : std::int32_t { main = 0, charsel = 1, optsel = 2, txedit = 3 };

    // One option row: its step buttons, its number field and the row object.
    struct OptionButtons {
        platform::Button* moreprev = nullptr;
        platform::Button* prev = nullptr;
        platform::Button* next = nullptr;
        platform::Button* morenext = nullptr;
        platform::GameObject* number = nullptr;
        platform::Text* numbertext = nullptr;
        platform::GameObject* parent = nullptr;
    };

    // What the gallery asks of the engine besides the stage.
    class Host : public SpriteGalleryModel::Stage {
    public:
        // A line list of the game's definition files (none when missing).
        virtual std::optional<LineList> ReadList(std::string_view file);
        // The screen's height in pixels (drag deltas are in pixels).
        virtual float ScreenHeight() const { return 1080.0f; }
        // The text window's font, size and line spacing for the two text inputs.
        virtual void StyleText(platform::Text& /*text*/) {}
        // Decodes an imported picture as the background "_custombg"; false when it does not.
        virtual bool LoadCustomBackground(const std::vector<std::uint8_t>& /*bytes*/) { return false; }
        // The platform's file dialogs (nothing chosen on this system).
        virtual bool BrowseOpen(std::string_view title, std::string& path, std::string_view filter);
        virtual bool BrowseSave(std::string_view title, std::string& path, std::string_view filter);
    };

    // The row holder of each option with a row, in row order, and the option of each row.
    static constexpr std::array<const char*, 6> kRowHolders = {"bt_style_bg", "bt_pose_bg", "bt_face_bg",
                                                               "bt_distance_bg", "bt_bg_bg", "bt_time_bg"};
    static constexpr std::array<Option, 6> kRowOptions = {Option::clothes, Option::pose, Option::face,
                                                          Option::distance, Option::background, Option::timeofday};
    static constexpr const char* kDefinition = "exchview.csv";
    static constexpr const char* kDefaultCharButton = "chselect_tavik";
    // An imported picture larger than this is refused unread.
    static constexpr std::uintmax_t kMaxImportBytes = 64u << 20;
    // The longest line or name tag the reader can type.
    static constexpr std::size_t kMaxTypedBytes = 400;

    void SetHost(std::unique_ptr<Host> host);
    Host* host() const { return host_.get(); }
    void SetUIFlow(UIFlow* flow) { flow_ = flow; }

    // Run by the opener: no current option, the interface shown at once, the main state.
    void ShowSpriteGallery();
    // Leaves any marker screen, then runs `then`.
    void ExitUI(const std::function<void()>& then);
    void ReturnToMainState();
    void ChangePadState(PadState state);
    void OptNav(std::int32_t dir);
    void SetCurOpt(Option option);
    void RefreshUI();
    void RefreshNamebtn();
    void EnableDrag();
    // A drag over the drag area by `delta` screen pixels (y up); a click on it.
    void DragArea(platform::Vector2 delta);
    void DragClick();
    // The right stick's axes this frame, RS pressed, LB held.
    void StickMove(platform::Vector2 axes, bool rsPressed, bool lbHeld);
    void HideUI(bool instant);
    void EditText();
    void EditNametag();
    // The end of editing of either text input (Return, while typing).
    void EditTextDone();
    void ImportBg();
    void SaveImage();
    // Presses the button of that element (or of a step button "<row>/<button>") as a click would;
    // false when it is not there or not shown.
    bool Press(std::string_view element);

    SpriteGalleryModel& model() { return model_; }
    PadState padstate() const { return padstate_; }
    Option curopt() const { return curopt_; }
    bool hideui() const { return hideui_; }
    bool allowdrag() const { return allowdrag_; }
    bool initdone() const { return initdone_; }
    const std::array<OptionButtons, 6>& optionButtons() const { return rows_; }
    UIDefine* definition() const { return uid_.get(); }
    platform::Text* usertext() const { return usertext_; }
    platform::Text* nametext() const { return nametext_; }
    platform::GameObject* usertextobj() const { return usertextobj_; }
    platform::GameObject* nametagobj() const { return nametagobj_; }
    platform::GameObject* optgrp() const { return optgrp_; }
    platform::GameObject* chargrp() const { return chargrp_; }
    platform::GameObject* usertxdummy() const { return usertxdummy_; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    // SpriteGalleryModel::Listener
    void EnterOptionState() override;
    void EnterCharState() override;
    void SetCurrentOption(Option option) override { SetCurOpt(option); }
    void ClearSelection() override;
    void ValuesChanged() override;
    void NameButtonsChanged() override { RefreshNamebtn(); }
    void SelectBlushBox(bool on) override;

    // The reader's typing into the input being edited: text, Backspace, Return ends the editing.
    void Type();
    void ReadDefinition();
    void BindElements();
    void FirstShowing();
    void LoadModel();
    void BuildRows();
    void CurOptChanged();
    void Select(platform::GameObject* o);
    platform::GameObject* Element(std::string_view name) const;
    platform::GameObject* Top() const;
    bool IsMarker(const platform::GameObject* o) const;
    void Leave(const std::function<void()>& open);

    std::unique_ptr<Host> host_;
    UIFlow* flow_ = nullptr;
    SpriteGalleryModel model_;
    std::unique_ptr<UIDefine> uid_;
    bool initdone_ = false;
    bool allowdrag_ = false;
    bool hideui_ = false;
    // Hidden in this frame: the release that hid it does not show it again.
    bool justHidden_ = false;
    PadState padstate_ = PadState::main;
    Option curopt_ = Option::none;
    std::array<OptionButtons, 6> rows_{};
    std::map<std::string, platform::Button*, std::less<>> charbtn_;
    platform::Image* dragimg_ = nullptr;
    platform::GameObject* movebtn_ = nullptr;
    platform::GameObject* usertextobj_ = nullptr;
    platform::Text* usertext_ = nullptr;
    platform::GameObject* nametagobj_ = nullptr;
    platform::Text* nametext_ = nullptr;
    platform::GameObject* usertxdummy_ = nullptr;
    platform::GameObject* uigrp_ = nullptr;
    platform::CanvasGroup* uigroup_ = nullptr;
    platform::GameObject* chargrp_ = nullptr;
    platform::GameObject* optgrp_ = nullptr;
    platform::GameObject* hidefooterbtn_ = nullptr;
    platform::GameObject* defselchar_ = nullptr;
    platform::GameObject* defselopt_ = nullptr;
    platform::GameObject* lastchar_ = nullptr;
    platform::GameObject* selected_ = nullptr;
};

}  // namespace bramble
