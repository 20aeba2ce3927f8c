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

#include "platform/scene.h"

namespace bramble {

class ObjTiming;

enum class AudioEffect : std::int32_t { None = 0, Echo = 1, BandPass = 2, Reverb = 3 };

// One channel. No sound can be held or played yet (audio streams and the mixer device come
// later): the channel keeps its own records (volume, file id, active mark) and reports that its
// source is not playing.
class AudioChannel : public platform::Component {
public:
    enum class ChName : std::int32_t {
        bgm = 0, movie = 1, voice = 2, voice1 = 3, voice2 = 4, voice3 = 5, voice4 = 6, voice5 = 7,
        voice6 = 8, voice7 = 9, bgv = 10, sys = 11, sfx0 = 12, sfx1 = 13, sfx2 = 14, sfx3 = 15,
        end = 16
    };
    enum class AudioFadeType : std::int32_t { FADE_NONE = 0, FADE_IN = 1, FADE_OUT = 2 };

    AudioChannel();
    ~AudioChannel() override;

    // The channel name as written in messages ("bgm", "voice", "sfx0" ...).
    static std::string_view ChNameText(ChName ch);

    // Starts the source. Without a held sound nothing plays: returns false (said once).
    bool Play();
    void Stop();
    void Pause();
    void Unpause();
    void ClearClip();
    void SetMeta(std::optional<std::string> fileId);
    void Invalidate() { targetActive = false; }
    // Volume fade over fadeTime seconds; does nothing while the source is not playing. A
    // negative volStart means the current volume. With fullStop the source stops at the end.
    void FadeVol(float fadeTime, float volStart, float volEnd, bool fullStop);

    // Linear channel volume 0..1 (the source gets its square).
    float Vol() const { return linvol; }
    void SetVol(float v);
    float sourceVolume() const { return sourceVolume_; }
    float Pan = 0.0f;
    float Pitch = 1.0f;

    // The source's state: playing, position in seconds and sample frames, clip length.
    bool active() const { return playing_; }
    bool loop() const { return loop_; }
    float pos() const { return 0.0f; }
    std::int64_t posSamples() const { return 0; }
    float length() const { return 0.0f; }

    ChName ch = ChName::bgm;
    float linvol = 1.0f;
    float targetVol = 1.0f;
    bool targetActive = false;
    float dv = 0.0f;
    AudioFadeType fadeType = AudioFadeType::FADE_NONE;
    AudioEffect effect = AudioEffect::None;
    std::optional<std::string> fn;

private:
    float sourceVolume_ = 1.0f;
    bool playing_ = false;
    bool loop_ = false;
};

// Mixer volumes per category and the effect routing of the first voice and sound-effect channels.
class MixerGroups {
public:
    enum class MixerChannel : std::int32_t { master = 0, voice = 1, bgm = 2, bgv = 3, sfx = 4, movie = 5, system = 6 };

    // v on the preference scale 0..100; the category's parameter becomes 20 x ln(v / 100) dB
    // (20 x ln(0.000001) at 0.01 or less).
    static void SetVol(MixerChannel category, float v);
    // The category's parameter in dB (0 until set).
    static float GetVolDb(MixerChannel category);
    // The exposed parameter name of a category ("volMaster" ...; "x" above 6).
    static std::string_view ParameterName(MixerChannel category);

    // Sets the channel's effect; only voice and sfx0 take one, any other channel throws
    // std::invalid_argument "Audio effects not implemented for channel {name}" (after the
    // channel's effect was set). The effect mixer's parameters take the given values.
    static void SetEffect(AudioChannel& channel, AudioEffect effect,
                          const std::map<std::string, float, std::less<>>& parameters = {});

    // The ten effect parameters joined by "|" (invariant numbers); Import applies such a text.
    static std::string Export();
    static void Import(std::string_view text);

    static const std::array<std::string_view, 10>& parameterOrder();
    static void ResetForTests();

private:
    static std::array<float, 7> volumes_;
    static std::array<float, 10> parameters_;
};

}  // namespace bramble
