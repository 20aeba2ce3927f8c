#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/text/text_layout.h"
#include "platform/ui/pointer_events.h"

// State, events and pointer handling of the interface controls (text lays itself out). The
// events' listeners run guarded: an exception from one is logged and the others still run. The
// event system (platform/ui/event_system.h) delivers pointer, select, submit and move events to
// them.
namespace bramble::platform {

class Toggle;

// A control the user can operate; when not interactable, user actions (Click) do nothing while
// code may still set its state. Its look follows its state through a transition applied to its
// target graphic: a colour tint, or a sprite per state.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    enum class Transition : std::int32_t { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState : std::int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
    struct ColorBlock {
        Color normalColor{1, 1, 1, 1};
        Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
        Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
        Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
        Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
        float colorMultiplier = 1.0f;
    };
    struct SpriteState {
        std::shared_ptr<Sprite> highlightedSprite;
        std::shared_ptr<Sprite> pressedSprite;
        std::shared_ptr<Sprite> selectedSprite;
        std::shared_ptr<Sprite> disabledSprite;
    };
    // Which controls a pad or keyboard move reaches: the nearest in the direction (Automatic,
    // or only along one axis), the objects named (Explicit: their control), or none.
    struct Navigation {
        enum class Mode : std::int32_t { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
        Mode mode = Mode::Automatic;
        Handle<GameObject> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;
    };

    Selectable() = default;
    Selectable(const Selectable& other);
    ~Selectable() override;

    bool interactable() const noexcept { return interactable_; }
    void SetInteractable(bool v);
    // Active, enabled and interactable (and not inside a non-interactable canvas group): what a
    // user press needs.
    bool IsInteractable() const;

    Transition transition() const noexcept { return transition_; }
    void SetTransition(Transition t);
    ColorBlock colors;
    SpriteState spriteState;
    Navigation navigation;
    Image* targetGraphic() const { return targetGraphic_.get(); }
    void SetTargetGraphic(Image* image);

    SelectionState currentSelectionState() const;
    // Re-applies the transition for the current state (after its sprites or colours changed).
    void RefreshState() { DoStateTransition(currentSelectionState()); }

    // The control a move in that direction reaches, or nullptr.
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // Every control active and enabled now, in the order they became so.
    static const std::vector<Selectable*>& allSelectables() { return all_; }

    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnMove(AxisEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

protected:
    virtual void DoStateTransition(SelectionState state);
    // The selection moved onto `target` (through the event system when one exists).
    static void Navigate(Selectable* target);

private:
    Selectable* FindSelectable(Vector2 dir) const;

    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    Handle<Image> targetGraphic_;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    bool listed_ = false;
    static inline std::vector<Selectable*> all_;
};

class Button final : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Event<> onClick;
    // A user press: raises onClick when the button is interactable.
    void Click();
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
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

class Toggle final : public Selectable, public IPointerClickHandler, public ISubmitHandler {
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

    // The mark shown while on (its component is enabled while on, disabled while off).
    Image* graphic() const { return graphic_.get(); }
    void SetGraphic(Image* image);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const CloneMap& map) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();
    Handle<Image> graphic_;
    bool InGroupRule() const;

    Handle<ToggleGroup> group_;
    bool isOn_ = false;
    bool joined_ = false;
};

// A value between minValue and maxValue (rounded to whole numbers when asked, halves to even).
// The handle is laid out inside its parent (the slide area) at the value's place along the
// direction and stretched across it; a press or drag in the slide area sets the value.
class Slider final : public Selectable, public IDragHandler {
public:
    enum class Direction : std::int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;
    Slider(const Slider& other) = default;

    Event<float> onValueChanged;

    Direction direction() const noexcept { return direction_; }
    void SetDirection(Direction d);
    RectTransform* handleRect() const { return handleRect_.get(); }
    void SetHandleRect(RectTransform* rect);
    RectTransform* fillRect() const { return fillRect_.get(); }
    void SetFillRect(RectTransform* rect);
    // Lays out the handle and the fill for the current value.
    void UpdateVisuals();

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnMove(AxisEventData& e) override;
    void OnCloned(const CloneMap& map) override;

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
    void SetFromPointer(const PointerEventData& e);
    bool Reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    int Axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }

    Direction direction_ = Direction::LeftToRight;
    Handle<RectTransform> handleRect_;
    Handle<RectTransform> fillRect_;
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
