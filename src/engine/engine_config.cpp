/*
 * Passes what the configuration window asks for on to the running engine: the preferences, the
 * asset cache, the screen definitions, the downloader and the text window. A request whose engine
 * part does not exist yet is dropped or answered with a default. The constructor publishes the
 * object through the static `current`, and InitHelp fills static hooks of the help system, so the
 * destructor has to undo both before the object goes away.
 */
#include "engine/engine_config.h"

#include "core/log.h"
#include "platform/widgets.h"
#include "engine/engine_main.h"
#include "media/assets/asset_cache.h"
#include "media/assets/downloader.h"
#include "media/assets/util_text.h"
#include "menus/help_text.h"
#include "script/script_bramble.h"
#include "script/script_flags.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv.h"
#include "state/save_data_file.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

EngineConfig::EngineConfig(EngineMain& engine) : e_(engine) { current = this; }

EngineConfig::~EngineConfig() {
    // A newer instance may have taken over `current`; it is cleared only if it still points here.
    if (current == this) current = nullptr;
    HelpConf::ResetStatics();
    UIEnvironment::addHelpItem = nullptr;
}

void EngineConfig::InitHelp(std::function<platform::Vector2()> pointer) {
    UIEnvironment::addHelpItem = [](platform::GameObject& rect, std::string_view) { HelpConf::AddItem(rect); };
    HelpConf::pointer = std::move(pointer);
    HelpConf::language = [] { return static_cast<int>(EngineMain::lang); };
    // This hook captures `this`, so it must not run after the object is destroyed. With no active
    // script every flag reads as 0.
    HelpConf::globalFlag = [this](int n) { return e_.actscr ? e_.actscr->flags().GetVal(n, true) : 0; };
    if (auto* help = e_.gameObject().scene().FindFirstOfType<HelpConf>(true)) {
        if (auto lines = UtilText::TxtToList("help.txt", AssetIO::SubDir::ext))
            help->InitHelpText(*lines);
        else
            log::Info("help.txt is missing: the configuration window shows no help texts.");
    }
}

EnginePrefs* EngineConfig::prefs() const { return e_.prefs.get(); }

std::int32_t EngineConfig::language() const { return static_cast<std::int32_t>(EngineMain::lang); }

void EngineConfig::SetLanguage(std::int32_t language) {
    // Values outside 0 to 3 are refused before the cast to the enum. Choosing the present language
    // again returns here too, which spares the cache and the definitions a needless reload.
    if (language < 0 || language > 3 || language == this->language()) return;
    // The language is switched before the cache, the definitions and the downloader are told, so
    // whatever reads EngineMain::lang in those steps gets the new one.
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

ConfigHost::Font EngineConfig::TextWindowFont() const {
    const platform::Text* message = e_.advmain ? e_.advmain->messageWidget() : nullptr;
    if (!message) return {};
    // The font the text window takes for the reader's language (it may not have switched yet).
    std::shared_ptr<platform::Font> font = message->font();
    if (e_.prefs) {
        // The preferred index counts only if it lies inside `fonts` and its slot is filled. With
        // three fonts, index 2 can be taken, while 3 or -1 keeps the font the widget has now.
        const int index = e_.prefs->GetFont();
        if (index >= 0 && index < static_cast<int>(e_.advmain->fonts.size()) && e_.advmain->fonts[static_cast<std::size_t>(index)])
            font = e_.advmain->fonts[static_cast<std::size_t>(index)];
    }
    return {font, message->fontSize()};
}

}  // namespace bramble
