#pragma once

// The narrow interfaces through which the interpreter reaches everything outside itself: the
// engine component, the operations layer (ScriptOps) with its text operation and its command
// vocabularies, the speaker-thumbnail layer, the imaging, the text window and chapter card, and
// the asset prefetcher. The layers above implement them; tests use recording fakes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class ScriptFlags;

// One entry of the engine's live animator list, as the script wait needs to see it.
struct AnimatorInfo {
    bool loop = false;        // Animator::loop
    bool allowCancel = true;  // Animator::allowCancel
    bool uianim = false;      // Animator::uianim
    bool IsActive = false;    // Animator::IsActive
    float timerSpan = 0;      // Animator::timer's span (ObjTiming::te), seconds
};

// EngineMain, as the interpreter uses it.
class ScriptEnginePort {
public:
    virtual ~ScriptEnginePort() = default;

    // EngineMain::allAges: the all-ages mode is on ("r18" reads 0).
    virtual bool allAges() const = 0;
    // The preference "CharPortraits" (a constant, on).
    virtual bool CharPortraits() const = 0;
    // EngineMain::skipscripts: lower-case script names ("name.bs5") that count as run at once.
    virtual const std::vector<std::string>& skipscripts() const = 0;

    virtual void FadeAll(std::int32_t fadeTimeMs) = 0;
    virtual void StopSkipping() = 0;
    // Sets EngineMain::skipping (a fast-forward runs in skip mode).
    virtual void StartSkipping() = 0;
    // EngineMain::ignoreWait: a click during a wait, or skipping.
    virtual bool ignoreWait() const = 0;
    // EngineMain::timerScrWait is set (a script wait is running).
    virtual bool ScriptWaitTimerSet() const = 0;

    // The live animator list EngineMain::anim.
    virtual std::size_t AnimatorCount() const = 0;
    virtual AnimatorInfo Animator(std::size_t index) const = 0;
    // timerScrWait = anim[index].timer: the script waits for that animation.
    virtual void WaitOnAnimator(std::size_t index) = 0;

    // The idle frame-rate throttle PerfToggle: `active`, and its `warmup_ext`.
    virtual bool PerfToggleActive() const = 0;
    virtual void SetPerfToggleWarmupExt(std::int32_t frames) = 0;

    // SaveDataFile::SaveGlobalData: write the global system file now.
    virtual void SaveGlobalData() = 0;
    // EngineMain::DebouncedSaveGlobalData: write it 10 s (real time) after the last request.
    virtual void DebouncedSaveGlobalData() = 0;

    // Fast-forward set-up: empty the backlog's entry list; scene camera to (0, 0, 0) with
    // orthographic size 540; screen exposure's target exposure, desaturation, inversion and
    // exposure to 0; stop all 16 audio channels.
    virtual void ClearBacklog() = 0;
    virtual void ResetSceneCamera() = 0;
    virtual void ResetScreenExposure() = 0;
    virtual void StopAllAudioChannels() = 0;
};

// The operations layer ScriptOps: its flags, its text operation, the script wait and the few
// scene and audio operations the interpreter itself calls.
class ScriptOpsPort {
public:
    virtual ~ScriptOpsPort() = default;

    // ScriptOps::flags.
    virtual ScriptFlags& flags() = 0;

    // Shows message `tx` with speaker `name` (both may hold several languages separated by
    // U+2402); with `logAdd` a backlog snapshot is recorded after showing.
    virtual void Op_text(const std::string& tx, const std::string& name, bool logAdd) = 0;
    // A plain script wait of `waitTime` ms (timer "scrw").
    virtual void Op_wait(std::int32_t waitTime) = 0;
    // Marks the per-line sounds as past.
    virtual void InvalidateSounds() = 0;
    // Music on the BGM channel; no name stops or fades the playing track.
    virtual void Op_bgm(const std::optional<std::string>& fname, std::int32_t fadeTime, float volStart,
                        float volEnd, std::int32_t delay) = 0;
    // Shows background `fname` (no name: black) with an optional rule mask.
    virtual void Op_scene(const std::optional<std::string>& fname, const std::optional<std::string>& maskname,
                          std::int32_t fadeTime, bool scenechange) = 0;
    // Background position and scale; `wobble` is the "|"-separated wobble text, or none.
    virtual void Op_scene_zoom(float x, float y, float scale, bool blur, const std::optional<std::string>& wobble,
                               std::int32_t fadeTime) = 0;
    virtual void FlushInactiveSprites(bool force) = 0;
    // ScriptOps::SpeakerThumbHeight.
    virtual void SetSpeakerThumbHeight(std::int32_t height) = 0;
};

