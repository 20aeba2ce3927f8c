#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "prefs/options.h"
#include "prefs/prompt.h"

namespace bramble {

// Every preference of the game, created once at start-up. The setting options bind to the
// configuration screen's controls now, so that screen must be built and active; a missing control
// throws MissingMember. Stored and bound options register in PrefContainer in field order, the
// confirm-prompt switches last. Not copyable or movable: the options are registered by address.
class EnginePrefs {
  public:
    // `ui`: the scene with the configuration screen, the slider label template and the UI sound
    // hook. `deviceLanguage`: the device's language number (en 0, jp 1, cn 2, tc 3), the default
    // of "SysLang".
    EnginePrefs(const PrefUi& ui, std::int32_t deviceLanguage);
    EnginePrefs(const EnginePrefs&) = delete;
    EnginePrefs& operator=(const EnginePrefs&) = delete;

    // Font index of the text window: "SysLang" 0 (en) gives 1, 1 (jp) gives 2, any other 0.
    int GetFont() const;
    std::int32_t GetDefaultSysLang() const { return deviceLanguage_; }

    // Whether the confirm prompt `p` is asked (its stored switch).
    bool ConfirmPrompt(Prompt p) const { return confirmPrompts.at(p)->value; }

  private:
    std::int32_t deviceLanguage_;

  public:
    ConstB charPortraits;
    ConstI trackDisplayTime;
    ConstI chapterDisplayTime;
    ConstB showProgressMeter;
    ConstB gameAnim;
    StorB fullscreen;
    StorI screenRes;
    StorI sysLang;
    ConstB hideCursor;
    ConstB askConfirm;
    ConstB sysSfx;
    ConstB sysVoice;
    StorI systemVoiceChars;
    OptI textSpeed;
    ConstB interruptTextClick;
    OptRb skipAll;
    ConstB holdSkipAll;
    ConstB stopSkipPostChoice;
    ConstB interruptTextAuto;
    OptI autoWaitLine;
    OptI autoWaitChar;
    ConstB stopAutoPostChoice;
    StorI colorNormalWnd;
    StorI colorAlternativeWnd;
    StorI colorUnreadText;
    StorI colorReadText;
    ConstI skipSpeed;
    ConstI skipStyle;
    OptI volMaster;
    OptI volBgm;
    OptI volSfx;
    OptI volMovie;
    OptI volVoice;
    OptI volBgv;
    OptI volSystem;
    OptI volSysVoice;
    OptI volBgmVoice;
    ConstB cutVoiceOnClick;
    OptRb noLowerBgmOnVoice;
    ConstB textWaitVoice;
    OptR screenScaleMode;
    // One switch per prompt, filled after the other options (so registered last).
    std::map<Prompt, std::unique_ptr<StorB>> confirmPrompts;
    StorB musicLoop;
    StorB musicShuffle;
    StorI titleBackground;
    StorI earlyDownload;
    StorI playTime;
};

}  // namespace bramble
