#pragma once

// The in-game text window (on "AdvWndGrp"), its choice menu, and the line it shows.
//
// A line shows with its name plate, in the read or unread colour, in the font of the reader's
// language (English shrunk step by step to fit), and fades in piece by piece (TextFader). Every
// shown line reaches the text sink (speaker and message in the current language and in their
// language-split form), so a headless run can print the story.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/scene.h"
#include "platform/transform.h"
#include "screens/adv_choice.h"
#include "screens/text_fader.h"
#include "ui/mouse_gestures.h"
#include "ui/ui_define.h"

namespace bramble {

namespace platform {
class CanvasGroup;
class Font;
class Image;
class Button;
class Text;
}  // namespace platform

class ImageObj;
class ObjTiming;

class UIFlow;
class UIAdv;

class FrameseqSprite;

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
        // A menu with this id is shown: its read record exists from now on.
        virtual void ChoiceShown(const std::optional<std::string>& /*menuid*/) {}
        virtual void StopAuto() {}
        virtual void StopSkipping() {}
        // Preferences the window reads: text speed 0..100; colours 0xRRGGBBAA held as signed
        // integers (the message's for read and unread lines, the window's normal and
        // alternative colours); whether a choice stops auto mode and skipping.
        virtual std::int32_t TextSpeed() const { return 60; }
        virtual std::int32_t TextColour(bool /*read*/) const { return -1; }
        virtual std::int32_t WindowColour(bool /*alternative*/) const { return -1; }
        virtual bool StopAutoPostChoice() const { return true; }
        virtual bool StopSkipPostChoice() const { return true; }
        virtual bool Skipping() const { return false; }
        // The running script's current line was read before.
        virtual bool LineHasRead() const { return false; }
        // The engine's text wait becomes `timer` (a fade-in animator's own timer) while `life`
        // lasts; once it expires the wait counts as ended.
        virtual void SetTextWait(ObjTiming* /*timer*/, std::weak_ptr<void> /*life*/) {}

        // The window's controls (its buttons, keys, wheel, pad and swipe).
        virtual void ToggleAutoMode() {}
        virtual void ToggleSkipMode() {}
        virtual void QuickSave() {}
        virtual void QuickVBookmark() {}
        // target: the script's jump conditions (Choice 1, Scene 2, or both).
        virtual void JumpToPrev(std::int32_t /*target*/) {}
        virtual void JumpToNext(std::int32_t /*target*/) {}
        virtual void UserInputClick() {}
        // 0 off, above 0 on.
        virtual std::int32_t SkipMode() const { return 0; }
        virtual bool AutoMode() const { return false; }
        virtual bool SkipAll() const { return false; }
        // A single script runs alone (a replay): nothing is saved, loaded or jumped to.
        virtual bool ScriptRunSingle() const { return false; }
        // The auto-mode wait's progress 0..1 while its timer exists.
        virtual std::optional<float> AutoWaitProgress() const { return std::nullopt; }
        // Voice slot 0..7 (channels 2 to 9).
        struct VoiceState {
            bool targetActive = false;
            bool playing = false;
            float pos = 0.0f;
            float length = 0.0f;
            std::string file;
        };
        virtual VoiceState Voice(std::int32_t /*slot*/) const { return {}; }
        // Plays `file` again on voice slot `slot` through the voice operation.
        virtual void PlayVoice(const std::string& /*file*/, std::int32_t /*slot*/) {}
        virtual bool SysMenuVisible() const { return false; }
        virtual bool ModePanelVisible() const { return false; }
        // The window definition was read again for another language.
        virtual void WindowReloaded() {}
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

    // Shows one line (message, speaker), both in language-split form: the window shows (even
    // when hidden by force), the name plate shows when the speaker is not empty, and the message
    // fades in (at once while skipping).
    void ShowText(std::string_view txin, std::string_view dispnamein);
    // Ends the running line's fade-in at once (the whole line shows, the text wait ends).
    void FinishReveal() {
        if (fader_) fader_->Finish();
    }
    // Empties the message, hides the click glyph and the choice menu.
    void ClearText();
    // Shows the last line again (after a language change); a choice menu that was showing shows
    // again and a window hidden by force stays hidden.
    void ReapplyText();

