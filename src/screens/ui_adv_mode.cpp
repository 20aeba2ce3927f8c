#include "screens/ui_adv_mode.h"

#include "core/log.h"
#include "ui/ui_flow.h"

namespace bramble {



void UIAdvMode::InitUI() {
    log::InfoOnce("The mode panel's buttons are not built yet.");
}

void UIAdvMode::SetActive(bool show) {
    visible = show;
    gameObject().SetActive(show);
}

bool UIAdvMode::InputCanProceed() const { return uiflow_ != nullptr && uiflow_->advOnTop(); }

void UISysMenu::InitUI() {
    log::InfoOnce("The side menu's buttons are not built yet.");
}

void UISysMenu::ShowSysMenu(bool singleScriptRun) {
    defselobj = singleScriptRun ? "title" : "save";
    SetActive(true);
}

void UISysMenu::SetActive(bool show) {
    visible = show;
    gameObject().SetActive(show);
}

}  // namespace bramble
