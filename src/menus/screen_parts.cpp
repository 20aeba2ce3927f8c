/*
 * Lets screens carry on when their definition or single controls are absent: a failed read is
 * logged and answered with false, and missing objects are passed over. No state is kept here.
 */
#include "menus/screen_parts.h"

#include <exception>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "platform/transform.h"
#include "ui/scroll_helpers.h"
#include "ui/ui_define.h"

namespace bramble::screen_parts {

bool ReadDefinition(UIDefine& definition, std::string_view file, std::string_view what) {
    try {
        definition.ReadDef(file);
        return true;
    } catch (const InvalidOperation&) {
        log::Warning("The game has no " + std::string(file) + "; the " + std::string(what) + " shows without its controls");
    } catch (const std::exception& e) {
        log::Error("The " + std::string(what) + "'s definition " + std::string(file) + " cannot be used (" + e.what() +
                   "); it shows without some of its controls");
    }
    return false;
}

void SetToggleQuietly(platform::Toggle& toggle, bool on) {
    toggle.SetIsOnWithoutNotify(on);
    // The picture follows the toggle's own state after the call, not `on`. With the handlers
    // skipped, nothing else here would update it.
    if (platform::GameObject* base = toggle.gameObject().Find("base"))
        if (auto* image = base->GetComponent<platform::Image>()) image->SetEnabled(!toggle.isOn());
}

void ShowScrollbarWhenNeeded(ScrollArea& area) {
    platform::Slider* bar = area.Scrollbar();
    const platform::GameObject& viewport = area.gameObject();
    // The first child is taken as the content, so it must exist before child(0) is asked for.
    if (!bar || viewport.childCount() == 0) return;
    const platform::RectTransform* content = viewport.child(0)->rectTransform();
    const platform::RectTransform* view = viewport.rectTransform();
    if (!content || !view) return;
    // Equal heights hide the bar: content of 600 in a viewport of 600 needs none, 601 does.
    bar->gameObject().SetActive(content->rect().height > view->rect().height);
}

bool Press(const UIDefine& definition, std::string_view element) {
    UIDefine::UIElement* e = definition.Find(element);
    platform::GameObject* o = e ? e->obj.get() : nullptr;
    // A control that is itself on but sits under a hidden parent counts as hidden too.
    if (!o || !o->activeInHierarchy()) return false;
    if (auto* button = o->GetComponent<platform::Button>()) {
        button->Click();
        return true;
    }
    if (auto* toggle = o->GetComponent<platform::Toggle>()) {
        toggle->Click();
        return true;
    }
    return false;
}

}  // namespace bramble::screen_parts
