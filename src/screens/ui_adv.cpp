/*
 * Puts the story's lines into the text window and manages the window's fonts, visibility and click
 * glyph. ShowText splits a line for the current language, shows the window, clears the old line
 * and fits the font, then sets the text at once or hands it to a TextFader. InitUI comes first,
 * since it finds the widgets, loads the fonts and builds the choice menu. Showing and hiding run
 * through animators whose ids end in "_adv", so a new show can cancel a hide in progress. The
 * unsplit name and text are kept, and ReapplyText rebuilds the line from them in another language.
 */
#include "screens/ui_adv.h"

#include <algorithm>

#include "core/log.h"
#include "media/assets/util_text.h"
#include "media/image/animator.h"
#include "media/image/frame_seq.h"
#include "media/image/image_obj.h"
#include "platform/render.h"
#include "platform/text/font.h"
#include "platform/ui/event_system.h"
#include "platform/widgets.h"
#include "screens/ui_chapter.h"
#include "ui/pad_map.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace {

platform::Text* TextOf(platform::GameObject* o) { return o ? o->GetComponent<platform::Text>() : nullptr; }

// Language numbers, not font slots: English is language 0 but uses fonts[1], and Japanese is
// language 1 but uses fonts[2].
constexpr std::int32_t kEnglish = 0;
constexpr std::int32_t kJapanese = 1;
constexpr std::int32_t kTraditionalChinese = 3;

// The search goes on after the inserted text. PrepTextTags replaces a closing italic tag with text
// that contains the same tag, which would loop forever if it were searched again.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// A failed load is logged and gives null, so a missing face does not stop the window from opening.
std::shared_ptr<platform::Font> LoadFont(platform::FontLanguage language) {
    try {
        return platform::Font::ForLanguage(language);
    } catch (const std::exception& e) {
        log::Error(std::string("The text window has no font for a language: ") + e.what());
        return nullptr;
    }
}

// A fade of `seconds` on a UI object (skippable, not looping).
void QueueFade(platform::GameObject& o, std::string id, bool fadeIn, float seconds) {
    auto a = std::make_unique<Animator>(o, std::move(id));
    a->InitFade(Animator::GetTime(seconds), fadeIn, 1.0f, 1.0f, fadeIn ? 0.0f : 1.0f);
    QueueAnimator(std::move(a), 0.0f, true, false);
}

}  // namespace

// Pairs of font size and character spacing, from loosest to tightest. EnsureTextFit stops at the
// first that fits, so the order matters: spacing tightens at size 49 before the letters shrink.
// The first pair equals what ReinitLangFont sets for English.
const std::array<UIAdv::FitStep, 8> UIAdv::kFitSteps = {{
    {49, 0.0f}, {49, -1.5f}, {49, -1.8f}, {49, -2.0f}, {43, -2.6f}, {40, -2.6f}, {38, -2.6f}, {35, -3.1f},
}};

UIAdv::UIAdv() = default;
UIAdv::~UIAdv() {
    // The definitions' click guard stops telling this window's swipe watcher about used presses.
    if (controlsReady_) UIEnvironment::gestureDispatched = nullptr;
}

