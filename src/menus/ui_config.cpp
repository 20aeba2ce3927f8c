/*
 * Connects the configuration window's controls with the engine's preferences and applies changes
 * as they are made. InitUI reads the layout or keeps the built-in controls, then binds handlers to
 * elements found by name; OnEnable fills the controls from the preferences, largely without
 * notification so that showing a value does not count as changing it. The colour ring and triangle
 * send their picks to UIConfig, which keeps the colour as hue, saturation and lightness and writes
 * the packed result to the selected target's preference. A coroutine keeps replaying a text sample
 * while the page is shown. When the window is hidden, SettingsWindow gathers the values and has
 * the host save them.
 */
#include "menus/ui_config.h"

#include <cmath>
#include <exception>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "menus/config_layout.h"
#include "platform/input_state.h"
#include "platform/render_shaders.h"
#include "platform/ui/event_system.h"
#include "platform/ui/scroll_rect.h"
#include "platform/widgets.h"
#include "prefs/engine_prefs.h"
#include "prefs/pref_container.h"
#include "screens/text_fader.h"
#include "ui/input_manager.h"
#include "ui/pad_map.h"
#include "ui/ui_define.h"

namespace bramble {

namespace {

using platform::GameObject;
using platform::Slider;
using platform::Toggle;
using platform::Vector2;

// Slider ids with the mixer category their change sets at once.
struct VolumeSlider {
    // Doubles as the element's name in the layout and the option's id in the preferences; both
    // lookups use it.
    std::string_view id;
    int category;  // -1: preference only
};
// These are literals, so the handlers that keep a view of an id stay valid for as long as they are
// connected.
constexpr VolumeSlider kVolumeSliders[] = {
    {"master", 0}, {"voice", 1}, {"music", 2}, {"bgv", 3},          {"sfx", 4},
    {"video", 5},  {"system", 6}, {"sysvoice", -1}, {"music_voice", -1},
};
constexpr std::string_view kPlainSliders[] = {"textspeed", "autospeed_line", "autospeed_char"};
// Each name is both a button's element and, behind "heading_", the heading it scrolls to: "sound"
// leads to "heading_sound".
constexpr std::string_view kSections[] = {"sound", "text", "other"};
// The marker of the ring and of the triangle.
constexpr float kMarkerSize = 28.0f;

// Finds an option by the id it carries, not by its place in the list. An unknown id gives null,
// which ChangeSlider takes as nothing to do.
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
Slider* SliderOf(GameObject* o) { return o ? o->GetComponent<Slider>() : nullptr; }

// Looks through all direct children before going deeper, so a nearer element wins over one of the
// same name further down in a sibling. Null when there is none.
GameObject* FindDeep(const GameObject& o, std::string_view name) {
    for (GameObject* c : o.children()) {
        if (c->name() == name) return c;
    }
    for (GameObject* c : o.children()) {
        if (GameObject* f = FindDeep(*c, name)) return f;
    }
    return nullptr;
}

// Gathers without moving anything; the caller reorders afterwards, because changing the sibling
// order during the walk would disturb the lists being walked.
void CollectTexts(GameObject& o, std::vector<GameObject*>& out) {
    for (GameObject* c : o.children()) {
        if (c->GetComponent<platform::Text>()) out.push_back(c);
        CollectTexts(*c, out);
    }
}

// The lowest edge (reference units down from the top) of the widgets under `o`, whose top lies
// `top` below the content's top.
float LowestEdge(const GameObject& o, float top) {
    float lowest = 0.0f;
    for (const GameObject* c : o.children()) {
        const platform::RectTransform* rt = c->rectTransform();
        // An inactive child is left out together with everything below it, so hidden controls do
        // not lengthen the page.
        if (!rt || !c->activeSelf()) continue;
        const float h = rt->rect().height;
        // Turns a position with y up into a distance downward. A child 50 high with its pivot at
        // the top and y = -100 starts at 100 and ends at 150; with its pivot in the middle, y =
        // -125 gives the same.
        const float cTop = top - (rt->anchoredPosition().y + (1.0f - rt->pivot().y) * h);
        lowest = std::max({lowest, cTop + h, LowestEdge(*c, cTop)});
    }
    return lowest;
}

// A marker child at the middle of `control`, showing `sprite` (a plain dot without one).
void EnsureMarker(GameObject& control, const std::shared_ptr<platform::Sprite>& sprite) {
    // An existing circle is kept, so setting up a control that already has one does not give it a
    // second.
    if (control.Find("circle")) return;
    platform::RectTransform* parent = control.rectTransform();
    if (!parent) return;
    GameObject& o = UIDefine::InitObj("circle", 0, 0, 0, *parent);
    platform::RectTransform& rt = *o.rectTransform();
    rt.SetAnchorMin(Vector2(0.5f, 0.5f));
    rt.SetAnchorMax(Vector2(0.5f, 0.5f));
    rt.SetPivot(Vector2(0.5f, 0.5f));
    rt.SetAnchoredPosition(Vector2(0, 0));
    rt.SetSizeDelta(Vector2(kMarkerSize, kMarkerSize));
    auto& image = o.AddComponent<platform::Image>();
    image.sprite = sprite;
    // The marker lies over its control and must not take the presses meant for it.
    image.raycastTarget = false;
}

platform::GameObject* LabelTemplate(const GameObject& page) {
    for (GameObject* root : page.scene().roots()) {
        // The label is looked up under the scene root "Resources". Without that root or the path
        // below it the result is null and no label is made.
        if (root->name() == "Resources") return root->Find("ui/settings/label");
    }
    return nullptr;
}

// A screen point in a control's local space (its pivot at the origin); none without a screen.
std::optional<Vector2> LocalOf(const GameObject& o, Vector2 screen) {
    const platform::RectTransform* rt = o.rectTransform();
    const Vector2 size = platform::EventSystem::current() ? platform::EventSystem::current()->screenSize() : Vector2(1920, 1080);
    // Written as a negated comparison so that a size that is not a number is refused too.
    if (!rt || !(size.x > 0.0f) || !(size.y > 0.0f)) return std::nullopt;
    return platform::ScreenToLocal(*rt, screen, size);
}

// The middle of a control's rectangle in its local space.
Vector2 Middle(const GameObject& o) {
    const platform::RectTransform* rt = o.rectTransform();
    if (!rt) return Vector2(0, 0);
    const platform::Rect r = rt->rect();
    // With the pivot at the origin, a control 200 wide has its middle at x = 100 for a left pivot
    // and at 0 for a centred one.
    return Vector2(r.x + r.width / 2.0f, r.y + r.height / 2.0f);
}

bool Selected(const GameObject& o) {
    auto* es = platform::EventSystem::current();
    return es && es->currentSelectedGameObject() == &o;
}

void Select(GameObject& o) {
    if (auto* es = platform::EventSystem::current()) es->SetSelectedGameObject(&o);
}

platform::Color ColorOf(std::int32_t stored) {
    // Preferences hold the packed colour in a signed number; the cast gives back the same 32 bits
    // without a sign before they are taken apart.
    const colorpicker::Rgb c = colorpicker::Unpack(static_cast<std::uint32_t>(stored));
    return platform::Color(c.r, c.g, c.b, c.a);
}

std::int64_t FrameNow() { return UIEnvironment::frameCount ? UIEnvironment::frameCount() : 0; }

bool KeyPressed(const char* key) {
    const platform::InputState* in = InputManager::input();
    return in && in->GetKeyDown(key);
}

}  // namespace

// ---- UIConfTab

GameObject* UIConfTab::Element(std::string_view name) const { return FindDeep(gameObject(), name); }

// Switches to a sibling page under the same window. The target is found first, so an unknown tab
// or the page already open returns false and never leaves the window empty.
bool UIConfTab::PageClick(std::string_view id) {
    const auto& tabs = configlayout::TabNames();
    const auto it = tabs.find(id);
    GameObject* window = gameObject().parent();
    GameObject* page = it != tabs.end() && window ? window->Find(it->second) : nullptr;
    if (!page || page == &gameObject()) {
        log::Warning("Configuration: the tab \"" + std::string(id) + "\" has no page here; the page stays.");
        return false;
    }
    // This page is hidden before the other appears, so its OnDisable work is triggered first and
    // two pages are not shown together.
    gameObject().SetActive(false);
    page->SetActive(true);
    if (ConfigHost::current) ConfigHost::current->PlayUiSound("chg2");
    return true;
}

void UIConfTab::TrySelect(std::string_view objname) {
    if (GameObject* o = Element(objname)) Select(*o);
}

void UIConfTab::MoveTextToFront() {
    std::vector<GameObject*> texts;
    CollectTexts(gameObject(), texts);
    // Last siblings are drawn last, so each text ends up over the pictures beside it. Moving them
    // in the order found keeps the texts' order among themselves.
    for (GameObject* t : texts) t->SetAsLastSibling();
}

// ---- UIConfig

const std::array<const char*, 4> UIConfig::kTestStrings = {"This is a text sample.", "テキストサンプル",
                                                           "显示测试文本", "顯示測試文字"};
// The index is the engine's language number and the name is the toggle's element. It must keep the
// order of kTestStrings, since the same index picks the sample sentence.
const std::array<const char*, 4> UIConfig::kLanguageNames = {"en", "jp", "cn", "tc"};

UIConfig::UIConfig() = default;
UIConfig::~UIConfig() = default;
// A copy starts unbound: it reads and binds its own layout.
UIConfig::UIConfig(const UIConfig& other) : UIConfTab(other) {}

const std::map<Prompt, std::string_view>& UIConfig::promptGroups() {
    // Links each confirmation prompt to the element that groups its two toggles; loading and
    // storing both walk this map.
    static const std::map<Prompt, std::string_view> groups = {{Prompt::dialog_rewrite, "prompt_overwrite"},
                                                              {Prompt::dialog_load, "prompt_load"},
                                                              {Prompt::dialog_title, "prompt_title"}};
    return groups;
}

platform::ScrollRect* UIConfig::optionsView() const {
    GameObject* o = gameObject().Find("Options");
    return o ? o->GetComponent<platform::ScrollRect>() : nullptr;
}

platform::Text* UIConfig::SampleText() const {
    GameObject* o = Element("SampleText");
    return o ? o->GetComponent<platform::Text>() : nullptr;
}

// Runs once. The order matters: one set of controls must remain before elements are looked up by
// name, and the fixed part must leave the content before its height is measured.
void UIConfig::InitUI() {
    if (bound_) return;
    bound_ = true;
    GameObject* content = gameObject().Find("Options/Viewport/Content");
    if (content && content->rectTransform()) {
        // Read while the built-in background is still there; BindElements later paints the borders
        // with it.
        if (GameObject* bg = content->Find("Background"); auto* image = bg ? bg->GetComponent<platform::Image>() : nullptr)
            backgroundColor_ = image->color;
        // Remembers what stood here before the layout was read. If reading fails halfway, children
        // missing from this list are the layout's leftovers and are removed.
        const std::vector<GameObject*> before = content->children();
        uid_ = std::make_unique<UIDefine>(*content->rectTransform(), [this] { ReinitUI(); });
        bool useLayout = false;
        try {
            uid_->ReadDef("config.csv");
            useLayout = true;
        } catch (const InvalidOperation&) {
            log::Info("The game has no config.csv: the configuration window shows its built-in controls.");
        } catch (const std::exception& e) {
            log::Error(std::string("config.csv cannot be used, the built-in controls serve: ") + e.what());
        }
        // One set of controls stays: the layout's, or (without a usable layout) the built-in one.
        std::vector<GameObject*> drop;
        // Chosen first and detached afterwards, since detaching changes the list of children being
        // walked.
        for (GameObject* c : content->children()) {
            const bool old = std::find(before.begin(), before.end(), c) != before.end();
            if (useLayout ? c->name() == "builtin" : !old) drop.push_back(c);
        }
        for (GameObject* c : drop) {
            c->SetActive(false);
            // Detaching takes the control out of Element's search at once, so the binding below
            // cannot pick a control that is about to be destroyed.
            c->SetParent(nullptr, false);
            gameObject().scene().Destroy(c);
        }
        // From here on a null uid_ means the built-in controls are in use; FitContent and the
        // marker sprite depend on that.
        if (!useLayout) uid_.reset();
    }
    MoveTextToFront();
    BindElements();
    SetUpColorControls();
    MoveStaticToPage();
    FitContent();
}

// A press anywhere along a slider's track moves its handle there: the slider takes the pointer
// over its whole rectangle (an image that draws nothing).
static void TakesThePointer(Slider* s) {
    // An image that is already there is kept; a transparent one is added just where the slider has
    // none to catch presses.
    if (s && !s->gameObject().GetComponent<platform::Image>())
        s->gameObject().AddComponent<platform::Image>().color = platform::Color(1.0f, 1.0f, 1.0f, 0.0f);
}

// Each element is optional: a layout without a control simply gets no handler for it. The
// connections are kept in connections_, and the handlers refer to this page.
void UIConfig::BindElements() {
    for (const VolumeSlider& v : kVolumeSliders) TakesThePointer(SliderOf(Element(v.id)));
    for (std::string_view id : kPlainSliders) TakesThePointer(SliderOf(Element(id)));
    TakesThePointer(SliderOf(Element("textboxopacity")));
    for (const VolumeSlider& v : kVolumeSliders) {
        if (Slider* s = SliderOf(Element(v.id)))
            connections_.push_back(s->onValueChanged.Connect([this, id = v.id](float value) { ChangeSlider(id, value); }));
    }
    for (std::string_view id : kPlainSliders) {
        if (Slider* s = SliderOf(Element(id)))
            connections_.push_back(s->onValueChanged.Connect([this, id](float value) { ChangeSlider(id, value); }));
    }
    // "dontmufflemusic" on: the music is not lowered under voices.
    if (Toggle* t = ToggleOf(Element("dontmufflemusic"))) {
        connections_.push_back(t->onValueChanged.Connect([this](bool on) {
            Guarded("the muffled music", [&] { ToggleMuffleMusic(on); });
        }));
    }
    if (Toggle* t = ToggleOf(Element("scene_crop"))) {
        connections_.push_back(t->onValueChanged.Connect([this](bool on) {
            Guarded("the scale mode", [&] { SetScaleMode(on); });
        }));
    }
    for (const colorpicker::TargetInfo& info : colorpicker::Targets()) {
        if (Toggle* t = ToggleOf(Element(info.element))) {
            // The target's element name travels with the handler, so a single method serves all
            // the colour toggles.
            connections_.push_back(t->onValueChanged.Connect([this, name = info.element](bool on) {
                Guarded("the colour target", [&] { OnTargetSelectStatusChanged(name, on); });
            }));
        }
    }
    if (Slider* s = SliderOf(Element("textboxopacity"))) {
        // The value passed in is ignored: ChangeTextboxOpacity reads the slider itself, which lets
        // OnEnable and the reset use the same path.
        connections_.push_back(s->onValueChanged.Connect([this](float) {
            Guarded("the window opacity", [&] { ChangeTextboxOpacity(); });
        }));
        // The opacity's value label, as the preference sliders have.
        GameObject* handle = s->gameObject().Find("slidearea/sliderimg");
        GameObject* label = LabelTemplate(gameObject());
        // Hung on the slider's handle, the label moves with it. Its new name is how
        // ChangeTextboxOpacity finds it, and the check keeps a second copy from being made.
        if (handle && label && !handle->Find("opacitylabel")) {
            GameObject& copy = gameObject().scene().Clone(*label, handle);
            copy.SetName("opacitylabel");
            if (auto* rt = copy.rectTransform()) rt->SetAnchoredPosition(Vector2(0, 0));
            copy.SetActive(true);
        }
    }
    // Pairs each reset button with its method, so the sound and the exception guard are written
    // once for both.
    const std::pair<const char*, void (UIConfig::*)()> resets[] = {{"colorreset", &UIConfig::ResetColor},
                                                                   {"textboxopacity_reset", &UIConfig::ResetTextboxOpacity}};
    for (const auto& [name, action] : resets) {
        if (GameObject* o = Element(name); auto* b = o ? o->GetComponent<platform::Button>() : nullptr) {
            // The method pointer is copied into the handler, because the table is local and gone
            // once binding is done.
            connections_.push_back(b->onClick.Connect([this, act = action] {
                Guarded("a reset", [&] {
                    if (ConfigHost::current) ConfigHost::current->PlayUiSound("ok1");
                    (this->*act)();
                });
            }));
        }
    }
    for (const char* name : kLanguageNames) {
        if (Toggle* t = ToggleOf(Element(name))) {
            connections_.push_back(t->onValueChanged.Connect([this, name](bool on) {
                Guarded("the language change", [&] { OnLanguageSelectStatusChanged(name, on); });
            }));
        }
    }
    for (const auto& [tab, page] : configlayout::TabNames()) {
        // An element counts as a tab only if it has a button; the same test is made for the
        // sections below.
        if (GameObject* o = Element(tab); o && o->GetComponent<platform::Button>())
            UIDefine::AssignBtnAction(*o, [this, name = tab] { Guarded("a tab", [&] { PageClick(name); }); });
    }
    for (std::string_view section : kSections) {
        if (GameObject* o = Element(section); o && o->GetComponent<platform::Button>())
            UIDefine::AssignBtnAction(*o, [this, section] { Guarded("the scroll", [&] { ScrollSmoothlyTo(section); }); });
    }
    for (const char* border : {"border_top", "border_bottom"}) {
        if (GameObject* o = Element(border); auto* image = o ? o->GetComponent<platform::Image>() : nullptr) {
            image->color = backgroundColor_;
            // The borders lie by the scrolled options and leave presses to whatever is beneath
            // them.
            image->raycastTarget = false;
        }
    }
}

void UIConfig::SetUpColorControls() {
    GameObject* ringObject = Element("ColorRing");
    GameObject* triangleObject = Element("ColorTriangle");
    const std::shared_ptr<platform::Sprite> marker = uid_ ? uid_->LabelSprite("colormarker") : nullptr;
    ColorRing* ring = nullptr;
    ColorTriangle* triangle = nullptr;
    if (ringObject) {
        // A component already on the object is reused, otherwise one is added. Either way it needs
        // SettingsPage, without which it ignores input.
        ring = ringObject->GetComponent<ColorRing>();
        if (!ring) ring = &ringObject->AddComponent<ColorRing>();
        ring->SettingsPage = this;
        ring->SetTransition(platform::Selectable::Transition::None);
        EnsureMarker(*ringObject, marker);
    }
    if (triangleObject) {
        triangle = triangleObject->GetComponent<ColorTriangle>();
        if (!triangle) triangle = &triangleObject->AddComponent<ColorTriangle>();
        triangle->SettingsPage = this;
        triangle->SetTransition(platform::Selectable::Transition::None);
        if (auto* image = triangleObject->GetComponent<platform::Image>()) {
            // Its shader paints the picture's shares of hue and white; only its opaque part takes
            // the pointer.
            hueMaterial_ = std::make_shared<platform::Material>(
                platform::Shader::Find(std::string(platform::shaders::kUIHue)), "ColorTriangle");
            // The page keeps its own material, so setting "_Hue" recolours this triangle without
            // touching another that uses the same shader.
            image->material = hueMaterial_;
            // The threshold reads the sprite's alpha, so it is set just when there is a sprite to
            // read.
            if (image->sprite) image->alphaHitTestMinimumThreshold = 0.5f;
        }
        EnsureMarker(*triangleObject, marker);
    }
    // Linked after both have been looked up. If one is missing the other gets null, and its Y
    // button then has nowhere to go.
    if (ring) ring->Triangle = triangle;
    if (triangle) triangle->Ring = ring;
}

void UIConfig::MoveStaticToPage() {
    // The fixed part of the layout stays in place while the options scroll.
    GameObject* content = gameObject().Find("Options/Viewport/Content");
    // Keeping the world position on the change of parent leaves the fixed part where the layout
    // drew it.
    if (GameObject* fixed = content ? content->Find("static") : nullptr) fixed->SetParent(&gameObject(), true);
}

void UIConfig::FitContent() {
    platform::ScrollRect* view = optionsView();
    platform::RectTransform* content = view ? view->content() : nullptr;
    // The built-in controls keep the content height they were made with; just a layout that was
    // read is measured.
    if (!content || !uid_) return;
    const float lowest = LowestEdge(content->gameObject(), 0.0f);
    // Forty units of space follow the lowest widget: an edge at 960 makes the content 1000 high.
    // The minimum of 1 covers an empty layout.
    content->SetSizeDelta(Vector2(content->sizeDelta().x, std::max(lowest + 40.0f, 1.0f)));
    // In a scroll view 1 is the top, so the page opens at its beginning whatever the new height
    // is.
    view->SetVerticalNormalizedPosition(1.0f);
}

void UIConfig::ReinitUI() { SetSampleFont(); }

void UIConfig::SetSampleFont() {
    platform::Text* text = SampleText();
    if (!text || !ConfigHost::current) return;
    const ConfigHost::Font f = ConfigHost::current->TextWindowFont();
    // A missing font or a size of 0 leaves what the sample already has.
    if (f.font) text->SetFont(f.font);
    if (f.size > 0) text->SetFontSize(f.size);
}

void UIConfig::SetAsInitialSettingsWindow() { gameObject().SetActive(true); }

// Prompt switches, sample and selection are renewed at each showing; the colours, opacity, font
// and language toggle are set up at the first one. Without preferences nothing is shown or marked
// as shown, so OnDisable stores nothing either.
void UIConfig::OnEnable() {
    ConfigHost* host = ConfigHost::current;
    if (!host || !host->prefs()) return;
    Guarded("showing the page", [&] {
        if (uid_) uid_->ReloadIfUnloaded();
        SetConfirmPromptToggleButtons();
        // Set after the switches took their values from the preferences; from now on storing them
        // back is meaningful.
        promptsShown_ = true;
        if (!shownOnce_) {
            shownOnce_ = true;
            for (const char* name : {"ColorRing", "ColorTriangle"}) {
                // InitUI moved the texts to the front; the two colour controls are now put above
                // them among their siblings.
                if (GameObject* o = Element(name)) o->SetAsLastSibling();
            }
            // The opacity slider shows the stored window opacity and the opacity is applied from
            // it; the normal window colour is the selected target.
            if (Slider* s = SliderOf(Element("textboxopacity"))) {
                s->SetWholeNumbers(true);
                // The low byte of the stored colour is its opacity. The slider is set first
                // because ChangeTextboxOpacity, called next, reads it.
                s->SetValueWithoutNotify(static_cast<float>(colorpicker::OpacityPercent(
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(host->prefs()->colorNormalWnd.value) & 0xFFu))));
            }
            ChangeTextboxOpacity();
            if (Toggle* t = ToggleOf(Element("normalwindow"))) t->SetIsOnWithoutNotify(true);
            SelectTarget(0);
            // Target 0 is a window colour and paints just the swatch, so the sample text needs its
            // own colour here.
            if (platform::Text* text = SampleText()) text->SetColor(ColorOf(host->prefs()->colorUnreadText.value));
            SetSampleFont();
            // Repeats the stored switch through the handler's path, which also brings the
            // voice-time slider and its rail into the matching state.
            ToggleMuffleMusic(host->prefs()->noLowerBgmOnVoice.value_);
            SetSelectedLanguage();
        }
        StartTextSample();
        TrySelect("textspeed");
    });
}

