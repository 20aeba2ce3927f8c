#pragma once

// The engine's side of the commands' host port: each member reaches the part of EngineMain or
// of its scene that the command asks for.

#include "media/video/video.h"
#include "ops/command_host.h"

namespace bramble {

class EngineMain;

class EngineCommandHost final : public CommandHost {
  public:
    explicit EngineCommandHost(EngineMain& engine) : e_(engine) {}

    ScriptBramble* Script() override;
    bool Skipping() const override;
    void StopSkipping() override;
    bool ScriptRunSingle() const override;
    AnimatorList* Animators() override;
    void SetScriptWait(std::unique_ptr<ObjTiming> timer) override;
    AudioChannel* Channel(std::int32_t index) override;
    void SaveGlobalData() override;
    void LoadLate() override;
    void ResetAudioEffects() override;
    void VibratePad() override;
    void UnlockItem(const std::string& name) override;
    UIFlow* Flow() override;
    UIAdv* Adv() override;
    Video* Movie() override;
    ScreenExpose* Expose() override;
    ImageObj* Layer(std::int32_t slot) override;
    ImageObj* SpeakerThumb() override;
    Imaging* Images() override;
    bool RequireVideo(const std::string& fileName) override;
    bool RequireEpisode(std::int32_t episodeNumber) override;
    std::optional<std::vector<std::int64_t>> VoicePositionsAhead() override;
    std::map<std::string, std::int64_t> SoundLabels(const std::string& track,
                                                    const std::string& extension) override;
    void SetTitleBackground(std::int32_t index) override;
    void SetTitleCallCharacter(std::int32_t value) override;

  private:
    EngineMain& e_;
};

// The engine's side of the movie's host: the screen stack, the text window, the mode panel, the
// scene camera, the script wait and the app services.
class EngineVideoHost final : public Video::Host {
  public:
    explicit EngineVideoHost(EngineMain& engine) : e_(engine) {}

    platform::AppServices* App() override;
    AudioChannel* MovieChannel() override;
    void PushScreen(platform::GameObject& vobj) override;
    bool ScreenOnTop(platform::GameObject& vobj) override;
    void ReturnScreen() override;
    bool TextWindowActive() override;
    void SetTextWindowActive(bool active) override;
    void ClearText() override;
    void HideModePanel() override;
    void SetSceneCameraActive(bool active) override;
    void DropMovieWait() override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
