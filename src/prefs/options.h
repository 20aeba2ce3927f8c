#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "platform/widgets.h"

namespace bramble {

enum class PrefGroup {
    All = 0,
    Window = 1,
    General = 2,
    Text = 3,
    Text2 = 4,
    Sound = 5,
    Voice = 6,
    None = 7
};

enum class PrefType { Radio = 0, RadioB = 1, ToggleButton = 2, Int = 3, StorInt = 4, StorBool = 5 };

// What the setting options need of the scene: the configuration screen's controls are found by
// option id, sliders get a copy of the value label template, and a reset plays a UI sound.
struct PrefUi {
    platform::Scene* scene = nullptr;
    // The value label placed on every slider ("ui/settings/label"); the scene builder makes it,
    // possibly inactive (each copy is activated). Its first Text shows the value.
    platform::GameObject* labelTemplate = nullptr;
    // Plays a UI sound by name ("ok1"); may be empty.
    std::function<void(std::string_view)> playUiSound;
};

// One preference: a text id, a group and a kind.
class Opt {
  public:
    virtual ~Opt();
    Opt(const Opt&) = delete;
    Opt& operator=(const Opt&) = delete;

    std::string id;
    PrefGroup prefgroup;
    PrefType type;

    // The default value, shown on the control.
    virtual void Init() = 0;
    // Reads the control into the value.
    virtual void GetOptUI() = 0;
    // Shows the value on the control.
    virtual void SetOptUI() = 0;

    // The value an imported number gives this option, or nothing when the option cannot take it
    // (the line is then skipped). Every int32 by default.
    virtual std::optional<std::int32_t> ImportValue(std::int32_t v) const { return v; }

  protected:
    Opt(std::string id_, PrefGroup group, PrefType type_);
    // Adds the option to PrefContainer; it leaves the list again when destroyed.
    void Register();

  private:
    bool registered_ = false;
};

// An option bound to a control of the configuration screen: the active scene object that bears
// the option's id as its name (MissingMember when there is none).
template <class T>
class OptGenericBase : public Opt {
  public:
    T value{};
    T defaultval;
    platform::Handle<platform::GameObject> obj;

    void Init() override {
        value = defaultval;
        SetOptUI();
    }
    void Set(T v) {
        value = v;
        SetOptUI();
    }

  protected:
    OptGenericBase(const PrefUi& ui, PrefGroup group, std::string id_, T def, PrefType type_);
};

extern template class OptGenericBase<int>;
extern template class OptGenericBase<bool>;

// A radio group: the toggles of the control's children (child index = value), or the control's
// own toggle (value 0 or 1) when it has no children.
class OptR : public OptGenericBase<int> {
  public:
    OptR(const PrefUi& ui, PrefGroup group, std::string id_, int def);

    void GetOptUI() override;
    void SetOptUI() override;
    // A value must name one of the choices: a child that is a toggle, or 0 .. 1 for a lone toggle.
    std::optional<std::int32_t> ImportValue(std::int32_t v) const override;

  protected:
    OptR(const PrefUi& ui, PrefGroup group, std::string id_, int def, PrefType type_);
};

// A radio group holding a bool: the first choice is true, the second false.
class OptRb : public OptR {
  public:
    OptRb(const PrefUi& ui, PrefGroup group, std::string id_, bool def);

    bool value_;
    bool defaultval_;

    // Back to the default bool as well as the choice that shows it.
    void Init() override;
    void GetOptUI() override;
    void SetOptUI() override;
    void Set(bool v);
    // Any number: above 0 is true.
    std::optional<std::int32_t> ImportValue(std::int32_t v) const override { return v; }
};

// A slider with a value label and a reset button (id + "_reset").
class OptI : public OptGenericBase<int> {
  public:
    OptI(const PrefUi& ui, PrefGroup group, std::string id_, int def);

    platform::Handle<platform::Slider> slide;
    platform::Handle<platform::Text> disptx;

    void GetOptUI() override;
    void SetOptUI() override;
    // Rounded to the nearest integer, halves to even.
    void Set(float v);
    // Clamped to the slider's range (a volume of 1000 becomes the slider's maximum).
    std::optional<std::int32_t> ImportValue(std::int32_t v) const override;

  private:
    platform::Connection resetClick_;
};

// A toggle button (no instance in this game, kept for the kind).
class OptTb : public OptGenericBase<bool> {
  public:
    OptTb(const PrefUi& ui, PrefGroup group, std::string id_, bool def);

    void GetOptUI() override;
    void SetOptUI() override;
};

// A fixed bool: neither shown nor stored.
class ConstB : public Opt {
  public:
    ConstB(PrefGroup group, std::string id_, bool def);
    ConstB(std::string id_, bool def);

    bool value;

    void Init() override {}
    void GetOptUI() override {}
    void SetOptUI() override {}
};

// A stored bool without a control.
class StorB : public ConstB {
  public:
    StorB(PrefGroup group, std::string id_, bool def);

    void Set(bool v) { value = v; }
};

// A fixed int: neither shown nor stored.
class ConstI : public Opt {
  public:
    ConstI(std::string id_, std::int32_t def);

    std::int32_t value;

    void Init() override {}
    void GetOptUI() override {}
    void SetOptUI() override {}
};

// A stored int without a control. An imported value outside [minValue, maxValue] is skipped.
class StorI : public ConstI {
  public:
    StorI(std::string id_, std::int32_t def,
          std::int32_t minValue = std::numeric_limits<std::int32_t>::min(),
          std::int32_t maxValue = std::numeric_limits<std::int32_t>::max());

    std::int32_t defaultvalue;
    std::int32_t minValue;
    std::int32_t maxValue;

    void Set(std::int32_t v) { value = v; }
    std::int32_t ResetToDefault() {
        value = defaultvalue;
        return value;
    }
    std::optional<std::int32_t> ImportValue(std::int32_t v) const override;
};

}  // namespace bramble