// Both the sample and a running scroll are stopped, so neither works on a hidden page.
void UIConfig::OnDisable() {
    StopTextSample();
    CancelAnimator(kScrollAnimator);
    // Only switches that were set from the preferences are stored back (the start-up hide runs
    // before the page ever showed them).
    if (!promptsShown_ || !ConfigHost::current || !ConfigHost::current->prefs()) return;
    Guarded("storing the prompt switches", [&] { SaveConfirmPromptOptions(); });
}

void UIConfig::Update() {
    // The page keys: the text tab, else the sound tab.
    if (PadMap::GetButton(PadMap::PadButton::LB, true) || KeyPressed("PageUp")) {
        Guarded("a tab", [&] { PageClick("tab_text"); });
    } else if (PadMap::GetButton(PadMap::PadButton::RB, true) || KeyPressed("PageDown")) {
        Guarded("a tab", [&] { PageClick("tab_sound"); });
    }
}

platform::Task UIConfig::RunTextSample() {
    // Each round reveals the sentence of the current language at the current text speed, without
    // the click glyph, then waits the reveal's time and half a second.
    while (true) {
        // Host, text, language and speed are read anew each round, so a change is picked up by the
        // next one at the latest, and the loop ends when the host or the text is gone.
        ConfigHost* host = ConfigHost::current;
        platform::Text* text = SampleText();
        if (!host || !text) co_return;
        const std::int32_t lang = host->language();
        // A language number outside 0..3 falls back to the first sentence.
        sampleSentence_ = kTestStrings[static_cast<std::size_t>(lang >= 0 && lang < 4 ? lang : 0)];
        const int speed = host->prefs() ? host->prefs()->textSpeed.value : 50;
        fader_ = std::make_unique<TextFader>(text, sampleSentence_, false, speed, lang == 0);
        fader_->Begin(0.0f);
        // A reveal of 2 seconds is followed by the next round after 2.5.
        co_await platform::WaitSeconds(fader_->totalt() + 0.5f);
    }
}