    // The message as shown: "--" an em dash, a written backslash-n a line break, a narrow space
    // after each italic run, "<T 0>" removed.
    static std::string PrepTextTags(std::string_view text);
    // The font of the reader's language with its size and spacing (the Japanese font gets the
    // scene's own values back).
    void ReinitLangFont();
    // ReinitLangFont, the text set; in English shrunk step by step until it fits maxtextheight.
    // Returns the step that fitted (0 when no shrinking was needed or done, 7 at the last step).
    int EnsureTextFit(const std::string& text);
    // The English fit steps: font size and character spacing.
    struct FitStep {
        int fontSize;
        float spacing;
    };
    static const std::array<FitStep, 8> kFitSteps;

    // Shows the window unless it was hidden by force and obeyForced is set; returns whether it
    // is shown (or fading in).
    bool AdvGrp_Show(bool obeyForced, bool fade);
    void AdvGrp_Hide(bool forced, bool fade);
    void AdvGrp_ToggleVis();
    void AdvGrp_Fade(bool fadein, bool showSpeaker);
    void NameGrp_Hide(std::int32_t mode);

    Type BgType() const { return type_; }
    // The window kind: the window picture takes the RGB of the alternative or the normal window
    // colour preference.
    void SetBgType(Type type);
    // The window opacity (the alpha of the window picture's group).
    float Opacity() const { return opacity_; }
    void SetOpacity(float alpha);
    // The message widget takes font `id` of `fonts` (0 Chinese, 1 English, 2 Japanese).
    void ChangeFont(std::int32_t id);
    std::int32_t font() const { return font_; }
    // 0xRRGGBBAA held as a signed integer, split into bytes without sign extension.
    static platform::Color ColorFromInt(std::int32_t rgba);

    void ShowClickAnim();
    void HideClickAnim();
    bool clickAnimShown() const { return clickAnimShown_; }
    // The click glyph and the speaker thumbnail layers of the engine (null: none).
    void SetClickAnim(ImageObj* clickanim) { clickanim_ = clickanim; }
    void SetSpeakerThumb(ImageObj* thumb) { speakerThumb_ = thumb; }
    // Places the speaker thumbnail and the click glyph for a UI area of w x h reference units.
    void UIAreaSizeChanged(float w, float h);
    static float ClickGlyphY(float w, float h);

    // Per-frame work in game: the pad, the keys and wheel, the choice menu's highlight, the
    // voice meter and the swipe gesture (only while the window is shown).
    void FrameProcesses();

    // The window's definition "window.csv": read once (InitUI), its elements bound to their
    // actions. A missing definition is logged and a plain window is built instead; one without
    // the "skip" or "auto" indicator is logged and the indicators stay unbound.
    void ReadWindowDefinition();
    // The language reload of the definition: the line and the fonts again.
    void ReinitUI();
    // The window's children follow the bottom edge of a screen of another shape.
    void AdjustForAspectRatio();
    // The speaker thumbnail's lower cut-off for the screen (pixels).
    void MaskSpeakerThumbnail();
    float speakerThumbCutoff() const { return speakerThumbCutoff_; }
    void OpenMenu(bool open);
    void ToggleMenu();
    void MoveMenuGrp(float menubtnx);
    bool menuOpen() const;
    void AdvOpenBacklog();
    void AdvOpenFlowchart();
    void AdvOpenModePanel();
    void AdvHideModePanel();
    void AdvOpenSysMenu();
    void AdvHideSysMenu();
    void ReplayVoice();
    // The current line is read, or the skip-all preference is on.
    bool CanSkip() const;
    // The pad, keys and wheel of this frame while the game screen is on top.
    void PadInput();
    void RawInput();
    // Voice meter.
    void VoiceStarted();
    void VoiceEnded();
    void ShowVoiceProgress();
    void HideVoiceProgress();
    void DisableVoiceProgress();
    void UpdateVoiceProgress();
    float voiceProgressFill() const;
    bool voicePlaying = false;
    bool voiceProgressShown = false;
    // showProgressMeter: a constant, off on this system.
    bool showProgressMeter = false;
    // The definition's elements (null before InitUI or when it could not be read).
    UIDefine* windowDefinition() const { return uid_.get(); }
    platform::GameObject* menugrp() const { return menugrp_; }
    platform::GameObject* skipicon() const { return skipicon_; }
    platform::GameObject* autoicon() const { return autoicon_; }
    platform::GameObject* voiceProgressGroup() const { return voiceProgressGroup_; }
    MouseGestures& gestures() { return gestures_; }
    // The auto-mode wait starts: the meter shows the wait.
    void AutoWaitStarted();
    bool autoWaitIndicator() const { return autoWaitIndicator_; }

