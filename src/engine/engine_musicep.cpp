/*
 * Passes the requests of two menu screens to the one engine object that each host holds by
 * reference. The music half tests the engine's pointers before it uses them, so a missing part
 * gives an empty, false or plain file name answer, or no action. Its loop methods work on the same
 * music channel: ClearMusicLoop takes the loop off, and RestoreMusicLoop looks it up again by the
 * file the channel holds. The episode half turns failures into return values for the screen to
 * test.
 */
#include "engine/engine_musicep.h"

#include <exception>
#include <optional>

#include "core/log.h"
#include "engine/engine_main.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/image/image_data.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "script/read_tracker.h"

namespace bramble {

// ---- The music gallery ----

std::vector<std::string> EngineMusicHost::Tracks() const { return e_.ops ? e_.ops->bgmorder : std::vector<std::string>{}; }

std::string EngineMusicHost::Title(std::string_view file) const {
    if (!e_.ops) return std::string(file);
    const auto it = e_.ops->bgmtitle.find(std::string(file));
    const std::int32_t lang = UtilText::CurrentLanguage();
    // Four titles can be picked from, by language index 0 to 3. An unlisted track or an index such
    // as -1 or 4 falls back to the file name, which also keeps the lookup below in range.
    if (it == e_.ops->bgmtitle.end() || lang < 0 || lang >= 4) return std::string(file);
    return it->second[static_cast<std::size_t>(lang)];
}

bool EngineMusicHost::Heard(std::string_view file) const { return e_.imgtrack && e_.imgtrack->ImgStat(file); }

void EngineMusicHost::PlayMusic(std::string_view file) {
    if (e_.ops) e_.ops->Op_bgm(std::string(file), 0, -1.0f, 1.0f, 0);
}

void EngineMusicHost::FadeOutMusic(std::int32_t fadeTimeMs) {
    if (e_.ops) e_.ops->Op_bgm(std::nullopt, fadeTimeMs, -1.0f, 0.0f, 0);
}

bool EngineMusicHost::MusicLoop() const { return e_.prefs && e_.prefs->musicLoop.value; }

void EngineMusicHost::SetMusicLoop(bool on) {
    if (e_.prefs) e_.prefs->musicLoop.Set(on);
}

void EngineMusicHost::ClearMusicLoop() {
    if (e_.achannels.bgm) e_.achannels.bgm->SetLoop(std::nullopt);
}

void EngineMusicHost::RestoreMusicLoop() {
    AudioChannel* bgm = e_.achannels.bgm;
    // The channel's file name is the key of the lookup below, so a channel without one has nothing
    // to restore.
    if (!bgm || !bgm->fn || !e_.ops) return;
    // A track without an entry leaves the channel as it is: after ClearMusicLoop it stays without
    // a loop.
    if (const auto it = e_.ops->bgmloop.find(*bgm->fn); it != e_.ops->bgmloop.end()) bgm->SetLoop(it->second);
}

bool EngineMusicHost::MusicMeantToPlay() const { return e_.achannels.bgm && e_.achannels.bgm->targetActive; }
bool EngineMusicHost::MusicSounding() const { return e_.achannels.bgm && e_.achannels.bgm->active(); }

// ---- The episode select ----

std::string EngineEpisodeHost::LanguageName() const {
    switch (EngineMain::lang) {
        case EngineMain::Language::jp: return "jp";
        case EngineMain::Language::cn: return "cn";
        case EngineMain::Language::tc: return "tc";
        default: return "en";
    }
}

std::shared_ptr<ImageData> EngineEpisodeHost::GrabImage(std::string_view name) {
    // A game without the picture has no such episode to show (no gray stand-in).
    auto image = std::make_shared<ImageData>();
    if (image->ImageFromFile2(name, nullptr) != ImageData::LoadResult::Loaded) return nullptr;
    return image;
}

void EngineEpisodeHost::ReleaseImage(std::shared_ptr<ImageData>& image) { image.reset(); }

UIEpisodeList::Host::ReplayStart EngineEpisodeHost::StartReplayAt(std::int32_t episode) {
    try {
        // Episode 3 starts at the label "episode_3", and the number 3 goes along as an argument. A
        // false result means labelMissing, while an exception is logged and becomes failed.
        const bool found = e_.CallScriptAt("replay", "episode_" + std::to_string(episode), episode);
        return found ? ReplayStart::atLabel : ReplayStart::labelMissing;
    } catch (const std::exception& ex) {
        log::Error(std::string("The script \"replay\" cannot be called: ") + ex.what());
        return ReplayStart::failed;
    }
}

void EngineEpisodeHost::ScriptContinue() { e_.ScriptContinue(); }

}  // namespace bramble
