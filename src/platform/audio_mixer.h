#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_effects.h"

namespace bramble::platform {

class AudioEngine;
class AudioMixer;

// One group of a mixer graph: sources (or another mixer's output) feed it; its effect unit (if
// any) runs on the sum, then its volume parameter (dB) applies, then it feeds its parent group
// (the mixer's master feeds the mixer's output group, or the device for the main mixer).
class AudioMixerGroup {
public:
    const std::string& name() const { return name_; }
    AudioMixer& audioMixer() const { return *mixer_; }
    AudioMixerGroup* parent() const { return parent_; }

private:
    friend class AudioMixer;
    friend class AudioEngine;
    AudioMixerGroup(std::string name, AudioMixer& mixer, AudioMixerGroup* parent, const float* volumeDb);

    std::string name_;
    AudioMixer* mixer_;
    AudioMixerGroup* parent_;
    const float* volumeDb_;  // null: unity gain
    std::unique_ptr<AudioEffectUnit> effect_;
    std::vector<float> buffer_;
    bool fed_ = false;            // something was mixed into this block
    std::int64_t tailFrames_ = 0; // frames the effect still rings after its input stopped
};

// Limits of one exposed parameter; SetFloat keeps values inside them.
struct AudioParameterRange {
    float min;
    float max;
    float defaultValue;
};

// A mixer graph: named groups in a tree under "Master" and exposed float parameters (group
// volumes in dB and effect settings), set and read by name. Values and routing are atomics the
// audio thread reads at the start of each block, so calls never wait for it.
class AudioMixer {
public:
    const std::string& name() const { return name_; }

    // Every group whose name equals `name` ("Master", "Voice" ...).
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view name) const;
    AudioMixerGroup& master() const { return *groups_.front(); }

    // Sets an exposed parameter, clamped to its range; false when the mixer has none of that name
    // or the value is not finite (nothing changes then).
    bool SetFloat(std::string_view name, float value);
    // Reads an exposed parameter; false when there is none of that name.
    bool GetFloat(std::string_view name, float& value) const;
    // The range of an exposed parameter, or null.
    const AudioParameterRange* Range(std::string_view name) const;
    // Every exposed parameter back to its default.
    void ResetParameters();

    // Where this mixer's master goes (a group of another mixer), or null for the device.
    AudioMixerGroup* outputAudioMixerGroup() const;
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

private:
    friend class AudioEngine;
    struct Parameter {
        Parameter(float v, AudioParameterRange r) : value(v), audio(v), range(r) {}
        std::atomic<float> value;  // set by the main thread
        float audio;               // the audio thread's copy for the block it mixes
        AudioParameterRange range;
    };

    AudioMixer(std::string name, AudioEngine& engine);
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent, std::string_view volumeParameter);
    const float* AddParameter(const std::string& name, AudioParameterRange range);
    void ResizeBuffers(std::size_t floats);

    std::string name_;
    AudioEngine& engine_;
    std::map<std::string, Parameter, std::less<>> parameters_;  // node addresses stay put
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;     // parents before children
    std::atomic<AudioMixerGroup*> output_{nullptr};
};

}  // namespace bramble::platform
