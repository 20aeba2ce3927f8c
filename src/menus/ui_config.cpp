#include "menus/ui_config.h"

#include <exception>

#include "core/log.h"
#include "media/audio/audio_channel.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Slider;
using platform::Toggle;

// Slider ids with the mixer category their change sets at once.
struct VolumeSlider {
    std::string_view id;
    int category;  // -1: preference only
};
constexpr VolumeSlider kVolumeSliders[] = {
    {"master", 0}, {"voice", 1}, {"music", 2}, {"bgv", 3},          {"sfx", 4},
    {"video", 5},  {"system", 6}, {"sysvoice", -1}, {"music_voice", -1},
};
constexpr std::string_view kPlainSliders[] = {"textspeed", "autospeed_line", "autospeed_char"};

OptI* SliderOption(EnginePrefs& p, std::string_view id) {
    for (OptI* o : {&p.textSpeed, &p.autoWaitLine, &p.autoWaitChar, &p.volMaster, &p.volBgm, &p.volSfx,
                    &p.volMovie, &p.volVoice, &p.volBgv, &p.volSystem, &p.volSysVoice, &p.volBgmVoice}) {
        if (o->id == id) return o;
    }
    return nullptr;
}

// A widget handler never lets an exception out into the toolkit.
template <class F>
void Guarded(std::string_view what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::Error("Configuration: " + std::string(what) + " failed: " + e.what());
    }
}

Toggle* ToggleOf(GameObject* o) { return o ? o->GetComponent<Toggle>() : nullptr; }

}  // namespace

const std::array<const char*, 4> UIConfig::kTestStrings = {"This is a text sample.", "テキストサンプル",
                                                           "显示测试文本", "顯示測試文字"};
const std::array<const char*, 4> UIConfig::kLanguageNames = {"en", "jp", "cn", "tc"};

const std::map<Prompt, std::string_view>& UIConfig::promptGroups() {
    static const std::map<Prompt, std::string_view> groups = {{Prompt::dialog_rewrite, "prompt_overwrite"},
                                                              {Prompt::dialog_load, "prompt_load"},
                                                              {Prompt::dialog_title, "prompt_title"}};
    return groups;
}

GameObject* UIConfig::Child(std::string_view name) const { return gameObject().Find(name); }

void UIConfig::InitUI() {
    if (bound_) return;
    bound_ = true;
    for (const VolumeSlider& v : kVolumeSliders) {
        if (GameObject* o = Child(v.id); Slider* s = o ? o->GetComponent<Slider>() : nullptr) {
            connections_.push_back(s->onValueChanged.Connect([this, id = v.id](float value) { ChangeSlider(id, value); }));
        }
    }
    for (std::string_view id : kPlainSliders) {
        if (GameObject* o = Child(id); Slider* s = o ? o->GetComponent<Slider>() : nullptr) {
            connections_.push_back(s->onValueChanged.Connect([this, id](float value) { ChangeSlider(id, value); }));
        }
    }
    // "nomufflemusic": its first choice means the music is not lowered under voices.
    if (Toggle* t = ToggleOf(Child("nomufflemusic/nomufflemusic_0"))) {
        connections_.push_back(t->onValueChanged.Connect([this](bool on) {
            Guarded("the muffled music", [&] { ToggleMuffleMusic(on); });
        }));
    }
    // "sceneview": value 1 (its second choice) crops the scene to fill the screen.
    if (Toggle* t = ToggleOf(Child("sceneview/sceneview_1"))) {
        connections_.push_back(t->onValueChanged.Connect([this](bool on) {
            Guarded("the scale mode", [&] { SetScaleMode(on); });
        }));
    }
    for (const char* name : kLanguageNames) {
        if (Toggle* t = ToggleOf(Child(std::string("lang/") + name))) {
            connections_.push_back(t->onValueChanged.Connect([this, name](bool on) {
                Guarded("the language change", [&] { OnLanguageSelectStatusChanged(name, on); });
            }));
        }
    }
}

void UIConfig::OnEnable() {
    ConfigHost* host = ConfigHost::current;
    if (!host || !host->prefs()) return;
    Guarded("showing the page", [&] {
        SetConfirmPromptToggleButtons();
        promptsShown_ = true;
        SetSelectedLanguage();
        const std::int32_t lang = host->language();
        sampleSentence_ = kTestStrings[static_cast<std::size_t>(lang >= 0 && lang < 4 ? lang : 0)];
        if (GameObject* o = Child("SampleText")) {
            if (auto* text = o->GetComponent<platform::Text>()) text->SetText(sampleSentence_);
        }
        if (!shownOnce_) {
            shownOnce_ = true;
            ToggleMuffleMusic(host->prefs()->noLowerBgmOnVoice.value_);
        }
    });
}

