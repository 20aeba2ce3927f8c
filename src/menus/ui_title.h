#pragma once

// The title screen: a background picture (one of three, unlocked by the global flags), the version
// text and a column of buttons from "title.csv" whose visibility follows the global flags. Its
// buttons start the prestory, a new game, the after story or the newest save, or open the load
// screen, the configuration, the CG gallery, the flowchart, the episode select or the quit. Showing
// it plays the system voice "title" and the title music "bgm91".

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

class Animator;
class ImageData;
class UIDefine;
class UIFlow;

namespace platform {
class RectTransform;
class Toggle;
}  // namespace platform

class UITitle : public platform::Component {
public:
    // What the title asks of the engine. Every member has a harmless default.
    class Host {
    public:
        virtual ~Host() = default;
        // Global flag n (0 when unknown).
        virtual std::int32_t GlobalFlag(std::int32_t /*n*/) const { return 0; }
        // The run option "UnlockGallery".
        virtual bool UnlockGallery() const { return false; }
        virtual std::string Version() const { return {}; }
        // The preference "titleBackground".
        virtual std::int32_t StoredBackground() const { return 0; }
        virtual void StoreBackground(std::int32_t /*index*/) {}
        // The picture of that name from the image cache (held until released), or null.
        virtual std::shared_ptr<ImageData> GrabImage(std::string_view /*name*/) { return nullptr; }
        virtual void ReleaseImage(std::shared_ptr<ImageData>& image) { image.reset(); }
        // Clears the scene: no image, no mask, no fade, as a scene change.
        virtual void ClearScene() {}
        // The system voice on system voice slot 0.
        virtual void PlaySysVoice(std::string_view /*name*/) {}
        // Whether the music channel plays `file`; plays it (no fade, full volume); fades it out.
        virtual bool MusicPlaying(std::string_view /*file*/) const { return false; }
        virtual void PlayMusic(std::string_view /*file*/) {}
        virtual void FadeOutMusic(std::int32_t /*fadeTimeMs*/) {}
        // A click finishes the entrance: the animator's timer becomes the script wait timer.
        virtual void WaitOnAnimator(Animator& /*animator*/) {}
        // Character layer 1 is deactivated after `delay` seconds, over `seconds`.
        virtual void DeactivateCharacterLayer(float /*delay*/, float /*seconds*/) {}
        // The routines' engine parts. AfterStory and LoadNewest report whether a story started.
        virtual void Prestory() {}
        virtual void NewGame() {}
        virtual bool AfterStory() { return false; }
        virtual bool LoadNewest() { return false; }
    };

    // The background pictures by index.
    static constexpr std::array<const char*, 3> kBackgrounds = {"sys/title_bg", "sys/title_bg_selka",
                                                                "sys/title_bg_orimi"};
    // The music of the title and its menus.
    static constexpr const char* kTitleMusic = "bgm91";
    // The character of the title call, set by the script.
    static inline std::int32_t charvoice = 0;
    // The column's step between buttons.
    static constexpr float kButtonStep = 102.0f;

    // The engine sets the host once it has built its parts (null on teardown); one for the run.
    static void SetHost(Host* host);
    static Host* host();

    // Reads the definition and binds its buttons (once), finds the screen's parts.
    void Init();
    void InitUI();
    void OnDisable() override;
    void OnDestroy() override;

    // Clears the scene and, when asked, starts the title music.
    static void ReturnToTitleMenu(bool startmusic);
    // Lays out and shows the menu: visibility by the flags, the column, the background choosers,
    // the entrance.
    void ShowTitleMenu();
    // Shows background `index` (clamped to the three) and stores it.
    void SetBackgroundImage(std::int32_t index);
    // Plays "bgm91" while in the title's run mode, unless it already plays.
    static void playbgm();
    // The routines of the buttons: fade out, then after 1 s the engine's part. After story and
    // continue check first that they can start; when they cannot the menu stays as it was.
    void Prestory();
    void NewGame();
    void AfterStory();
    void ContinueGame();
    // The engine's events about the UI area.
    void ResizeBackgroundImage(platform::Vector2 size);
    void MoveButtonsAwayFromCutouts();
    // The background's size covering a UI area of `size` at 16:9.
    static platform::Vector2 CoverSize(platform::Vector2 size);
    // Presses the button of that element through its own action (as a click would); false when
    // the element is not shown.
    bool Press(std::string_view element);

    // The title screen has been entered since start.
    bool Entered() const { return entered_; }
    // The shown column (element names, top to bottom) and the background shown.
    const std::vector<std::string>& column() const { return columnNames_; }
    std::int32_t background() const { return bgIndex_; }
    // A routine has started and the buttons are disabled.
    bool leaving() const { return leaving_; }
    UIDefine* definition() const { return uid_.get(); }

    bool focusready = false;
    bool insubmenu = false;

private:
    void TitleStartAnim();
    void StartAudio();
    void FadeOut();
    void BindElements();
    platform::GameObject* Element(std::string_view name) const;
    void SetInteractable(bool on);
    // Runs `routine` 1 s after the fade out (one routine at a time).
    void Leave(void (*routine)(UITitle&));

    bool initialised_ = false;
    bool entered_ = false;
    bool shown_ = false;
    bool leaving_ = false;
    std::unique_ptr<UIDefine> uid_;
    platform::GameObject* bgo_ = nullptr;
    platform::GameObject* fggrp_ = nullptr;
    platform::GameObject* btngrp_ = nullptr;
    std::vector<platform::RectTransform*> buttons_;
    std::vector<std::string> columnNames_;
    std::shared_ptr<ImageData> idatabg_;
    std::int32_t bgIndex_ = -1;
    std::array<platform::Toggle*, 3> bgbtns_{};
    platform::Handle<platform::GameObject> bgselect_;
    std::vector<platform::Connection> connections_;
};

}  // namespace bramble
