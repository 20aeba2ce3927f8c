#pragma once

// The engine's side of the music gallery (the track table, what has been heard, the music channel
// and its loop) and of the episode select (the name pictures, the script "replay" started at an
// episode's label).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menus/ui_episode_select.h"
#include "menus/ui_music_gallery.h"

namespace bramble {

class EngineMain;

class EngineMusicHost final : public TrackChanger::Host {
  public:
    explicit EngineMusicHost(EngineMain& engine) : e_(engine) {}

    std::vector<std::string> Tracks() const override;
    std::string Title(std::string_view file) const override;
    bool Heard(std::string_view file) const override;
    void PlayMusic(std::string_view file) override;
    void FadeOutMusic(std::int32_t fadeTimeMs) override;
    bool MusicLoop() const override;
    void SetMusicLoop(bool on) override;
    void ClearMusicLoop() override;
    void RestoreMusicLoop() override;
    bool MusicMeantToPlay() const override;
    bool MusicSounding() const override;

  private:
    EngineMain& e_;
};

class EngineEpisodeHost final : public UIEpisodeList::Host {
  public:
    explicit EngineEpisodeHost(EngineMain& engine) : e_(engine) {}

    std::string LanguageName() const override;
    std::shared_ptr<ImageData> GrabImage(std::string_view name) override;
    void ReleaseImage(std::shared_ptr<ImageData>& image) override;
    ReplayStart StartReplayAt(std::int32_t episode) override;
    void ScriptContinue() override;

  private:
    EngineMain& e_;
};

}  // namespace bramble
