#pragma once

// The engine's side of the configuration window: the preferences, the language switch (asset
// cache, screen definitions, downloader), the global system file and the game view.

#include <functional>

#include "menus/ui_config.h"
#include "platform/math.h"

namespace bramble {

class EngineMain;

class EngineConfig final : public ConfigHost {
public:
    explicit EngineConfig(EngineMain& engine);
    ~EngineConfig() override;
    EngineConfig(const EngineConfig&) = delete;
    EngineConfig& operator=(const EngineConfig&) = delete;

    EnginePrefs* prefs() const override;
    std::int32_t language() const override;
    void SetLanguage(std::int32_t language) override;
    void SaveGlobalData() override;
    void ResizeGameWindow() override;
    void AfterConfigClosed() override;
    void PlayUiSound(std::string_view name) override;
    void SetTextWindowOpacity(float alpha) override;
    Font TextWindowFont() const override;
    // The help texts: rectangles register as definitions are read, "help.txt" is read now, the
    // hover check takes the pointer, the language and the global flags.
    void InitHelp(std::function<platform::Vector2()> pointer);

private:
    EngineMain& e_;
};

}  // namespace bramble
