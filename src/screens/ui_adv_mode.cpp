#include "screens/ui_adv_mode.h"

#include "core/log.h"
#include "ui/ui_flow.h"

namespace bramble {

UITip* UITip::inst = nullptr;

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

UITip::~UITip() {
    if (inst == this) inst = nullptr;
}

void UITip::Start() {
    if (!inst) inst = this;
}

void UITip::ShowTip(std::string infotext, std::string iconpath, std::int32_t priority, float t, float delay) {
    if (!inst) return;
    inst->shown_.push_back(TipItem{std::move(infotext), std::move(iconpath), priority, t, delay});
}

}  // namespace bramble