    // The message now shown (empty after ClearText), in the current language.
    const std::string& advtext() const { return message_; }
    // The whole message is shown (the fade-in has ended, or the line was set at once).
    bool textFullyShown() const;
    const TextFader* fader() const { return fader_.get(); }
    platform::Text* messageWidget() const { return advtextWidget_; }
    platform::Text* nameWidget() const { return nametextWidget_; }
    platform::GameObject* namegrp() const { return namegrp_; }
    // The three fonts (0 Chinese, 1 English, 2 Japanese); null entries when none is installed.
    std::array<std::shared_ptr<platform::Font>, 3> fonts;
    // The message height the English fit keeps below.
    float maxtextheight = 200.0f;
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

    // The backlog was asked for from this window and not yet opened; taking it clears it.
    bool TakeBacklogRequest() {
        const bool was = reqBacklog;
        reqBacklog = false;
        return was;
    }

    bool advHideForced = false;
    bool reqBacklog = false;
    bool speakerThumbNormallyShown = false;
    // The animators of the window's fades.
    static constexpr float kFadeTime = 0.17f;

private:
    void BindWindowElements();
    void BuildPlainWindow();
    void GetSkipAutoSprites();
    void SetupControls();
    void SetLabel(platform::Image* sprite);
    void AdvBtn_Update();

    std::unique_ptr<UIDefine> uid_;
    platform::GameObject* menugrp_ = nullptr;
    platform::Image* menubtn_ = nullptr;
    platform::Image* closebtn_ = nullptr;
    platform::Button* skipbtn_ = nullptr;
    platform::GameObject* skipicon_ = nullptr;
    platform::GameObject* autoicon_ = nullptr;
    platform::Image* voiceProgressLabel_ = nullptr;
    platform::GameObject* voiceProgressGroup_ = nullptr;
    platform::Image* spriteVoiceProgress_ = nullptr;
    platform::Image* spriteAutoVoiceProgress_ = nullptr;
    platform::Image* spriteAutoWait_ = nullptr;
    platform::Image* voiceProgressFill_ = nullptr;
    MouseGestures gestures_;
    float speakerThumbCutoff_ = 0.0f;
    bool controlsReady_ = false;
    Host* host_ = nullptr;
    UIFlow* uiflow_ = nullptr;
    bool voicePlaying_ = false;
    bool initDone_ = false;
    platform::GameObject* advcanvas_ = nullptr;
    platform::CanvasGroup* advcanvasgrp_ = nullptr;
    platform::GameObject* namegrp_ = nullptr;
    platform::Text* advtextWidget_ = nullptr;
    platform::Text* nametextWidget_ = nullptr;
    platform::CanvasGroup* bggrp_ = nullptr;
    std::optional<AdvChoice> choice_;
    std::array<std::string, 2> histtmp_{};
    // ReapplyText is showing the last line again (as while skipping).
    bool reapplying_ = false;
    std::optional<ShownLine> lastLine_;
    TextSink sink_;
    platform::Image* advbg_ = nullptr;
    ImageObj* clickanim_ = nullptr;
    ImageObj* speakerThumb_ = nullptr;
    std::unique_ptr<TextFader> fader_;
    std::unique_ptr<FrameseqSprite> clickAnimSeq_;
    std::int32_t chineseFontLang_ = 2;  // the language the Chinese slot's face is for
    int sceneFontSize_ = 0;
    int sceneNameFontSize_ = 0;
    float sceneLineSpacing_ = 0.0f;
    std::string message_;
    bool fullyShown_ = false;
    bool clickAnimShown_ = false;
    bool autoWaitIndicator_ = false;
    Type type_ = Type::Default;
    float opacity_ = 1.0f;
    std::int32_t font_ = 0;
};

}  // namespace bramble
