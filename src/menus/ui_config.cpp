#include "menus/ui_config.h"

#include <exception>

#include "core/log.h"
#include "core/number.h"
#include "media/audio/audio_channel.h"
#include "platform/ui/event_system.h"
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
    if (GameObject* o = Child("ColorRing"); auto* ring = o ? o->GetComponent<ColorRing>() : nullptr)
        ring->SettingsPage = this;
    if (GameObject* o = Child("ColorTriangle"); auto* triangle = o ? o->GetComponent<ColorTriangle>() : nullptr)
        triangle->SettingsPage = this;
    for (const colorpicker::TargetInfo& info : colorpicker::Targets()) {
        if (Toggle* t = ToggleOf(Child(std::string("colortarget/") + std::string(info.element)))) {
            connections_.push_back(t->onValueChanged.Connect([this, name = info.element](bool on) {
                Guarded("the colour target", [&] { OnTargetSelectStatusChanged(name, on); });
            }));
        }
    }
    if (GameObject* o = Child("textboxopacity"); Slider* s = o ? o->GetComponent<Slider>() : nullptr) {
        connections_.push_back(s->onValueChanged.Connect([this](float) {
            Guarded("the window opacity", [&] { ChangeTextboxOpacity(); });
        }));
    }
    const std::pair<const char*, void (UIConfig::*)()> buttons[] = {{"colorreset", &UIConfig::ResetColor},
                                                                    {"textboxopacity_reset", &UIConfig::ResetTextboxOpacity}};
    for (const auto& [name, action] : buttons) {
        if (GameObject* o = Child(name); auto* b = o ? o->GetComponent<platform::Button>() : nullptr) {
            connections_.push_back(b->onClick.Connect([this, act = action] {
                Guarded("a reset", [&] {
                    if (ConfigHost::current) ConfigHost::current->PlayUiSound("ok1");
                    (this->*act)();
                });
            }));
        }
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
            // The opacity slider shows the stored window opacity and the opacity is applied from
            // it; the normal window colour is the selected target.
            if (GameObject* o = Child("textboxopacity"); Slider* s = o ? o->GetComponent<Slider>() : nullptr) {
                s->SetWholeNumbers(true);
                s->SetValueWithoutNotify(static_cast<float>(colorpicker::OpacityPercent(
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(host->prefs()->colorNormalWnd.value) & 0xFFu))));
            }
            ChangeTextboxOpacity();
            if (Toggle* t = ToggleOf(Child("colortarget/normalwindow"))) t->SetIsOnWithoutNotify(true);
            SelectTarget(0);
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

std::int32_t* UIConfig::ColorPreference(colorpicker::ColorTarget t) const {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p) return nullptr;
    switch (t) {
        case colorpicker::ColorTarget::NormalWnd: return &p->colorNormalWnd.value;
        case colorpicker::ColorTarget::AlternativeWnd: return &p->colorAlternativeWnd.value;
        case colorpicker::ColorTarget::UnreadText: return &p->colorUnreadText.value;
        case colorpicker::ColorTarget::ReadText: return &p->colorReadText.value;
    }
    return nullptr;
}

int UIConfig::OpacitySliderValue() const {
    GameObject* o = Child("textboxopacity");
    const Slider* s = o ? o->GetComponent<Slider>() : nullptr;
    return s ? number::RoundHalfEven(static_cast<double>(s->value())) : 75;
}

void UIConfig::PlaceMarker(std::string_view path, platform::Vector2 at) {
    if (GameObject* o = Child(path); o && o->rectTransform()) o->rectTransform()->SetAnchoredPosition(at);
}

void UIConfig::SelectTarget(std::int32_t target) {
    const colorpicker::TargetInfo& info = colorpicker::Target(target);  // invalid_argument outside 0..3
    selectedColorTarget_ = info.target;
    const std::int32_t* pref = ColorPreference(info.target);
    if (!pref) return;
    color_ = colorpicker::RgbToHsl(colorpicker::Unpack(static_cast<std::uint32_t>(*pref)));
    // The markers follow the stored colour; nothing is written until the reader moves one.
    ringMarker_ = colorpicker::RingMarker(color_.H);
    triangleMarker_ = colorpicker::TriangleMarker(color_);
    PlaceMarker("ColorRing/circle", ringMarker_);
    PlaceMarker("ColorTriangle/circle", TriangleMarkerInControl());
}

platform::Vector2 UIConfig::TriangleMarkerInControl() const {
    // Marker coordinates run from the top-left corner; the circle sits under the pivot.
    GameObject* o = Child("ColorTriangle");
    const platform::RectTransform* rt = o ? o->rectTransform() : nullptr;
    if (!rt) return triangleMarker_;
    const platform::Rect r = rt->rect();
    return platform::Vector2(r.x + triangleMarker_.x, r.y + r.height + triangleMarker_.y);
}

void UIConfig::OnTargetSelectStatusChanged(std::string_view element, bool on) {
    if (!on) return;
    for (const colorpicker::TargetInfo& info : colorpicker::Targets()) {
        if (info.element == element) return SelectTarget(static_cast<std::int32_t>(info.target));
    }
    log::Error("Configuration: \"" + std::string(element) + "\" is not a colour target.");
}

void UIConfig::SetHue(float h) {
    color_.H = h;
    ringMarker_ = colorpicker::RingMarker(h);
    PlaceMarker("ColorRing/circle", ringMarker_);
    UpdateColor();
}

void UIConfig::SetSaturationAndLightness(float s, float l) {
    color_.S = s;
    color_.L = l;
    triangleMarker_ = colorpicker::TriangleMarker(color_);
    PlaceMarker("ColorTriangle/circle", TriangleMarkerInControl());
    UpdateColor();
}