void UIConfig::StartTextSample() {
    // The old loop is cancelled first; otherwise two would write to the same text in turn.
    StopTextSample();
    if (!SampleText()) return;
    sampleTask_ = StartTask(RunTextSample());
}

void UIConfig::StopTextSample() {
    // The loop goes first, so it cannot make a new fader after the current one was cancelled.
    sampleTask_.Cancel();
    if (fader_) fader_->Cancel();
    fader_.reset();
}

void UIConfig::ScrollSmoothlyTo(std::string_view section) {
    // A second press takes over from where the view is now instead of competing with the scroll
    // still running.
    CancelAnimator(kScrollAnimator);
    platform::ScrollRect* view = optionsView();
    platform::RectTransform* content = view ? view->content() : nullptr;
    GameObject* heading = content ? FindDeep(content->gameObject(), "heading_" + std::string(section)) : nullptr;
    GameObject& scroll = view ? view->gameObject() : gameObject();
    // The scroll view's first child serves as its viewport. Without a view this is null, and the
    // check below returns before `view` is used.
    platform::RectTransform* viewport = view && scroll.childCount() > 0 ? scroll.child(0)->rectTransform() : nullptr;
    if (!heading || !heading->rectTransform() || !viewport) {
        log::Warning("Configuration: no heading for the section \"" + std::string(section) + "\"");
        return;
    }
    const float start = view->verticalNormalizedPosition();
    const float end = configlayout::ScrollEnd(heading->rectTransform()->anchoredPosition().y, content->rect().height,
                                              viewport->rect().height);
    // The animation may outlive the view; the handle gives null then and the step does nothing.
    platform::Handle<platform::ScrollRect> target(view);
    // Moves linearly between the two positions by the eased share: from 1.0 to 0.4, a share of 0.5
    // gives 0.7.
    auto a = MakeCallback(kScrollAnimator, kScrollSeconds, [target, start, end](float r) {
        if (platform::ScrollRect* v = target.get()) v->SetVerticalNormalizedPosition(start + (end - start) * configlayout::ScrollEase(r));
    });
    a->uianim = true;
    QueueAnimator(std::move(a), 0.0f, false, false);
}

