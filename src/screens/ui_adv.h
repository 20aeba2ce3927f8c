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

namespace bramble {

namespace platform {
class CanvasGroup;
class Font;
class Image;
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
        // The first voice channel is meant to play and plays.
        virtual bool VoiceChannelPlaying() const { return false; }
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

    // Per-frame work: the choice menu's highlight follows the selection; the pad's Up and Down
    // move it and Enter takes it.
    void FrameProcesses();
    // The voice meter's notices (the voice operation calls VoiceStarted for the first voice
    // channel): only while the window's canvas is active does a voice count as followed and the
    // mixer duck the music; VoiceEnded, run by UpdateVoiceProgress once that channel no longer
    // plays, brings the music back.
    void VoiceStarted();
    void VoiceEnded();
    void UpdateVoiceProgress();
    bool voicePlaying() const { return voicePlaying_; }
    // The auto-mode wait indicator starts.
    void AutoWaitStarted() { autoWaitIndicator_ = true; }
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

    bool advHideForced = false;
    bool speakerThumbNormallyShown = false;
    // The animators of the window's fades.
    static constexpr float kFadeTime = 0.17f;

private:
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
