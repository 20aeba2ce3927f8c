#include "ui/ui_define.h"

#include "core/log.h"

namespace bramble {

void UIDefContainer::ReloadAll() {
    log::InfoOnce("Screen definitions are not built yet; nothing to reload.");
}

void ButtonLabelController::Init() {
    log::InfoOnce("Button captions are not built yet.");
}

}  // namespace bramble