// Stores the slider's value in the option with this id, then applies what has an immediate effect.
// Unknown ids and missing preferences change nothing.
void UIConfig::ChangeSlider(std::string_view id, float value) {
    ConfigHost* host = ConfigHost::current;
    EnginePrefs* p = host ? host->prefs() : nullptr;
    if (!p) return;
    Guarded("a slider", [&] {
        OptI* opt = SliderOption(*p, id);
        if (!opt) return;
        opt->Set(value);
        for (const VolumeSlider& v : kVolumeSliders) {
            // A category of -1 stops here: "sysvoice" and "music_voice" are stored without
            // touching the mixer.
            if (v.id != id || v.category < 0) continue;
            // Uses the option's value after Set rather than the raw slider value, so the mixer
            // gets what was stored.
            MixerGroups::SetVol(static_cast<MixerGroups::MixerChannel>(v.category), static_cast<float>(opt->value));
        }
        // While the music is not lowered under voices, the voice-time music level follows it.
        if (id == "music" && p->noLowerBgmOnVoice.value_) p->volBgmVoice.Set(static_cast<float>(opt->value));
        // A new text speed shows in the next sample.
        if (id == "textspeed" && fader_ && isActiveAndEnabled()) StartTextSample();
    });
}

// While on, the voice-time music level follows the music level and cannot be set by hand. With
// music at 80 and voice-time music at 40, switching on makes both 80; switching off unlocks the
// slider and leaves it at 80.
void UIConfig::ToggleMuffleMusic(bool noMuffle) {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p) return;
    p->noLowerBgmOnVoice.value_ = noMuffle;
    if (Slider* s = p->volBgmVoice.slide.get()) s->SetInteractable(!noMuffle);
    if (GameObject* rail = Element("music_voice_rail"); auto* image = rail ? rail->GetComponent<platform::Image>() : nullptr)
        image->color = platform::Color(1.0f, 1.0f, 1.0f, noMuffle ? 0.5f : 1.0f);
    if (noMuffle) p->volBgmVoice.Set(static_cast<float>(p->volBgm.value));
}

