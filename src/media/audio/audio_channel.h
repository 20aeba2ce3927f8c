#pragma once

// The sixteen audio channels (one component each on the children of "AUDIO") and the mixer
// categories and effects they feed.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio/audio_stream.h"
#include "media/audio/bgm_loop.h"
#include "platform/audio_engine.h"
#include "platform/handle.h"
#include "platform/scene.h"

namespace bramble {

class EnginePrefs;
class ObjTiming;

namespace platform {
class AudioMixerGroup;
class AudioSource;
class SysPause;
}  // namespace platform

enum class AudioEffect : std::int32_t { None = 0, Echo = 1, BandPass = 2, Reverb = 3 };

// One channel: holds one sound (an IAudioStream) on the audio source of its object, plays,
// stops, loops and fades it. `targetActive` is the channel's own record of whether it counts as
// playing (for the script and the backlog); active() is the source's real state.
class AudioChannel : public platform::Component {
public:
    enum class ChName : std::int32_t {
        bgm = 0, movie = 1, voice = 2, voice1 = 3, voice2 = 4, voice3 = 5, voice4 = 6, voice5 = 7,
        voice6 = 8, voice7 = 9, bgv = 10, sys = 11, sfx0 = 12, sfx1 = 13, sfx2 = 14, sfx3 = 15,
        end = 16
    };
    enum class AudioFadeType : std::int32_t { FADE_NONE = 0, FADE_IN = 1, FADE_OUT = 2 };

    AudioChannel();
    AudioChannel(const AudioChannel& other);
    ~AudioChannel() override;

    // The channel name as written in messages ("bgm", "voice", "sfx0" ...).
    static std::string_view ChNameText(ChName ch);
    // Fades advance only while this pause component runs (none set: always).
    static void SetPauseComponent(const platform::SysPause* pause);

    // Cancels any fade, destroys the source's clip, disposes the held stream, holds `clip`,
    // sets the loop, gives the source the stream's clip, volume = initvol, pan 0; does not play.
    void SetClip(std::unique_ptr<IAudioStream> clip, std::optional<std::string> fileId,
                 std::optional<BgmLoop> loop, float initvol);
    // The stream's loop points (none: A = B = -1) and the source loops exactly when given.
    void SetLoop(std::optional<BgmLoop> loop);
    // Destroys the clip and disposes the stream.
    void ClearClip();
    void Play();
    // Starts `delay` sample frames of the clip from now on the audio clock.
    void PlayScheduled(std::int64_t delay);
    // Stops and destroys the clip (the stream stays held; a later Play makes a new clip).
    void Stop();
    void Pause();
    void Unpause();
    void SetMeta(std::optional<std::string> fileId);
    void Invalidate() { targetActive = false; }
    // Volume fade over fadeTime seconds of game time; does nothing while the source is not
    // playing. A negative volStart means the current volume. With fullStop the source stops at
    // the end of the fade (with nothing to fade it plays on, recorded as stopped).
    void FadeVol(float fadeTime, float volStart, float volEnd, bool fullStop);

    // Linear channel volume (the source gets its square; no clamping, so -1 is heard as 1).
    float Vol() const { return linvol; }
    void SetVol(float v);
    float sourceVolume() const;
    float Pan() const;
    void SetPan(float pan);
    float Pitch() const;
    void SetPitch(float pitch);
    std::int64_t posSamples() const;
    void SetPosSamples(std::int64_t frame);
    float pos() const;      // seconds
    float length() const;   // seconds of the clip, 0 without one
    bool active() const;    // the source plays
    bool loop() const;
    platform::AudioMixerGroup* currentMixerGroup() const;
    void SetCurrentMixerGroup(platform::AudioMixerGroup* group);

    IAudioStream* stream() const { return stream_.get(); }
    platform::AudioSource& source();
    const ObjTiming* timerfade() const { return timerfade_.get(); }

    void Update() override;

    ChName ch = ChName::bgm;
    float linvol = 1.0f;
    float targetVol = 1.0f;
    bool targetActive = false;
    float dv = 0.0f;
    AudioFadeType fadeType = AudioFadeType::FADE_NONE;
    AudioEffect effect = AudioEffect::None;
    std::optional<std::string> fn;

private:
    void DestroySourceClip();

    std::unique_ptr<IAudioStream> stream_;
    std::unique_ptr<ObjTiming> timerfade_;
    // The source on this object (a weak handle: the object may take it down first).
    platform::Handle<platform::AudioSource> source_;
    platform::AudioSource* live() const { return source_.get(); }
};

// Mixer volumes per category, ducking while a voice speaks, and the effect routing of the first
// voice and sound-effect channels.
class MixerGroups {
public:
    enum class MixerChannel : std::int32_t { master = 0, voice = 1, bgm = 2, bgv = 3, sfx = 4, movie = 5, system = 6 };

    // v on the preference scale 0..100; the category's parameter becomes 20 x ln(v / 100) dB
    // (20 x ln(0.000001) at 0.01 or less). Categories above 6 have no parameter.
    static void SetVol(MixerChannel category, float v);
    // The category's parameter in dB.
    static float GetVolDb(MixerChannel category);
    // The exposed parameter name of a category ("volMaster" ...; "x" above 6).
    static std::string_view ParameterName(MixerChannel category);
    // Every category from the preferences.
    static void ApplyPreferences(const EnginePrefs& prefs);

    // The preferences ducking reads (null: ducking does nothing).
    static void SetPreferences(const EnginePrefs* prefs);
    // bgv 0, bgm at "music_voice"; and back to "bgv" and "music".
    static void VoiceStarted();
    static void VoiceEnded();

    // Records the effect on the channel, then routes the voice or sfx0 channel through it (None:
    // straight to its group) and sets the given effect parameters (an unknown name is logged).
    // Any other channel throws std::invalid_argument "Audio effects not implemented for channel
    // {name}" after the effect was recorded and before anything is rerouted.
    static void SetEffect(AudioChannel& channel, AudioEffect effect,
                          const std::map<std::string, float, std::less<>>& parameters = {});

    // The ten effect parameters joined by "|" (invariant numbers); Import applies such a text
    // (saved data: every part is checked first, a non-number, a non-finite value or an eleventh
    // part throws FormatError and nothing changes; values are kept inside their ranges).
    static std::string Export();
    static void Import(std::string_view text);

    static const std::array<std::string_view, 10>& parameterOrder();
    static void ResetForTests();
};

}  // namespace bramble