void UIAdv::InitUI() {
    if (initDone_) return;
    // Set before the work, so a second call, such as the one from Start, does nothing.
    initDone_ = true;
    platform::GameObject& self = gameObject();
    advcanvas_ = self.Find("AdvCanvas");
    advcanvasgrp_ = advcanvas_ ? advcanvas_->GetComponent<platform::CanvasGroup>() : nullptr;
    if (advcanvas_ && !advcanvasgrp_) advcanvasgrp_ = &advcanvas_->AddComponent<platform::CanvasGroup>();
    advtextWidget_ = TextOf(advcanvas_ ? advcanvas_->Find("ADVTEXT") : nullptr);
    namegrp_ = advcanvas_ ? advcanvas_->Find("NameGrp") : nullptr;
    nametextWidget_ = TextOf(namegrp_ ? namegrp_->Find("NAMETEXT") : nullptr);
    // The window's picture, buttons and indicators come from its definition.
    ReadWindowDefinition();
    if (platform::GameObject* window = advcanvas_ ? advcanvas_->Find("window") : nullptr) {
        bggrp_ = window->GetComponent<platform::CanvasGroup>();
        // A group separate from the canvas's own lets SetOpacity dim the plate while the fades use
        // the canvas alpha.
        if (!bggrp_) bggrp_ = &window->AddComponent<platform::CanvasGroup>();
        bggrp_->blocksRaycasts = false;
        if (platform::GameObject* bg = window->Find("bg")) {
            advbg_ = bg->GetComponent<platform::Image>();
            // The plate's picture is sampled clamped at its edges.
            if (advbg_) advbg_->material = std::make_shared<platform::Material>(platform::Shader::Find("TexForceClamp"), "bg");
        }
        // The tint goes behind the text: under the window, just above its picture.
        if (platform::GameObject* tint = advcanvas_->Find("WndColor"); tint && tint->parent() != window) {
            tint->SetParent(window, true);
            tint->SetSiblingIndex(1);
        }
    }
    AdjustForAspectRatio();
    // The scene's own sizes: the Japanese font keeps them.
    if (advtextWidget_) {
        // These must be read before ReinitLangFont first runs, as it writes 49 or 42 into the
        // widget and the scene's values would be lost.
        sceneFontSize_ = advtextWidget_->fontSize();
        sceneLineSpacing_ = advtextWidget_->lineSpacing();
    }
    if (nametextWidget_) sceneNameFontSize_ = nametextWidget_->fontSize();
    // Faces already set are kept; loading happens only when all three slots are empty.
    if (!fonts[0] && !fonts[1] && !fonts[2]) {
        fonts[0] = LoadFont(platform::FontLanguage::SimplifiedChinese);
        fonts[1] = LoadFont(platform::FontLanguage::English);
        fonts[2] = LoadFont(platform::FontLanguage::Japanese);
    }
    if (namegrp_) namegrp_->SetActive(false);
    // The window starts as forcibly hidden, so AdvGrp_ToggleVis cannot open it before ShowText,
    // which ignores the forced flag, has shown a line.
    AdvGrp_Hide(true, false);
    histtmp_ = {std::string(), std::string()};
    choice_.emplace(*this, uiflow_ ? uiflow_->choice : nullptr);
    ClearText();
}

void UIAdv::Start() { InitUI(); }

// Two hyphens become one em dash, so three give a dash and a hyphen. A backslash followed by the
// letter n becomes a real line break, and a small space is added after italics.
std::string UIAdv::PrepTextTags(std::string_view text) {
    std::string s(text);
    ReplaceAll(s, "--", "\xE2\x80\x94");
    ReplaceAll(s, "\\n", "\n");
    ReplaceAll(s, "</i>", "</i><size=10> </size>");
    ReplaceAll(s, "<T 0>", "");
    return s;
}

void UIAdv::ChangeFont(std::int32_t id) {
    // The id is recorded even when it names no slot or there is no widget; the faces then stay as
    // they are.
    font_ = id;
    if (id >= 0 && id < static_cast<std::int32_t>(fonts.size()) && advtextWidget_) {
        const auto& f = fonts[static_cast<std::size_t>(id)];
        advtextWidget_->SetFont(f);
        if (nametextWidget_) nametextWidget_->SetFont(f);
    }
}

void UIAdv::ReinitLangFont() {
    // The window picks the face of the reader's language itself.
    const std::int32_t lang = UtilText::CurrentLanguage();
    if (lang == kEnglish) {
        font_ = 1;
    } else if (lang == kJapanese) {
        font_ = 2;
    } else {
        font_ = 0;
        // The Chinese slot holds the face of the reader's script.
        const auto want = lang == kTraditionalChinese ? platform::FontLanguage::TraditionalChinese
                                                      : platform::FontLanguage::SimplifiedChinese;
        // The slot is reloaded when it is empty or was filled for another language. If loading
        // fails, the old face stays, and noting the language keeps a filled slot from being tried
        // again for each line.
        if (!fonts[0] || chineseFontLang_ != lang) {
            if (auto f = LoadFont(want)) fonts[0] = f;
            chineseFontLang_ = lang;
        }
    }
    ChangeFont(font_);
    if (!advtextWidget_) return;
    int size = sceneFontSize_;
    int nameSize = sceneNameFontSize_;
    float lineSpacing = sceneLineSpacing_;
    if (font_ == 1) {
        size = nameSize = 49;
        lineSpacing = -5.0f;
    } else if (font_ == 0) {
        size = nameSize = 42;
        lineSpacing = -10.0f;
    }
    advtextWidget_->SetFontSize(size);
    if (nametextWidget_) nametextWidget_->SetFontSize(nameSize);
    advtextWidget_->SetLineSpacing(lineSpacing);
    // EnsureTextFit may have tightened the previous line, so the spacing is reset along with the
    // size.
    advtextWidget_->SetCharacterSpacing(0.0f);
}

