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

#include "platform/event.h"
#include "platform/scene.h"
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

    // The control groups of the three prompts the page shows (child 0 asks, child 1 does not).
    static const std::map<Prompt, std::string_view>& promptGroups();
    const std::string& sampleSentence() const { return sampleSentence_; }

private:
    bool bound_ = false;
    bool shownOnce_ = false;
    bool promptsShown_ = false;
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
