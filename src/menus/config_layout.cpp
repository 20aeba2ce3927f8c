/*
 * Builds a plain settings page from constant tables, and holds the tab table and the arithmetic of
 * the page's scroll. BuildDefault hands the entries to Slider and Choices, and both create their
 * objects through Sized, which passes the parent's layer down the tree. Objects are named by the
 * id of their setting or choice; sizes are set here, positions and current values are not.
 */
#include "menus/config_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "menus/ui_config.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/widgets.h"

namespace bramble::configlayout {

namespace {

using platform::GameObject;
using platform::Vector2;

// The slider preferences and the radio preferences (two choices each, named by element).
constexpr std::string_view kSliders[] = {"textspeed", "autospeed_line", "autospeed_char", "master", "music", "sfx",
                                         "video",     "voice",          "bgv",            "system", "sysvoice",
                                         "music_voice"};
struct RadioIds {
    std::string_view id, first, second;
};
constexpr RadioIds kRadios[] = {{"SkipAll", "SkipAll_0", "SkipAll_1"},
                                {"nomufflemusic", "dontmufflemusic", "mufflemusic"},
                                {"sceneview", "scene_fit", "scene_crop"}};

GameObject& Sized(GameObject& parent, std::string name, Vector2 size) {
    GameObject& o = parent.scene().CreateUIObject(std::move(name), &parent);
    o.SetLayer(parent.layer());
    if (platform::RectTransform* rt = o.rectTransform()) rt->SetSizeDelta(size);
    return o;
}

void Slider(GameObject& parent, std::string_view id) {
    GameObject& control = Sized(parent, std::string(id), Vector2(600.0f, 40.0f));
    platform::Slider& slider = control.AddComponent<platform::Slider>();
    slider.SetMinValue(0.0f);
    slider.SetMaxValue(100.0f);
    slider.SetWholeNumbers(true);
    GameObject& area = Sized(control, "slidearea", Vector2(600.0f, 40.0f));
    Sized(area, "sliderimg", Vector2(40.0f, 40.0f));
    // The reset button is a sibling of the slider's control, not its child: "music" and
    // "music_reset" both hang directly under the parent.
    Sized(parent, std::string(id) + "_reset", Vector2(80.0f, 40.0f)).AddComponent<platform::Button>();
}

// A group of toggles under `name`, one per choice.
void Choices(GameObject& parent, std::string_view name, std::initializer_list<std::string_view> choices) {
    GameObject& group = Sized(parent, std::string(name), Vector2(800.0f, 40.0f));
    platform::ToggleGroup& g = group.AddComponent<platform::ToggleGroup>();
    for (std::string_view c : choices) Sized(group, std::string(c), Vector2(200.0f, 40.0f)).AddComponent<platform::Toggle>().SetGroup(&g);
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& TabNames() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"tab_image", "ConfWindow"}, {"tab_game2", "ConfGame2"},   {"tab_text", "ConfText1"},
        {"tab_text2", "ConfText2"},  {"tab_sound", "ConfSound1"}, {"tab_sound2", "ConfSound2"}};
    return table;
}

float ScrollEnd(float headingY, float contentHeight, float viewportHeight) {
    const float range = contentHeight - viewportHeight;
    // The negated test also catches a NaN range, and a range of zero ends here before it can be a
    // divisor.
    if (!(range > 0.0f)) return 1.0f;
    // Heading at -533, content 2000, viewport 1000: the range is 1000 and the result -500 / 1000 +
    // 1 = 0.5. A heading in the last viewport's height can fall below 0 and is clamped to the
    // bottom.
    const float end = (headingY + 33.0f) / range + 1.0f;
    return std::clamp(end, 0.0f, 1.0f);
}

float ScrollEase(float r) {
    // Progress 0, 0.25, 0.5 and 1 gives 0, about 0.146, 0.5 and 1. Past 1 the sine turns back (1.5
    // gives 0.5 again), so the caller has to stop at 1.
    return std::clamp((std::sin((r - 0.5f) * std::numbers::pi_v<float>) + 1.0f) / 2.0f, 0.0f, 1.0f);
}

void BuildDefault(GameObject& content) {
    for (std::string_view id : kSliders) Slider(content, id);
    for (const RadioIds& r : kRadios) Choices(content, r.id, {r.first, r.second});
    Choices(content, "lang", {"en", "jp", "cn", "tc"});
    // The choice names repeat in every prompt group, so "ask" identifies a toggle only together
    // with its group's name.
    for (const auto& [prompt, group] : UIConfig::promptGroups()) Choices(content, group, {"ask", "dontask"});
    Choices(content, "colortarget", {"normalwindow", "alternativewindow", "unreadtext", "readtext"});
    GameObject& ring = Sized(content, "ColorRing", Vector2(400.0f, 400.0f));
    // Alpha 0 keeps the square undrawn. Its half side of 200 leaves room for the ring marker,
    // whose largest radius is 195.
    ring.AddComponent<platform::Image>().color = platform::Color(1.0f, 1.0f, 1.0f, 0.0f);
    GameObject& triangle = Sized(content, "ColorTriangle", Vector2(225.0f, 193.0f));
    triangle.AddComponent<platform::Image>().color = platform::Color(1.0f, 1.0f, 1.0f, 0.0f);
    Slider(content, "textboxopacity");
    Sized(content, "colorreset", Vector2(120.0f, 40.0f)).AddComponent<platform::Button>();
}

}  // namespace bramble::configlayout