void UIConfig::SetScaleMode(bool crop) {
    ConfigHost* host = ConfigHost::current;
    EnginePrefs* p = host ? host->prefs() : nullptr;
    if (!p) return;
    // Stored before the host is asked to resize, so the new mode is already in the preferences by
    // then.
    p->screenScaleMode.value = crop ? 1 : 0;
    host->ResizeGameWindow();
}

void UIConfig::OnLanguageSelectStatusChanged(std::string_view element, bool on) {
    // Choosing a language also switches another toggle off; that notification is ignored, so one
    // choice acts once.
    if (!on) return;
    ConfigHost* host = ConfigHost::current;
    if (!host) return;
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        if (element != kLanguageNames[i]) continue;
        const auto lang = static_cast<std::int32_t>(i);
        // Choosing the current language again does not reload anything or restart the sample.
        if (lang == host->language()) return;
        host->SetLanguage(lang);
        sampleSentence_ = kTestStrings[i];
        // A hidden page needs no restart here, because OnEnable starts the sample when it is
        // shown.
        if (isActiveAndEnabled()) StartTextSample();
        return;
    }
    log::Error("Configuration: \"" + std::string(element) + "\" is not a language name.");
}

void UIConfig::SetSelectedLanguage() {
    ConfigHost* host = ConfigHost::current;
    if (!host) return;
    const std::int32_t lang = host->language();
    if (lang < 0 || lang >= 4) return;
    // Set without notice, since this shows the language and must not run the language change.
    if (Toggle* t = ToggleOf(Element(kLanguageNames[static_cast<std::size_t>(lang)]))) t->SetIsOnWithoutNotify(true);
}

