#pragma once

// The in-game text window (on "AdvWndGrp"), its choice menu, and the line it shows.
//
// Lines appear at once: the per-character fade-in, fonts, colours and layout come later. Every
// shown line reaches the text sink (speaker and message in the current language and in their
// language-split form), so a headless run can print the story.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/transform.h"

namespace bramble {

namespace platform {
class CanvasGroup;
class Text;
}  // namespace platform

class UIFlow;
class UIAdv;

// The choice menu: up to three items on the choice screen object.
class AdvChoice {
public:
    struct ChoiceItem {
        platform::GameObject* obj = nullptr;     // "choice" + N
        platform::GameObject* objtx = nullptr;   // its child "text"
        platform::GameObject* objstamp = nullptr;  // its child "selected"
        platform::Text* tx = nullptr;
    };

    // Finds the items under `grp` and hides the menu.
    AdvChoice(UIAdv& owner, platform::GameObject* grp);

    // Shows the choices: mplist[0] when it has fewer than two entries, else the current
    // language's list. An empty list or one of more than three texts throws
    // std::invalid_argument and leaves the menu as it was.
    void ShowMenu(const std::vector<std::vector<std::string>>& mplist, std::optional<std::string> id);
    void HideMenu();
    // Takes choice idx: the host stores it and marks it read, the menu hides, the story goes on.
    void MakeChoice(std::int32_t idx);
    void ReapplyText();
    bool active() const;

    // The texts now shown (empty when hidden) and the menu's id.
    const std::vector<std::string>& shownTexts() const { return shown_; }
    const std::optional<std::string>& menuid() const { return menuid_; }
    const std::array<ChoiceItem, 3>& items() const { return items_; }

private:
    UIAdv& owner_;
    platform::GameObject* grp_;
    std::array<ChoiceItem, 3> items_{};
    std::optional<std::string> menuid_;
    std::vector<std::vector<std::string>> txcopy_;
    std::vector<std::string> shown_;
};

class UIAdv : public platform::Component {
public:
    enum class Type : std::int32_t { Default = 0, AlternativePerspective = 1 };

    // What the text window asks of the engine. Defaults do nothing.
    class Host {
    public:
        virtual ~Host() = default;
        // The story continues after a choice (the engine's click).
        virtual void ClickADV(bool /*checkAdvVis*/) {}
        // A choice was taken: store idx where scripts read it and mark it read under menuid.
        virtual void ChoiceMade(std::int32_t /*idx*/, const std::optional<std::string>& /*menuid*/) {}
        virtual void StopAuto() {}
        virtual void StopSkipping() {}
    };

    // One shown line.
    struct ShownLine {
        std::string speaker;     // current language; empty when the line has no speaker
        std::string message;     // current language
        std::string speakerRaw;  // as given (language-split form)
        std::string messageRaw;
    };
    using TextSink = std::function<void(const ShownLine&)>;

    UIAdv();
    ~UIAdv() override;
    UIAdv(const UIAdv&) = delete;  // its choice menu refers back to it: not clonable

    void SetHost(Host* host) { host_ = host; }
    Host* host() const { return host_; }
    void SetUIFlow(UIFlow* flow) { uiflow_ = flow; }
    UIFlow* uiflow() const { return uiflow_; }

    // Set-up on the component's object: finds "AdvCanvas" (with its canvas group), "ADVTEXT",
    // "NAMETEXT", "NameGrp", the child "window", the choice screen; hides the window (forced),
    // empties the last line and clears the text. Called once by the engine; Start does it when
    // the engine has not.
    void InitUI();
    void Start() override;

    // Shows one line (message, speaker), both in language-split form.
    void ShowText(std::string_view txin, std::string_view dispnamein);
    // Empties the message, hides the click glyph and the choice menu.
    void ClearText();
    // Shows the last line again at once (after a language change).
    void ReapplyText();

    // Shows the window unless it was hidden by force and obeyForced is set; returns whether it
    // is shown. Fades are not built yet: at once.
    bool AdvGrp_Show(bool obeyForced, bool fade);
    void AdvGrp_Hide(bool forced, bool fade);
    void AdvGrp_ToggleVis();
    void NameGrp_Hide(std::int32_t mode);

    Type BgType() const { return type_; }
    void SetBgType(Type type) { type_ = type; }
    float Opacity() const { return opacity_; }
    void SetOpacity(float alpha);
    void ChangeFont(std::int32_t id) { font_ = id; }
    std::int32_t font() const { return font_; }

    void ShowClickAnim() { clickAnimShown_ = true; }
    void HideClickAnim() { clickAnimShown_ = false; }
    bool clickAnimShown() const { return clickAnimShown_; }

    // Per-frame work of the window's controls (nothing yet).
    void FrameProcesses() {}
    // The auto-mode wait indicator starts.
    void AutoWaitStarted() { autoWaitIndicator_ = true; }
    bool autoWaitIndicator() const { return autoWaitIndicator_; }

    // The message now shown (empty after ClearText), in the current language.
    const std::string& advtext() const { return message_; }
    // The whole message is shown (lines appear at once until the fade-in exists).
    bool textFullyShown() const { return fullyShown_; }
    platform::GameObject* advcanvas() const { return advcanvas_; }
    platform::CanvasGroup* advcanvasgrp() const { return advcanvasgrp_; }
    // The window is shown: its canvas is active.
    bool shown() const;

    // The last line as given: [0] speaker, [1] message.
    const std::array<std::string, 2>& histtmp() const { return histtmp_; }
    const std::optional<ShownLine>& lastLine() const { return lastLine_; }
    void SetTextSink(TextSink sink) { sink_ = std::move(sink); }

    AdvChoice& choice();
    bool hasChoice() const { return choice_.has_value(); }

    bool advHideForced = false;
    bool speakerThumbNormallyShown = false;

private:
    Host* host_ = nullptr;
    UIFlow* uiflow_ = nullptr;
    bool initDone_ = false;
    platform::GameObject* advcanvas_ = nullptr;
    platform::CanvasGroup* advcanvasgrp_ = nullptr;
    platform::GameObject* namegrp_ = nullptr;
    platform::Text* advtextWidget_ = nullptr;
    platform::Text* nametextWidget_ = nullptr;
    platform::CanvasGroup* bggrp_ = nullptr;
    std::optional<AdvChoice> choice_;
    std::array<std::string, 2> histtmp_{};
    std::optional<ShownLine> lastLine_;
    TextSink sink_;
    std::string message_;
    bool fullyShown_ = false;
    bool clickAnimShown_ = false;
    bool autoWaitIndicator_ = false;
    Type type_ = Type::Default;
    float opacity_ = 1.0f;
    std::int32_t font_ = 0;
};

}  // namespace bramble
