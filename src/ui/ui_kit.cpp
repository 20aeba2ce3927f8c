/*
 * Gives widgets their captions, colours, focus, position, font material and language sprites.
 * Captions flow from a JSON file through Init into one static table, which SetText reads for each
 * button at Start and again on each language change, so Init has to run before buttons start if
 * they are to show text at once. CheckFocus and prevobj share a static list pairing a screen with
 * its last valid widget, and the stripped font materials sit in a static map keyed by font name.
 * Cut-out avoidance recomputes from a stored reference x, so it can run any number of times.
 */
#include "ui/ui_kit.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/log.h"
#include "media/assets/file_read.h"
#include "media/assets/util_text.h"
#include "platform/ui/event_system.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

using platform::GameObject;
using platform::Vector2;

namespace {

// The position in this table is the numeric value of the Label, so the order must match the enum
// exactly: index 2 is both "_continue" and Label::_continue. Inserting a label means changing both
// lists at the same place, and the array size here.
constexpr std::array<std::string_view, 29> kLabelNames = {
    "start", "load", "_continue", "flowchart", "extra", "system", "exit", "dialog_resume", "dialog_suspend",
    "dialog_resume2", "dialog_initstand", "dialog_initall", "dialog_init", "dialog_exit", "dialog_title",
    "dialog_jump", "dialog_nextsel", "dialog_nextscn", "dialog_prevsel", "dialog_prevscn", "dialog_delete",
    "dialog_swap", "dialog_copy", "dialog_qsave", "dialog_overwrite", "dialog_load", "dialog_save",
    "dialog_saveempty", "dialog_vsave"};

}  // namespace

// The match is exact and case-sensitive: "exit" gives index 6, while "Exit" gives nullopt.
std::optional<Label> ParseLabel(std::string_view name) {
    for (std::size_t i = 0; i < kLabelNames.size(); ++i) {
        if (kLabelNames[i] == name) return static_cast<Label>(i);
    }
    return std::nullopt;
}

// at() makes a Label value outside the table throw std::out_of_range instead of reading past the
// end.
std::string_view LabelName(Label label) { return kLabelNames.at(static_cast<std::size_t>(label)); }

// ---- ButtonLabelController ----

std::optional<std::map<Label, ButtonLabelController::Translations>> ButtonLabelController::s_translations;
const platform::Color ButtonLabelController::s_hoverColor{0.1f, 0.57f, 0.6f, 1.0f};

// The reference points into the caption table, so it must not be kept across a call to Init, which
// discards that table.
const std::string& ButtonLabelController::Translations::GetTranslation(std::int32_t language) const {
    switch (language) {
        case 0: return en;
        case 1: return jp;
        case 2: return cn;
        case 3: return tc;
        default: throw std::invalid_argument("No caption for language " + std::to_string(language));
    }
}

void ButtonLabelController::Init() {
    // Dropped before reading, so a failed reload leaves no captions rather than those of an
    // earlier load.
    s_translations.reset();
    const auto bytes = FileReadAll("button_strings.json", AssetIO::SubDir::ext);
    if (!bytes) {
        log::Warning("button_strings.json not found; buttons have no captions.");
        return;
    }
    // The final false turns parse exceptions off; a syntax error yields a discarded value, which
    // the next check catches.
    nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        log::Error("button_strings.json is not a JSON object; buttons have no captions.");
        return;
    }
    // Built aside and published only at the end. A valid object whose entries were all skipped
    // still publishes an empty table, so loaded() is then true although each lookup fails.
    std::map<Label, Translations> table;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::optional<Label> id = ParseLabel(it.key());
        if (!id) {
            log::Warning("button_strings.json: unknown caption \"" + it.key() + "\" skipped");
            continue;
        }
        const nlohmann::json& v = it.value();
        // The presence check must come before v[lang]: v is const, and indexing a const object by
        // a missing key is not allowed.
        auto member = [&](const char* lang) -> std::optional<std::string> {
            if (!v.is_object() || !v.contains(lang) || !v[lang].is_string()) return std::nullopt;
            return v[lang].get<std::string>();
        };
        auto en = member("en"), jp = member("jp"), cn = member("cn"), tc = member("tc");
        if (!en || !jp || !cn || !tc) {
            log::Warning("button_strings.json: caption \"" + it.key() + "\" lacks one of en, jp, cn, tc; skipped");
            continue;
        }
        table[*id] = Translations{*en, *jp, *cn, *tc};
    }
    s_translations = std::move(table);
}

