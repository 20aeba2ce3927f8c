/*
 * Builds a mixer's groups and named parameters and gives other code access to them by name. A
 * setter writes a parameter's atomic value, while groups hold pointers to the separate plain copy
 * that the mixing side uses, so a change never touches a float in use. The routing target is a
 * single atomic pointer.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio_engine.h"

namespace bramble::platform {

AudioMixerGroup::AudioMixerGroup(std::string name, AudioMixer& mixer, AudioMixerGroup* parent,
                                 const float* volumeDb)
    : name_(std::move(name)), mixer_(&mixer), parent_(parent), volumeDb_(volumeDb) {}

AudioMixer::AudioMixer(std::string name, AudioEngine& engine) : name_(std::move(name)), engine_(engine) {}

// The first group added becomes the one master() returns, and a parent has to exist before its
// children. An empty parameter name leaves the volume pointer null, which means unity gain.
AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent, std::string_view volumeParameter) {
    const float* volume = nullptr;
    if (!volumeParameter.empty()) {
        // Group volumes in dB: down to far below hearing (the -276 dB of a muted category) and up
        // to +20 dB.
        volume = AddParameter(std::string(volumeParameter), {-1000.0f, 20.0f, 0.0f});
    }
    groups_.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(std::move(name), *this, parent, volume)));
    return *groups_.back();
}

// Adding a name twice keeps the first range and value and returns the same pointer. That pointer
// stays valid because map nodes do not move.
const float* AudioMixer::AddParameter(const std::string& name, AudioParameterRange range) {
    auto [it, inserted] = parameters_.try_emplace(name, range.defaultValue, range);
    (void)inserted;
    return &it->second.audio;
}

// Assigning may allocate, so this belongs in setup, not in the mixing of a block.
void AudioMixer::ResizeBuffers(std::size_t floats) {
    for (auto& g : groups_) g->buffer_.assign(floats, 0.0f);
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view name) const {
    std::vector<AudioMixerGroup*> out;
    for (const auto& g : groups_) {
        if (g->name_ == name) out.push_back(g.get());
    }
    return out;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    // NaN would pass through clamp unchanged, so it is refused first. A finite 30 dB for a group
    // volume is stored as 20.
    if (!std::isfinite(value)) return false;
    const auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second.value.store(std::clamp(value, it->second.range.min, it->second.range.max), std::memory_order_relaxed);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    value = it->second.value.load(std::memory_order_relaxed);
    return true;
}

const AudioParameterRange* AudioMixer::Range(std::string_view name) const {
    const auto it = parameters_.find(name);
    return it == parameters_.end() ? nullptr : &it->second.range;
}

void AudioMixer::ResetParameters() {
    for (auto& [name, p] : parameters_) p.value.store(p.range.defaultValue, std::memory_order_relaxed);
}

AudioMixerGroup* AudioMixer::outputAudioMixerGroup() const {
    return output_.load(std::memory_order_acquire);
}

void AudioMixer::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    output_.store(group, std::memory_order_release);
}

}  // namespace bramble::platform
