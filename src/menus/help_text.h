#pragma once

// The configuration window's help texts: "help.txt" read into four texts (en, jp, cn, tc) per
// help key, with variable blocks expanded, and which help rectangles may show their text.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

struct HelpTexts {
    std::map<std::string, std::array<std::string, 4>, std::less<>> entries;
    // Empty when the whole file was read; else why reading ended (the entries before it stay).
    std::string error;
};

// Blocks: "#key" and four texts; "$name" and five lists of values separated by ",". A key may
// hold one "${name}" reference, expanded once per value of a variable defined above.
HelpTexts ParseHelpText(const std::vector<std::string>& lines);

// Whether the rectangle named `name` may show help. Rectangles named "vol..." stand for the
// per-character volumes: counted from the first "volHelvi" among the distinct names in their
// first registration order, the one at offset d shows help when d is 19 or global flag 11 + d is 1.
bool HelpAllowed(const std::vector<std::string>& registeredNames, const std::string& name,
                 const std::function<int(int)>& globalFlag);

namespace platform {
class Text;
}

// Shows the help line of the help rectangle under the pointer, in the current language. The
// rectangles register as the definition files are read; the component watches every frame.
class HelpConf : public platform::Component {
public:
    // The pointer in screen pixels (as the event system takes it), the current language
    // (en 0 .. tc 3) and a global flag; set by the engine.
    static inline std::function<platform::Vector2()> pointer;
    static inline std::function<int()> language;
    static inline std::function<int(int)> globalFlag;

    // Registers one help rectangle (its object's name is its help key).
    static void AddItem(platform::GameObject& rect);
    static void ResetStatics();

    // Reads the help texts; a reading error is logged and the entries before it stay.
    void InitHelpText(const std::vector<std::string>& lines);
    void Start() override;
    void Update() override;

    // The rectangle whose text is shown, or null.
    const platform::GameObject* lastactive() const { return lastactive_.get(); }
    const std::optional<HelpTexts>& texts() const { return deftx_; }

private:
    static inline std::vector<platform::Handle<platform::GameObject>> objs_;
    static inline std::vector<std::string> names_;
    std::optional<HelpTexts> deftx_;
    platform::Handle<platform::GameObject> lastactive_;
    platform::GameObject* helpgrp_ = nullptr;
    platform::Text* tx_ = nullptr;
    void Show(const platform::GameObject& rect);
};

}  // namespace bramble
