#pragma once

// The episode select: a scrolling list of episode buttons, each showing the episode's name picture
// in the current language. Tapping one (once its package is there) starts the script "replay" at
// the episode's label "episode_N:", fades the scene out and enters the game 2 s later. The screen
// takes no more taps once one has started an episode.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"

namespace bramble {

class ImageData;
class ScrollArea;
class UIDefine;

namespace platform {
class Button;
class Image;
class RectTransform;
struct Sprite;
}  // namespace platform

// One button of the list; its number is set by the scene (0 is the entry of all episodes).
class EpisodeButton : public platform::Component {
public:
    std::int32_t EpisodeNumber = 0;
    bool IsAllEpisodesButton() const { return EpisodeNumber == 0; }

    platform::RectTransform* RectTransform() const;
    platform::Button* Button() const;
    // The image of the child "Disable"; its fill is 1 while disabled.
    platform::Image* DisableOverlay() const;
    void SetDisabled(bool disabled);
    // The image of the child "Name" takes the sprite at its native size.
    void SetNameImage(std::shared_ptr<platform::Sprite> sprite);
    void SetNameTextX(float x);

    void Start() override;
    // Tells the first enabled list among the parents.
    void OnTap();

private:
    platform::Connection click_;
};

class UIEpisodeList : public platform::Component {
public:
    // What the list asks of the engine. Every member has a harmless default.
    class Host {
    public:
        enum class ReplayStart : std::int32_t { atLabel = 0, labelMissing = 1, failed = 2 };
        virtual ~Host() = default;
        // The current language's name: "en", "jp", "cn" or "tc".
        virtual std::string LanguageName() const { return "en"; }
        // The picture of that name (held until released), or null.
        virtual std::shared_ptr<ImageData> GrabImage(std::string_view /*name*/) { return nullptr; }
        virtual void ReleaseImage(std::shared_ptr<ImageData>& image) { image.reset(); }
        // A fresh run stack calls "replay" and its current line becomes "episode_N:" (when the
        // script has it); the script's episode number is N.
        virtual ReplayStart StartReplayAt(std::int32_t /*episode*/) { return ReplayStart::failed; }
        // The story goes on from the current line.
        virtual void ScriptContinue() {}
    };

    // The list's layout: the first button's inset from the content's top, a button's height, the
    // step between buttons and the space under the last one.
    static constexpr float kInset = 105.0f;
    static constexpr float kButtonHeight = 322.0f;
    static constexpr float kButtonStep = 372.0f;
    static constexpr float kBottomSpace = 55.0f;
    static constexpr float kNameX = 550.0f;

    // The engine sets the host once it has built its parts (null on teardown).
    static void SetHost(Host* host);
    static Host* host();

    UIEpisodeList();
    ~UIEpisodeList() override;

    virtual std::string_view ButtonPathComponent() const = 0;
    virtual void OnEpisodeTapped(std::int32_t episodeNumber) = 0;
    // Readies a button for its entry; whether it is shown.
    virtual bool UpdateEpisodeButton(EpisodeButton& button);
    // Run each time the screen is shown, and when it is hidden.
    virtual void OnShown();
    virtual void OnHidden() {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The close button: back outside the game (or over a choice), else the title (autosaved).
    void Close();
    // The episode's name picture for the current language, or null.
    std::shared_ptr<platform::Sprite> GetButtonNameSprite(std::int32_t episode);
    // Lays the shown buttons out from the top and sizes the content.
    void UpdateEpisodeStatus();

    platform::GameObject* episodegrp() const { return episodegrp_; }
    platform::GameObject* heading() const { return heading_; }
    ScrollArea* scrollArea() const { return scroll_; }
    UIDefine* definition() const { return uid_.get(); }
    // The buttons in child order.
    std::vector<EpisodeButton*> buttons() const;

protected:
    void ReleasePictures();

    std::unique_ptr<UIDefine> uid_;
    platform::GameObject* episodegrp_ = nullptr;
    platform::GameObject* heading_ = nullptr;
    ScrollArea* scroll_ = nullptr;
    std::vector<std::shared_ptr<ImageData>> pictures_;
};

class UIEpisodeSelect final : public UIEpisodeList {
public:
    std::string_view ButtonPathComponent() const override { return "start"; }
    void OnEpisodeTapped(std::int32_t episodeNumber) override;
    bool UpdateEpisodeButton(EpisodeButton& button) override;
    void OnShown() override;
    // 2 s after a tap: the game opens and the story goes on.
    void StartEpisode();

    // An episode has been started; the screen takes no more taps.
    bool starting() const { return starting_; }

private:
    void SetInteractable(bool on);
    bool starting_ = false;
};

}  // namespace bramble
