#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/options.h"

namespace bramble {

// Every stored or bound option, in registration order, and their text form: one "{id}={value}\n"
// line per option, kept in the global system file.
class PrefContainer {
  public:
    // The registered options. Options are owned elsewhere (EnginePrefs) and leave the list when
    // they are destroyed.
    static inline std::vector<Opt*> l;

    static void Add(Opt* opt);
    // Takes an option off the list (its destructor does this).
    static void Remove(Opt* opt) noexcept;
    // Back to the start-up state (no option registered), for tests.
    static void Reset() noexcept;

    // Init (default value, shown) every registered option of `group`; All gives every one.
    static void ApplyDefault(PrefGroup group);
    // Reads the controls of the setting options back into their values; with an id only the first
    // option of that id.
    static void UpdateFromUI(std::optional<std::string_view> id = std::nullopt);

    static std::string Export();
    // Applies a preferences text. A line that is no "id=value" pair, names no registered option,
    // holds no decimal integer or a value the option cannot take is skipped (and logged); the
    // other lines still apply. A slider value beyond the slider's range is clamped instead.
    static void Import(std::string_view text);

    static Opt* Find(std::string_view id);
};

}  // namespace bramble
