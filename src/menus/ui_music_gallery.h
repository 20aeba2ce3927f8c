#pragma once

// The music gallery: every track of "bgm.csv" in a two-column grid of toggles with its title in
// the current language; the tracks the reader has heard can be chosen and played, the others are
// shown but cannot be chosen. `TrackChanger` keeps the play order (the file's order or shuffled),
// steps to the next or previous heard track and, while the gallery is shown, follows the end of a
// track to the next one. `UIMusic` is the screen: the grid, play and stop, previous and next,
// shuffle and loop, and the title music back when it closes over the title.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace bramble {

class UIDefine;
class ScrollArea;

namespace platform {
class Toggle;
class ToggleGroup;
}  // namespace platform

class TrackChanger : public platform::Component {
public:
    // What the gallery asks of the engine. Every member has a harmless default.
    class Host {
    public:
        virtual ~Host() = default;
        // The titled tracks of bgm.csv (file names, lower-cased) in the file's order.
        virtual std::vector<std::string> Tracks() const { return {}; }
        // The track's title in the current language (the file name when it has none).
        virtual std::string Title(std::string_view file) const { return std::string(file); }
        // The reader has heard the track (the unlock library).
        virtual bool Heard(std::string_view /*file*/) const { return false; }
        // Plays the track on the music channel: no fade, full volume, no delay.
        virtual void PlayMusic(std::string_view /*file*/) {}
        virtual void FadeOutMusic(std::int32_t /*fadeTimeMs*/) {}
        // The preference "musicLoop": tracks repeat in the gallery.
        virtual bool MusicLoop() const { return false; }
        virtual void SetMusicLoop(bool /*on*/) {}
        // The music channel plays its track once (no loop), or loops it as bgm.csv says.
        virtual void ClearMusicLoop() {}
        virtual void RestoreMusicLoop() {}
        // The music channel is meant to play; its sound is heard now.
        virtual bool MusicMeantToPlay() const { return false; }
        virtual bool MusicSounding() const { return false; }
    };

    // The title music, the current track when the gallery opens.
    static constexpr const char* kTitleTrack = "bgm91";

    // The engine sets the host once it has built its parts (null on teardown).
    static void SetHost(Host* host);
    static Host* host();

    // Takes the track list; raises InitDone on the first frame.
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    // The end of a track leads to the next heard one (only while the gallery is shown).
    void LateUpdate() override;

    std::int32_t CurrentTrack() const { return curBgmPlaying; }
    std::int32_t NumTracks() const { return static_cast<std::int32_t>(bgmfn.size()); }
    bool Initialized() const { return initialized_; }
    const std::string& TrackAt(std::int32_t index) const;
    bool IsPlaying(std::int32_t index) const { return index == curBgmPlaying; }

    // Steps to the next (+1) or previous (-1) heard track in play order and plays it; nothing
    // when no track has been heard.
    void BgmNext(std::int32_t dir);
    // Plays track `index` unless it is the current one already.
    void Play(std::int32_t index);
    // Plays the current track again (track 0 when there is none).
    void Resume();
    void Shuffle();
    void DisableShuffle();
    bool shuffled() const { return shuffled_; }
    // The title music becomes the current track, without playing it (-1 when the list lacks it).
    void Reset();
    // The position after `index` in direction `dir`, wrapping.
    std::int32_t GetNextBgmIndex(std::int32_t index, std::int32_t dir) const;

    const std::vector<std::int32_t>& playOrder() const { return bgmplayorder; }
    std::int32_t position() const { return bgmindex; }

    platform::Event<std::int32_t> TrackChanged;
    platform::Event<> InitDone;

private:
    void DoPlay();
    std::int32_t PositionOf(std::int32_t track) const;

    std::vector<std::string> bgmfn;
    std::vector<std::int32_t> bgmplayorder;
    std::int32_t bgmindex = 0;
    std::int32_t curBgmPlaying = -1;
    bool initialized_ = false;
    bool shuffled_ = false;
    // The music was heard at the last frame's check: a track ends on the edge to silence.
    bool wasSounding_ = false;
};

class UIMusic : public platform::Component {
public:
    // The grid's geometry: the columns' x, the rows' step, the rows in view.
    static constexpr float kColumnX = 394.0f;
    static constexpr float kRowStep = 135.0f;
    static constexpr std::int32_t kVisibleRows = 4;
    // A track toggle's place in the content and the content's height for `count` tracks.
    static platform::Vector2 TrackPosition(std::int32_t index);
    static float ContentHeight(std::int32_t count);
    // The relative scroll that keeps `index`'s row in view, or -1 when no scroll is needed.
    static float ScrollFor(std::int32_t index, std::int32_t count, float relativePos);

    // Parts set by the scene.
    TrackChanger* trackChanger = nullptr;
    platform::Toggle* PlayButton = nullptr;
    platform::GameObject* trackTemplate = nullptr;
    platform::Color currentTrackColor{0.5f, 0.5f, 1.0f, 1.0f};
    bool ignoreTrackChanges = false;

    UIMusic();
    ~UIMusic() override;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Prepares the screen when it opens.
    void ShowMusicGallery();
    void TogglePlay(bool play);
    void BgmNext(std::int32_t dir);
    void SelectTrack(std::int32_t index);
    void RefreshUI();
    void CreateTrackButtons();
    void OnSelectedTrackChanged(std::int32_t index, bool on);

    // The track toggles in track order (empty until the grid is built).
    const std::vector<platform::Toggle*>& tracks() const { return toggles_; }
    platform::GameObject* content() const { return content_; }
    ScrollArea* scrollArea() const { return scroll_; }
    UIDefine* definition() const { return uid_.get(); }
    // Presses a control of the definition ("prev", "next", "close", "play", "shuffle", "loop") as
    // a click would; false when it is missing or hidden.
    bool Press(std::string_view element);

private:
    void BindDefinition();
    // Switches the toggle of the current track on without its callbacks (nothing restarts).
    void MarkCurrent();
    void Tint(std::int32_t index, bool on);

    std::unique_ptr<UIDefine> uid_;
    platform::GameObject* content_ = nullptr;
    platform::ToggleGroup* group_ = nullptr;
    ScrollArea* scroll_ = nullptr;
    std::vector<platform::Toggle*> toggles_;
    std::vector<platform::Connection> connections_;
    bool built_ = false;
};

}  // namespace bramble
