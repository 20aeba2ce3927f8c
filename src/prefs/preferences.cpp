#include "prefs/preferences.h"

#include <exception>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "platform/hjson/hjson.h"
#include "store/save_data_io.h"

namespace bramble {

namespace {

nlohmann::ordered_json ParseRoot(std::string_view text) {
    nlohmann::ordered_json root = platform::hjson::Parse(text);
    if (!root.is_object())
        throw FormatError("the root is not an object at line 1", 1);
    return root;
}

}  // namespace

// The keys are named as the input layer names its key codes (case is ignored, blanks are removed,
// "Numpad" reads as "Keypad" and "Enter" as "Return").
const std::string_view Preferences::kDefaultText =
    R"(// Settings of the player. Delete this file to get the defaults back.
{
  // Keyboard keys of the input events: one key name, or a list of key names.
  keyBindings: {
    advanceText: ["Return", "Space", "Numpad Enter"]
    cancel: ["Escape", "Backspace"]
    hideTextWindow: ["H", "Delete"]
    fullscreen: ["F11"]
    openModePanel: ["M"]
    hideModePanel: ["DownArrow"]
  }
  // The asset server episodes and movies are downloaded from ("https://host/path"; plain http
  // only on this machine), a fallback, and a CA bundle for a private server (empty: the
  // system's). Empty: nothing is downloaded.
  assetServer: ""
  assetServerFallback: ""
  assetServerCaFile: ""
}
)";

void Preferences::Load(const std::string& persistentDataPath, std::string_view defaultText) {
    const std::string name(kFileName);
    try {
        SaveDataLocal io(persistentDataPath);
        if (!io.ExistFile(name)) {
            MemoryStream data(defaultText);
            io.WriteFile(name, data);
        }
        std::optional<nlohmann::ordered_json> root;
        const LoadedFile file =
            io.ReadFileWithBackup(name, [&](std::span<const std::uint8_t> bytes) {
                root = ParseRoot(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                return true;
            });
        if (file.fromBackup)
            log::Warning(name + ": read from its backup");
        All = std::move(*root);
        return;
    } catch (const std::exception& e) {
        // A user may edit the file: a damaged one is kept for them, and the game runs on defaults.
        log::Error(name + " could not be used (" + e.what() + "); using the built-in settings");
    }
    All = ParseRoot(defaultText);
}

void Preferences::Reset() {
    All = nlohmann::ordered_json::object();
}

}  // namespace bramble
