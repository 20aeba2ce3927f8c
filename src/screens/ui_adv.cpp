#include "screens/ui_adv.h"

#include <stdexcept>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/render.h"
#include "platform/widgets.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

platform::Text* TextOf(platform::GameObject* o) { return o ? o->GetComponent<platform::Text>() : nullptr; }

// The list for the current language: the only list when there are fewer than two.
const std::vector<std::string>& ListForLanguage(const std::vector<std::vector<std::string>>& mplist) {
    static const std::vector<std::string> empty;
    if (mplist.empty()) return empty;
    if (mplist.size() < 2) return mplist[0];
    const std::int32_t lang = UtilText::CurrentLanguage();
    if (lang >= 0 && static_cast<std::size_t>(lang) < mplist.size()) return mplist[static_cast<std::size_t>(lang)];
    return mplist[0];
}

}  // namespace

// --- AdvChoice ----------------------------------------------------------------------------------

AdvChoice::AdvChoice(UIAdv& owner, platform::GameObject* grp) : owner_(owner), grp_(grp) {
    if (grp_) {
        for (std::size_t n = 0; n < items_.size(); ++n) {
            ChoiceItem& item = items_[n];
            item.obj = grp_->Find("choice" + std::to_string(n));
            if (!item.obj) continue;
            item.objtx = item.obj->Find("text");
            item.objstamp = item.obj->Find("selected");
            item.tx = TextOf(item.objtx);
        }
    }
    HideMenu();
}

void AdvChoice::ShowMenu(const std::vector<std::vector<std::string>>& mplist, std::optional<std::string> id) {
    const std::vector<std::string>& texts = ListForLanguage(mplist);
    if (texts.empty() || texts.size() > items_.size()) {
        throw std::invalid_argument("A choice needs one to three texts");
    }
    menuid_ = std::move(id);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        ChoiceItem& item = items_[k];
        if (!item.obj) continue;
        if (k < texts.size()) {
            if (item.tx) {
                item.tx->SetText(texts[k]);
                item.tx->SetColor(platform::Color::white());
            }
            item.obj->SetActive(true);
        } else {
            item.obj->SetActive(false);
        }
    }
    if (grp_) grp_->SetActive(true);
    txcopy_ = mplist;
    shown_ = texts;
    if (UIAdv::Host* host = owner_.host()) {
        host->StopAuto();
        host->StopSkipping();
    }
}

void AdvChoice::HideMenu() {
    if (grp_) grp_->SetActive(false);
    shown_.clear();
}

void AdvChoice::MakeChoice(std::int32_t idx) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= shown_.size()) {
        throw std::out_of_range("No choice " + std::to_string(idx) + " is shown");
    }
    const std::optional<std::string> id = menuid_;
    UIAdv::Host* host = owner_.host();
    if (host) host->ChoiceMade(idx, id);
    HideMenu();
    if (host) host->ClickADV(true);
}

void AdvChoice::ReapplyText() {
    if (!txcopy_.empty()) ShowMenu(txcopy_, menuid_);
}

bool AdvChoice::active() const { return grp_ != nullptr && grp_->activeInHierarchy(); }

// --- UIAdv --------------------------------------------------------------------------------------

UIAdv::UIAdv() = default;
UIAdv::~UIAdv() = default;

void UIAdv::InitUI() {
    if (initDone_) return;
    initDone_ = true;
    platform::GameObject& self = gameObject();
    advcanvas_ = self.Find("AdvCanvas");
    advcanvasgrp_ = advcanvas_ ? advcanvas_->GetComponent<platform::CanvasGroup>() : nullptr;
    advtextWidget_ = TextOf(advcanvas_ ? advcanvas_->Find("ADVTEXT") : nullptr);
    namegrp_ = advcanvas_ ? advcanvas_->Find("NameGrp") : nullptr;
    nametextWidget_ = TextOf(namegrp_ ? namegrp_->Find("NAMETEXT") : nullptr);
    if (platform::GameObject* window = advcanvas_ ? advcanvas_->Find("window") : nullptr) {
        bggrp_ = window->GetComponent<platform::CanvasGroup>();
        if (!bggrp_) bggrp_ = &window->AddComponent<platform::CanvasGroup>();
        bggrp_->blocksRaycasts = false;
    }
    if (namegrp_) namegrp_->SetActive(false);
    AdvGrp_Hide(true, false);
    histtmp_ = {std::string(), std::string()};
    choice_.emplace(*this, uiflow_ ? uiflow_->choice : nullptr);
    ClearText();
}

void UIAdv::Start() { InitUI(); }

void UIAdv::ShowText(std::string_view txin, std::string_view dispnamein) {
    std::string name;
    std::string message;
    UtilText::SplitLangStr(dispnamein, txin, name, message);
    // The window's own object, deactivated when the game screen opens, shows with the first line.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    AdvGrp_Show(false, true);
    if (nametextWidget_) nametextWidget_->SetText(name);
    if (namegrp_) namegrp_->SetActive(!name.empty());
    ClearText();
    histtmp_ = {std::string(dispnamein), std::string(txin)};
    message_ = message;
    if (advtextWidget_) advtextWidget_->SetText(message);
    fullyShown_ = true;
    ShowClickAnim();
    lastLine_ = ShownLine{name, message, std::string(dispnamein), std::string(txin)};
    if (sink_) sink_(*lastLine_);
}

void UIAdv::ClearText() {
    message_.clear();
    fullyShown_ = false;
    autoWaitIndicator_ = false;
    if (advtextWidget_) advtextWidget_->SetText(std::string());
    HideClickAnim();
    if (choice_) choice_->HideMenu();
}

void UIAdv::ReapplyText() {
    ShowText(histtmp_[1], histtmp_[0]);
    if (choice_ && choice_->active()) choice_->ReapplyText();
}

bool UIAdv::AdvGrp_Show(bool obeyForced, bool fade) {
    (void)fade;
    if (obeyForced && advHideForced) return false;
    advHideForced = false;
    if (advcanvas_) advcanvas_->SetActive(true);
    if (advcanvasgrp_) advcanvasgrp_->alpha = 1.0f;
    return true;
}

void UIAdv::AdvGrp_Hide(bool forced, bool fade) {
    (void)fade;
    if (forced) advHideForced = true;
    if (advcanvas_) advcanvas_->SetActive(false);
}

void UIAdv::AdvGrp_ToggleVis() {
    if (shown()) {
        AdvGrp_Hide(false, true);
    } else {
        AdvGrp_Show(false, true);
    }
}

void UIAdv::NameGrp_Hide(std::int32_t mode) {
    (void)mode;
    if (namegrp_) namegrp_->SetActive(false);
}

void UIAdv::SetOpacity(float alpha) {
    opacity_ = alpha;
    if (bggrp_) bggrp_->alpha = alpha;
}

bool UIAdv::shown() const { return advcanvas_ != nullptr && advcanvas_->activeInHierarchy(); }

AdvChoice& UIAdv::choice() {
    if (!choice_) choice_.emplace(*this, uiflow_ ? uiflow_->choice : nullptr);
    return *choice_;
}

}  // namespace bramble
