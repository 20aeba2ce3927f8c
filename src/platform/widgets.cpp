#include "platform/widgets.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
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

// ---- Text ----

void Text::SetText(std::string t) { Change(text_, std::move(t)); }

template <class T>
void Text::Change(T& field, T value) noexcept {
    if (!(field == value)) layout_.reset();
    field = std::move(value);
}

void Text::SetFontSize(int size) noexcept { Change(fontSize_, size); }
void Text::SetFont(std::shared_ptr<Font> font) noexcept { Change(font_, std::move(font)); }
void Text::SetLineSpacing(float v) noexcept { Change(lineSpacing_, v); }
void Text::SetCharacterSpacing(float v) noexcept { Change(characterSpacing_, v); }
void Text::SetAlignment(TextAlignment a) noexcept { Change(alignment_, a); }
void Text::SetWordWrap(bool v) noexcept { Change(wordWrap_, v); }

std::shared_ptr<Font> Text::EffectiveFont() const {
    if (font_) return font_;
    try {
        return Font::ForLanguage(FontLanguage::English);
    } catch (const FontError& e) {
        static bool told = false;  // once, not every frame
        if (!told) log::Error(std::string("text cannot be shown: ") + e.what());
        told = true;
        return nullptr;
    }
}

TextSettings Text::Settings() const {
    TextSettings s;
    s.font = EffectiveFont();
    s.fontSize = static_cast<float>(fontSize_);
    s.lineSpacing = lineSpacing_;
    s.characterSpacing = characterSpacing_;
    s.color = Color::white();
    s.alignment = alignment_;
    s.wrap = wordWrap_;
    return s;
}

Rect Text::LocalRect() const {
    const RectTransform* rt = gameObject().rectTransform();
    return rt ? rt->rect() : Rect();
}

float Text::GetPreferredHeight(float width) const {
    const TextSettings s = Settings();
    return s.font ? PreferredHeight(text_, s, width) : 0.0f;
}

float Text::preferredHeight() const { return GetPreferredHeight(LocalRect().width); }

const TextLayout& Text::layout() const {
    const Vector2 size = LocalRect().size();
    if (!layout_ || size != layoutSize_) {
        const TextSettings s = Settings();
        layout_ = std::make_shared<TextLayout>(s.font ? LayoutText(text_, s, size) : TextLayout{});
        layoutSize_ = size;
    }
    return *layout_;
}

std::vector<GlyphQuad> Text::BuildQuads() const {
    const TextLayout& l = layout();
    const std::shared_ptr<Font> font = EffectiveFont();
    if (!font) return {};
    const Rect r = LocalRect();
    // The layout holds the tags' colours; the text colour tints them here, so a colour change
    // needs no new layout.
    return BuildGlyphQuads(l, *font, Vector2(r.xMin(), r.yMax()), color_);
}

}  // namespace bramble::platform
