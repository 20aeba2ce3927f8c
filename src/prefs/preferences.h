#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace bramble {

// The settings file "preferences.hjson" in the save directory; its "keyBindings" object holds
// the keyboard keys of the input events.
class Preferences {
  public:
    static constexpr std::string_view kFileName = "preferences.hjson";
    // The text the file is created from when it is missing (and used when it cannot be read).
    static const std::string_view kDefaultText;

    // The root object of the file.
    static inline nlohmann::ordered_json All = nlohmann::ordered_json::object();

    // Reads the file in "<persistentDataPath>/SaveData", writing it from `defaultText` first when
    // it is missing. A file that cannot be read or parsed, or whose root is no object, is left as
    // it is: the error is logged with its line and `defaultText` is used instead. Throws only
    // when `defaultText` itself does not read as an object.
    static void Load(const std::string& persistentDataPath,
                     std::string_view defaultText = kDefaultText);

    // Back to the start-up state (an empty object), for tests.
    static void Reset();
};

}  // namespace bramble
