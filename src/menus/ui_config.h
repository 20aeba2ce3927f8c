#pragma once

// The configuration window ("SettingsWindow" on the window object) and its page ("UIConfig" on
// "Config"). The preference controls are scene objects named by their preference ids, bound by
// the option classes; the page adds what a change does at once (mixer volumes, the language, the
// scale mode, the muffled music) and stores the prompt switches. Closing the window saves.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "menus/color_picker.h"
#include "platform/event.h"
#include "platform/scene.h"
#include "platform/ui/pointer_events.h"
#include "prefs/prompt.h"

namespace bramble {

class EnginePrefs;

namespace platform {
class Slider;
class Text;
class Toggle;
}  // namespace platform

// What the configuration window needs of the engine.
class ConfigHost {
public:
    virtual ~ConfigHost() = default;
    virtual EnginePrefs* prefs() const = 0;
    // en 0, jp 1, cn 2, tc 3.
    virtual std::int32_t language() const = 0;
    // The reader chose another language: the engine's language and "SysLang", the asset cache
    // cleared, the screen definitions reloaded, the downloader told.
    virtual void SetLanguage(std::int32_t language) = 0;
    // The global system file is written now.
    virtual void SaveGlobalData() = 0;
    // The game view follows the scale mode.
    virtual void ResizeGameWindow() = 0;
    // When no menu is open any more, the text window group is shown again; the text window
    // takes the window colours and opacity.
    virtual void AfterConfigClosed() {}
    virtual void PlayUiSound(std::string_view /*name*/) {}
    // The text window's opacity (0..1).
    virtual void SetTextWindowOpacity(float /*alpha*/) {}

    static inline ConfigHost* current = nullptr;
};

class UIConfig : public platform::Component {
public:
    // The sample sentence per language (en, jp, cn, tc).
    static const std::array<const char*, 4> kTestStrings;
    // Language radios by element name, in language order.
    static const std::array<const char*, 4> kLanguageNames;

    // Reads the page's controls and binds their handlers (once; a second call does nothing).
    void InitUI();
    void ReinitUI() {}

    void OnEnable() override;
    void OnDisable() override;

    // The handlers (public for the tests and the pad).
    void ChangeSlider(std::string_view id, float value);
    void ToggleMuffleMusic(bool noMuffle);
    void SetScaleMode(bool crop);
    // `element` is "en", "jp", "cn" or "tc"; any other name is logged and changes nothing.
    void OnLanguageSelectStatusChanged(std::string_view element, bool on);
    void SetConfirmPromptToggleButtons();
    void SaveConfirmPromptOptions();
    void SetSelectedLanguage();

    // The colour picker: the selected target's colour in HSL, the ring and triangle markers.
    // Selecting a target places the markers and changes no stored value; a move of the ring or
    // the triangle writes the selected colour.
    void SelectTarget(std::int32_t target);
    void OnTargetSelectStatusChanged(std::string_view element, bool on);
    void SetHue(float h);
    void SetSaturationAndLightness(float s, float l);
    void ChangeTextboxOpacity();
    void SetTextboxOpacity(std::uint8_t byte);
    void ResetTextboxOpacity();
    void ResetColor();
    colorpicker::ColorTarget selectedColorTarget() const { return selectedColorTarget_; }
    const colorpicker::ColorHsl& color() const { return color_; }
    platform::Vector2 ringMarker() const { return ringMarker_; }
    platform::Vector2 triangleMarker() const { return triangleMarker_; }

    // The control groups of the three prompts the page shows (child 0 asks, child 1 does not).
    static const std::map<Prompt, std::string_view>& promptGroups();
    const std::string& sampleSentence() const { return sampleSentence_; }

private:
    bool bound_ = false;
    bool shownOnce_ = false;
    bool promptsShown_ = false;
    colorpicker::ColorTarget selectedColorTarget_ = colorpicker::ColorTarget::NormalWnd;
    colorpicker::ColorHsl color_;
    platform::Vector2 ringMarker_;
    platform::Vector2 triangleMarker_;
    void UpdateColor();
    void PlaceMarker(std::string_view path, platform::Vector2 at);
    std::int32_t* ColorPreference(colorpicker::ColorTarget t) const;
    int OpacitySliderValue() const;
    platform::Vector2 TriangleMarkerInControl() const;
    std::string sampleSentence_;
    // The handlers' connections; a copy of the page binds its own.
    struct Connections {
        std::vector<platform::Connection> list;
        Connections() = default;
        Connections(const Connections&) {}
        Connections& operator=(const Connections&) { return *this; }
        void push_back(platform::Connection c) { list.push_back(std::move(c)); }
    };
    Connections connections_;
    platform::GameObject* Child(std::string_view name) const;
};

// The hue ring: a press on the band (not in its inner hole) sets the hue of the selected colour.
// The ring's centre is the control's pivot.
class ColorRing : public platform::Component, public platform::IPointerDownHandler, public platform::IDragHandler {
public:
    UIConfig* SettingsPage = nullptr;
    void OnPointerDown(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;

private:
    void Handle(platform::Vector2 screen, platform::Vector2 pressScreen);
};

// The saturation / lightness triangle: its apex (the full hue) lies at the middle of the
// control's bottom edge, its top edge runs from black (left) to white (right).
class ColorTriangle : public platform::Component, public platform::IPointerDownHandler, public platform::IDragHandler {
public:
    UIConfig* SettingsPage = nullptr;
    void OnPointerDown(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;

private:
    void Handle(platform::Vector2 screen);
};

class SettingsWindow : public platform::Component {
public:
    // Hides the window without saving anything.
    void CloseWithoutSaving();
    bool suppressSave() const { return m_suppressSave; }
    // Closing saves: every preference from its control, then the global system file.
    void OnDisable() override;

private:
    bool m_suppressSave = false;
    bool shown_ = false;

public:
    void OnEnable() override { shown_ = true; }
};

}  // namespace bramble