void UIConfig::SetConfirmPromptToggleButtons() {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    if (!p) return;
    for (const auto& [prompt, group] : promptGroups()) {
        GameObject* g = Element(group);
        // A group needs both toggles and a stored preference; otherwise its toggles stay as the
        // layout made them.
        if (!g || g->childCount() < 2 || !p->confirmPrompts.count(prompt)) continue;
        const bool ask = p->ConfirmPrompt(prompt);
        // Child 0 means ask and child 1 means do not ask. For a prompt that asks, child 0 goes on
        // and child 1 off; otherwise the other way round. Both are set, as neither change
        // notifies.
        if (Toggle* t = ToggleOf(g->child(ask ? 0 : 1))) t->SetIsOnWithoutNotify(true);
        if (Toggle* t = ToggleOf(g->child(ask ? 1 : 0))) t->SetIsOnWithoutNotify(false);
    }
}

void UIConfig::SaveConfirmPromptOptions() {
    EnginePrefs* p = ConfigHost::current ? ConfigHost::current->prefs() : nullptr;
    // Toggles that never took their values from the preferences would overwrite them with the
    // layout's defaults. The check is repeated here because SettingsWindow calls this directly.
    if (!p || !promptsShown_) return;
    for (const auto& [prompt, group] : promptGroups()) {
        GameObject* g = Element(group);
        Toggle* ask = g && g->childCount() >= 2 ? ToggleOf(g->child(0)) : nullptr;
        auto it = p->confirmPrompts.find(prompt);
        if (!ask || it == p->confirmPrompts.end()) continue;
        // Child 0 alone decides: on means the prompt is shown.
        it->second->Set(ask->isOn());
    }
}

// Returns the stored value itself, so callers write through the pointer. Null without preferences,
// which they have to test for.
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
    const Slider* s = SliderOf(Element("textboxopacity"));
    // The slider counts in percent; without one in the layout the window counts as 75 percent
    // opaque.
    return s ? number::RoundHalfEven(static_cast<double>(s->value())) : 75;
}

void UIConfig::PlaceMarker(std::string_view control, Vector2 at) {
    GameObject* o = Element(control);
    GameObject* circle = o ? o->Find("circle") : nullptr;
    if (circle && circle->rectTransform()) circle->rectTransform()->SetAnchoredPosition(at);
}

namespace {
// Triangle marker coordinates run from its top-left corner; the circle sits at its middle.
Vector2 FromTriangleMiddle(const GameObject* triangle, Vector2 marker) {
    const platform::RectTransform* rt = triangle ? triangle->rectTransform() : nullptr;
    if (!rt) return marker;
    const platform::Rect r = rt->rect();
    // Marker y runs negative downward. In a triangle 225 wide and 193 high, the marker (112.5,
    // -96.5) becomes (0, 0).
    return Vector2(marker.x - r.width / 2.0f, marker.y + r.height / 2.0f);
}
}  // namespace

void UIConfig::SelectTarget(std::int32_t target) {
    const colorpicker::TargetInfo& info = colorpicker::Target(target);  // invalid_argument outside 0..3
    // Set before ShowPreview is called, which uses it to decide between the swatch and the sample
    // text.
    selectedColorTarget_ = info.target;
    const std::int32_t* pref = ColorPreference(info.target);
    if (!pref) return;
    color_ = colorpicker::RgbToHsl(colorpicker::Unpack(static_cast<std::uint32_t>(*pref)));
    // The markers follow the stored colour; nothing is written until the reader moves one.
    ringMarker_ = colorpicker::RingMarker(color_.H);
    triangleMarker_ = colorpicker::TriangleMarker(color_);
    PlaceMarker("ColorRing", ringMarker_);
    PlaceMarker("ColorTriangle", FromTriangleMiddle(Element("ColorTriangle"), triangleMarker_));
    // The ring keeps its own hue for the pad's steps and must learn the new one. Doing so without
    // notice matters: SetHue would lead to UpdateColor and write the colour back after a
    // conversion.
    if (GameObject* o = Element("ColorRing"); auto* ring = o ? o->GetComponent<ColorRing>() : nullptr)
        ring->SetHueWithoutNotify(color_.H);
    if (hueMaterial_) hueMaterial_->SetFloat("_Hue", colorpicker::MaterialHue(color_.H));
    ShowPreview(*pref);
}

