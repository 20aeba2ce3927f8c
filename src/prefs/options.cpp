/*
 * Options with a control keep a value beside it and carry it both ways: SetOptUI pushes the value
 * out, GetOptUI pulls the control's state in, while Init and Set assign first and then push. Their
 * constructors find the controls by id, throw MissingMember when one is absent, and enter the
 * option in PrefContainer, which later drives it through the virtual methods and the type tag.
 * ImportValue only judges a number and changes nothing, so the caller has to store the result
 * itself.
 */
#include "prefs/options.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/number.h"
#include "prefs/pref_container.h"
#include "platform/scene.h"
#include "platform/widgets.h"

namespace bramble {

using platform::GameObject;
using platform::Slider;
using platform::Text;
using platform::Toggle;

// ---- Opt

Opt::Opt(std::string id_, PrefGroup group, PrefType type_)
    : id(std::move(id_)), prefgroup(group), type(type_) {}

// The constants never register, so the flag spares them a list search. When a derived constructor
// throws after Register, as OptI's can, this base destructor still runs and no dangling pointer
// stays in the list.
Opt::~Opt() {
    if (registered_)
        PrefContainer::Remove(this);
}

void Opt::Register() {
    PrefContainer::Add(this);
    registered_ = true;
}

// ---- OptGenericBase

template <class T>
OptGenericBase<T>::OptGenericBase(const PrefUi& ui, PrefGroup group, std::string id_, T def,
                                  PrefType type_)
    : Opt(std::move(id_), group, type_), defaultval(def) {
    // The lookup comes before Register, so an option without its control never enters the list.
    // `value` is left at T{} here; the default reaches it through Init.
    GameObject* control = ui.scene ? ui.scene->Find(id) : nullptr;
    if (!control)
        throw MissingMember("The setting control \"" + id + "\" is missing or inactive");
    obj = control;
    Register();
}

// The constructor is defined in this source file alone, so another value type needs its line here
// and a matching extern line in the header.
template class OptGenericBase<int>;
template class OptGenericBase<bool>;

// ---- OptR

OptR::OptR(const PrefUi& ui, PrefGroup group, std::string id_, int def)
    : OptR(ui, group, std::move(id_), def, PrefType::Radio) {}

OptR::OptR(const PrefUi& ui, PrefGroup group, std::string id_, int def, PrefType type_)
    : OptGenericBase<int>(ui, group, std::move(id_), def, type_) {}

// Indices count children that are no toggles too: with a caption at 0 and toggles at 1 and 2, the
// last toggle gives 2. If several are on, the lowest index wins.
void OptR::GetOptUI() {
    GameObject* o = obj.get();
    if (!o)
        return;
    if (o->childCount() == 0) {
        if (Toggle* t = o->GetComponent<Toggle>())
            value = t->isOn() ? 1 : 0;
        return;
    }
    for (std::size_t i = 0; i < o->childCount(); ++i) {
        Toggle* t = o->child(i)->GetComponent<Toggle>();
        if (t && t->isOn()) {
            value = static_cast<int>(i);
            return;
        }
    }
    // No choice on: the value stays.
}

void OptR::SetOptUI() {
    GameObject* o = obj.get();
    if (!o)
        return;
    if (o->childCount() == 0) {
        if (Toggle* t = o->GetComponent<Toggle>())
            t->SetIsOn(value == 1);
        return;
    }
    // The chosen toggle goes on first, so that a group that keeps one toggle on lets the others go.
    const auto chosen = static_cast<std::size_t>(value);
    // A value that names no child, such as -1, turns nothing on, and the loop below then switches
    // every toggle off.
    if (value >= 0 && chosen < o->childCount()) {
        if (Toggle* t = o->child(chosen)->GetComponent<Toggle>())
            t->SetIsOn(true);
    }
    for (std::size_t i = 0; i < o->childCount(); ++i) {
        if (static_cast<int>(i) == value)
            continue;
        if (Toggle* t = o->child(i)->GetComponent<Toggle>())
            t->SetIsOn(false);
    }
}

std::optional<std::int32_t> OptR::ImportValue(std::int32_t v) const {
    // The choices are the control's children that are toggles (a caption or other child is no
    // choice); a control without children is one on/off toggle.
    const GameObject* o = obj.get();
    if (v < 0)
        return std::nullopt;
    // Negative numbers are gone by now, so below 2 means 0 or 1. A control that no longer exists
    // is judged like a lone toggle.
    if (!o || o->childCount() == 0)
        return v < 2 ? std::optional<std::int32_t>(v) : std::nullopt;
    const auto i = static_cast<std::size_t>(v);
    if (i >= o->childCount() || o->child(i)->GetComponent<Toggle>() == nullptr)
        return std::nullopt;
    return v;
}

// ---- OptRb

OptRb::OptRb(const PrefUi& ui, PrefGroup group, std::string id_, bool def)
    : OptR(ui, group, std::move(id_), def ? 0 : 1, PrefType::RadioB),
      value_(def),
      defaultval_(def) {}

// value_ must be reset first: OptR::Init ends in the virtual SetOptUI, which lands in the override
// below and recomputes `value` from value_. With a default of false and a stale true, the choice
// would go back from 1 to 0.
void OptRb::Init() {
    value_ = defaultval_;
    OptR::Init();
}

void OptRb::GetOptUI() {
    OptR::GetOptUI();
    value_ = value == 0;
}

// value_ is the master copy and `value` is derived from it, so a choice written to `value` alone
// is lost here.
void OptRb::SetOptUI() {
    value = value_ ? 0 : 1;
    OptR::SetOptUI();
}

void OptRb::Set(bool v) {
    value_ = v;
    SetOptUI();
}

// ---- OptI

OptI::OptI(const PrefUi& ui, PrefGroup group, std::string id_, int def)
    : OptGenericBase<int>(ui, group, std::move(id_), def, PrefType::Int) {
    // The base constructor has thrown if the scene or the control was missing, so both are used
    // without a check from here on.
    GameObject& control = *obj.get();
    Slider* slider = control.GetComponent<Slider>();
    if (!slider)
        throw MissingMember("The setting control \"" + id + "\" has no slider");
    slider->SetWholeNumbers(true);
    slide = slider;

    GameObject* area = control.Find("slidearea/sliderimg");
    if (!area)
        throw MissingMember("The slider \"" + id + "\" has no \"slidearea/sliderimg\"");
    if (!ui.labelTemplate)
        throw MissingMember("The slider label template \"ui/settings/label\" is missing");
    GameObject& label = ui.scene->Clone(*ui.labelTemplate, area);
    if (auto* rect = label.rectTransform())
        rect->SetAnchoredPosition({0, 0});
    label.SetActive(true);  // the template itself may be kept inactive
    Text* text = label.GetComponentInChildren<Text>(true);
    if (!text)
        throw MissingMember("The slider label template \"ui/settings/label\" has no text");
    disptx = text;

    // For the id "music" this looks for an object named "music_reset".
    GameObject* reset = ui.scene->Find(id + "_reset");
    platform::Button* button = reset ? reset->GetComponent<platform::Button>() : nullptr;
    if (!button)
        throw MissingMember("The reset button \"" + id + "_reset\" is missing or inactive");
    // The handler keeps its own copy of the sound function, so the PrefUi may go away after
    // construction. It also holds `this`, so the option must stay at its address.
    resetClick_ = button->onClick.Connect([this, sound = ui.playUiSound] {
        if (sound)
            sound("ok1");
        Init();
    });
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The label is not refreshed here;
// SetOptUI does that.
void OptI::GetOptUI() {
    if (Slider* s = slide.get())
        value = number::RoundHalfEven(s->value());
}

void OptI::SetOptUI() {
    if (Slider* s = slide.get())
        s->SetValue(static_cast<float>(value));
    if (Text* t = disptx.get())
        t->SetText(std::to_string(value));
}

// Hides the base's int version, so a fractional number is rounded before it is stored and shown.
void OptI::Set(float v) {
    value = number::RoundHalfEven(v);
    SetOptUI();
}

std::optional<std::int32_t> OptI::ImportValue(std::int32_t v) const {
    // The slider's own range (volumes 0..100); a value beyond it is brought to the nearer end.
    const Slider* s = slide.get();
    if (!s)
        return v;
    // The ends are drawn inward to whole numbers, so a range of 0.5 to 10.5 accepts 1 to 10.
    // Double holds any int32 exactly.
    const double lo = std::ceil(static_cast<double>(s->minValue()));
    const double hi = std::floor(static_cast<double>(s->maxValue()));
    // std::clamp needs lo <= hi. A range without a whole number, such as 0.2 to 0.8, gives 1 and
    // 0, and the number then passes unchanged; the negated test also catches NaN.
    if (!(lo <= hi))
        return v;
    return static_cast<std::int32_t>(std::clamp(static_cast<double>(v), lo, hi));
}

// ---- OptTb

OptTb::OptTb(const PrefUi& ui, PrefGroup group, std::string id_, bool def)
    : OptGenericBase<bool>(ui, group, std::move(id_), def, PrefType::ToggleButton) {}

void OptTb::GetOptUI() {
    GameObject* o = obj.get();
    if (Toggle* t = o ? o->GetComponent<Toggle>() : nullptr)
        value = t->isOn();
}

void OptTb::SetOptUI() {
    GameObject* o = obj.get();
    if (Toggle* t = o ? o->GetComponent<Toggle>() : nullptr)
        t->SetIsOn(value);
}

// ---- constants and stored values

ConstB::ConstB(PrefGroup group, std::string id_, bool def)
    : Opt(std::move(id_), group, PrefType::StorBool), value(def) {}

ConstB::ConstB(std::string id_, bool def) : ConstB(PrefGroup::None, std::move(id_), def) {}

// Registering is what makes the value stored. Init stays the empty one of ConstB, so
// PrefContainer::ApplyDefault leaves a stored bool as it is.
StorB::StorB(PrefGroup group, std::string id_, bool def) : ConstB(group, std::move(id_), def) {
    Register();
}

ConstI::ConstI(std::string id_, std::int32_t def)
    : Opt(std::move(id_), PrefGroup::None, PrefType::StorInt), value(def) {}

StorI::StorI(std::string id_, std::int32_t def, std::int32_t minValue_, std::int32_t maxValue_)
    : ConstI(std::move(id_), def), defaultvalue(def), minValue(minValue_), maxValue(maxValue_) {
    Register();
}

// Both ends belong to the range: with 0 to 2, a 2 is taken and a 3 refused. Only imports are
// checked; Set and the constructor's default are not.
std::optional<std::int32_t> StorI::ImportValue(std::int32_t v) const {
    if (v < minValue || v > maxValue)
        return std::nullopt;
    return v;
}

}  // namespace bramble
