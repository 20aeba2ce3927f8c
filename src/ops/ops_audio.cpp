// The audio operations of ScriptOps: music, sound effects, the background voice, voices and
// system voices, and the music table "bgm.csv".
#include <string>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "core/random.h"
#include "media/assets/asset_io.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/audio/audio_stream.h"
#include "ops/script_ops.h"
#include "prefs/engine_prefs.h"
#include "screens/ui_adv_mode.h"
#include "screens/ui_tip.h"

namespace bramble {

namespace {

constexpr std::int32_t kBgm = 0;
constexpr std::int32_t kBgv = 10;
constexpr std::int32_t kSys = 11;
constexpr std::int32_t kSfx0 = 12;

// No name, or ":v", addresses the sound already on the channel: with a fade time it fades to the
// target volume (no name: and stops at the end of the fade), with none it stops at once.
bool FadeOrStopCurrent(AudioChannel* channel, const std::optional<std::string>& fname, std::int32_t fadeTime,
                       float volStart, float volEnd) {
    if (fname && *fname != ":v") return false;
    if (!channel) return true;
    if (fadeTime != 0) {
        channel->FadeVol(static_cast<float>(fadeTime) / 1000.0f, volStart, volEnd, !fname.has_value());
    } else {
        channel->Stop();
    }
    return true;
}

std::vector<std::string> SplitBars(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = line.find('|', start);
        out.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The whole sound as a loop (start 0, end = its length), or none for an empty sound.
std::optional<BgmLoop> WholeLoop(const IAudioStream& stream) {
    const std::int64_t length = stream.length();
    if (length <= 0 || length > INT32_MAX) return std::nullopt;
    return BgmLoop{0, static_cast<std::int32_t>(length)};
}

}  // namespace

void ScriptOps::LoadBgmTable() {
    bgmloop.clear();
    bgmtitle.clear();
    bgmorder.clear();
    const auto lines = UtilText::TxtToList("bgm.csv", AssetIO::SubDir::ext);
    if (!lines) return;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::vector<std::string> f = SplitBars((*lines)[i]);
        const auto where = static_cast<std::int64_t>(i + 1);
        if (f.size() < 2) throw FormatError("bgm.csv line " + std::to_string(i + 1) + " has fewer than two fields", where);
        BgmLoop loop;
        try {
            loop = BgmLoop::Parse(f[1]);
        } catch (const FormatError& e) {
            throw FormatError("bgm.csv line " + std::to_string(i + 1) + ": " + e.what(), where);
        }
        if (!bgmloop.emplace(f[0], loop).second) {
            throw FormatError("bgm.csv names \"" + f[0] + "\" twice", where);
        }
        if (f.size() >= 3) {
            const std::string& jp = f[2];
            const std::string en = f.size() > 3 ? f[3] : jp;
            const std::string cn = f.size() > 4 ? f[4] : en;
            const std::string tc = f.size() > 5 ? f[5] : en;
            const auto [at, added] = bgmtitle.insert_or_assign(Lower(f[0]), std::array<std::string, 4>{en, jp, cn, tc});
            if (added) bgmorder.push_back(at->first);
        }
    }
}

static std::unique_ptr<IAudioStream> OpenSound(const ScriptOps::AudioOpener& opener, const std::string& path) {
    if (opener) return opener(path);
    return AssetIO::FileReadAudio(path);
}

void ScriptOps::Op_bgm(const std::optional<std::string>& fname, std::int32_t fadeTime, float volStart, float volEnd,
                       std::int32_t delay) {
    AudioChannel* channel = host_.Channel(kBgm);
    if (FadeOrStopCurrent(channel, fname, fadeTime, volStart, volEnd) || !channel) return;
    // The loop table is asked first: a track it does not list plays once instead of stopping the
    // music and failing.
    std::optional<BgmLoop> loop;
    if (const auto it = bgmloop.find(*fname); it != bgmloop.end()) {
        loop = it->second;
    } else {
        log::Warning("Music \"" + *fname + "\" is not in bgm.csv; it plays without a loop.");
    }
    channel->ClearClip();
    std::unique_ptr<IAudioStream> stream = OpenSound(audioOpener_, *fname + ".opus");
    if (!stream) return;
    channel->SetClip(std::move(stream), *fname, loop, volEnd);
    // A fade's first volume is in place before the source is first heard.
    if (fadeTime > 0 && volStart >= 0) channel->SetVol(volStart);
    channel->PlayScheduled(delay);
    if (fadeTime > 0) channel->FadeVol(static_cast<float>(fadeTime) / 1000.0f, volStart, volEnd, false);
    const EnginePrefs* prefs = host_.Prefs();
    const std::int32_t display = prefs ? prefs->trackDisplayTime.value : 3;
    if (display != 0 && host_.InGame()) {
        // Titles are filed lower-cased but looked up by the name as given.
        if (const auto it = bgmtitle.find(*fname); it != bgmtitle.end()) {
            const std::int32_t lang = UtilText::CurrentLanguage();
            if (lang >= 0 && lang < 4) {
                UITip::ShowTip(it->second[static_cast<std::size_t>(lang)], "tip", 30, static_cast<float>(display), 0.0f);
            }
        }
    }
    host_.UnlockItem(*fname);
}

void ScriptOps::Op_sfx(const std::optional<std::string>& fname, std::int32_t ch, float vol, float pan,
                       std::int32_t fadeTime, bool loop, std::int32_t pos, std::int32_t delay, float pitch) {
    if (fname && host_.Skipping() && !loop) return;
    // Slots 1 to 3 are sfx1 to sfx3, -2 the system channel, anything else sfx0.
    const std::int32_t index = ch >= 1 && ch <= 3 ? kSfx0 + ch : ch == -2 ? kSys : kSfx0;
    AudioChannel* channel = host_.Channel(index);
    if (FadeOrStopCurrent(channel, fname, fadeTime, -1.0f, vol) || !channel) return;
    channel->ClearClip();
    std::unique_ptr<IAudioStream> stream = OpenSound(audioOpener_, *fname + ".ogg");
    if (!stream) return;
    const std::optional<BgmLoop> whole = loop ? WholeLoop(*stream) : std::nullopt;
    channel->SetClip(std::move(stream), *fname, whole, 1.0f);
    // Volume (the fade's start), pan, pitch and position are in place before the source is first
    // heard; the fade itself needs a playing source.
    channel->SetVol(fadeTime > 0 ? 0.0f : vol);
    channel->SetPan(pan);
    channel->SetPitch(pitch);
    if (pos > 0) channel->SetPosSamples(pos);
    channel->PlayScheduled(delay);
    if (fadeTime > 0) channel->FadeVol(static_cast<float>(fadeTime) / 1000.0f, 0.0f, vol, false);
}

void ScriptOps::Op_bgv(const std::optional<std::string>& fname, float vol, std::int32_t fadeTime) {
    AudioChannel* channel = host_.Channel(kBgv);
    if (FadeOrStopCurrent(channel, fname, fadeTime, -1.0f, vol) || !channel) return;
    channel->ClearClip();
    std::unique_ptr<IAudioStream> stream = OpenSound(audioOpener_, *fname + ".opus");
    if (!stream) return;
    const std::optional<BgmLoop> whole = WholeLoop(*stream);
    channel->SetClip(std::move(stream), *fname, whole, vol);
    channel->Play();
}

std::int32_t ScriptOps::volCharVoice(std::string_view fn, const EnginePrefs* prefs) {
    const std::size_t slash = fn.find('/');
    if (slash != std::string_view::npos && slash > 1 && fn.substr(0, slash) == "system") {
        return prefs ? prefs->volSysVoice.value : 100;
    }
    return 100;
}

void ScriptOps::Op_voice(const std::optional<std::string>& fname, std::int32_t ch,
                         std::optional<std::int32_t> volOverride) {
    if (!fname || fname->empty()) return;
    if (ch < 0 || ch > 7) {
        log::Warning("Voice channel " + std::to_string(ch) + " does not exist (0 to 7); \"" + *fname + "\" is not played.");
        return;
    }
    AudioChannel* channel = host_.Channel(ch + 2);
    if (!channel) return;
    if (host_.Skipping()) {
        // Skipped lines keep their voice's name for the backlog and the voice replay.
        channel->SetMeta(*fname);
        return;
    }
    channel->ClearClip();
    std::unique_ptr<IAudioStream> stream = OpenSound(audioOpener_, *fname + ".opus");
    const std::int32_t volume = volOverride.value_or(volCharVoice(*fname, host_.Prefs()));
    if (!stream) return;
    channel->SetClip(std::move(stream), *fname, std::nullopt, 1.0f);
    channel->SetVol(static_cast<float>(volume) / 100.0f);
    channel->Play();
    if (ch == 0) host_.VoiceStarted();
}

void ScriptOps::Op_voice_sys(const std::string& fname, std::int32_t ch) {
    const EnginePrefs* prefs = host_.Prefs();
    if (prefs && !prefs->sysVoice.value) return;
    const std::int32_t bits = prefs ? prefs->systemVoiceChars.value : 511;
    std::vector<std::int32_t> chars;
    if (bits & 1) chars.push_back(1);
    if (bits & 2) chars.push_back(2);
    if (chars.empty()) {
        log::Warning("No system voice character is enabled; \"" + fname + "\" is not played.");
        return;
    }
    const std::int32_t pick = chars[static_cast<std::size_t>(random::Range(0, static_cast<std::int32_t>(chars.size())))];
    Op_voice("system/" + std::to_string(pick) + "/" + fname, ch, std::nullopt);
}

}  // namespace bramble
