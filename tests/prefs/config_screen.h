/*
 * Builds in a given scene the tree of named UI objects that the preferences look up, so they can
 * be tested without a full settings screen. The constructor creates all controls; Ui() then hands
 * out the scene, the label template and a sound recorder. The accessors reach the same controls,
 * so a test can move them or read what the preferences did to them. A test may also remove or
 * rename objects before it calls Ui().
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "prefs/options.h"
#include "platform/scene.h"
#include "platform/widgets.h"

namespace bramble::testing {

inline constexpr std::array<std::string_view, 12> kSliderIds = {
    "textspeed", "autospeed_line", "autospeed_char", "master",     "music", "sfx", "video", "voice",
    "bgv",       "system",         "sysvoice",       "music_voice"};
inline constexpr std::array<std::string_view, 3> kRadioIds = {"SkipAll", "nomufflemusic",
                                                              "sceneview"};

// The controls the preferences bind: a slider (0..100) with "slidearea/sliderimg" and a reset
// button per slider id, a two-choice toggle group per radio id, and the slider label template.
struct ConfigScreen {
    // The scene is kept by reference and must outlive this object.
    explicit ConfigScreen(platform::Scene& s) : scene(s) {
        using namespace platform;
        root = &scene.CreateUIObject("config");
        for (std::string_view id : kSliderIds) {
            GameObject& o = scene.CreateUIObject(std::string(id), root);
            Slider& slider = o.AddComponent<Slider>();
            slider.SetMinValue(0);
            slider.SetMaxValue(100);
            GameObject& area = scene.CreateUIObject("slidearea", &o);
            scene.CreateUIObject("sliderimg", &area);
            // The reset button sits beside its slider under the root, not inside it, for example
            // "music_reset" next to "music".
            scene.CreateUIObject(std::string(id) + "_reset", root).AddComponent<Button>();
        }
        for (std::string_view id : kRadioIds) {
            GameObject& o = scene.CreateUIObject(std::string(id), root);
            ToggleGroup& group = o.AddComponent<ToggleGroup>();
            // The order fixes the indices Choice() takes: 0 is "on", 1 is "off".
            for (const char* name : {"on", "off"}) {
                Toggle& t = scene.CreateUIObject(name, &o).AddComponent<Toggle>();
                t.SetGroup(&group);
            }
        }
        label = &scene.CreateUIObject("label");
        label->AddComponent<Text>();
        // The offset and the inactive state let a test see that a copy was moved to the origin and
        // switched on.
        label->rectTransform()->SetAnchoredPosition({12, 34});
        label->SetActive(false);
    }

    PrefUi Ui() {
        PrefUi ui;
        ui.scene = &scene;
        ui.labelTemplate = label;
        // The callback holds this pointer, so the screen must stay in place while the PrefUi is in
        // use.
        ui.playUiSound = [this](std::string_view name) { sounds.emplace_back(name); };
        return ui;
    }

    platform::GameObject& Control(std::string_view id) const { return *root->Find(id); }
    platform::Slider& SliderOf(std::string_view id) const {
        return *Control(id).GetComponent<platform::Slider>();
    }
    // The index counts all children of the control, so it must name one that carries a Toggle.
    platform::Toggle& Choice(std::string_view id, std::size_t index) const {
        return *Control(id).child(index)->GetComponent<platform::Toggle>();
    }

    platform::Scene& scene;
    platform::GameObject* root = nullptr;
    platform::GameObject* label = nullptr;
    std::vector<std::string> sounds;
};

}  // namespace bramble::testing