void UIConfig::OnDisable() {
    // Only switches that were set from the preferences are stored back (the start-up hide runs
    // before the page ever showed them).
    if (!promptsShown_ || !ConfigHost::current || !ConfigHost::current->prefs()) return;
    Guarded("storing the prompt switches", [&] { SaveConfirmPromptOptions(); });
}

void UIConfig::ChangeSlider(std::string_view id, float value) {
    ConfigHost* host = ConfigHost::current;
    EnginePrefs* p = host ? host->prefs() : nullptr;
    if (!p) return;
    Guarded("a slider", [&] {
        OptI* opt = SliderOption(*p, id);
        if (!opt) return;
        opt->Set(value);
        for (const VolumeSlider& v : kVolumeSliders) {
            if (v.id != id || v.category < 0) continue;
            MixerGroups::SetVol(static_cast<MixerGroups::MixerChannel>(v.category), static_cast<float>(opt->value));
        }
        // While the music is not lowered under voices, the voice-time music level follows it.
        if (id == "music" && p->noLowerBgmOnVoice.value_) p->volBgmVoice.Set(static_cast<float>(opt->value));
    });
}

void UIConfig::ToggleMuffleMusic(bool noMuffle) {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p) return;
    p->noLowerBgmOnVoice.value_ = noMuffle;
    if (Slider* s = p->volBgmVoice.slide.get()) s->SetInteractable(!noMuffle);
    if (noMuffle) p->volBgmVoice.Set(static_cast<float>(p->volBgm.value));
}

void UIConfig::SetScaleMode(bool crop) {
    ConfigHost* host = ConfigHost::current;
    EnginePrefs* p = host ? host->prefs() : nullptr;
    if (!p) return;
    p->screenScaleMode.value = crop ? 1 : 0;
    host->ResizeGameWindow();
}

void UIConfig::OnLanguageSelectStatusChanged(std::string_view element, bool on) {
    if (!on) return;
    ConfigHost* host = ConfigHost::current;
    if (!host) return;
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        if (element != kLanguageNames[i]) continue;
        const auto lang = static_cast<std::int32_t>(i);
        if (lang == host->language()) return;
        host->SetLanguage(lang);
        sampleSentence_ = kTestStrings[i];
        if (GameObject* o = Child("SampleText")) {
            if (auto* text = o->GetComponent<platform::Text>()) text->SetText(sampleSentence_);
        }
        return;
    }
    log::Error("Configuration: \"" + std::string(element) + "\" is not a language name.");
}

void UIConfig::SetSelectedLanguage() {
    ConfigHost* host = ConfigHost::current;
    if (!host) return;
    const std::int32_t lang = host->language();
    if (lang < 0 || lang >= 4) return;
    if (Toggle* t = ToggleOf(Child(std::string("lang/") + kLanguageNames[static_cast<std::size_t>(lang)])))
        t->SetIsOnWithoutNotify(true);
}

void UIConfig::SetConfirmPromptToggleButtons() {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p) return;
    for (const auto& [prompt, group] : promptGroups()) {
        GameObject* g = Child(group);
        if (!g || g->childCount() < 2 || !p->confirmPrompts.count(prompt)) continue;
        const bool ask = p->ConfirmPrompt(prompt);
        if (Toggle* t = ToggleOf(g->child(ask ? 0 : 1))) t->SetIsOnWithoutNotify(true);
        if (Toggle* t = ToggleOf(g->child(ask ? 1 : 0))) t->SetIsOnWithoutNotify(false);
    }
}

void UIConfig::SaveConfirmPromptOptions() {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p || !promptsShown_) return;
    for (const auto& [prompt, group] : promptGroups()) {
        GameObject* g = Child(group);
        Toggle* ask = g && g->childCount() >= 2 ? ToggleOf(g->child(0)) : nullptr;
        auto it = p->confirmPrompts.find(prompt);
        if (!ask || it == p->confirmPrompts.end()) continue;
        it->second->Set(ask->isOn());
    }
}

void SettingsWindow::CloseWithoutSaving() {
    m_suppressSave = true;
    if (platform::GameObject* page = gameObject().Find("Config")) page->SetActive(true);
    gameObject().SetActive(false);
    m_suppressSave = false;
}

void SettingsWindow::OnDisable() {
    ConfigHost* host = ConfigHost::current;
    if (m_suppressSave || !shown_ || !host || !host->prefs()) return;
    // The page stores its prompt switches first, whatever order the handlers run in.
    if (auto* page = gameObject().Find("Config")) {
        if (auto* config = page->GetComponent<UIConfig>()) config->SaveConfirmPromptOptions();
    }
    Guarded("saving the settings", [&] {
        PrefContainer::UpdateFromUI();
        host->SaveGlobalData();
        host->AfterConfigClosed();
    });
}

}  // namespace bramble