// Both lookups and the language choice can throw before the label is touched, so on failure it
// keeps its previous text.
void ButtonLabelController::SetText(Label id, platform::Text& label) {
    if (!s_translations) throw std::out_of_range("No button captions are loaded.");
    auto it = s_translations->find(id);
    if (it == s_translations->end()) throw std::out_of_range("No caption for \"" + std::string(LabelName(id)) + "\".");
    label.SetText(it->second.GetTranslation(UtilText::CurrentLanguage()));
}

void ButtonLabelController::Start() {
    GameObject& text = scene().CreateUIObject("text", &gameObject());
    text.rectTransform()->SetAnchoredPosition(Vector2(0, 0));
    platform::Text& t = text.AddComponent<platform::Text>();
    t.SetColor(platform::Color::black());
    m_label = &t;
    // A missing caption must not leave Start early, because the connection below still has to be
    // made; a later language change can then fill the text in.
    try {
        SetText(LabelID, t);
    } catch (const std::exception& e) {
        log::Warning(e.what());
    }
    // The handler captures this, which is why OnDestroy disconnects it.
    languageConnection_ = UIEnvironment::LanguageChanged.Connect([this] {
        if (platform::Text* label = m_label.get()) {
            try {
                SetText(LabelID, *label);
            } catch (const std::exception& e) {
                log::Warning(e.what());
            }
        }
    });
}

void ButtonLabelController::OnPointerEnter(platform::PointerEventData&) {
    if (platform::Text* t = m_label.get()) t->SetColor(s_hoverColor);
}

void ButtonLabelController::OnPointerExit(platform::PointerEventData&) {
    if (platform::Text* t = m_label.get()) t->SetColor(platform::Color::black());
}

// ---- ContainFocus ----

std::vector<std::pair<platform::Handle<GameObject>, platform::Handle<GameObject>>> ContainFocus::prev_;

// Returns nullptr both for a screen without an entry and for one whose remembered widget no longer
// exists.
GameObject* ContainFocus::prevobj(const GameObject& screen) {
    for (const auto& [s, o] : prev_) {
        if (s.get() == &screen) return o.get();
    }
    return nullptr;
}

// Acts only for the screen on top of the flow, so a covered screen cannot pull the focus away from
// the one in front. If the focus is on one of the definition's widgets it is remembered and left
// alone.
void ContainFocus::CheckFocus(const UIDefine& definition, GameObject& screen, GameObject* defobj,
                              const ValidateFunc& validator) {
    const UIFlow* flow = UIFlow::current();
    if (!flow || flow->top() != &screen) return;
    platform::EventSystem* es = platform::EventSystem::current();
    if (!es) return;
    const ValidateFunc& marks = validator ? validator : ValidateFunc(defvalidate);
    GameObject* focused = es->currentSelectedGameObject();
    for (const auto& e : definition.subobj) {
        GameObject* o = e->obj.get();
        if (o && o == focused) {
            // Removing this screen's old entry before adding the new one keeps one entry per
            // screen; entries whose screen has gone are cleared in the same pass.
            std::erase_if(prev_, [&](const auto& p) { return p.first.get() == &screen || !p.first; });
            prev_.emplace_back(platform::Handle<GameObject>(screen), platform::Handle<GameObject>(o));
            return;
        }
        if (focused && marks(focused->name())) break;
    }
    // The remembered widget is used only while it is active in the hierarchy; a hidden or
    // destroyed one gives way to the default object.
    GameObject* last = prevobj(screen);
    if (last && last->activeInHierarchy()) {
        es->SetSelectedGameObject(last);
    } else {
        es->SetSelectedGameObject(defobj);
    }
}

// ---- AvoidCutouts ----

void AvoidCutouts::Start() {
    // Taken before the first adjustment. Later runs start from refX and not from the current
    // position, so repeated shifts do not add up.
    if (platform::RectTransform* rt = gameObject().rectTransform()) refX = rt->anchoredPosition().x;
    connection_ = UIEnvironment::CheckForCutoutPositions.Connect([this] { DoAvoidCutouts(); });
    DoAvoidCutouts();
}

