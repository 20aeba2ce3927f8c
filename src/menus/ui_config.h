#pragma once

// The configuration window ("SettingsWindow" on the window object) and its page ("UIConfig" on
// "Config"). The preference controls are scene objects named by their preference ids, bound by
// the option classes; the page adds what a change does at once (mixer volumes, the language, the
// scale mode, the muffled music) and stores the prompt switches. Closing the window saves.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menus/color_picker.h"
#include "platform/event.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/task.h"
#include "platform/widgets.h"
#include "platform/ui/pointer_events.h"
#include "prefs/prompt.h"

namespace bramble {

class ColorTriangle;
class EnginePrefs;
class TextFader;
class UIDefine;

namespace platform {
class Font;
class ScrollRect;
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
    // The text window's message font and size (null font: the default one).
    struct Font {
        std::shared_ptr<platform::Font> font;
        int size = 0;
    };
    virtual Font TextWindowFont() const { return {}; }

    static inline ConfigHost* current = nullptr;
};

// A page of the configuration window. The tabs switch between sibling pages by the table of
// tab elements; a tab whose page the window lacks changes nothing.
class UIConfTab : public platform::Component {
public:
    // Hides this page, shows the tab's page and plays "chg2"; false (and logged) when the tab is
    // not in the table or the window has no such page.
    bool PageClick(std::string_view id);
    // When this page has a child of that name: it becomes the selected object.
    void TrySelect(std::string_view objname);
    // Every text under the page is moved to the end of its parent's children (drawn last).
    void MoveTextToFront();
    // The first object of that name under the page (depth first), or null.
    platform::GameObject* Element(std::string_view name) const;
};

class UIConfig : public UIConfTab {
public:
    // The sample sentence per language (en, jp, cn, tc).
    static const std::array<const char*, 4> kTestStrings;
    // Language radios by element name, in language order.
    static const std::array<const char*, 4> kLanguageNames;
    // The smooth scroll's animator and its length (seconds).
    static constexpr const char* kScrollAnimator = "smoothscroll";
    static constexpr float kScrollSeconds = 0.25f;

    UIConfig();
    ~UIConfig() override;
    UIConfig(const UIConfig& other);
    UIConfig& operator=(const UIConfig&) = delete;

    // Reads the layout "config.csv" into the options area and binds every control (once; a second
    // call does nothing). A game without the file keeps the built-in controls of the scene.
    void InitUI();
    // After the layout's pictures were reloaded (a language change): the sample font again.
    void ReinitUI();
    void SetSampleFont();
    void SetAsInitialSettingsWindow();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The handlers (public for the tests and the pad).
    void ChangeSlider(std::string_view id, float value);
    void ToggleMuffleMusic(bool noMuffle);
    void SetScaleMode(bool crop);
    // `element` is "en", "jp", "cn" or "tc"; any other name is logged and changes nothing.
    void OnLanguageSelectStatusChanged(std::string_view element, bool on);
    void SetConfirmPromptToggleButtons();
    void SaveConfirmPromptOptions();
    void SetSelectedLanguage();
    // Scrolls the options over 0.25 s so that "heading_" + section comes to the top; a section
    // without its heading is logged and changes nothing. A new scroll cancels a running one.
    void ScrollSmoothlyTo(std::string_view section);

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
    // The layout came from "config.csv" (else the scene's built-in controls serve).
    UIDefine* definition() const { return uid_.get(); }
    platform::ScrollRect* optionsView() const;
    // The sample text's running reveal (null between two reveals or while hidden).
    const TextFader* sampleFader() const { return fader_.get(); }

private:
    bool bound_ = false;
    bool shownOnce_ = false;
    bool promptsShown_ = false;
    colorpicker::ColorTarget selectedColorTarget_ = colorpicker::ColorTarget::NormalWnd;
    colorpicker::ColorHsl color_;
    platform::Vector2 ringMarker_;
    platform::Vector2 triangleMarker_;
    void BindElements();
    void SetUpColorControls();
    void MoveStaticToPage();
    void FitContent();
    void StartTextSample();
    void StopTextSample();
    platform::Task RunTextSample();
    void UpdateColor();
    void ShowPreview(std::int32_t stored);
    void PlaceMarker(std::string_view control, platform::Vector2 at);
    std::int32_t* ColorPreference(colorpicker::ColorTarget t) const;
    int OpacitySliderValue() const;
    platform::Text* SampleText() const;
    std::string sampleSentence_;
    std::unique_ptr<UIDefine> uid_;
    platform::Color backgroundColor_ = platform::Color::white();
    std::shared_ptr<platform::Material> hueMaterial_;
    std::unique_ptr<TextFader> fader_;
    platform::TaskHandle sampleTask_;
    // The handlers' connections; a copy of the page binds its own.
    struct Connections {
        std::vector<platform::Connection> list;
        Connections() = default;
        Connections(const Connections&) {}
        Connections& operator=(const Connections&) { return *this; }
        void push_back(platform::Connection c) { list.push_back(std::move(c)); }
    };
    Connections connections_;
};

// The hue ring: a press on the band (not in its inner hole) sets the hue of the selected colour.
// Its centre is the middle of its rectangle. Selected, the right stick turns the hue and pad Y
// goes over to the triangle.
class ColorRing : public platform::Selectable, public platform::IDragHandler {
public:
    UIConfig* SettingsPage = nullptr;
    ColorTriangle* Triangle = nullptr;
    void OnPointerDown(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnSelect() override;
    void Update() override;
    // The hue set by value: the marker at radius 175, the page's colour follows.
    void SetHue(float h);
    void SetHueWithoutNotify(float h) { hue_ = h; }
    float hue() const { return hue_; }

private:
    void Handle(platform::Vector2 screen, platform::Vector2 pressScreen);
    float hue_ = 0.0f;
    std::int64_t lastSelected_ = -1;
};

// The saturation / lightness triangle: its apex (the full hue) lies at the middle of the
// control's bottom edge, its top edge runs from black (left) to white (right). Selected, the right
// stick moves its marker and pad Y goes back to the ring.
class ColorTriangle : public platform::Selectable, public platform::IDragHandler {
public:
    UIConfig* SettingsPage = nullptr;
    ColorRing* Ring = nullptr;
    void OnPointerDown(platform::PointerEventData& e) override;
    void OnDrag(platform::PointerEventData& e) override;
    void OnSelect() override;
    void Update() override;
    // A position from the apex (reference units, y up): the page's saturation and lightness.
    void HandleLocal(platform::Vector2 fromApex);

private:
    void Handle(platform::Vector2 screen);
    std::int64_t lastSelected_ = -1;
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
