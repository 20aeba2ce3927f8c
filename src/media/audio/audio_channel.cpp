/*
 * Plays one sound per channel through an audio source, and sets the mixer volumes and effect
 * routing those sources feed. A channel owns its stream, and the stream supplies the clip that the
 * source plays. SetClip installs a stream, Play or PlayScheduled starts it, and FadeVol only sets
 * up a fade that Update then carries out frame by frame. The mixer functions keep no volumes of
 * their own: they write to the engine's mixers and read the preferences through a shared pointer.
 */
#include "media/audio/audio_channel.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/obj_timing.h"
#include "platform/audio_engine.h"
#include "platform/sys_pause.h"
#include "prefs/engine_prefs.h"

namespace bramble {

namespace {

// Both pointers are borrowed: whoever sets them must keep the object alive, or set null, for as
// long as channels update or voices start and end.
const platform::SysPause* g_pause = nullptr;
const EnginePrefs* g_prefs = nullptr;

// The main mixer group a channel's source feeds at start.
std::string_view DefaultGroup(AudioChannel::ChName ch) {
    using C = AudioChannel::ChName;
    switch (ch) {
        case C::bgm: return "BGM";
        case C::movie: return "Movie";
        case C::bgv: return "BGV";
        case C::sys: return "System";
        case C::sfx0: case C::sfx1: case C::sfx2: case C::sfx3: return "SFX";
        default: return "Voice";
    }
}

platform::AudioMixerGroup& SingleGroup(platform::AudioMixer& mixer, std::string_view name) {
    const auto groups = mixer.FindMatchingGroups(name);
    // No match and several matches are both refused, so a sound is never routed to an arbitrary
    // group.
    if (groups.size() != 1) {
        throw InvalidOperation("Mixer \"" + mixer.name() + "\" has " + std::to_string(groups.size()) +
                               " groups named \"" + std::string(name) + "\"; exactly one is needed.");
    }
    return *groups.front();
}

}  // namespace

AudioChannel::AudioChannel() = default;
// A copy takes the settings but not the sound: stream, fade, file id and source handle start
// empty, and targetActive is false. The copy's first source() call then looks up the source on its
// own object.
AudioChannel::AudioChannel(const AudioChannel& other)
    : Component(other), ch(other.ch), linvol(other.linvol), targetVol(other.targetVol), effect(other.effect) {}
AudioChannel::~AudioChannel() {
    // The clip goes before the stream it reads (no sample read runs on it afterwards).
    DestroySourceClip();
}

std::string_view AudioChannel::ChNameText(ChName ch) {
    static constexpr std::array<std::string_view, 17> names = {
        "bgm", "movie", "voice", "voice1", "voice2", "voice3", "voice4", "voice5", "voice6",
        "voice7", "bgv", "sys", "sfx0", "sfx1", "sfx2", "sfx3", "end"};
    // A negative value becomes a very large index here, so the single comparison below rejects
    // both ends.
    const auto index = static_cast<std::size_t>(ch);
    return index < names.size() ? names[index] : std::string_view("unknown");
}

void AudioChannel::SetPauseComponent(const platform::SysPause* pause) { g_pause = pause; }

// Finds the source on first use and adds one if the object has none. Only a newly added source is
// routed to the default group; one already on the object keeps its routing. The lookup runs again
// if the weak handle has gone empty. The const getters use live() instead, so that asking for a
// value never creates a component.
platform::AudioSource& AudioChannel::source() {
    platform::AudioSource* s = live();
    if (!s) {
        platform::GameObject& o = gameObject();
        s = o.GetComponent<platform::AudioSource>();
        if (!s) {
            s = &o.AddComponent<platform::AudioSource>();
            platform::AudioMixer& mixer = platform::AudioEngine::Instance().mainMixer();
            s->SetOutputAudioMixerGroup(&SingleGroup(mixer, DefaultGroup(ch)));
        }
        source_ = s;
    }
    return *s;
}

void AudioChannel::DestroySourceClip() {
    // live() rather than source(), because the destructor also comes through here and must not add
    // a component to an object being taken down. The source lets go of the clip before the stream
    // destroys it.
    if (platform::AudioSource* s = live()) s->SetClip(nullptr);
    if (stream_) stream_->DestroyClip();
}

void AudioChannel::SetClip(std::unique_ptr<IAudioStream> clip, std::optional<std::string> fileId,
                           std::optional<BgmLoop> loop, float initvol) {
    // Dropped first, since a fade left running would have Update overwrite initvol with the old
    // sound's volumes.
    timerfade_.reset();
    fadeType = AudioFadeType::FADE_NONE;
    // Must come before the assignment below, which deletes the old stream that the old clip reads
    // from.
    DestroySourceClip();
    stream_ = std::move(clip);
    fn = std::move(fileId);
    // Runs after the move so that the loop points reach the new stream, not the old one.
    SetLoop(loop);
    source().SetClip(stream_ ? stream_->GetAudioClip() : nullptr);
    SetVol(initvol);
    source().SetPanStereo(0.0f);
    targetVol = initvol;
    // The channel counts as playing from here on, even though Play has not been called yet.
    targetActive = true;
}

void AudioChannel::SetLoop(std::optional<BgmLoop> loop) {
    // Without a loop the default points are still written, which clears any set by an earlier
    // call.
    if (stream_) stream_->SetLooppoints(loop.value_or(BgmLoop{}));
    source().SetLoop(loop.has_value());
}

void AudioChannel::ClearClip() {
    DestroySourceClip();
    stream_.reset();
}

void AudioChannel::Play() {
    // After Stop the clip is gone: the held stream gives a new one.
    if (stream_ && !source().clip()) source().SetClip(stream_->GetAudioClip());
    source().Play();
    targetActive = true;
}

void AudioChannel::PlayScheduled(std::int64_t delay) {
    if (stream_ && !source().clip()) source().SetClip(stream_->GetAudioClip());
    platform::AudioEngine& engine = platform::AudioEngine::Instance();
    const platform::AudioClip* clip = source().clip();
    // The delay counts frames of the clip, so the clip's own rate turns it into seconds: 22050
    // frames at 44100 Hz start 0.5 s from now. Without a clip the engine's rate is the divisor,
    // and a negative delay counts as 0.
    const double rate = clip ? clip->frequency() : engine.sampleRate();
    source().PlayScheduled(engine.dspTime() + static_cast<double>(std::max<std::int64_t>(delay, 0)) / rate);
    targetActive = true;
}

void AudioChannel::Stop() {
    if (platform::AudioSource* s = live()) s->Stop();
    targetActive = false;
    DestroySourceClip();
}

// Unlike Stop, this keeps the clip on the source, so Unpause can carry on with it.
void AudioChannel::Pause() {
    source().Pause();
    targetActive = false;
}

void AudioChannel::Unpause() {
    source().UnPause();
    targetActive = true;
}

// Changes only the channel's record: no source, stream or clip is touched. An empty id marks the
// channel as not playing.
void AudioChannel::SetMeta(std::optional<std::string> fileId) {
    targetActive = fileId.has_value();
    fn = std::move(fileId);
}

void AudioChannel::FadeVol(float fadeTime, float volStart, float volEnd, bool fullStop) {
    if (!active()) return;
    targetActive = !fullStop;
    if (volStart < 0) volStart = linvol;
    targetVol = volEnd;
    // Signed distance of the fade: from 0.2 to 1.0 it is 0.8, and a fade down makes it negative.
    // The start volume is not stored, because Update recovers it as targetVol - dv.
    dv = volEnd - volStart;
    // Nothing to fade: done, with the target already recorded (a full stop leaves the source
    // playing; it counts as stopped for the script and the backlog).
    if (dv == 0) return;
    fadeType = dv > 0 ? AudioFadeType::FADE_IN : AudioFadeType::FADE_OUT;
    timerfade_ = std::make_unique<ObjTiming>(fadeTime, false,
                                             std::string(dv > 0 ? "fi_" : "fo_") + gameObject().name());
}

void AudioChannel::Update() {
    if (!timerfade_) return;
    // Returning before Advance freezes the fade where it is, so it goes on from the same volume
    // after the pause.
    if (g_pause && !g_pause->isRunning()) return;
    // At r = 0 this gives the start volume and at r = 1 the target. Fading from 0.2 to 1.0, r =
    // 0.25 gives 1.0 - 0.8 * 0.75 = 0.4. The volume is set before the timer advances, so the first
    // update plays the start volume.
    SetVol(targetVol - dv * (1.0f - timerfade_->r));
    timerfade_->Advance(scene().clock().deltaTime());
    if (!timerfade_->active) {
        // Lands exactly on the target, whatever the size of the last time step.
        SetVol(targetVol);
        timerfade_.reset();
        fadeType = AudioFadeType::FADE_NONE;
        // targetActive is read now, not when the fade began, so an Invalidate or SetMeta during
        // the fade also decides whether the source stops. This stops the source alone and leaves
        // its clip in place, unlike the channel's own Stop.
        if (!targetActive) source().Stop();
    }
}

void AudioChannel::SetVol(float v) {
    linvol = v;
    // Squared, so a linear 0.5 reaches the source as 0.25. Code comparing volumes must not mix
    // linvol with sourceVolume().
    source().SetVolume(v * v);
}

// Without a source this returns what SetVol would have written, and the getters below fall back to
// neutral values: centre pan, pitch 1, position 0.
float AudioChannel::sourceVolume() const { return live() ? live()->volume() : linvol * linvol; }
float AudioChannel::Pan() const { return live() ? live()->panStereo() : 0.0f; }
void AudioChannel::SetPan(float pan) { source().SetPanStereo(pan); }
float AudioChannel::Pitch() const { return live() ? live()->pitch() : 1.0f; }
void AudioChannel::SetPitch(float pitch) { source().SetPitch(pitch); }
std::int64_t AudioChannel::posSamples() const { return live() ? live()->timeSamples() : 0; }
void AudioChannel::SetPosSamples(std::int64_t frame) { source().SetTimeSamples(frame); }
float AudioChannel::pos() const { return live() ? static_cast<float>(live()->time()) : 0.0f; }

float AudioChannel::length() const {
    const platform::AudioClip* clip = live() ? live()->clip() : nullptr;
    return clip ? static_cast<float>(clip->length()) : 0.0f;
}

bool AudioChannel::active() const { return live() && live()->isPlaying(); }
bool AudioChannel::loop() const { return live() && live()->loop(); }

platform::AudioMixerGroup* AudioChannel::currentMixerGroup() const {
    return live() ? live()->outputAudioMixerGroup() : nullptr;
}

void AudioChannel::SetCurrentMixerGroup(platform::AudioMixerGroup* group) {
    source().SetOutputAudioMixerGroup(group);
}

// --- MixerGroups --------------------------------------------------------------------------------

void MixerGroups::SetVol(MixerChannel category, float v) {
    // Natural logarithm: 100 gives 0 dB, 50 gives about -13.9 and the floor is about -276. The
    // threshold keeps zero and negative values away from the logarithm.
    const float db = v > 0.01f ? 20.0f * std::log(v / 100.0f) : 20.0f * std::log(0.000001f);
    platform::AudioEngine::Instance().mainMixer().SetFloat(ParameterName(category), db);
}

float MixerGroups::GetVolDb(MixerChannel category) {
    float value = 0.0f;
    platform::AudioEngine::Instance().mainMixer().GetFloat(ParameterName(category), value);
    return value;
}

std::string_view MixerGroups::ParameterName(MixerChannel category) {
    // Indexed by the MixerChannel value, so the names must stay in the order of that enum.
    static constexpr std::array<std::string_view, 7> names = {
        "volMaster", "volVoice", "volBgm", "volBgv", "volSfx", "volMovie", "volSystem"};
    const auto index = static_cast<std::size_t>(category);
    return index < names.size() ? names[index] : std::string_view("x");
}

void MixerGroups::ApplyPreferences(const EnginePrefs& prefs) {
    SetVol(MixerChannel::master, static_cast<float>(prefs.volMaster.value));
    SetVol(MixerChannel::voice, static_cast<float>(prefs.volVoice.value));
    SetVol(MixerChannel::bgm, static_cast<float>(prefs.volBgm.value));
    SetVol(MixerChannel::bgv, static_cast<float>(prefs.volBgv.value));
    SetVol(MixerChannel::sfx, static_cast<float>(prefs.volSfx.value));
    SetVol(MixerChannel::movie, static_cast<float>(prefs.volMovie.value));
    SetVol(MixerChannel::system, static_cast<float>(prefs.volSystem.value));
}

void MixerGroups::SetPreferences(const EnginePrefs* prefs) { g_prefs = prefs; }

void MixerGroups::VoiceStarted() {
    if (!g_prefs) return;
    // Zero takes the floor branch of SetVol, which makes this category practically silent while
    // the voice speaks.
    SetVol(MixerChannel::bgv, 0.0f);
    SetVol(MixerChannel::bgm, static_cast<float>(g_prefs->volBgmVoice.value));
}

void MixerGroups::VoiceEnded() {
    if (!g_prefs) return;
    // Read from the preferences again instead of from a saved copy, so a volume changed while the
    // voice spoke takes hold here.
    SetVol(MixerChannel::bgv, static_cast<float>(g_prefs->volBgv.value));
    SetVol(MixerChannel::bgm, static_cast<float>(g_prefs->volBgm.value));
}

const std::array<std::string_view, 10>& MixerGroups::parameterOrder() {
    // This order is the layout of the text that Export writes and Import reads by position.
    // Reordering the names would give saved numbers to the wrong parameters.
    static constexpr std::array<std::string_view, 10> order = {
        "echoDelay", "echoFeedbackGain", "echoMixGain", "echoDecay", "bandPassLowCutoff",
        "bandPassHighCutoff", "reverbHFMixGain", "reverbLFMixGain", "reverbDelay", "reverbDecayTime"};
    return order;
}

void MixerGroups::SetEffect(AudioChannel& channel, AudioEffect effect,
                            const std::map<std::string, float, std::less<>>& parameters) {
    // The effect is recorded first, also on a channel that cannot take it.
    channel.effect = effect;
    std::string_view groupName;
    if (channel.ch == AudioChannel::ChName::voice) {
        groupName = "Voice";
    } else if (channel.ch == AudioChannel::ChName::sfx0) {
        groupName = "SFX";
    } else {
        throw std::invalid_argument("Audio effects not implemented for channel " +
                                    std::string(AudioChannel::ChNameText(channel.ch)));
    }
    platform::AudioEngine& engine = platform::AudioEngine::Instance();
    platform::AudioMixerGroup& group = SingleGroup(engine.mainMixer(), groupName);
    std::string_view effectGroup;
    switch (effect) {
        case AudioEffect::None: break;
        case AudioEffect::Echo: effectGroup = "Echo"; break;
        case AudioEffect::BandPass: effectGroup = "BandPass"; break;
        case AudioEffect::Reverb: effectGroup = "Reverb"; break;
        default: throw std::invalid_argument("Unknown audio effect " + std::to_string(static_cast<int>(effect)));
    }
    // Both groups are looked up before any routing changes, so a missing or ambiguous group throws
    // with the old routing still in place.
    platform::AudioMixerGroup* target =
        effectGroup.empty() ? &group : &SingleGroup(engine.effectMixer(), effectGroup);
    // The source goes straight to its main group, and any parameters passed along with None are
    // not applied.
    if (effect == AudioEffect::None) {
        channel.SetCurrentMixerGroup(&group);
        return;
    }
    // Chains the path: the source feeds the effect group, and the effect mixer's output feeds the
    // channel's main group, so the category volume still applies to the processed sound.
    engine.effectMixer().SetOutputAudioMixerGroup(&group);
    channel.SetCurrentMixerGroup(target);
    for (const auto& [name, value] : parameters) {
        if (!engine.effectMixer().SetFloat(name, value)) {
            // Only selects the wording: a name that has a range exists, so its value must be what
            // was refused. The remaining parameters are still applied.
            const bool known = engine.effectMixer().Range(name) != nullptr;
            log::Warning(known ? "Audio effect parameter \"" + name + "\" is not a finite number; it keeps its value."
                               : "Audio effect parameter \"" + name + "\" does not exist; it is ignored.");
        }
    }
}

std::string MixerGroups::Export() {
    platform::AudioMixer& fx = platform::AudioEngine::Instance().effectMixer();
    std::string out;
    for (std::string_view name : parameterOrder()) {
        float value = 0.0f;
        fx.GetFloat(name, value);
        if (!out.empty()) out += '|';
        out += number::Format(value);
    }
    return out;
}

void MixerGroups::Import(std::string_view text) {
    std::vector<float> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        const std::string_view part = text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // Tested before parsing, so an eleventh part is refused even when it is a valid number.
        if (values.size() >= parameterOrder().size()) {
            throw FormatError("Audio effect state has more than ten values: " + std::string(text));
        }
        const auto value = number::TryParseFloat(part);
        if (!value || !std::isfinite(*value)) {
            throw FormatError("Audio effect value is not a number: \"" + std::string(part) + "\"");
        }
        values.push_back(*value);
        // The last part has no bar after it. An empty text is still checked as one part.
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    platform::AudioMixer& fx = platform::AudioEngine::Instance().effectMixer();
    // Reached only when every part has passed. Fewer than ten values are accepted: "0.5|0.2" sets
    // echoDelay and echoFeedbackGain and leaves the other eight as they were.
    for (std::size_t i = 0; i < values.size(); ++i) fx.SetFloat(parameterOrder()[i], values[i]);
}

void MixerGroups::ResetForTests() {
    platform::AudioEngine::Instance().ResetForTests();
    g_prefs = nullptr;
}

}  // namespace bramble
