/*
 * Declares one object that stands behind nine interfaces, so that the lower modules depend on
 * those interfaces and not on the engine class. A call enters through an interface, is answered
 * from the referenced engine, and leaves no state behind in the bridge apart from the command
 * pointer and the set of logged texts. The operations layer is linked in both directions: it calls
 * the bridge as its host, and SetCommands gives the bridge a pointer back to its commands. The
 * definitions are spread over several source files by subject.
 */
#pragma once

// The engine's side of the interfaces through which the lower modules reach it: the
// interpreter's ports, the hosts of the screen stack, the text window and the operations layer,
// and the idle throttle's host. Each member forwards to the EngineMain it serves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/perf_toggle.h"
#include "screens/ui_adv.h"
#include "ops/script_ops.h"
#include "script/ports.h"
#include "ui/ui_flow.h"

namespace bramble {

// A declaration is enough, since the class is only named by reference in InMenuRecord.
class ReadTracker;

// Also only held by reference, so this header does not pull in the engine's own; a source file
// that uses its members must include engine_main.h.
class EngineMain;

class EngineBridge final : public ScriptEnginePort,
                           public ScriptCommandsPort,
                           public SpeakerThumbPort,
                           public ScriptImagingPort,
                           public ScriptUIPort,
                           public UIFlow::Host,
                           public UIAdv::Host,
                           public ScriptOps::Host,
                           public PerfToggleHost {
  public:
    // Only the reference is stored, nothing is called, so the engine may still be building its
    // parts at this point. It must outlive the bridge.
    explicit EngineBridge(EngineMain& engine) : e_(engine) {}

    // The operations layer's own command vocabularies, when it has them (asked after the engine's
    // own commands).
    void SetCommands(ScriptCommandsPort* commands) { commands_ = commands; }

    // ScriptEnginePort
    bool allAges() const override;
    bool CharPortraits() const override;
    const std::vector<std::string>& skipscripts() const override;
    void FadeAll(std::int32_t fadeTimeMs) override;
    void StopSkipping() override;
    void StartSkipping() override;
    bool ignoreWait() const override;
    bool ScriptWaitTimerSet() const override;
    std::size_t AnimatorCount() const override;
    // Returns a snapshot by value, which does not follow the animator afterwards.
    AnimatorInfo Animator(std::size_t index) const override;
    void WaitOnAnimator(std::size_t index) override;
    bool PerfToggleActive() const override;
    void SetPerfToggleWarmupExt(std::int32_t frames) override;
    void SaveGlobalData() override;
    // Asks for the delayed kind of save, whereas SaveGlobalData goes to the save data directly.
    void DebouncedSaveGlobalData() override;
    void ClearBacklog() override;
    void ResetSceneCamera() override;
    void ResetScreenExposure() override;
    void StopAllAudioChannels() override;

    // ScriptCommandsPort: forwarded to the operations layer's vocabularies.
    std::optional<std::int32_t> DoCmd2(const ScriptCommand& cmd) override;
    std::optional<bool> DoCmd(const std::string& func,
                              const std::vector<std::string>& args) override;

    // SpeakerThumbPort
    void SetGroupActive(bool active) override;
    // The result is the height of the new image, or empty when there is none. crossFade and
    // fadeTime are part of the interface but have no effect in this implementation.
    std::optional<float> SetImage(const std::string& filename, bool crossFade,
                                  float fadeTime) override;
    float scale() const override;
    void SetGroupY(float y) override;

    // ScriptImagingPort
    void CloseAllArchives() override;
    // An empty optional means "no light" and is a request in its own right, not a call to be
    // ignored.
    void ChangeLight(const std::optional<std::vector<std::string>>& setLightArgs) override;

    // ScriptUIPort
    void SetSpeakerThumbNormallyShown(bool shown) override;
    void ShowChapter(const std::string& chaptername) override;
    void ResetAdvType() override;

    // UIFlow::Host
    bool titleEntered() const override;
    bool moviePlaying() const override;
    void ForceDownload(DownloadableAsset& asset) override;
    void ShowDownload(DownloadableAsset& neededAsset) override;
    void ShowDownloadPrompt(const std::vector<DownloadableAsset*>& assets) override;
    void SetAllowQuit(bool allow) override;
    void QuitGame() override;
    // Clears the flag that ScriptRunSingle() reports and that OpenSysMenu passes to the menu, so
    // both see the change at once.
    void ClearScriptRunSingle() override;
    void ReInit() override;
    void NotifyUIAreaSizeChange(platform::Vector2 size) override;
    void StopAuto() override;
    void UserInputClick() override;
    void ToggleTextWindow() override;
    void HideTextWindow(bool forced, bool fade) override;
    void ShowTitleMenu() override;
    void ShowReplayGallery() override;
    void ShowMusicGallery() override;
    void EnableEpisodeSelect() override;
    // engine_sprites.cpp
    void ShowSpriteGallery() override;
    void EnableSlotScreen(bool save) override;
    void OpenModePanel(bool show) override;
    void OpenSysMenu(bool show) override;
    void QuickLoad() override;
    // Expects the bare sound name; the folder is put in front by the implementation.
    void PlaySfx(std::string_view name) override;
    // The controls' part (engine_bridge_controls.cpp).
    bool TakeBacklogRequest() override;
    void FinishAllAnimators() override;
    void HideNamePlate() override;
    // Accepts negative positions, counted back from the end of the backlog.
    void ExecEntry(std::int32_t eidx) override;
    bool Autosave() override;
    bool ScriptRunSingle() const override;
    void PlaySysVoice(std::string_view name) override;
    bool PromptEnabled(Prompt p) const override;
    // Lasting: the preference is changed and a save is asked for, so PromptEnabled then answers
    // from the changed setting.
    void DisablePrompt(Prompt p) override;

    // UIAdv::Host
    void ClickADV(bool checkAdvVis) override;
    void ChoiceMade(std::int32_t idx, const std::optional<std::string>& menuid) override;
    // Uses the same record as ChoiceMade, so both must be given the same menu id for one menu.
    void ChoiceShown(const std::optional<std::string>& menuid) override;
    std::int32_t TextSpeed() const override;
    // A value of -1 means that there are no preferences to take a colour from.
    std::int32_t TextColour(bool read) const override;
    std::int32_t WindowColour(bool alternative) const override;
    bool StopAutoPostChoice() const override;
    bool StopSkipPostChoice() const override;
    bool LineHasRead() const override;
    void SetTextWait(ObjTiming* timer, std::weak_ptr<void> life) override;
    // The text window's controls (engine_bridge_controls.cpp).
    void ToggleAutoMode() override;
    void ToggleSkipMode() override;
    void QuickSave() override;
    void QuickVBookmark() override;
    void JumpToPrev(std::int32_t target) override;
    void JumpToNext(std::int32_t target) override;
    std::int32_t SkipMode() const override;
    bool AutoMode() const override;
    bool SkipAll() const override;
    // Empty when no auto wait is running, which a caller must tell apart from a wait whose
    // progress is 0.
    std::optional<float> AutoWaitProgress() const override;
    // Takes a voice slot from 0 to 7, not a channel index, and returns values copied at the time
    // of the call.
    VoiceState Voice(std::int32_t slot) const override;
    void PlayVoice(const std::string& file, std::int32_t slot) override;
    bool SysMenuVisible() const override;
    bool ModePanelVisible() const override;
    void WindowReloaded() override;

    // ScriptOps::Host
    UIAdv* TextWindow() override;
    void AddBacklogSnapshot() override;
    void VoiceStarted() override;
    // Takes over the timer; the caller's pointer is empty afterwards.
    void SetScriptWait(std::unique_ptr<ObjTiming> timer) override;
    // The channel stays the engine's; the caller gets a plain pointer and must not delete it.
    AudioChannel* Channel(std::int32_t index) override;
    bool Skipping() const override;
    // May be null, and points to preferences that the engine owns.
    const EnginePrefs* Prefs() const override;
    bool InGame() const override;
    void UnlockItem(const std::string& name) override;

    // PerfToggleHost
    std::size_t LiveAnimatorCount() const override;
    // This and the next three members go straight to the application services; no earlier value is
    // remembered here, so whoever changes a rate must keep the old one if it is to be restored.
    std::int32_t VSyncCount() const override;
    void SetVSyncCount(std::int32_t count) override;
    std::int32_t TargetFrameRate() const override;
    void SetTargetFrameRate(std::int32_t fps) override;

  private:
    // Logs once that a part the interpreter asked for does not exist yet.
    void NotYet(std::string_view what);
    // Runs `act` with the read tracker on the menu's own record (made with three entries when
    // new), then puts the script's record back. Nothing without a menu id.
    void InMenuRecord(const std::optional<std::string>& menuid, const std::function<void(ReadTracker&)>& act);

    // A reference and not a copy, so const members still see every change in the engine.
    EngineMain& e_;
    // Not owned. It stays null until SetCommands is called, and whoever sets it must keep the
    // object alive or set null again.
    ScriptCommandsPort* commands_ = nullptr;
    // A set refuses a text it already holds, which is how NotYet knows to stay quiet the second
    // time.
    std::set<std::string, std::less<>> reported_;
};

}  // namespace bramble
