#pragma once

// Small behaviours screens attach to their widgets: focus containment, cut-out avoidance,
// button captions from the strings file, outline removal, and sprites per language.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/handle.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "platform/ui/pointer_events.h"
#include "platform/widgets.h"

namespace bramble {

class UIDefine;

// Caption ids: the member names of "button_strings.json".
enum class Label : std::int32_t {
    start, load, _continue, flowchart, extra, system, exit, dialog_resume, dialog_suspend, dialog_resume2,
    dialog_initstand, dialog_initall, dialog_init, dialog_exit, dialog_title, dialog_jump, dialog_nextsel,
    dialog_nextscn, dialog_prevsel, dialog_prevscn, dialog_delete, dialog_swap, dialog_copy, dialog_qsave,
    dialog_overwrite, dialog_load, dialog_save, dialog_saveempty, dialog_vsave
};
std::optional<Label> ParseLabel(std::string_view name);
std::string_view LabelName(Label label);

// Gives a button a caption in the current language and colours it while the pointer is over it.
// The caption follows a language change.
class ButtonLabelController : public platform::Component,
                              public platform::IPointerEnterHandler,
                              public platform::IPointerExitHandler {
public:
    struct Translations {
        std::string en, jp, cn, tc;
        // The member of a language (0 en, 1 jp, 2 cn, 3 tc); another value is an argument error.
        const std::string& GetTranslation(std::int32_t language) const;
    };

    Label LabelID = Label::start;

    // Reads "button_strings.json" (definition lookup list). A member that names no caption id,
    // or whose value is not the four strings, is logged and skipped; a missing or unreadable file
    // leaves no captions (every lookup then fails).
    static void Init();
    // Sets the text to the caption of `id` in the current language; std::out_of_range when the
    // caption is missing.
    static void SetText(Label id, platform::Text& label);
    static bool loaded() { return s_translations.has_value(); }
    static const platform::Color s_hoverColor;

    void Start() override;
    void OnDestroy() override { languageConnection_.Disconnect(); }
    void OnPointerEnter(platform::PointerEventData& e) override;
    void OnPointerExit(platform::PointerEventData& e) override;
    platform::Text* caption() const { return m_label.get(); }

    static void ResetForTests() { s_translations.reset(); }
    static void SetForTests(std::map<Label, Translations> table) { s_translations = std::move(table); }

private:
    static std::optional<std::map<Label, Translations>> s_translations;
    platform::Handle<platform::Text> m_label;
    platform::Connection languageConnection_;
};

// Keeps the pad focus inside the widgets of the screen in front, one last valid widget per screen.
class ContainFocus {
public:
    using ValidateFunc = std::function<bool(std::string_view name)>;
    static bool defvalidate(std::string_view name) { return name.substr(0, 3) == "tab"; }
    static void CheckFocus(const UIDefine& definition, platform::GameObject& screen, platform::GameObject* defobj,
                           const ValidateFunc& validator = nullptr);
    // The last object that validly held the focus on that screen, or nullptr.
    static platform::GameObject* prevobj(const platform::GameObject& screen);
    static void ResetForTests() { prev_.clear(); }

private:
    static std::vector<std::pair<platform::Handle<platform::GameObject>, platform::Handle<platform::GameObject>>> prev_;
};

// Moves an edge-anchored widget sideways out of a display cut-out (only while the UI area fills
// the screen). The cut-outs are converted into UI-area units first.
class AvoidCutouts : public platform::Component {
public:
    AvoidCutouts() = default;
    AvoidCutouts(const AvoidCutouts& other) : platform::Component(other), refX(other.refX) {}

    float refX = 0.0f;
    platform::Event<float> ElementMoved;

    void Start() override;
    void OnDestroy() override { connection_.Disconnect(); }
    void DoAvoidCutouts();

private:
    platform::Connection connection_;
};

// Removes the outline and underlay of a text: every text of one font shares one stripped copy of
// that font's material (texts of other fonts keep their own).
class DisableOutline : public platform::Component {
public:
    std::string fontName;
    std::shared_ptr<platform::Material> fontMaterial;  // the font's shared material
    std::shared_ptr<platform::Material> material;      // the stripped one, set at Awake

    void Awake() override;
    static std::shared_ptr<platform::Material> StrippedMaterial(const std::string& font, const platform::Material& shared);
    static void ResetForTests() { fontMaterials_.clear(); }

private:
    static std::map<std::string, std::shared_ptr<platform::Material>> fontMaterials_;
};

// Shows the current language's sprite on its image.
class LanguageSpecific : public platform::Component {
public:
    std::shared_ptr<platform::Sprite> English, ChineseSimplified, ChineseTraditional, japanese;
    void Start() override { SetSprite(); }
    void SetSprite();
};

struct LanguageSpecificSprite {
    std::shared_ptr<platform::Sprite> Japanese, English, ChineseSimplified, ChineseTraditional;
    // InvalidOperation for the language "none".
    std::shared_ptr<platform::Sprite> LanguageSprite() const;
};

}  // namespace bramble
