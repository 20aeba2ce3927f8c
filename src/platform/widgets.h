#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/text/text_layout.h"

// State and events of the interface controls (drawing and pointer handling come later; text
// lays itself out). The events' listeners run guarded: an exception from one is logged and the
// others still run.
namespace bramble::platform {

class Toggle;

// A control the user can operate; when not interactable, user actions (Click) do nothing while
// code may still set its state.
class Selectable : public Component {
public:
    bool interactable() const noexcept { return interactable_; }
    void SetInteractable(bool v) noexcept { interactable_ = v; }
    // Active, enabled and interactable: what a user press needs.
    bool IsInteractable() const noexcept { return interactable_ && isActiveAndEnabled(); }

private:
    bool interactable_ = true;
};

class Button final : public Selectable {
public:
    Event<> onClick;
    // A user press: raises onClick when the button is interactable.
    void Click();
};

// Keeps at most one of its toggles on. Only toggles that are active and enabled take part, and
// only while the group itself is active and enabled. Unless allowSwitchOff, the last toggle on
// cannot be turned off, and at Start a group with toggles but none on turns its first one on.
class ToggleGroup final : public Component {
public:
    bool allowSwitchOff() const noexcept { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) noexcept { allowSwitchOff_ = v; }

    // Toggles taking part, in the order they joined.
    const std::vector<Toggle*>& toggles() const noexcept { return toggles_; }
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;  // those on
    Toggle* FirstActiveToggle() const;
    // Turns every toggle off (even when switching off is not allowed).
    void SetAllTogglesOff(bool notify = true);
    // At most one on; one on unless switching off is allowed (keeps the first one on).
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    ToggleGroup() = default;
    ToggleGroup(const ToggleGroup& other);  // a copy starts with no toggles

private:
    friend class Toggle;
    void Join(Toggle& t);
    void Leave(Toggle& t);
    void TurnOthersOff(Toggle& on, bool notify);

    std::vector<Toggle*> toggles_;
    bool allowSwitchOff_ = false;
};

class Toggle final : public Selectable {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    Event<bool> onValueChanged;

    bool isOn() const noexcept { return isOn_; }
    // Sets the state, keeping the group's rule (on turns the others off; the group's last toggle
    // on stays on unless it allows switching off); onValueChanged fires when the state changes.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    // A user press: flips the state when interactable.
    void Click();

    ToggleGroup* group() const noexcept { return group_.get(); }
    // Joins (or with nullptr leaves) a group; a toggle that is on joining a group with one on
    // already turns that one off.
    void SetGroup(ToggleGroup* group);

    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool InGroupRule() const;

    Handle<ToggleGroup> group_;
    bool isOn_ = false;
    bool joined_ = false;
};

// A value between minValue and maxValue (rounded to whole numbers when asked, halves to even).
class Slider final : public Selectable {
public:
    Event<float> onValueChanged;

    float minValue() const noexcept { return min_; }
    void SetMinValue(float v);
    float maxValue() const noexcept { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const noexcept { return wholeNumbers_; }
    void SetWholeNumbers(bool v);

    float value() const noexcept { return value_; }
    // Clamps (and rounds) the value; onValueChanged fires when the stored value changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 across the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;

    float min_ = 0;
    float max_ = 1;
    float value_ = 0;
    bool wholeNumbers_ = false;
};

// A text label: its text (with markup tags), font, size, spacing, colour and alignment, laid out
// in its rectangle with shaped text (platform/text). The layout is made when first asked for and
// kept until the text, a setting or the rectangle's width or height changes. Without a font set,
// the English font (with the CJK faces behind it) is used.
class Text final : public Component {
public:
    const std::string& text() const noexcept { return text_; }
    void SetText(std::string t);
    int fontSize() const noexcept { return fontSize_; }
    void SetFontSize(int size) noexcept;
    Color color() const noexcept { return color_; }
    void SetColor(Color c) noexcept { color_ = c; }  // colour does not change the layout

    const std::shared_ptr<Font>& font() const noexcept { return font_; }
    void SetFont(std::shared_ptr<Font> font) noexcept;
    // In hundredths of the font size (an em / 100).
    float lineSpacing() const noexcept { return lineSpacing_; }
    void SetLineSpacing(float v) noexcept;
    float characterSpacing() const noexcept { return characterSpacing_; }
    void SetCharacterSpacing(float v) noexcept;
    TextAlignment alignment() const noexcept { return alignment_; }
    void SetAlignment(TextAlignment a) noexcept;
    bool wordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool v) noexcept;

    // The height the text needs at its rectangle's width (0 without a rectangle: no wrapping).
    float preferredHeight() const;
    float GetPreferredHeight(float width) const;
    // The text laid out in the rectangle (x right from its left edge, y down from its top).
    const TextLayout& layout() const;
    // Glyph quads in the object's local space (y up, the rectangle's pivot at the origin), with
    // the text colour and per-character alpha; draws missing glyphs into the font's atlas.
    std::vector<GlyphQuad> BuildQuads() const;
    // The font laid out with: the one set, or the default; null (and an error logged once, the
    // text then shows nothing) when no font is installed.
    std::shared_ptr<Font> EffectiveFont() const;

    // Drawn with this material when set, else with the font's.
    std::shared_ptr<Material> material;

private:
    // Sets a field; a new value drops the layout.
    template <class T>
    void Change(T& field, T value) noexcept;
    TextSettings Settings() const;
    Rect LocalRect() const;

    std::string text_;
    int fontSize_ = 14;
    Color color_ = Color::black();
    std::shared_ptr<Font> font_;
    float lineSpacing_ = 0;
    float characterSpacing_ = 0;
    TextAlignment alignment_ = TextAlignment::UpperLeft;
    bool wordWrap_ = true;
    mutable std::shared_ptr<TextLayout> layout_;  // shared by copies until one changes
    mutable Vector2 layoutSize_;
};

}  // namespace bramble::platform
