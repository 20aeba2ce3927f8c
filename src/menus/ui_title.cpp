#include "menus/ui_title.h"

#include "core/log.h"

namespace bramble {

void UITitle::ReturnToTitleMenu(bool startmusic) {
    if (!startmusic) return;
    log::InfoOnce("Title music is not built yet.");
}

void UIGallery::ShowReplayGallery() {
    log::InfoOnce("The replay gallery is not built yet.");
}

void UIGallery::ShowCgGallery(bool reset) {
    (void)reset;
    log::InfoOnce("The CG gallery is not built yet.");
}

}  // namespace bramble