void UIConfig::ShowPreview(std::int32_t stored) {
    // The window swatch shows a window colour opaque (its group carries the opacity); the sample
    // text shows a text colour.
    platform::Color c = ColorOf(stored);
    // Judged by the selected target, not by the value, because a packed colour does not tell what
    // it is for.
    if (colorpicker::IsWindowTarget(selectedColorTarget_)) {
        c.a = 1.0f;
        if (GameObject* o = Element("txt_color"); auto* image = o ? o->GetComponent<platform::Image>() : nullptr)
            image->color = c;
    } else if (platform::Text* text = SampleText()) {
        text->SetColor(c);
    }
}

void UIConfig::OnTargetSelectStatusChanged(std::string_view element, bool on) {
    // The toggle being switched off reports too; just the one switched on picks the target.
    if (!on) return;
    for (const colorpicker::TargetInfo& info : colorpicker::Targets()) {
        if (info.element == element) return SelectTarget(static_cast<std::int32_t>(info.target));
    }
    log::Error("Configuration: \"" + std::string(element) + "\" is not a colour target.");
}

void UIConfig::SetHue(float h) {
    // Saturation and lightness stay as they are, so turning the ring keeps the triangle's marker
    // in place while its material takes the new hue.
    color_.H = h;
    ringMarker_ = colorpicker::RingMarker(h);
    PlaceMarker("ColorRing", ringMarker_);
    if (hueMaterial_) hueMaterial_->SetFloat("_Hue", colorpicker::MaterialHue(h));
    UpdateColor();
}

void UIConfig::SetSaturationAndLightness(float s, float l) {
    color_.S = s;
    color_.L = l;
    // The marker is derived from the colour rather than from the pointer, so mouse and pad end at
    // the same place for the same colour.
    triangleMarker_ = colorpicker::TriangleMarker(color_);
    PlaceMarker("ColorTriangle", FromTriangleMiddle(Element("ColorTriangle"), triangleMarker_));
    UpdateColor();
}

// The common end of ring and triangle input: converts the working colour to bytes, writes it to
// the selected preference and shows it.
void UIConfig::UpdateColor() {
    std::int32_t* pref = ColorPreference(selectedColorTarget_);
    if (!pref) return;
    const colorpicker::Rgb rgb = colorpicker::HslToRgb(color_);
    const std::uint8_t r = colorpicker::ChannelByte(rgb.r), g = colorpicker::ChannelByte(rgb.g),
                       b = colorpicker::ChannelByte(rgb.b);
    const bool window = colorpicker::IsWindowTarget(selectedColorTarget_);
    // Window colours take their opacity from the slider, so picking a colour does not reset it;
    // text colours are stored fully opaque.
    const std::uint8_t a = window ? colorpicker::OpacityByte(OpacitySliderValue()) : std::uint8_t{255};
    *pref = static_cast<std::int32_t>(colorpicker::Pack(r, g, b, a));
    ShowPreview(*pref);
}

void UIConfig::ChangeTextboxOpacity() {
    const int v = OpacitySliderValue();
    // Before the label exists, or in a layout without one, the opacity is still applied.
    if (GameObject* o = Element("opacitylabel"); auto* t = o ? o->GetComponentInChildren<platform::Text>(true) : nullptr)
        t->SetText(std::to_string(v));
    SetTextboxOpacity(colorpicker::OpacityByte(v));
}

// One opacity serves the running text window, both stored window colours and the preview group,
// whichever target is selected. The colours keep their other channels; the host and the group take
// a share, so a byte of 191 gives about 0.749.
void UIConfig::SetTextboxOpacity(std::uint8_t byte) {
    if (ConfigHost::current) ConfigHost::current->SetTextWindowOpacity(static_cast<float>(byte) / 255.0f);
    for (auto t : {colorpicker::ColorTarget::NormalWnd, colorpicker::ColorTarget::AlternativeWnd}) {
        if (std::int32_t* pref = ColorPreference(t))
            *pref = static_cast<std::int32_t>(colorpicker::WithAlpha(static_cast<std::uint32_t>(*pref), byte));
    }
    if (GameObject* o = Element("txt_bg"); auto* group = o ? o->GetComponent<platform::CanvasGroup>() : nullptr)
        group->alpha = static_cast<float>(byte) / 255.0f;
}

void UIConfig::ResetTextboxOpacity() {
    const auto byte = static_cast<std::uint8_t>(colorpicker::Targets()[0].defaultValue & 0xFFu);
    // Enough on its own where the layout has no opacity slider; with one, the call below applies
    // the slider's percentage over it.
    SetTextboxOpacity(byte);
    // The slider takes whole numbers: its change applies the rounded percentage.
    if (Slider* s = SliderOf(Element("textboxopacity"))) {
        s->SetValueWithoutNotify(static_cast<float>(colorpicker::OpacityPercent(byte)));
        ChangeTextboxOpacity();
    }
}

void UIConfig::ResetColor() {
    std::int32_t* pref = ColorPreference(selectedColorTarget_);
    if (!pref) return;
    const colorpicker::TargetInfo& info = colorpicker::Target(static_cast<std::int32_t>(selectedColorTarget_));
    *pref = static_cast<std::int32_t>(info.defaultValue);
    // Selecting the same target again reloads the working colour, markers, hue and preview from
    // the restored value.
    SelectTarget(static_cast<std::int32_t>(selectedColorTarget_));
}

// ---- ColorRing

void ColorRing::OnPointerDown(platform::PointerEventData& e) {
    // A press is its own starting point, while a drag passes the point where it began.
    Handle(e.position, e.position);
    platform::Selectable::OnPointerDown(e);
}

void ColorRing::OnDrag(platform::PointerEventData& e) { Handle(e.position, e.pressPosition); }

