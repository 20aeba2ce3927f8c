#include "prefs/engine_prefs.h"

#include <cstdint>
#include <limits>
#include <string>

namespace bramble {

namespace {
constexpr std::int32_t Rgba(std::uint32_t rgba) {
    return static_cast<std::int32_t>(rgba);
}
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
}  // namespace

// Ranges an imported value must fall in (other values are skipped, keeping the current one):
//   "ScrResGrp"        any (0, 1, other: three window sizes)
//   "SysLang"          0..3 (en, jp, cn, tc)
//   "SystemVoiceChars" any (a bit set)
//   colours            any int32 (0xRRGGBBAA held signed)
//   "titleBackground"  0 and up (an index)
//   "earlyDownload"    0..2 (deny, allow, ask)
//   "PlayTime"         0 and up (seconds)
// Radio groups take an index of their choices; sliders clamp to their own range.
EnginePrefs::EnginePrefs(const PrefUi& ui, std::int32_t deviceLanguage)
    : deviceLanguage_(deviceLanguage),
      charPortraits(PrefGroup::Window, "CharPortraits", true),
      trackDisplayTime("trackdisplay", 3),
      chapterDisplayTime("chapterdisplay", 30),
      showProgressMeter(PrefGroup::Window, "ShowProgressMeter", false),
      gameAnim(PrefGroup::Window, "AnimEffects", true),
      fullscreen(PrefGroup::None, "ScrFullscr", true),
      screenRes("ScrResGrp", 2),
      sysLang("SysLang", deviceLanguage, 0, 3),
      hideCursor("HideCursor", true),
      askConfirm("Confirm", true),
      sysSfx(PrefGroup::General, "SysSfx", true),
      sysVoice(PrefGroup::General, "SysVoice", true),
      systemVoiceChars("SystemVoiceChars", 511),
      textSpeed(ui, PrefGroup::Text, "textspeed", 60),
      interruptTextClick("LineCut", true),
      skipAll(ui, PrefGroup::Text, "SkipAll", false),
      holdSkipAll(PrefGroup::Text, "HoldSkipAll", true),
      stopSkipPostChoice(PrefGroup::Text, "PostChoiceSkip", true),
      interruptTextAuto("AutoModeClick", true),
      autoWaitLine(ui, PrefGroup::Text, "autospeed_line", 50),
      autoWaitChar(ui, PrefGroup::Text, "autospeed_char", 50),
      stopAutoPostChoice(PrefGroup::Text, "PostChoiceAuto", true),
      colorNormalWnd("colornormalwnd", Rgba(0x197E85C0u)),
      colorAlternativeWnd("coloralternativewnd", Rgba(0x423D75C0u)),
      colorUnreadText("colorunreadtext", Rgba(0xFFFFFFFFu)),
      colorReadText("colorreadtext", Rgba(0xEFDFFFFFu)),
      skipSpeed("SkipSpeed", 100),
      skipStyle("SkipStyle", 0),
      volMaster(ui, PrefGroup::Sound, "master", 100),
      volBgm(ui, PrefGroup::Sound, "music", 50),
      volSfx(ui, PrefGroup::Sound, "sfx", 80),
      volMovie(ui, PrefGroup::Sound, "video", 50),
      volVoice(ui, PrefGroup::Sound, "voice", 100),
      volBgv(ui, PrefGroup::Sound, "bgv", 70),
      volSystem(ui, PrefGroup::Sound, "system", 50),
      volSysVoice(ui, PrefGroup::Sound, "sysvoice", 100),
      volBgmVoice(ui, PrefGroup::Sound, "music_voice", 50),
      cutVoiceOnClick("VoiceCut", false),
      noLowerBgmOnVoice(ui, PrefGroup::Sound, "nomufflemusic", true),
      textWaitVoice("TextWaitVoice", true),
      screenScaleMode(ui, PrefGroup::General, "sceneview", 1),
      musicLoop(PrefGroup::None, "musicLoop", false),
      musicShuffle(PrefGroup::None, "musicShuffle", false),
      titleBackground("titleBackground", 0, 0, kMaxInt),
      earlyDownload("earlyDownload", 2, 0, 2),
      playTime("PlayTime", 0, 0, kMaxInt) {
    for (std::size_t i = 0; i < kPromptCount; ++i) {
        const auto p = static_cast<Prompt>(i);
        confirmPrompts.emplace(
            p, std::make_unique<StorB>(PrefGroup::None, std::string(PromptName(p)), true));
    }
}

int EnginePrefs::GetFont() const {
    switch (sysLang.value) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

}  // namespace bramble
