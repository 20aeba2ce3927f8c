#include "media/audio/audio_channel.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"

namespace bramble {

std::array<float, 7> MixerGroups::volumes_{};
std::array<float, 10> MixerGroups::parameters_{};

AudioChannel::AudioChannel() = default;
AudioChannel::~AudioChannel() = default;

std::string_view AudioChannel::ChNameText(ChName ch) {
    static constexpr std::array<std::string_view, 17> names = {
        "bgm", "movie", "voice", "voice1", "voice2", "voice3", "voice4", "voice5", "voice6",
        "voice7", "bgv", "sys", "sfx0", "sfx1", "sfx2", "sfx3", "end"};
    const auto index = static_cast<std::size_t>(ch);
    return index < names.size() ? names[index] : std::string_view("unknown");
}

bool AudioChannel::Play() {
    log::InfoOnce("Sound playback is not built yet; channels stay silent.");
    return false;
}

void AudioChannel::Stop() {
    playing_ = false;
    targetActive = false;
}

void AudioChannel::Pause() {
    playing_ = false;
    targetActive = false;
}

void AudioChannel::Unpause() { targetActive = true; }

void AudioChannel::ClearClip() {
    playing_ = false;
    fn.reset();
}

void AudioChannel::SetMeta(std::optional<std::string> fileId) {
    targetActive = fileId.has_value();
    fn = std::move(fileId);
}

void AudioChannel::FadeVol(float fadeTime, float volStart, float volEnd, bool fullStop) {
    (void)fadeTime;
    (void)volStart;
    (void)volEnd;
    (void)fullStop;
    // A source that is not playing is left as it is; no source can play yet.
    if (!playing_) return;
}

void AudioChannel::SetVol(float v) {
    linvol = v;
    sourceVolume_ = v * v;
}

// --- MixerGroups --------------------------------------------------------------------------------

void MixerGroups::SetVol(MixerChannel category, float v) {
    const auto index = static_cast<std::size_t>(category);
    if (index >= volumes_.size()) return;
    volumes_[index] = v > 0.01f ? 20.0f * std::log(v / 100.0f) : 20.0f * std::log(0.000001f);
}

float MixerGroups::GetVolDb(MixerChannel category) {
    const auto index = static_cast<std::size_t>(category);
    return index < volumes_.size() ? volumes_[index] : 0.0f;
}

std::string_view MixerGroups::ParameterName(MixerChannel category) {
    static constexpr std::array<std::string_view, 7> names = {
        "volMaster", "volVoice", "volBgm", "volBgv", "volSfx", "volMovie", "volSystem"};
    const auto index = static_cast<std::size_t>(category);
    return index < names.size() ? names[index] : std::string_view("x");
}

const std::array<std::string_view, 10>& MixerGroups::parameterOrder() {
    static constexpr std::array<std::string_view, 10> order = {
        "echoDelay", "echoFeedbackGain", "echoMixGain", "echoDecay", "bandPassLowCutoff",
        "bandPassHighCutoff", "reverbHFMixGain", "reverbLFMixGain", "reverbDelay", "reverbDecayTime"};
    return order;
}

void MixerGroups::SetEffect(AudioChannel& channel, AudioEffect effect,
                            const std::map<std::string, float, std::less<>>& parameters) {
    channel.effect = effect;
    if (channel.ch != AudioChannel::ChName::voice && channel.ch != AudioChannel::ChName::sfx0) {
        throw std::invalid_argument("Audio effects not implemented for channel " +
                                    std::string(AudioChannel::ChNameText(channel.ch)));
    }
    if (effect == AudioEffect::None) return;
    const auto& order = parameterOrder();
    for (const auto& [name, value] : parameters) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == name) parameters_[i] = value;
        }
    }
}

std::string MixerGroups::Export() {
    std::string out;
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (i > 0) out += '|';
        out += number::Format(parameters_[i]);
    }
    return out;
}

void MixerGroups::Import(std::string_view text) {
    std::size_t index = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        const std::string_view part = text.substr(start, bar == std::string_view::npos ? text.size() - start : bar - start);
        if (index >= parameters_.size()) {
            throw std::out_of_range("Audio effect state has more than ten values");
        }
        const auto value = number::TryParseFloat(part);
        if (!value) throw FormatError("Audio effect value is not a number: " + std::string(part));
        parameters_[index++] = *value;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
}

void MixerGroups::ResetForTests() {
    volumes_.fill(0.0f);
    parameters_.fill(0.0f);
}

}  // namespace bramble
