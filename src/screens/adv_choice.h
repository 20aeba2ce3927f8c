#pragma once

// The choice menu of the text window: up to three items on the choice screen object, navigated
// by pointer, keys and pad (the UI selection), answered by a click or a submit.

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace bramble {

namespace platform {
class Text;
}

class UIAdv;

class AdvChoice {
public:
    struct ChoiceItem {
        platform::GameObject* obj = nullptr;       // "choice" + N
        platform::GameObject* objtx = nullptr;     // its child "text"
        platform::GameObject* objstamp = nullptr;  // its child "selected"
        platform::Text* tx = nullptr;
    };

    // The hovered item's text colour; the others are white.
    static constexpr platform::Color kHighlight{0.3f, 0.75f, 1.0f, 1.0f};

    // Finds the items under `grp`, connects their buttons and pointer enter and exit, and hides
    // the menu.
    AdvChoice(UIAdv& owner, platform::GameObject* grp);
    AdvChoice(const AdvChoice&) = delete;
    AdvChoice& operator=(const AdvChoice&) = delete;
    ~AdvChoice();

    // Shows the choices: mplist[0] when it has fewer than two entries, the current language's
    // list when there is one, else mplist[0]. An empty list or one of more than three texts
    // throws std::invalid_argument (the script's error, reported by the interpreter); nothing is
    // shown. A menu with an id has its read record from now on (through the host).
    bool ShowMenu(const std::vector<std::vector<std::string>>& mplist, std::optional<std::string> id);
    void HideMenu();
    // An item was clicked: takes its choice, captures the held pad buttons, clears the selection
    // and marks the pointer press used (so it does not also act on the next line).
    void ChoiceClick(platform::GameObject* obj);
    // Highlights the item of `obj` (or, for another object, the last highlighted one) and makes it
    // the UI selection.
    void ChoiceHover(platform::GameObject* obj);
    // Pointer off the items: all texts white, the selection cleared (the last item kept).
    void ChoiceHoverOff();
    // Takes choice idx: the host stores it and marks it read, the menu hides, the story goes on.
    // An index not shown is ignored (logged).
    void MakeChoice(std::int32_t idx);
    // Gives the UI selection to item 0 when no item holds it.
    void Preselect();
    // Keys and pad: step -1 (up) or +1 (down) moves the selection to the neighbouring shown item
    // (with nothing selected, item 0 is selected); Submit takes the selected item.
    void Navigate(int step);
    void Submit();
    // The number key n (1 to 3) answers as a click on item n - 1 does (ChoiceClick); a number
    // past the shown items, or no menu, does nothing. True when it answered.
    bool NumberKey(int n);
    // Each frame: the highlight follows the UI selection (keys and pad move it).
    void FrameActions();
    // Shows the menu again with the same lists (after a language change).
    void ReapplyText();
    bool active() const;

    // The texts now shown (empty when hidden) and the menu's id.
    const std::vector<std::string>& shownTexts() const { return shown_; }
    const std::optional<std::string>& menuid() const { return menuid_; }
    const std::array<ChoiceItem, 3>& items() const { return items_; }
    platform::GameObject* curobj() const { return curobj_.get(); }

private:
    int IndexOf(const platform::GameObject* obj) const;

    UIAdv& owner_;
    platform::GameObject* grp_;
    platform::Handle<platform::GameObject> curobj_;
    std::array<ChoiceItem, 3> items_{};
    std::optional<std::string> menuid_;
    std::vector<std::vector<std::string>> txcopy_;
    std::vector<std::string> shown_;
    std::vector<platform::Connection> connections_;
    // Read by the items' pointer relays; reset when the menu goes away.
    std::shared_ptr<AdvChoice*> self_;
};

}  // namespace bramble
