/*
 * Runs the choice menu from showing the answers to reporting the one taken. ShowMenu writes one
 * language's texts into the item objects, and clicks, submits and number keys all end in
 * ChoiceClick and MakeChoice, which tells the host, hides the menu and moves the story on. Keys
 * and pad only move the event system's selection, which FrameActions turns into a highlight
 * through ChoiceHover, while the pointer highlights first and sets the selection afterwards. The
 * list of shown texts bounds the indexes that are accepted, and hiding empties it, so nothing can
 * be chosen from a hidden menu.
 */
#include "screens/adv_choice.h"

#include <algorithm>
#include <stdexcept>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/ui/event_system.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"
#include "screens/ui_adv.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

platform::Text* TextOf(platform::GameObject* o) { return o ? o->GetComponent<platform::Text>() : nullptr; }

// Pointer enter and exit on one item reach the menu (while it exists).
class ChoiceHoverRelay final : public platform::Component,
                               public platform::IPointerEnterHandler,
                               public platform::IPointerExitHandler {
public:
    // The relay sits on the item object and may outlive the menu. The lock fails once the menu has
    // released self_, and the inner null check covers a menu whose destructor has already run.
    std::weak_ptr<AdvChoice*> menu;
    void OnPointerEnter(platform::PointerEventData&) override {
        if (auto m = menu.lock(); m && *m) (*m)->ChoiceHover(&gameObject());
    }
    void OnPointerExit(platform::PointerEventData&) override {
        if (auto m = menu.lock(); m && *m) (*m)->ChoiceHoverOff();
    }
};

// The list for the current language: the only list when there are fewer than two, the first one
// when the reader's language has none.
const std::vector<std::string>& ListForLanguage(const std::vector<std::vector<std::string>>& mplist) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::vector<std::string> empty;
    if (mplist.empty()) return empty;
    if (mplist.size() < 2) return mplist[0];
    const std::int32_t lang = UtilText::CurrentLanguage();
    if (lang >= 0 && static_cast<std::size_t>(lang) < mplist.size()) return mplist[static_cast<std::size_t>(lang)];
    return mplist[0];
}

platform::EventSystem* Events() { return platform::EventSystem::current(); }

// An option's text fits its plate: the font shrinks two points at a time (no further than
// kSmallestOptionSize) until the text is no taller than its rectangle.
constexpr int kSmallestOptionSize = 20;
// With the floor at 20, size 23 goes to 21 and then to 20, not 19, so the loop ends even when the
// text never fits. A rectangle without height is skipped, since it would push any text down to the
// floor.
void FitToPlate(platform::Text& tx) {
    const platform::RectTransform* rect = tx.gameObject().rectTransform();
    if (!rect) return;
    const float height = rect->rect().height;
    if (height <= 0.0f) return;
    while (tx.fontSize() > kSmallestOptionSize && tx.preferredHeight() > height)
        tx.SetFontSize(std::max(kSmallestOptionSize, tx.fontSize() - 2));
}

}  // namespace

AdvChoice::AdvChoice(UIAdv& owner, platform::GameObject* grp)
    : owner_(owner), grp_(grp), self_(std::make_shared<AdvChoice*>(this)) {
    if (grp_) {
        for (std::size_t n = 0; n < items_.size(); ++n) {
            ChoiceItem& item = items_[n];
            item.obj = grp_->Find("choice" + std::to_string(n));
            // A missing item keeps its null pointers, and the other methods check for them.
            if (!item.obj) continue;
            item.objtx = item.obj->Find("text");
            item.objstamp = item.obj->Find("selected");
            item.tx = TextOf(item.objtx);
            if (auto* button = item.obj->GetComponent<platform::Button>()) {
                platform::GameObject* obj = item.obj;
                connections_.push_back(button->onClick.Connect([this, obj] { ChoiceClick(obj); }));
            }
            auto* relay = item.obj->GetComponent<ChoiceHoverRelay>();
            // An existing relay is pointed at this menu, so an item never gets a second one from
            // here.
            if (!relay) relay = &item.obj->AddComponent<ChoiceHoverRelay>();
            relay->menu = self_;
        }
    }
    HideMenu();
}

AdvChoice::~AdvChoice() { *self_ = nullptr; }

// The count is checked before anything changes, so a throw leaves the menu that was there as it
// was. The result is always true; failure comes only as the exception.
bool AdvChoice::ShowMenu(const std::vector<std::vector<std::string>>& mplist, std::optional<std::string> id) {
    const std::vector<std::string>& texts = ListForLanguage(mplist);
    if (texts.empty() || texts.size() > items_.size())
        throw std::invalid_argument("A choice needs one to three answers, not " + std::to_string(texts.size()) +
                                    "; no menu is shown");
    const std::vector<std::string> shownTexts = texts;  // mplist may be txcopy_ itself
    menuid_ = std::move(id);
    if (menuid_)
        if (UIAdv::Host* host = owner_.host()) host->ChoiceShown(menuid_);
    const platform::Text* message = owner_.messageWidget();
    for (std::size_t k = 0; k < items_.size(); ++k) {
        ChoiceItem& item = items_[k];
        if (!item.obj) continue;
        if (k < shownTexts.size()) {
            if (item.tx) {
                // FitToPlate may have shrunk this item for an earlier answer, so size and face
                // start again from the message text each time.
                if (message) {
                    item.tx->SetFont(message->font());
                    item.tx->SetFontSize(message->fontSize());
                }
                item.tx->SetText(shownTexts[k]);
                item.tx->SetColor(platform::Color::white());
                FitToPlate(*item.tx);
            }
            item.obj->SetActive(true);
        } else {
            item.obj->SetActive(false);
        }
    }
    if (grp_) grp_->SetActive(true);
    // ReapplyText passes txcopy_ itself, which then needs no copying.
    if (&mplist != &txcopy_) txcopy_ = mplist;
    shown_ = shownTexts;
    // No item counts as highlighted yet, matching the white texts set above.
    curobj_ = nullptr;
    if (UIAdv::Host* host = owner_.host()) {
        if (host->StopAutoPostChoice()) host->StopAuto();
        if (host->StopSkipPostChoice()) host->StopSkipping();
    }
    return true;
}