void UIConfig::UpdateColor() {
    std::int32_t* pref = ColorPreference(selectedColorTarget_);
    if (!pref) return;
    const colorpicker::Rgb rgb = colorpicker::HslToRgb(color_);
    const std::uint8_t r = colorpicker::ChannelByte(rgb.r), g = colorpicker::ChannelByte(rgb.g),
                       b = colorpicker::ChannelByte(rgb.b);
    const bool window = colorpicker::IsWindowTarget(selectedColorTarget_);
    const std::uint8_t a = window ? colorpicker::OpacityByte(OpacitySliderValue()) : std::uint8_t{255};
    const platform::Color shown(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
    if (window) {
        if (GameObject* o = Child("txt_bg/txt_color"); auto* image = o ? o->GetComponent<platform::Image>() : nullptr)
            image->color = shown;
    } else if (GameObject* o = Child("SampleText"); auto* text = o ? o->GetComponent<platform::Text>() : nullptr) {
        text->SetColor(shown);
    }
    *pref = static_cast<std::int32_t>(colorpicker::Pack(r, g, b, a));
}

void UIConfig::ChangeTextboxOpacity() {
    const int v = OpacitySliderValue();
    if (GameObject* o = Child("textboxopacity/slidearea/sliderimg/opacitylabel"); auto* t = o ? o->GetComponent<platform::Text>() : nullptr)
        t->SetText(std::to_string(v));
    SetTextboxOpacity(colorpicker::OpacityByte(v));
}

void UIConfig::SetTextboxOpacity(std::uint8_t byte) {
    if (ConfigHost::current) ConfigHost::current->SetTextWindowOpacity(static_cast<float>(byte) / 255.0f);
    for (auto t : {colorpicker::ColorTarget::NormalWnd, colorpicker::ColorTarget::AlternativeWnd}) {
        if (std::int32_t* pref = ColorPreference(t))
            *pref = static_cast<std::int32_t>(colorpicker::WithAlpha(static_cast<std::uint32_t>(*pref), byte));
    }
    if (GameObject* o = Child("txt_bg"); auto* group = o ? o->GetComponent<platform::CanvasGroup>() : nullptr)
        group->alpha = static_cast<float>(byte) / 255.0f;
}

void UIConfig::ResetTextboxOpacity() {
    const auto byte = static_cast<std::uint8_t>(colorpicker::Targets()[0].defaultValue & 0xFFu);
    SetTextboxOpacity(byte);
    // The slider takes whole numbers: its change applies the rounded percentage.
    if (GameObject* o = Child("textboxopacity"); Slider* s = o ? o->GetComponent<Slider>() : nullptr) {
        s->SetValueWithoutNotify(static_cast<float>(colorpicker::OpacityPercent(byte)));
        ChangeTextboxOpacity();
    }
}

void UIConfig::ResetColor() {
    std::int32_t* pref = ColorPreference(selectedColorTarget_);
    if (!pref) return;
    const colorpicker::TargetInfo& info = colorpicker::Target(static_cast<std::int32_t>(selectedColorTarget_));
    *pref = static_cast<std::int32_t>(info.defaultValue);
    SelectTarget(static_cast<std::int32_t>(selectedColorTarget_));
}

namespace {
// A screen point in a control's local space (its pivot at the origin); none without a screen.
std::optional<platform::Vector2> LocalOf(const platform::GameObject& o, platform::Vector2 screen) {
    const platform::RectTransform* rt = o.rectTransform();
    const platform::Vector2 size =
        platform::EventSystem::current() ? platform::EventSystem::current()->screenSize() : platform::Vector2(1920, 1080);
    if (!rt || !(size.x > 0.0f) || !(size.y > 0.0f)) return std::nullopt;
    return platform::ScreenToLocal(*rt, screen, size);
}
}  // namespace

void ColorRing::OnPointerDown(platform::PointerEventData& e) { Handle(e.position, e.position); }
void ColorRing::OnDrag(platform::PointerEventData& e) { Handle(e.position, e.pressPosition); }

void ColorRing::Handle(platform::Vector2 screen, platform::Vector2 pressScreen) {
    const auto local = LocalOf(gameObject(), screen);
    const auto start = LocalOf(gameObject(), pressScreen);
    if (!local || !start || !SettingsPage) return;
    const auto hit = colorpicker::RingAt(*local, *start);
    if (!hit) return;
    Guarded("the hue ring", [&] {
        SettingsPage->SetHue(hit->hue);
        if (auto* circle = gameObject().Find("circle"); circle && circle->rectTransform())
            circle->rectTransform()->SetAnchoredPosition(hit->marker);
    });
}

void ColorTriangle::OnPointerDown(platform::PointerEventData& e) { Handle(e.position); }
void ColorTriangle::OnDrag(platform::PointerEventData& e) { Handle(e.position); }

void ColorTriangle::Handle(platform::Vector2 screen) {
    const auto local = LocalOf(gameObject(), screen);
    const platform::RectTransform* rt = gameObject().rectTransform();
    if (!local || !rt || !SettingsPage) return;
    // From the apex at the bottom middle.
    const platform::Rect r = rt->rect();
    const platform::Vector2 fromApex(local->x - (r.x + r.width / 2.0f), local->y - r.y);
    const colorpicker::TriangleHit hit = colorpicker::TriangleAt(fromApex);
    Guarded("the colour triangle", [&] { SettingsPage->SetSaturationAndLightness(hit.S, hit.L); });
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
