/*
 * Keeps a static list of pointers to the live options and turns their values into text and back.
 * Options add and remove themselves, so they must be constructed before Import, which can only
 * reach what is registered. Export reads the values and not the controls, so changes made on
 * screen need UpdateFromUI first. Import takes a line through Find, the integer parser and the
 * option's ImportValue before the type tag picks how the value is stored and shown.
 */
#include "prefs/pref_container.h"

#include <algorithm>
#include <string>

#include "core/log.h"
#include "core/number.h"

namespace bramble {

// The order of calls becomes the order of lines in Export. Duplicates are not checked.
void PrefContainer::Add(Opt* opt) {
    l.push_back(opt);
}

// A pointer that is not in the list is no error, so options that outlive a Reset can still be
// destroyed normally.
void PrefContainer::Remove(Opt* opt) noexcept {
    std::erase(l, opt);
}

void PrefContainer::Reset() noexcept {
    l.clear();
    l.shrink_to_fit();
}

// The match is exact and the earliest registered option wins, so a second option with the same id
// is out of reach for Import.
Opt* PrefContainer::Find(std::string_view id) {
    for (Opt* opt : l) {
        if (opt->id == id)
            return opt;
    }
    return nullptr;
}

void PrefContainer::ApplyDefault(PrefGroup group) {
    // Going by index stays valid even if an Init makes the vector grow, which would invalidate
    // iterators.
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (group == PrefGroup::All || l[i]->prefgroup == group)
            l[i]->Init();
    }
}

void PrefContainer::UpdateFromUI(std::optional<std::string_view> id) {
    for (std::size_t i = 0; i < l.size(); ++i) {
        Opt* opt = l[i];
        if (id && opt->id != *id)
            continue;
        switch (opt->type) {
            case PrefType::Radio:
            case PrefType::RadioB:
            case PrefType::ToggleButton:
            case PrefType::Int:
                opt->GetOptUI();
                break;
            // Stored values have no control to read.
            case PrefType::StorInt:
            case PrefType::StorBool:
                break;
        }
        if (id)
            return;
    }
}

// Numbers are written as signed decimals, so a colour of 0xFFFFFFFF comes out as -1.
std::string PrefContainer::Export() {
    std::string out;
    for (const Opt* opt : l) {
        std::int32_t v = 0;
        switch (opt->type) {
            case PrefType::Radio:
            case PrefType::Int:
                if (auto* o = dynamic_cast<const OptGenericBase<int>*>(opt))
                    v = o->value;
                break;
            // The bool is written, not the choice index: true gives 1 although its toggle is child
            // 0. Import reads it back the same way, as above 0.
            case PrefType::RadioB:
                if (auto* o = dynamic_cast<const OptRb*>(opt))
                    v = o->value_ ? 1 : 0;
                break;
            case PrefType::ToggleButton:
                if (auto* o = dynamic_cast<const OptGenericBase<bool>*>(opt))
                    v = o->value ? 1 : 0;
                break;
            case PrefType::StorInt:
                if (auto* o = dynamic_cast<const ConstI*>(opt))
                    v = o->value;
                break;
            case PrefType::StorBool:
                if (auto* o = dynamic_cast<const ConstB*>(opt))
                    v = o->value ? 1 : 0;
                break;
        }
        out += opt->id;
        out += '=';
        out += std::to_string(v);
        out += '\n';
    }
    return out;
}

void PrefContainer::Import(std::string_view text) {
    if (l.empty())
        return;
    std::size_t start = 0;
    // With `<=`, a text ending in a newline yields one last empty line, which has no '=' and is
    // dropped; `end + 1` then passes the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        Opt* opt = Find(line.substr(0, eq));
        if (!opt)
            continue;  // unknown ids and the constants' ids change nothing

        // A damaged line is skipped on its own; the rest of the text still applies.
        const std::optional<std::int32_t> parsed = number::TryParseInt(line.substr(eq + 1));
        if (!parsed) {
            log::Warning("Preferences: skipped \"" + std::string(line) +
                         "\": not a decimal integer");
            continue;
        }
        // Asked before anything is stored, so a refused number leaves the option untouched. If an
        // id occurs on several lines, the last accepted one stands.
        const std::optional<std::int32_t> fitted = opt->ImportValue(*parsed);
        if (!fitted) {
            log::Warning("Preferences: skipped \"" + std::string(line) + "\": out of range");
            continue;
        }
        const std::int32_t v = *fitted;
        switch (opt->type) {
            case PrefType::Radio:
                if (auto* o = dynamic_cast<OptR*>(opt))
                    o->Set(v);
                break;
            case PrefType::RadioB:
                if (auto* o = dynamic_cast<OptRb*>(opt)) {
                    // value_ has to be set rather than the inherited int, because SetOptUI derives
                    // the choice from it.
                    o->value_ = v > 0;
                    o->SetOptUI();
                }
                break;
            case PrefType::ToggleButton:
                if (auto* o = dynamic_cast<OptGenericBase<bool>*>(opt))
                    o->Set(v > 0);
                break;
            case PrefType::Int:
                // The cast to OptI selects its float Set, which also refreshes the slider and the
                // label.
                if (auto* o = dynamic_cast<OptI*>(opt))
                    o->Set(static_cast<float>(v));
                break;
            case PrefType::StorInt:
                if (auto* o = dynamic_cast<ConstI*>(opt))
                    o->value = v;
                break;
            case PrefType::StorBool:
                if (auto* o = dynamic_cast<ConstB*>(opt))
                    o->value = v > 0;
                break;
        }
    }
}

}  // namespace bramble