// Only the shown texts are dropped. The lists and the id stay, which lets ReapplyText bring the
// menu back.
void AdvChoice::HideMenu() {
    if (grp_) grp_->SetActive(false);
    shown_.clear();
}

int AdvChoice::IndexOf(const platform::GameObject* obj) const {
    // Items that were not found have a null obj, so without this test a null argument would match
    // one of them.
    if (!obj) return -1;
    for (std::size_t k = 0; k < items_.size(); ++k)
        if (items_[k].obj == obj) return static_cast<int>(k);
    return -1;
}

void AdvChoice::ChoiceClick(platform::GameObject* obj) {
    const int idx = IndexOf(obj);
    if (idx < 0) {
        log::Error("A choice click came from an object that is no choice item");
        return;
    }
    // The pad, selection and press are dealt with below even when MakeChoice refuses the index.
    MakeChoice(idx);
    PadMap::CapturePressedButtons();
    if (platform::EventSystem* events = Events()) {
        events->SetSelectedGameObject(nullptr);
        events->MarkPressUsed();
    }
}

void AdvChoice::ChoiceHover(platform::GameObject* obj) {
    int k = IndexOf(obj);
    // A foreign object falls back to the last highlighted item, while null leaves k at -1 and
    // turns all texts white.
    if (k < 0 && obj) {
        obj = curobj_.get();
        k = IndexOf(obj);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].tx)
            items_[i].tx->SetColor(static_cast<int>(i) == k ? kHighlight : platform::Color::white());
    }
    if (k >= 0) curobj_ = obj;
    if (platform::GameObject* cur = curobj_.get()) {
        if (platform::EventSystem* events = Events(); events && events->currentSelectedGameObject() != cur)
            events->SetSelectedGameObject(cur);
    }
}

void AdvChoice::ChoiceHoverOff() {
    // This call may select the remembered item again, so the selection is cleared after it, not
    // before.
    ChoiceHover(nullptr);
    if (platform::EventSystem* events = Events()) events->SetSelectedGameObject(nullptr);
}

void AdvChoice::MakeChoice(std::int32_t idx) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= shown_.size()) {
        log::Error("No choice " + std::to_string(idx) + " is shown");
        return;
    }
    const std::optional<std::string> id = menuid_;
    UIAdv::Host* host = owner_.host();
    if (host) host->ChoiceMade(idx, id);
    // Hidden before the story goes on: if ClickADV leads to another menu, hiding afterwards would
    // take that one down.
    HideMenu();
    if (host) host->ClickADV(true);
}

void AdvChoice::Preselect() {
    if (!active()) return;
    platform::EventSystem* events = Events();
    if (!events) return;
    if (IndexOf(events->currentSelectedGameObject()) >= 0) return;
    if (items_[0].obj) events->SetSelectedGameObject(items_[0].obj);
}

void AdvChoice::Navigate(int step) {
    if (!active()) return;
    platform::EventSystem* events = Events();
    if (!events) return;
    const int cur = IndexOf(events->currentSelectedGameObject());
    if (cur < 0) {
        Preselect();
        return;
    }
    const int count = static_cast<int>(shown_.size());
    const int next = cur + step;
    // The ends do not wrap: with three answers, +1 from item 2 gives 3 and the selection stays.
    if (next < 0 || next >= count || !items_[static_cast<std::size_t>(next)].obj) return;
    events->SetSelectedGameObject(items_[static_cast<std::size_t>(next)].obj);
}

void AdvChoice::Submit() {
    if (!active()) return;
    platform::EventSystem* events = Events();
    if (!events) return;
    platform::GameObject* selected = events->currentSelectedGameObject();
    if (IndexOf(selected) >= 0) ChoiceClick(selected);
}

bool AdvChoice::NumberKey(int n) {
    if (!active() || n < 1 || static_cast<std::size_t>(n) > shown_.size()) return false;
    platform::GameObject* obj = items_[static_cast<std::size_t>(n - 1)].obj;
    if (!obj) return false;
    ChoiceClick(obj);
    return true;
}

void AdvChoice::FrameActions() {
    if (!active()) return;
    const UIFlow* flow = owner_.uiflow();
    // While another screen is on top, the selection belongs to it and must not be pulled back to
    // an item.
    if (flow && flow->top() && !flow->advOnTop()) return;
    platform::EventSystem* events = Events();
    if (!events) return;
    platform::GameObject* selected = events->currentSelectedGameObject();
    if (selected == curobj_.get()) return;
    // An empty selection, as after the pointer leaves, returns to the last highlighted item.
    ChoiceHover(selected ? selected : curobj_.get());
}

void AdvChoice::ReapplyText() {
    // Shows the menu even if it is hidden, so the caller decides whether it was open.
    if (!txcopy_.empty()) ShowMenu(txcopy_, menuid_);
}

bool AdvChoice::active() const { return grp_ != nullptr && grp_->activeInHierarchy(); }

}  // namespace bramble
