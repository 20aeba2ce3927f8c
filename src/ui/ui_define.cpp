#include "ui/ui_define.h"

#include "core/log.h"

namespace bramble {

void UIDefContainer::ReloadAll() {
    static bool said = false;
    if (!said) {
        said = true;
        log::Info("Screen definitions are not built yet; nothing to reload.");
    }
}

void ButtonLabelController::Init() {
    static bool said = false;
    if (!said) {
        said = true;
        log::Info("Button captions are not built yet.");
    }
}

}  // namespace bramble
