#include "platform/widgets.h"

#include <algorithm>
#include <cmath>

#include "core/number.h"

namespace bramble::platform {

// ---- Button ----

void Button::Click() {
    if (IsInteractable()) onClick.InvokeGuarded();
}

// ---- ToggleGroup ----

ToggleGroup::ToggleGroup(const ToggleGroup& other) : Component(other), allowSwitchOff_(other.allowSwitchOff_) {}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Toggle* t) { return t->isOn_; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles_) {
        if (t->isOn_) out.push_back(t);
    }
    return out;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (Toggle* t : toggles_) {
        if (t->isOn_) return t;
    }
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    const std::vector<Toggle*> list = toggles_;
    for (Toggle* t : list) {
        if (!t->isOn_) continue;
        t->isOn_ = false;
        if (notify) t->onValueChanged.InvokeGuarded(false);
    }
}

void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) toggles_.front()->SetIsOn(true);
    if (Toggle* first = FirstActiveToggle()) TurnOthersOff(*first, true);
}

void ToggleGroup::Join(Toggle& t) {
    if (std::find(toggles_.begin(), toggles_.end(), &t) == toggles_.end()) toggles_.push_back(&t);
}

void ToggleGroup::Leave(Toggle& t) { std::erase(toggles_, &t); }

void ToggleGroup::TurnOthersOff(Toggle& on, bool notify) {
    const std::vector<Toggle*> list = toggles_;  // listeners may join or leave
    for (Toggle* t : list) {
        if (t == &on || !t->isOn_) continue;
        t->isOn_ = false;
        if (notify) t->onValueChanged.InvokeGuarded(false);
    }
}

// ---- Toggle ----

Toggle::Toggle(const Toggle& other) : Selectable(other), group_(other.group_), isOn_(other.isOn_) {}

Toggle::~Toggle() {
    if (joined_) {
        if (ToggleGroup* g = group_.get()) g->Leave(*this);
    }
}

bool Toggle::InGroupRule() const {
    const ToggleGroup* g = group_.get();
    return joined_ && g && g->isActiveAndEnabled();
}

void Toggle::OnEnable() {
    ToggleGroup* g = group_.get();
    if (!g) return;
    g->Join(*this);
    joined_ = true;
    if (isOn_ && g->isActiveAndEnabled()) g->TurnOthersOff(*this, true);
}

void Toggle::OnDisable() {
    if (!joined_) return;
    if (ToggleGroup* g = group_.get()) g->Leave(*this);
    joined_ = false;
}

void Toggle::OnCloned(const CloneMap& map) { group_ = map.Map(group_); }

void Toggle::SetGroup(ToggleGroup* group) {
    if (group == group_.get()) return;
    OnDisable();
    group_ = group;
    if (isActiveAndEnabled()) OnEnable();
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    if (!on && InGroupRule()) {
        const ToggleGroup& g = *group_.get();
        const bool othersOn = std::any_of(g.toggles_.begin(), g.toggles_.end(),
                                          [&](const Toggle* t) { return t != this && t->isOn_; });
        if (!g.allowSwitchOff_ && !othersOn) return;  // the group's last toggle on stays on
    }
    isOn_ = on;
    if (on && InGroupRule()) group_.get()->TurnOthersOff(*this, notify);
    if (notify) onValueChanged.InvokeGuarded(isOn_);
}

void Toggle::Click() {
    if (IsInteractable()) SetIsOn(!isOn_);
}

// ---- Slider ----

float Slider::Clamp(float v) const {
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = number::RoundHalfEvenF(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    const float next = Clamp(v);
    if (next == value_) return;
    value_ = next;
    if (notify) onValueChanged.InvokeGuarded(value_);
}

void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    if (min_ == max_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(min_ + (max_ - min_) * t);
}

}  // namespace bramble::platform
