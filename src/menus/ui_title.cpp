#include "menus/ui_title.h"

#include "core/log.h"

namespace bramble {

void UITitle::ReturnToTitleMenu(bool startmusic) {
    if (!startmusic) return;
    static bool said = false;
    if (!said) {
        said = true;
        log::Info("Title music is not built yet.");
    }
}

void UIGallery::ShowReplayGallery() {
    static bool said = false;
    if (!said) {
        said = true;
        log::Info("The replay gallery is not built yet.");
    }
}

void UIGallery::ShowCgGallery(bool reset) {
    (void)reset;
    static bool said = false;
    if (!said) {
        said = true;
        log::Info("The CG gallery is not built yet.");
    }
}

}  // namespace bramble
