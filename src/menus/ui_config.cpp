#include "menus/ui_config.h"

#include "core/log.h"

namespace bramble {

void UIConfig::InitUI() {
    log::InfoOnce("The configuration page's layout is not built yet.");
}

void SettingsWindow::CloseWithoutSaving() {
    m_suppressSave = true;
    if (platform::GameObject* page = gameObject().Find("Config")) page->SetActive(true);
    gameObject().SetActive(false);
    m_suppressSave = false;
}

}  // namespace bramble
