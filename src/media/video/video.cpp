/*
 * Plays a movie file full screen, pulling pictures by elapsed time and handing the sound to an
 * audio channel. Video::Load finds the file and builds a VideoDec, which decodes its first picture
 * at once; Video::Play puts the object on the screen stack and starts the player; Video::Update
 * then advances it and calls Hide when it has ended. Hide and OnDisable lead into each other,
 * since deactivating the object runs OnDisable and OnDisable ends in Hide, so hiding_ stops the
 * second round. The refresh rates read in Start serve both the movie's frame-rate target and the
 * one restored afterwards.
 */
#include "media/video/video.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/stream_utils.h"
#include "media/assets/ffmpeg_stream.h"
#include "media/audio/audio_channel.h"
#include "media/audio/audio_stream.h"
#include "media/audio/ffmpeg_audio_decode.h"
#include "platform/app_services.h"
#include "platform/render.h"

namespace bramble {

namespace {

// Changes only ASCII letters, so the bytes of a UTF-8 name outside that range compare as they are.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool PlainFileName(std::string_view fname) {
    return !fname.empty() && fname.find('/') == std::string_view::npos && fname.find('\\') == std::string_view::npos &&
           fname != "." && fname != "..";
}

}  // namespace

// The exact name wins. Otherwise the folder is scanned, and among several names that differ only
// in case the first one the directory lists is taken.
std::optional<std::filesystem::path> Video::FindFile(const std::filesystem::path& folder, std::string_view fname) {
    if (!PlainFileName(fname)) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path exact = folder / std::string(fname);
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    const std::string wanted = Lower(fname);
    // The iterator resets ec when it opens, so an error left by the exact lookup does not end the
    // scan. A folder that cannot be opened sets ec and gives no result instead of throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

// --- VideoDec ---

VideoDec::VideoDec(platform::GameObject* vobj, platform::GameObject* vquad, platform::RawImage* image,
                   AudioChannel* movieChannel)
    : vobj_(vobj), image_(image), channel_(movieChannel) {
    if (vquad) vquad->SetActive(false);
}

VideoDec::~VideoDec() { Stop(); }

// The picture count joins in only once the pictures have run out, because until then it is just
// the progress so far. With 300 pictures at 30 per second, a file length of 9.5 and sound of 9.8,
// the result becomes 10.
float VideoDec::len() const {
    const float shown = videoEnded_ && fps_ > 0.0f ? static_cast<float>(framesShown_) / fps_ : 0.0f;
    return std::max({fileSeconds_, soundSeconds_, shown});
}

void VideoDec::SetFrameRate(float fps) {
    if (!fileRate_ && fps > 0.0f) fps_ = fps;
}

// Opens the file twice, since the picture and sound decoders each own and read their own stream.
// Missing pictures are an error; missing sound is not.
void VideoDec::Load(const std::filesystem::path& url) {
    Stop();
    // Stays false until the last step, so Play refuses a player whose Load threw halfway.
    prepared_ = false;
    std::unique_ptr<Stream> file;
    try {
        file = std::make_unique<FileStream>(url, FileStream::Mode::Read);
    } catch (const std::exception& e) {
        throw InvalidOperation("The movie \"" + url.filename().string() + "\" cannot be opened: " + e.what());
    }
    video_ = std::make_unique<FFmpegStream>(std::move(file), FFmpegStream::StreamType::Video);
    if (video_->stream().videoStreamIndex < 0) {
        video_.reset();
        throw InvalidOperation("The movie \"" + url.filename().string() + "\" holds no pictures the decoder reads");
    }
    fileRate_ = video_->stream().framerate > 0;
    fps_ = fileRate_ ? static_cast<float>(video_->stream().framerate) : 30.0f;
    soundSeconds_ = 0.0f;
    // Length divided by frequency gives seconds: 480000 at 48000 is 10. If either is 0 the file's
    // length counts as unknown.
    fileSeconds_ = video_->freq() > 0 && video_->length() > 0
                       ? static_cast<float>(video_->length()) / static_cast<float>(video_->freq())
                       : 0.0f;
    // NextFrame sizes a new texture from the first picture. A texture kept from an earlier movie
    // of another size would make it report the end straight away.
    texture_.reset();
    time_ = 0.0f;
    framesShown_ = 0;
    videoEnded_ = false;
    // The first picture is ready before the movie starts (its size is the texture's); the image
    // stays off until Play.
    if (!NextFrame()) {
        video_.reset();
        throw InvalidOperation("The movie \"" + url.filename().string() + "\" holds no pictures the decoder reads");
    }
    texture_->name = url.filename().string();
    try {
        auto decode = std::make_unique<FFmpegAudioDecode>(std::make_unique<FileStream>(url, FileStream::Mode::Read));
        if (decode->freq() > 0 && decode->length() > 0) {
            // The length is read before the decoder is moved into the stream, and is kept here
            // because Play gives the stream away.
            soundSeconds_ = static_cast<float>(decode->length()) / static_cast<float>(decode->freq());
            sound_ = std::make_unique<AudioStream>(std::move(decode));
        }
    } catch (const std::exception& e) {
        log::Warning("The movie \"" + url.filename().string() + "\" plays without sound: " + e.what());
    }
    prepared_ = true;
}

// Copies the next picture into the texture, or marks the pictures as ended and returns false.
bool VideoDec::NextFrame() {
    if (!video_) return false;
    const FFmpegStream::Frame frame = video_->GetNextFrame();
    if (!texture_ && frame.y.buffer != nullptr)
        texture_ = std::make_shared<platform::Texture>(frame.width, frame.height, platform::TextureFormat::ARGB32);
    // The null test comes first because the texture does not exist yet when the very first read
    // yields nothing. A change of picture size in mid-stream counts as the end too.
    if (frame.y.buffer == nullptr || frame.width != texture_->width() || frame.height != texture_->height()) {
        videoEnded_ = true;
        return false;
    }
    texture_->pixels.assign(frame.y.buffer, frame.y.buffer + frame.y.size);
    ++framesShown_;
    return true;
}

void VideoDec::Play() {
    if (!prepared_ || playing_) return;
    playing_ = true;
    if (image_) {
        image_->texture = texture_;
        image_->SetEnabled(true);
    }
    if (channel_ && sound_) {
        // Ownership of the sound passes to the channel here. The name "movie" is how Stop later
        // recognises the clip as its own.
        channel_->SetClip(std::move(sound_), std::string("movie"), std::nullopt, 1.0f);
        channel_->Play();
    }
}

void VideoDec::Stop() {
    playing_ = false;
    if (image_) {
        image_->SetEnabled(false);
        image_->texture.reset();
    }
    // A clip of another name that has since taken over the channel is left playing.
    if (channel_ && channel_->fn && *channel_->fn == "movie") {
        channel_->Stop();
        channel_->ClearClip();
    }
    video_.reset();
    sound_.reset();
}

// At 24 pictures per second and 0.25 s the product is 6, so pictures are read until 7 have been
// shown. After a long frame several are decoded in one call and only the last stays visible.
void VideoDec::Update(float deltaTime) {
    if (!playing_) return;
    time_ += deltaTime;
    // Picture k shows from k / fps seconds; the first is up already.
    while (!videoEnded_ && static_cast<float>(framesShown_) <= time_ * fps_) NextFrame();
    // Both parts must be over: if the pictures end at 10 s and the sound lasts 12, the last
    // picture stays up for the 2 s between.
    if (videoEnded_ && time_ >= soundSeconds_) playing_ = false;
}

// --- Video ---

Video* Video::inst = nullptr;

Video::~Video() {
    if (inst == this) inst = nullptr;
}

// Until this has run the rate list is empty, and MaxRefreshRate falls back to 60.
void Video::Start() {
    if (!inst) inst = this;
    ReadRefreshRates();
    // A movie prepared before the first frame stays prepared.
    if (!vplay_) Hide();
}

void Video::ReadRefreshRates() {
    refreshrates_.clear();
    platform::AppServices* app = host_ ? host_->App() : nullptr;
    if (!app) return;
    std::vector<double> listed;
    for (const auto& r : app->resolutions()) listed.push_back(static_cast<double>(r.refreshRate));
    refreshrates_ = RefreshRates(listed, static_cast<double>(app->currentResolution().refreshRate));
}

void Video::Update() {
    if (!vplay_) return;
    vplay_->Update(scene().clock().deltaTime());
    // A movie that has played past its start and stopped has ended.
    if (active_ && !vplay_->isPlaying() && vplay_->pos() > 0.1f) Hide();
}

void Video::OnDisable() {
    // Going with the scene: the parts the host reaches may be gone already.
    if (destroyRequested()) {
        vplay_.reset();
        active_ = false;
        return;
    }
    // However the object goes inactive (the movie's end, a click, a restore), its screen leaves the
    // stack with it.
    if (host_) {
        host_->DropMovieWait();
        // A movie that was loaded but never played was not pushed, so the stack is left alone.
        if (host_->ScreenOnTop(gameObject())) {
            // Read before the screen returns, so that a text window that was off can be switched
            // off again afterwards.
            const bool textWindowWasActive = host_->TextWindowActive();
            host_->ReturnScreen();
            if (!textWindowWasActive) host_->SetTextWindowActive(false);
        }
    }
    // Does nothing when Hide itself caused the deactivation; otherwise this is where the player
    // goes and the camera and display settings come back.
    Hide();
}

bool Video::Load(std::string_view fname) {
    gameObject().SetActive(true);
    vplay_.reset();
    platform::AppServices* app = host_ ? host_->App() : nullptr;
    const auto path = app ? getPath(app->temporaryCachePath(), app->packagedAssetsPath(), fname) : std::nullopt;
    try {
        if (!path) throw InvalidOperation("The movie \"" + std::string(fname) + "\" is missing");
        // The player stays local until its Load succeeds, so after a failure vplay_ is still null
        // and loading() reports false.
        auto dec = std::make_unique<VideoDec>(&gameObject(), vquad, image, host_ ? host_->MovieChannel() : nullptr);
        dec->Load(*path);
        vplay_ = std::move(dec);
    } catch (const InvalidOperation& e) {
        // The story goes on without the movie instead of waiting under it.
        log::Warning(std::string(e.what()) + "; the movie is skipped.");
        Hide();
        return false;
    }
    return true;
}

bool Video::Play(float framerate) {
    if (!loaded()) return false;
    if (host_) {
        host_->PushScreen(gameObject());
        host_->HideModePanel();
        host_->SetSceneCameraActive(false);
        host_->ClearText();
        // The display target follows the rate passed in, even where the file's own rate paces the
        // pictures.
        if (platform::AppServices* app = host_->App()) app->SetTargetFrameRate(DetermineTargetFramerate(refreshrates_, framerate));
    }
    if (auto* dec = dynamic_cast<VideoDec*>(vplay_.get())) dec->SetFrameRate(framerate);
    vplay_->Play();
    active_ = true;
    return true;
}

void Video::Hide() {
    if (hiding_) return;
    hiding_ = true;
    vplay_.reset();
    active_ = false;
    // Deactivating the object ends the playback (and runs OnDisable once).
    gameObject().SetActive(false);
    // Runs even if nothing was played, so a failed Load also ends with the camera on and the
    // highest listed rate.
    if (host_) {
        host_->SetSceneCameraActive(true);
        if (platform::AppServices* app = host_->App()) {
            app->SetVSyncCount(1);
            app->SetTargetFrameRate(MaxRefreshRate(refreshrates_));
        }
    }
    hiding_ = false;
}

std::string Video::FileName(std::string_view name, std::string_view extension) {
    return Lower(name) + std::string(extension);
}

std::optional<std::filesystem::path> Video::getPath(const std::string& cacheFolder, const std::string& packagedFolder,
                                                    std::string_view fname) {
    // A name is one file name: nothing that leaves the folder.
    if (!PlainFileName(fname)) return std::nullopt;
    // An empty folder would turn the lookup into one relative to the working directory.
    if (!cacheFolder.empty())
        if (auto hit = FindFile(cacheFolder, fname)) return hit;
    // Reached only without a cached copy; one that differs in case still beats an exact packaged
    // name.
    return FindFile(std::filesystem::path(packagedFolder) / "video", fname);
}

// For 144, 60 and 120 with a current rate of 120 this gives 60, 120. Duplicates are kept.
std::vector<double> Video::RefreshRates(const std::vector<double>& listed, double current) {
    std::vector<double> out;
    for (double r : listed)
        if (r <= current) out.push_back(r);
    std::stable_sort(out.begin(), out.end());
    return out;
}

// Takes the last entry, so the list must be ascending as RefreshRates returns it. 144.5 becomes
// 144.
std::int32_t Video::MaxRefreshRate(const std::vector<double>& rates) {
    if (rates.empty()) return 60;
    return number::RoundHalfEven(static_cast<double>(static_cast<float>(rates.back())));
}

// In an ascending list the first match is the lowest: from 60, 120 and 144 a 24 fps movie gets 120
// and a 30 fps one 60, while 25 divides none and gets 144.
std::int32_t Video::DetermineTargetFramerate(const std::vector<double>& rates, float framerate) {
    if (framerate > 0.0f)
        for (double r : rates)
            if (std::fmod(r, static_cast<double>(framerate)) == 0.0) return static_cast<std::int32_t>(r);
    return MaxRefreshRate(rates);
}

}  // namespace bramble
