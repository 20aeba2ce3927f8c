/*
 * Runs a yes/no dialog whose widgets are found by child path under its own object. Prepare fills
 * in the caption and checkbox and turns the canvas on; ShowPrompt then answers at once or leaves
 * the answer pending; the buttons store an answer and call PromptFinish, which closes the screen
 * through the UIFlow. retval carries the answer between these steps: 1 yes, 0 no, -1 pending.
 * Prepare runs Setup itself, while ShowPrompt relies on Setup having run, since yesButton is null
 * before that.
 */
#include "ui/ui_confirm.h"

#include <exception>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "ui/ui_define.h"
#include "ui/ui_flow.h"

namespace bramble {

// A prompt without a row here makes Prepare return false, so a new prompt needs one. Prompts may
// share a caption, as dialog_load and dialog_qload do.
const std::map<Prompt, Label> UIConfirm::labels = {
    {Prompt::dialog_rewrite, Label::dialog_overwrite},
    {Prompt::dialog_load, Label::dialog_load},
    {Prompt::dialog_title, Label::dialog_title},
    // The other prompts the screens open.
    {Prompt::dialog_qload, Label::dialog_load},
    {Prompt::dialog_qsave, Label::dialog_qsave},
    {Prompt::dialog_save, Label::dialog_save},
    {Prompt::dialog_sceanjump, Label::dialog_jump},
    {Prompt::dialog_nextselect, Label::dialog_nextsel},
    {Prompt::dialog_nextscean, Label::dialog_nextscn},
    {Prompt::dialog_prevselect, Label::dialog_prevsel},
    {Prompt::dialog_prevscean, Label::dialog_prevscn},
    {Prompt::dialog_delete, Label::dialog_delete},
    {Prompt::dialog_change, Label::dialog_swap},
    {Prompt::dialog_copy, Label::dialog_copy},
    {Prompt::dialog_chreset, Label::dialog_initstand},
    {Prompt::dialog_systemallreset, Label::dialog_initall},
    {Prompt::dialog_systemreset, Label::dialog_init},
    {Prompt::dialog_end, Label::dialog_exit},
};

// Prepare indexes this with UtilText::CurrentLanguage(), so the order of the entries matters.
const std::array<std::string_view, 4> UIConfirm::skipText = {
    "Don't ask next time", "次回から表示しない", "下次不再显示", "下次不再顯示"};

std::optional<std::string_view> UIConfirm::SysVoiceOf(Prompt message) {
    switch (message) {
        case Prompt::dialog_title: return "titleback";
        case Prompt::dialog_rewrite: return "save";
        case Prompt::dialog_load: return "load";
        default: return std::nullopt;
    }
}

namespace {

// Gives null for a null parent, an unknown path or an absent component, which is why each widget
// is tested before use.
template <class T>
T* Child(platform::GameObject* parent, std::string_view path) {
    platform::GameObject* o = parent ? parent->Find(path) : nullptr;
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// A flow set through SetUIFlow wins over the current one; the result can still be null.
UIFlow* UIConfirm::flow() const { return uiflow_ ? uiflow_ : UIFlow::current(); }

void UIConfirm::Setup() {
    if (init) return;
    // Set before the work so that Start after Prepare does not connect the answers twice; a click
    // would then run PromptFinish twice.
    init = true;
    grp = &gameObject();
    uicanvas = grp->parent();
    text = Child<platform::Text>(grp, "text");
    yesButton = Child<platform::Button>(grp, "yes");
    noButton = Child<platform::Button>(grp, "no");
    skipCheckbox = Child<platform::Toggle>(grp, "skipcheckbox");
    skipLabel = Child<platform::Text>(grp, "skipcheckbox/label");
    retval = -1;
    if (yesButton) {
        UIDefine::AssignBtnAction(yesButton->gameObject(), [this] {
            retval = 1;
            PromptFinish();
        });
        UIDefine::AssignSfx(yesButton->gameObject(), std::string("ok1"));
    }
    if (noButton) {
        UIDefine::AssignBtnAction(noButton->gameObject(), [this] {
            retval = 0;
            PromptFinish();
        });
        UIDefine::AssignSfx(noButton->gameObject(), std::string("cancel"));
    }
    // "skipcheckbox" names itself as its right neighbour, so moving right from it keeps the focus
    // there.
    if (noButton && skipCheckbox) {
        noButton->navigation.mode = platform::Selectable::Navigation::Mode::Explicit;
        noButton->navigation.selectOnRight = &skipCheckbox->gameObject();
        if (yesButton) noButton->navigation.selectOnLeft = &yesButton->gameObject();
        skipCheckbox->navigation.mode = platform::Selectable::Navigation::Mode::Explicit;
        skipCheckbox->navigation.selectOnLeft = &noButton->gameObject();
        skipCheckbox->navigation.selectOnRight = &skipCheckbox->gameObject();
    }
    if (uicanvas) uicanvas->SetActive(false);
}

bool UIConfirm::Prepare(Prompt prompt) {
    Setup();
    auto row = labels.find(prompt);
    if (row == labels.end()) {
        log::Error("The prompt " + std::string(PromptName(prompt)) + " has no caption; it answers no");
        return false;
    }
    try {
        if (text) ButtonLabelController::SetText(row->second, *text);
    } catch (const std::exception& e) {
        log::Error("The prompt " + std::string(PromptName(prompt)) + " cannot show its caption (" + e.what() +
                   "); it answers no");
        return false;
    }
    const std::int32_t lang = UtilText::CurrentLanguage();
    // A language outside 0..3, such as -1, takes entry 0, the English label.
    if (skipLabel) skipLabel->SetText(std::string(skipText[lang >= 0 && lang < 4 ? static_cast<std::size_t>(lang) : 0]));
    // Clears the tick left from the previous prompt without running the toggle's handlers.
    if (skipCheckbox) skipCheckbox->SetIsOnWithoutNotify(false);
    if (uicanvas) uicanvas->SetActive(true);
    message = prompt;
    return true;
}

void UIConfirm::ShowPrompt(Prompt prompt, bool skipPrompt) {
    message = prompt;
    // With the answer already 1, PromptFinish skips its look at the focus; no voice plays.
    if (skipPrompt) {
        retval = 1;
        PromptFinish();
        return;
    }
    PlaySysVoice(prompt);
    if (platform::EventSystem* es = platform::EventSystem::current(); es && yesButton)
        es->SetSelectedGameObject(&yesButton->gameObject());
    retval = -1;
}

void UIConfirm::PromptFinish() {
    platform::EventSystem* es = platform::EventSystem::current();
    // Only a pending answer looks at the focus. A focused object under a parent named "1_x" gives
    // 1, under "0_x" gives 0; with another name the answer stays -1 and the screen still closes.
    if (retval < 0 && es) {
        if (platform::GameObject* focused = es->currentSelectedGameObject()) {
            const platform::GameObject* parent = focused->parent();
            const std::string name = parent ? parent->name() : std::string();
            retval = !name.empty() && name[0] == '1' ? 1 : !name.empty() && name[0] == '0' ? 0 : -1;
        }
    }
    // Only a yes switches the prompt off: a reader who said no is asked again next time.
    if (skipCheckbox && skipCheckbox->isOn() && retval == 1) {
        if (UIFlow* f = flow(); f && f->host()) f->host()->DisablePrompt(message);
    }
    if (UIFlow* f = flow()) f->ReturnScreen(false);
}

void UIConfirm::ChoiceClick(std::int32_t index) {
    // A negative index counts as pending in PromptFinish, which then asks the focus.
    retval = index;
    PromptFinish();
}

void UIConfirm::PlaySysVoice(Prompt prompt) {
    const auto voice = SysVoiceOf(prompt);
    UIFlow* f = flow();
    if (voice && f && f->host()) f->host()->PlaySysVoice(*voice);
}

}  // namespace bramble