// A plain command line as the loop has split it (the parser's first steps): cleaned, split at
// single blanks, the command word without its leading "." and trailing slot digit.
struct ScriptCommand {
    std::string_view raw;            // the line as in the script
    std::string cleaned;             // ScriptBramble::CmdClean(raw)
    std::vector<std::string> words;  // `cleaned` split at single blanks
    std::string command;             // word 0 without a leading "." and one trailing digit
    std::int32_t ch = -1;            // the trailing digit, or -1
    bool noWait = false;             // word 0 began with "."
};

// The command vocabularies of ScriptOps: the scene, sprite, effect, audio, movie, choice and wait
// commands, and the '@' commands.
class ScriptCommandsPort {
public:
    virtual ~ScriptCommandsPort() = default;
    // Runs a plain command; its result (1 goes on, 0 or less stops), or nothing when this
    // vocabulary does not handle the word (yet).
    virtual std::optional<std::int32_t> DoCmd2(const ScriptCommand& cmd) = 0;
    // Runs an '@' command with its arguments (none when the line has no argument list); its
    // result (false stops), or nothing when the word is not handled (yet).
    virtual std::optional<bool> DoCmd(const std::string& func, const std::vector<std::string>& args) = 0;
};

// The speaker-thumbnail layer EngineMain::speakerThumb and its group object.
class SpeakerThumbPort {
public:
    virtual ~SpeakerThumbPort() = default;
    // Shows or hides the layer's group object.
    virtual void SetGroupActive(bool active) = 0;
    // Takes image `filename` from the imaging cache (Imaging::ImgCacheGrabFile) and puts it on
    // the layer: with `crossFade` through SetImageData_XFade over `fadeTime` seconds, else at
    // once (SetImageData with both flags). Returns the image's height in pixels, or nothing
    // when there was no image.
    virtual std::optional<float> SetImage(const std::string& filename, bool crossFade, float fadeTime) = 0;
    // The layer's scale.
    virtual float scale() const = 0;
    // Moves the group object vertically (x and z kept).
    virtual void SetGroupY(float y) = 0;
};

// The imaging manager's archive and light operations.
class ScriptImagingPort {
public:
    virtual ~ScriptImagingPort() = default;
    virtual void CloseAllArchives() = 0;
    // Imaging::ChangeLight with a light entry made from the arguments of an "@SetLight" line
    // (LightEntry::FromCmd; used when its brightness is not 0), or to none.
    virtual void ChangeLight(const std::optional<std::vector<std::string>>& setLightArgs) = 0;
};

// The text window and the chapter card.
class ScriptUIPort {
public:
    virtual ~ScriptUIPort() = default;
    // UIAdv::speakerThumbNormallyShown.
    virtual void SetSpeakerThumbNormallyShown(bool shown) = 0;
    // UIChapter::ShowChapter.
    virtual void ShowChapter(const std::string& chaptername) = 0;
    // The text window's background type becomes the default.
    virtual void ResetAdvType() = 0;
};

// The asset prefetcher ScriptBramble::Prefetchable.
class PrefetchPort {
public:
    virtual ~PrefetchPort() = default;
    virtual void Reset() = 0;
    virtual void Gather(std::int32_t maxdist, std::int32_t minInterval) = 0;
};

// Everything the interpreter is given at construction. All are required except `commands`
// (without it every command of those vocabularies is reported once and passed over).
struct ScriptPorts {
    ScriptEnginePort* engine = nullptr;
    ScriptOpsPort* ops = nullptr;
    ScriptCommandsPort* commands = nullptr;
    SpeakerThumbPort* speakerThumb = nullptr;
    ScriptImagingPort* imaging = nullptr;
    ScriptUIPort* ui = nullptr;
};

}  // namespace bramble