// Returns the index of the step used, and 0 for languages other than English, which are not
// fitted. The text is set first because preferredHeight measures what the widget holds.
int UIAdv::EnsureTextFit(const std::string& text) {
    ReinitLangFont();
    if (!advtextWidget_) return 0;
    advtextWidget_->SetText(text);
    if (UtilText::CurrentLanguage() != kEnglish) return 0;
    for (std::size_t step = 0; step < kFitSteps.size(); ++step) {
        advtextWidget_->SetFontSize(kFitSteps[step].fontSize);
        advtextWidget_->SetCharacterSpacing(kFitSteps[step].spacing);
        // The last step is taken without regard to height. If the first two are too tall and 49
        // with -1.8 fits, the result is 2; a text exactly maxtextheight tall does not count as
        // fitting.
        if (step + 1 == kFitSteps.size() || advtextWidget_->preferredHeight() < maxtextheight)
            return static_cast<int>(step);
    }
    return static_cast<int>(kFitSteps.size() - 1);
}

// Red is in the highest byte and alpha in the lowest: 0xFF8000FF gives red 1, green about 0.5,
// blue 0 and alpha 1, while -1 is opaque white.
platform::Color UIAdv::ColorFromInt(std::int32_t rgba) {
    const auto u = static_cast<std::uint32_t>(rgba);
    const auto byte = [u](int shift) { return static_cast<float>((u >> shift) & 0xFFu) / 255.0f; };
    return platform::Color(byte(24), byte(16), byte(8), byte(0));
}

void UIAdv::ShowText(std::string_view txin, std::string_view dispnamein) {
    std::string name;
    std::string message;
    UtilText::SplitLangStr(dispnamein, txin, name, message);
    // The window's own object, deactivated when the game screen opens, shows with the first line.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    AdvGrp_Show(false, true);
    if (nametextWidget_) nametextWidget_->SetText(name);
    if (namegrp_) namegrp_->SetActive(!name.empty());
    // Comes after AdvGrp_Show, which may start the glyph because the old line is still in the
    // widget; clearing puts the glyph away again.
    ClearText();

    const bool read = host_ && host_->LineHasRead();
    const platform::Color colour = host_ ? ColorFromInt(host_->TextColour(read)) : platform::Color::white();
    if (advtextWidget_) advtextWidget_->SetColor(colour);
    if (nametextWidget_) nametextWidget_->SetColor(colour);

    const bool skipping = reapplying_ || (host_ && host_->Skipping());
    // Kept before splitting, so that ReapplyText can pick out another language's part later.
    histtmp_ = {std::string(dispnamein), std::string(txin)};
    message_ = PrepTextTags(message);
    EnsureTextFit(message_);
    // Two faders never write one widget: the previous reveal stops where it is.
    if (fader_) fader_->Cancel();
    if (skipping) {
        if (advtextWidget_) advtextWidget_->SetText(message_);
        fullyShown_ = true;
    } else {
        TextFader::Hooks hooks;
        // The hooks hold a plain pointer to this window, which owns the fader that keeps them.
        hooks.setTextWait = [this](ObjTiming* timer, std::weak_ptr<void> life) {
            if (host_) host_->SetTextWait(timer, std::move(life));
        };
        hooks.showClickAnim = [this] { ShowClickAnim(); };
        // Speed 60 leaves a factor of 0.4: characters start 0.012 seconds apart (0.006 in English)
        // and each fades in over about 0.12 seconds.
        const int speed = host_ ? host_->TextSpeed() : 60;
        fader_ = std::make_unique<TextFader>(advtextWidget_, message_, true, speed,
                                             UtilText::CurrentLanguage() == kEnglish, std::move(hooks));
        fullyShown_ = false;
        // A window without a flow counts as active and starts at once; otherwise the reveal waits
        // 0.2 seconds while the game screen is inactive.
        const bool gameActive = uiflow_ == nullptr || (uiflow_->adv && uiflow_->adv->activeInHierarchy());
        fader_->Begin(gameActive ? 0.0f : 0.2f);
    }
    // Holds the message as split, before PrepTextTags, next to the two raw strings. The sink is
    // called last, when the window's own state is complete.
    lastLine_ = ShownLine{name, message, std::string(dispnamein), std::string(txin)};
    if (sink_) sink_(*lastLine_);
}

