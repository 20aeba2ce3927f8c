#pragma once

// The confirm dialog on "confirmgrp" of the confirm screen: a caption in the current language, a
// "don't ask again" checkbox and the buttons "yes" and "no". The screen stack opens it (UIFlow::
// OpenConfirm); the waiting task of the caller reads the answer once it closed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene.h"
#include "prefs/prompt.h"
#include "ui/ui_kit.h"

namespace bramble {

namespace platform {
class Button;
class Text;
class Toggle;
}  // namespace platform

class UIFlow;

class UIConfirm : public platform::Component {
public:
    // The caption of each prompt the system opens.
    static const std::map<Prompt, Label> labels;
    // The checkbox label per language (en, jp, cn, tc).
    static const std::array<std::string_view, 4> skipText;
    // The system voice a prompt plays when shown, or none.
    static std::optional<std::string_view> SysVoiceOf(Prompt message);

    // Finds the widgets by their child names, attaches the answers, sets the pad navigation and
    // deactivates the dialog canvas. Runs once (Start does it when nobody did before).
    void Setup();
    void Start() override { Setup(); }

    // Readies the dialog for `message` before it is shown: the caption, the checkbox label and
    // state, the dialog canvas. False (logged) when the prompt has no caption row or its caption
    // is missing: such a prompt answers no and is not shown.
    bool Prepare(Prompt message);
    // After the dialog was pushed: a skipped prompt answers yes and finishes at once; otherwise
    // the system voice plays, the focus goes to "yes" and the answer is pending.
    void ShowPrompt(Prompt message, bool skipPrompt);
    // Closes the dialog: a pending answer comes from the focused object's parent's name ("1" yes,
    // "0" no); the checkbox switches the prompt off when the answer is yes.
    void PromptFinish();
    // The answer of a scene-bound button (0 no, 1 yes), then finish.
    void ChoiceClick(std::int32_t index);
    void PlaySysVoice(Prompt message);

    void SetUIFlow(UIFlow* flow) { uiflow_ = flow; }

    bool init = false;
    Prompt message = Prompt::dialog_title;
    std::int32_t retval = -1;
    platform::GameObject* uicanvas = nullptr;
    platform::GameObject* grp = nullptr;
    platform::Text* text = nullptr;
    platform::Text* skipLabel = nullptr;
    platform::Button* yesButton = nullptr;
    platform::Button* noButton = nullptr;
    platform::Toggle* skipCheckbox = nullptr;

private:
    UIFlow* flow() const;
    UIFlow* uiflow_ = nullptr;
};

}  // namespace bramble
