// Reads a screen definition from bytes into a fresh screen and then reloads its sprites, with a
// picture loader that makes small pictures whose size depends on the file name.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "media/image/image_data.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/event_system.h"
#include "ui/ui_define.h"

namespace {

using namespace bramble;

// Installs process-wide hooks in its constructor: a silent log and a picture loader that touches
// no files. One static instance serves every input.
struct FuzzEnv {
    FuzzEnv() {
        log::SetMinLevel(log::Level::Error);
        log::SetSink([](log::Level, std::string_view) {});
        // The result is true when the picture is missing and false when it was made. Names that
        // are empty or start with 'x' take the missing path.
        UIEnvironment::loadImage = [](ImageData& image, std::string_view file) {
            if (file.empty() || file[0] == 'x') return true;  // a missing picture
            // Different bits of the hash give a size of 1 to 64 and offsets of 0 to 199 on each
            // axis. A hash of 65 gives width 2, height 1 and no offset. The same name gives the
            // same picture again on reload.
            const auto h = std::hash<std::string_view>{}(file);
            image.ImageFromBlank(file, 1 + static_cast<int>(h % 64), 1 + static_cast<int>((h >> 8) % 64));
            image.offsetX = static_cast<int>((h >> 16) % 200);
            image.offsetY = static_cast<int>((h >> 24) % 200);
            return false;
        };
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzEnv fuzz;
    UIDefContainer::ResetForTests();
    platform::Scene scene;
    platform::GameObject& canvas = scene.CreateUIObject("Canvas");
    canvas.rectTransform()->SetSizeDelta({1920, 1080});
    scene.CreateObject("es").AddComponent<platform::EventSystem>();
    const auto lines = UtilText::SplitLines(std::span<const std::uint8_t>(data, size));
    try {
        // Built inside the outer try, so a throwing constructor is caught too, and destroyed
        // before the static hooks are cleared below.
        UIDefine def(*canvas.rectTransform());
        // Caught separately, so a definition that fails part way still goes through the resize,
        // reload and sprite steps with whatever it had built.
        try {
            def.ReadLines("fuzz.csv", lines);
        } catch (const std::exception&) {
        }
        // This is 1.25 times the canvas size on both axes, so the reload runs with an area that
        // differs from the starting one.
        UIEnvironment::NotifyUIAreaSizeChange({2400, 1350});
        try {
            UIDefContainer::ReloadAll();
        } catch (const std::exception&) {
        }
        for (const auto& e : def.subobj) {
            e->ShowPressedSprite();
            e->ShowNormalSprite();
        }
        scene.RunUpdates();
        UIEnvironment::NotifyUIAreaSizeChange({1920, 1080});
    } catch (const std::exception&) {
    }
    // These hooks are static and outlive the screen. Clearing them keeps the next input from
    // calling handlers that belong to destroyed objects.
    UIEnvironment::UIAreaSizeChanged = {};
    UIEnvironment::CheckForCutoutPositions = {};
    UIDefContainer::ResetForTests();
    return 0;
}