bool UIAdv::textFullyShown() const {
    // An emptied window never counts as fully shown, even if the last fader has finished.
    if (message_.empty()) return false;
    return fullyShown_ || (fader_ && fader_->finished());
}

void UIAdv::ClearText() {
    message_.clear();
    fullyShown_ = false;
    autoWaitIndicator_ = false;
    if (advtextWidget_) advtextWidget_->SetText(std::string());
    HideClickAnim();
    if (choice_) choice_->HideMenu();
}

void UIAdv::ReapplyText() {
    // Noted before the line shows again, which hides the menu.
    const bool choiceShown = choice_ && choice_->active();
    // ShowText opens a hidden window and drops the forced flag, so both are noted here and
    // restored after it.
    const bool forcedHidden = advHideForced && !shown();
    if (histtmp_[0].empty() && histtmp_[1].empty()) return;
    // Copies: ShowText stores the line it shows over histtmp_. Shown as while skipping: at once,
    // no new fader, the text wait left as it is.
    const std::string name = histtmp_[0];
    const std::string text = histtmp_[1];
    // Resets the flag on leaving the scope, even by an exception; left set, it would make later
    // lines appear without a reveal.
    struct Reapplying {
        bool& flag;
        explicit Reapplying(bool& f) : flag(f) { flag = true; }
        ~Reapplying() { flag = false; }
        Reapplying(const Reapplying&) = delete;
        Reapplying& operator=(const Reapplying&) = delete;
    };
    {
        const Reapplying scope(reapplying_);
        ShowText(text, name);
    }
    if (forcedHidden) AdvGrp_Hide(true, false);
    // Comes after ShowText, whose ClearText would hide the menu again.
    if (choiceShown) choice_->ReapplyText();
}

bool UIAdv::AdvGrp_Show(bool obeyForced, bool fade) {
    // A hide still in progress would otherwise switch the canvas off after this show.
    CancelAnimatorSuffix("_adv");
    // Alpha below 1 means a fade was cut short, so the window is shown again although its canvas
    // is active.
    if (advcanvas_ && advcanvas_->activeSelf() && (!advcanvasgrp_ || advcanvasgrp_->alpha >= 1.0f)) return true;
    if (obeyForced && advHideForced) return false;
    if (fade) {
        AdvGrp_Fade(true, speakerThumbNormallyShown);
    } else {
        if (advcanvas_) advcanvas_->SetActive(true);
        if (advcanvasgrp_) advcanvasgrp_->alpha = 1.0f;
        if (speakerThumb_) speakerThumb_->group.SetActive(speakerThumbNormallyShown);
    }
    // A window shown again over its line brings the glyph back (the fader starts it anew when
    // its reveal ends).
    if (advtextWidget_ && !advtextWidget_->text().empty() && fader_) ShowClickAnim();
    advHideForced = false;
    return true;
}

void UIAdv::AdvGrp_Hide(bool forced, bool fade) {
    if (advcanvas_ && advcanvas_->activeSelf()) {
        // Saved only while the window is up, so hiding twice does not overwrite the thumbnail's
        // state with false. AdvGrp_Show restores it.
        speakerThumbNormallyShown = speakerThumb_ && speakerThumb_->group.activeSelf();
        if (fade) {
            AdvGrp_Fade(false, false);
        } else {
            advcanvas_->SetActive(false);
            // Alpha goes back to full so that a partial fade is not left on the hidden canvas.
            if (advcanvasgrp_) advcanvasgrp_->alpha = 1.0f;
            UIChapter::HideChapterInstant();
            if (speakerThumb_) speakerThumb_->group.SetActive(false);
        }
        HideClickAnim();
    }
    // Set even when the window was already hidden, so a later call can make the hide forced or
    // lift that.
    advHideForced = forced;
}

void UIAdv::AdvGrp_ToggleVis() {
    if (shown()) {
        AdvGrp_Hide(false, true);
    } else {
        // Obeys a forced hide, so toggling cannot bring such a window back.
        AdvGrp_Show(true, true);
    }
}

