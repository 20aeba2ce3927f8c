#include "engine/engine_config.h"

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/assets/asset_cache.h"
#include "media/assets/downloader.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "state/save_data_file.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

EngineConfig::EngineConfig(EngineMain& engine) : e_(engine) { current = this; }

EngineConfig::~EngineConfig() {
    if (current == this) current = nullptr;
}

EnginePrefs* EngineConfig::prefs() const { return e_.prefs.get(); }

std::int32_t EngineConfig::language() const { return static_cast<std::int32_t>(EngineMain::lang); }

void EngineConfig::SetLanguage(std::int32_t language) {
    if (language < 0 || language > 3 || language == this->language()) return;
    EngineMain::lang = static_cast<EngineMain::Language>(language);
    if (e_.prefs) e_.prefs->sysLang.value = language;
    if (e_.assetCache) e_.assetCache->Clear();
    UIDefContainer::ReloadAll();
    if (e_.downloader) e_.downloader->LanguageChanged();
}

void EngineConfig::SaveGlobalData() {
    if (e_.savedata && !e_.savedata->SaveGlobalData())
        log::Error("The settings could not be written to the system file.");
}

void EngineConfig::ResizeGameWindow() { e_.ResizeGameWindow(); }

void EngineConfig::AfterConfigClosed() {
    // The text window takes the changed window colours and opacity.
    if (e_.advmain) e_.advmain->SetBgType(e_.advmain->BgType());
}

void EngineConfig::PlayUiSound(std::string_view name) {
    if (e_.uiflow) e_.uiflow->Sfx(name);
}

void EngineConfig::SetTextWindowOpacity(float alpha) {
    if (e_.advmain) e_.advmain->SetOpacity(alpha);
}

}  // namespace bramble