// Turns both points into offsets from the ring's middle, so the result does not depend on the
// control's pivot. Without a hit the hue stays as it was.
void ColorRing::Handle(Vector2 screen, Vector2 pressScreen) {
    const auto local = LocalOf(gameObject(), screen);
    const auto start = LocalOf(gameObject(), pressScreen);
    if (!local || !start || !SettingsPage) return;
    const Vector2 middle = Middle(gameObject());
    const auto hit = colorpicker::RingAt(*local - middle, *start - middle);
    if (!hit) return;
    Guarded("the hue ring", [&] {
        hue_ = hit->hue;
        SettingsPage->SetHue(hit->hue);
        // After the page's SetHue, which places the marker by hue: the position found for the
        // pointer is the one that stays.
        if (auto* circle = gameObject().Find("circle"); circle && circle->rectTransform())
            circle->rectTransform()->SetAnchoredPosition(hit->marker);
    });
}

void ColorRing::SetHue(float h) {
    hue_ = h;
    if (SettingsPage) Guarded("the hue ring", [&] { SettingsPage->SetHue(h); });
}

void ColorRing::OnSelect() {
    platform::Selectable::OnSelect();
    if (ConfigHost::current) ConfigHost::current->PlayUiSound("sel1");
    // Notes the frame of selection. If Y on the ring selects the triangle in frame 100, the
    // triangle's Update in that frame finds the same number and does not hand the selection
    // straight back.
    lastSelected_ = FrameNow();
}

void ColorRing::Update() {
    if (!SettingsPage || !Selected(gameObject())) return;
    // Full deflection changes the hue by 0.1 per Update, against the stick's sign. The limit below
    // ignores deflections up to about 0.01, so a resting stick does not rewrite the colour.
    const float delta = PadMap::GetAxis("RHorz") * -0.1f;
    if (std::fabs(delta) > 0.001f) SetHue(colorpicker::ClampHue(hue_ + delta));
    if (Triangle && PadMap::GetButton(PadMap::PadButton::Y, true) && FrameNow() != lastSelected_) {
        // The press is captured before the selection moves on, as it has done its work here.
        PadMap::CapturePressedButtons();
        Select(Triangle->gameObject());
    }
}

// ---- ColorTriangle

void ColorTriangle::OnPointerDown(platform::PointerEventData& e) {
    Handle(e.position);
    platform::Selectable::OnPointerDown(e);
}

void ColorTriangle::OnDrag(platform::PointerEventData& e) { Handle(e.position); }

void ColorTriangle::Handle(Vector2 screen) {
    const auto local = LocalOf(gameObject(), screen);
    const platform::RectTransform* rt = gameObject().rectTransform();
    // Without a position or a rectangle the pick is dropped.
    if (!local || !rt) return;
    // From the apex at the bottom middle.
    const platform::Rect r = rt->rect();
    // In a rectangle 225 by 193 with a centred pivot, x starts at -112.5 and y at -96.5, so the
    // local point (0, 0) becomes (0, 96.5).
    HandleLocal(Vector2(local->x - (r.x + r.width / 2.0f), local->y - r.y));
}

// Shared by pointer and pad: both bring a point measured from the apex, which TriangleAt turns
// into saturation and lightness.
void ColorTriangle::HandleLocal(Vector2 fromApex) {
    if (!SettingsPage) return;
    const colorpicker::TriangleHit hit = colorpicker::TriangleAt(fromApex);
    Guarded("the colour triangle", [&] { SettingsPage->SetSaturationAndLightness(hit.S, hit.L); });
}

void ColorTriangle::OnSelect() {
    platform::Selectable::OnSelect();
    if (ConfigHost::current) ConfigHost::current->PlayUiSound("sel1");
    lastSelected_ = FrameNow();
}

void ColorTriangle::Update() {
    if (!SettingsPage || !Selected(gameObject())) return;
    // Up to 8 units per Update in each direction; movement of 0.1 or less on both axes counts as
    // rest.
    const float dx = PadMap::GetAxis("RHorz") * 8.0f, dy = PadMap::GetAxis("RVert") * 8.0f;
    if (std::fabs(dx) > 0.1f || std::fabs(dy) > 0.1f) {
        const Vector2 m = SettingsPage->triangleMarker();
        // Converts from the marker's top-left origin to the apex: the marker (112.5, -193) is the
        // apex itself and gives (0, 0) before the stick's movement is added.
        HandleLocal(Vector2(m.x - 112.5f + dx, m.y + 193.0f + dy));
    }
    if (Ring && PadMap::GetButton(PadMap::PadButton::Y, true) && FrameNow() != lastSelected_) {
        PadMap::CapturePressedButtons();
        Select(Ring->gameObject());
    }
}

// ---- SettingsWindow

void SettingsWindow::CloseWithoutSaving() {
    // Must stay set until the window has been switched off, because OnDisable looks at it to skip
    // the saving.
    m_suppressSave = true;
    // Makes the "Config" page the active one again, whichever tab was open, so the window next
    // opens on it.
    if (platform::GameObject* page = gameObject().Find("Config")) page->SetActive(true);
    gameObject().SetActive(false);
    m_suppressSave = false;
}

void SettingsWindow::OnDisable() {
    ConfigHost* host = ConfigHost::current;
    // A window that was not yet shown has no values worth saving, and without preferences there is
    // nowhere to put them.
    if (m_suppressSave || !shown_ || !host || !host->prefs()) return;
    // The page stores its prompt switches first, whatever order the handlers run in.
    if (auto* page = gameObject().Find("Config")) {
        if (auto* config = page->GetComponent<UIConfig>()) config->SaveConfirmPromptOptions();
    }
    Guarded("saving the settings", [&] {
        // The controls' values go into the preferences before the host saves, or the saved data
        // would lack the latest changes; the host's follow-up comes last. If a step throws, the
        // rest are skipped and the failure is logged.
        PrefContainer::UpdateFromUI();
        host->SaveGlobalData();
        host->AfterConfigClosed();
    });
}

}  // namespace bramble
