#pragma once

// Full-screen movie playback. `Video` sits on the scene object "VideoObj", which is also the
// movie's screen on the screen stack: it prepares a movie by file name, shows it over everything,
// sets the frame-rate target to suit the movie, and tears everything down when the movie ends,
// is skipped or the object is deactivated. `VideoDec` is the player: pictures from the media
// decoder's video stream into a texture at the movie's frame rate, sound from its audio stream on
// the movie channel (the "movie" mixer category).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace bramble {

namespace platform {
class AppServices;
class RawImage;
class Texture;
}  // namespace platform

class AudioChannel;
class AudioStream;
class FFmpegStream;

// A movie player: prepared by Load, started by Play, advanced by Update with the frame's time.
class IVideoDec {
public:
    virtual ~IVideoDec() = default;
    virtual float pos() const = 0;
    virtual float len() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPrepared() const = 0;
    // InvalidOperation when the file is missing or holds no picture the decoder reads.
    virtual void Load(const std::filesystem::path& url) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Update(float deltaTime) = 0;
};

class VideoDec final : public IVideoDec {
public:
    // Pictures go to `image` (none: kept only in texture()); sound to `movieChannel` (none: none).
    // `vquad` is hidden while the movie plays through this player.
    VideoDec(platform::GameObject* vobj, platform::GameObject* vquad, platform::RawImage* image,
             AudioChannel* movieChannel);
    ~VideoDec() override;
    VideoDec(const VideoDec&) = delete;
    VideoDec& operator=(const VideoDec&) = delete;

    float pos() const override { return time_; }
    float len() const override;
    bool isPlaying() const override { return playing_; }
    bool isPrepared() const override { return prepared_; }
    void Load(const std::filesystem::path& url) override;
    void Play() override;
    void Stop() override;
    void Update(float deltaTime) override;

    // The current picture (null before Load).
    const std::shared_ptr<platform::Texture>& texture() const { return texture_; }
    std::int32_t framesShown() const { return framesShown_; }
    float framerate() const { return fps_; }
    // Pictures follow the file's own frame rate; this one (the movie table's) stands in only when
    // the file gives none.
    void SetFrameRate(float fps);

private:
    bool NextFrame();

    platform::GameObject* vobj_;
    platform::RawImage* image_;
    AudioChannel* channel_;
    std::unique_ptr<FFmpegStream> video_;
    std::unique_ptr<AudioStream> sound_;
    float soundSeconds_ = 0.0f;
    // The length the file gives (0 when it gives none).
    float fileSeconds_ = 0.0f;
    bool fileRate_ = false;
    std::shared_ptr<platform::Texture> texture_;
    float fps_ = 30.0f;
    float time_ = 0.0f;
    std::int32_t framesShown_ = 0;
    bool prepared_ = false;
    bool playing_ = false;
    bool videoEnded_ = false;
};

class Video : public platform::Component {
public:
    // What the movie reaches above the media layer: the screen stack, the text window, the mode
    // panel, the scene camera, the script wait and the app's display and folders.
    class Host {
    public:
        virtual ~Host() = default;
        virtual platform::AppServices* App() = 0;
        virtual AudioChannel* MovieChannel() = 0;
        // UIFlow::CallScreen(vobj, hide the screen below, no transition).
        virtual void PushScreen(platform::GameObject& vobj) = 0;
        virtual bool ScreenOnTop(platform::GameObject& vobj) = 0;
        // UIFlow::ReturnScreen without its sound.
        virtual void ReturnScreen() = 0;
        virtual bool TextWindowActive() = 0;
        virtual void SetTextWindowActive(bool active) = 0;
        virtual void ClearText() = 0;
        virtual void HideModePanel() = 0;
        virtual void SetSceneCameraActive(bool active) = 0;
        // Removes the script wait when its id is "movie".
        virtual void DropMovieWait() = 0;
    };

    ~Video() override;
    void SetHost(Host* host) { host_ = host; }
    // "VideoQuad" and the picture's full-screen image (set by the scene).
    platform::GameObject* vquad = nullptr;
    platform::RawImage* image = nullptr;

    void Start() override;
    void Update() override;
    void OnDisable() override;

    // Prepares a movie file (name with its extension). A missing or undecodable file hides the
    // movie with a log line and gives false.
    bool Load(std::string_view fname);
    // Shows and starts the prepared movie at its frame rate; without one, false.
    bool Play(float framerate);
    // Stops and removes the movie and restores the game view.
    void Hide();

    bool loading() const { return vplay_ != nullptr; }
    bool loaded() const { return vplay_ && vplay_->isPrepared(); }
    bool active() const { return active_; }
    float pos() const { return vplay_ ? vplay_->pos() : 0.0f; }
    float len() const { return vplay_ ? vplay_->len() : 0.0f; }
    const IVideoDec* player() const { return vplay_.get(); }

    // The file name of a movie of the movie table: its name in lower case and its extension
    // (files are found whichever case they are stored in).
    static std::string FileName(std::string_view name, std::string_view extension);
    // The downloaded copy in the cache folder, else the packaged "video" folder's; a file whose
    // name differs only in case counts. Nothing when neither exists.
    static std::optional<std::filesystem::path> getPath(const std::string& cacheFolder, const std::string& packagedFolder,
                                                        std::string_view fname);

    // The file `fname` in `folder`, or one whose name differs from it only in case; nothing for a
    // name that is not a plain file name.
    static std::optional<std::filesystem::path> FindFile(const std::filesystem::path& folder, std::string_view fname);

    // The display rates not above the current one, ascending.
    static std::vector<double> RefreshRates(const std::vector<double>& listed, double current);
    // The largest rate rounded (halves to even); 60 when there is none.
    static std::int32_t MaxRefreshRate(const std::vector<double>& rates);
    // The first rate that is a whole multiple of the movie's frame rate, else the largest.
    static std::int32_t DetermineTargetFramerate(const std::vector<double>& rates, float framerate);

    // The first one that started.
    static Video* inst;

private:
    void ReadRefreshRates();

    Host* host_ = nullptr;
    std::unique_ptr<IVideoDec> vplay_;
    std::vector<double> refreshrates_;
    bool active_ = false;
    bool hiding_ = false;
};

}  // namespace bramble