void UIAdv::AdvGrp_Fade(bool fadein, bool showSpeaker) {
    if (!advcanvas_) return;
    if (fadein) {
        if (AnimatorList* list = AnimatorList::Current()) {
            if (Animator* a = list->FindFirst("fi_adv"); a && a->IsActive()) return;
        }
        advcanvas_->SetActive(true);
        if (!AnimatorList::Current()) {
            // Without an animator list nothing would raise the alpha, so it is set at once.
            if (advcanvasgrp_) advcanvasgrp_->alpha = 1.0f;
        } else {
            QueueFade(*advcanvas_, "fi_adv", true, kFadeTime);
        }
        if (showSpeaker && speakerThumb_) {
            speakerThumb_->group.SetActive(true);
            QueueFade(speakerThumb_->group, "fi_speaker", true, kFadeTime);
        }
        return;
    }
    AnimatorList* list = AnimatorList::Current();
    if (!list) {
        advcanvas_->SetActive(false);
        return;
    }
    if (Animator* a = list->FindFirst("fo_adv"); a && a->IsActive()) return;
    QueueFade(*advcanvas_, "fo_adv", false, kFadeTime);
    // Lasts as long as the fade, so the canvas switches off when it has become transparent. Its id
    // shares the suffix that AdvGrp_Show cancels, so both stop together.
    auto de = std::make_unique<Animator>(*advcanvas_, "de_adv");
    de->InitDeact(Animator::GetTime(kFadeTime));
    QueueAnimator(std::move(de), 0.0f, true, false);
    UIChapter::HideChapter();
    if (speakerThumb_ && speakerThumb_->group.activeSelf()) QueueFade(speakerThumb_->group, "fo_speaker", false, kFadeTime);
}

void UIAdv::NameGrp_Hide(std::int32_t mode) {
    (void)mode;
    if (namegrp_) namegrp_->SetActive(false);
}

void UIAdv::SetBgType(Type type) {
    type_ = type;
    if (!advbg_) return;
    if (!host_) return;
    platform::Color c = ColorFromInt(host_->WindowColour(type != Type::Default));
    // The plate colour stays opaque because transparency is set through SetOpacity on the group.
    c.a = 1.0f;
    advbg_->color = c;
}

void UIAdv::SetOpacity(float alpha) {
    opacity_ = alpha;
    if (bggrp_) bggrp_->alpha = alpha;
}

void UIAdv::ShowClickAnim() {
    // Set before the picture check, so it records that the glyph was asked for even when there is
    // nothing to draw.
    clickAnimShown_ = true;
    // Without its picture sheet the glyph has nothing to animate.
    if (!clickanim_ || !clickanim_->GetImage()) return;
    try {
        clickAnimSeq_ = std::make_unique<FrameseqSprite>(*clickanim_, 8, 100, platform::Vector2(0.0f, -1.0f), true);
    } catch (const std::exception& e) {
        log::Error(std::string("The click glyph cannot start: ") + e.what());
    }
    // Reached after a failed start too, so the glyph's body still shows.
    clickanim_->body.SetActive(true);
}

void UIAdv::HideClickAnim() {
    clickAnimShown_ = false;
    if (!clickanim_) return;
    CancelAnimator("fs_clickanim");
    clickanim_->body.SetActive(false);
}

// The aspect ratio is capped at 16:9, so that and wider areas give about -439, while 4:3 gives
// about -617. A zero height counts as 16:9.
float UIAdv::ClickGlyphY(float w, float h) { return std::min(h > 0.0f ? w / h : 16.0f / 9.0f, 16.0f / 9.0f) * 400.0f - 1150.0f; }

void UIAdv::UIAreaSizeChanged(float w, float h) {
    if (speakerThumb_) {
        platform::Transform& t = speakerThumb_->group.transform();
        platform::Vector3 p = t.localPosition();
        // Halfway between the left edge and -510, then 35 to the right: a width of 1920 gives
        // -700.
        p.x = (-510.0f - w / 2.0f) / 2.0f + 35.0f;
        t.SetLocalPosition(p);
    }
    if (clickanim_) {
        platform::Transform& t = clickanim_->group.transform();
        const float z = speakerThumb_ ? speakerThumb_->group.transform().localPosition().z : t.localPosition().z;
        // Stays 65 inside the right edge, at 895 for a width of 1920, and shares the thumbnail's
        // depth when there is one.
        t.SetLocalPosition(platform::Vector3(w / 2.0f - 65.0f, ClickGlyphY(w, h), z));
    }
    MaskSpeakerThumbnail();
}

// A window fading out still counts as shown until its canvas is switched off.
bool UIAdv::shown() const { return advcanvas_ != nullptr && advcanvas_->activeInHierarchy(); }

AdvChoice& UIAdv::choice() {
    // Lets callers use the menu before InitUI has built it. Without a flow its group is null, so
    // it is never active and key input does nothing.
    if (!choice_) choice_.emplace(*this, uiflow_ ? uiflow_->choice : nullptr);
    return *choice_;
}

}  // namespace bramble