void AvoidCutouts::DoAvoidCutouts() {
    platform::RectTransform* rt = gameObject().rectTransform();
    if (!rt) return;
    float newX = refX;
    const float y = rt->anchoredPosition().y;
    const Vector2 area = UIEnvironment::uiAreaSize;
    // y is an offset from the top of the area: with height 1080, y = -100 and a widget 80 high,
    // top is 980 and bottom is 900.
    const float top = std::trunc(area.y + y);
    const float bottom = std::trunc(top - rt->rect().height);
    if (UIEnvironment::scaleMode == 1 && UIEnvironment::cutouts) {
        const Vector2 screen = UIEnvironment::screenSize;
        // Scales screen units to UI units: an area 1920 wide on a screen 2400 wide gives 0.8, so a
        // cut-out of 100 becomes 80. An unset screen size gives 1 and avoids dividing by zero.
        const float sx = screen.x > 0 ? area.x / screen.x : 1.0f;
        const float sy = screen.y > 0 ? area.y / screen.y : 1.0f;
        const bool rightSide = rt->pivot().x >= 0.5f;
        const float half = std::floor(area.x / 2);
        for (const platform::Rect& c : UIEnvironment::cutouts()) {
            // The cut-out in UI-area units.
            const platform::Rect u(c.x * sx, c.y * sy, c.width * sx, c.height * sy);
            const bool onRight = u.x >= half;
            if (onRight != rightSide) continue;
            // Skips cut-outs entirely above or below the widget; one that just touches an edge
            // still counts.
            if (u.yMin() > top || u.yMax() < bottom) continue;
            // The shift is inward: with a cut-out 80 wide, refX 40 on the left becomes 120, and
            // -40 on the right becomes -120. The first match ends the search, so widths are not
            // summed.
            newX += onRight ? -u.width : u.width;
            break;
        }
    }
    // Also runs when nothing overlaps, which brings the widget back to refX once a cut-out no
    // longer applies.
    rt->SetAnchoredPosition(Vector2(newX, y));
    ElementMoved.InvokeGuarded(newX);
}

// ---- DisableOutline ----

std::map<std::string, std::shared_ptr<platform::Material>> DisableOutline::fontMaterials_;

// The first call for a font decides its stripped material; later calls return that one and ignore
// the material passed in.
std::shared_ptr<platform::Material> DisableOutline::StrippedMaterial(const std::string& font,
                                                                     const platform::Material& shared) {
    auto it = fontMaterials_.find(font);
    if (it != fontMaterials_.end()) return it->second;
    // Works on a copy, so texts that use the font's shared material keep their outline.
    auto m = std::make_shared<platform::Material>(shared);
    m->SetFloat("_OutlineWidth", 0.0f);
    m->DisableKeyword("UNDERLAY_ON");
    fontMaterials_.emplace(font, m);
    return m;
}

void DisableOutline::Awake() {
    if (fontMaterial) material = StrippedMaterial(fontName, *fontMaterial);
}

// ---- LanguageSpecific ----

void LanguageSpecific::SetSprite() {
    auto* im = gameObject().GetComponent<platform::Image>();
    if (!im) return;
    std::shared_ptr<platform::Sprite> s;
    switch (UtilText::CurrentLanguage()) {
        case 0: s = English; break;
        case 1: s = japanese; break;
        case 2: s = ChineseSimplified; break;
        case 3: s = ChineseTraditional; break;
        default: break;
    }
    // A language without a sprite leaves the image as it is.
    if (!s) return;
    // Has to precede the overwrite: it saves the image's initial sprite as the Japanese one, so a
    // later switch back to language 1 can restore it.
    if (!japanese) japanese = im->sprite;
    im->sprite = s;
    im->SetNativeSize();
}

// Unlike SetSprite, an unknown language throws here, while a known one may return an empty pointer
// if its sprite was not assigned.
std::shared_ptr<platform::Sprite> LanguageSpecificSprite::LanguageSprite() const {
    switch (UtilText::CurrentLanguage()) {
        case 0: return English;
        case 1: return Japanese;
        case 2: return ChineseSimplified;
        case 3: return ChineseTraditional;
        default: throw InvalidOperation("No sprite for the language none.");
    }
}

}  // namespace bramble
