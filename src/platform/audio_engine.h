#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio_clip.h"
#include "platform/audio_mixer.h"
#include "platform/scene.h"

namespace bramble::platform {

class AudioEngine;

// A player of one clip on a scene object: volume, stereo pan (-1 left .. 1 right, a balance law:
// the far side is scaled by 1 - |pan|), pitch (resampling, 1/16 .. 16), loop, play, stop, pause,
// a start scheduled on the audio clock, and its position in sample frames. Everything is guarded
// by the engine's lock; the sample work happens in AudioEngine::Mix.
class AudioSource final : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    AudioClip* clip() const;
    // Stops the source and holds `clip` (or none); the clip must outlive the hold (a destroyed
    // clip takes itself off its sources).
    void SetClip(AudioClip* clip);

    void Play();
    // Starts at the absolute audio-clock time (seconds, AudioEngine::dspTime); playing from now on.
    void PlayScheduled(double dspTime);
    void Stop();
    void Pause();
    void UnPause();
    // Playing or scheduled, and not paused.
    bool isPlaying() const;

    float volume() const;
    void SetVolume(float v);  // no clamping: the gain is used as given (negative flips the phase)
    float panStereo() const;
    void SetPanStereo(float pan);  // clamped to -1..1
    float pitch() const;
    void SetPitch(float pitch);  // clamped to 1/16..16
    bool loop() const;
    void SetLoop(bool loop);

    // Position in sample frames of the clip (wraps at the clip length when looping). Setting it
    // moves the clip's stream there before the next samples are pulled.
    std::int64_t timeSamples() const;
    void SetTimeSamples(std::int64_t frame);
    double time() const;  // seconds

    // The group this source feeds (null: the main mixer's master).
    AudioMixerGroup* outputAudioMixerGroup() const;
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

private:
    friend class AudioEngine;
    static constexpr std::size_t kReadFrames = 256;

    // Audio thread (under the engine lock).
    // Adds this block of the source into `out`; false when it added nothing.
    bool MixInto(std::span<float> out, std::int64_t blockStart, int outputRate);
    void Prime();
    void NextFrame(float* frame);
    void ResetStream();

    AudioEngine& engine_;
    AudioClip* clip_ = nullptr;
    AudioMixerGroup* group_ = nullptr;
    float volume_ = 1;
    float pan_ = 0;
    float pitch_ = 1;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    std::int64_t startFrame_ = 0;     // engine frame at which playback begins
    std::int64_t position_ = 0;       // clip frame of cur_
    std::int64_t pendingSeek_ = -1;   // a seek the audio thread makes before the next read
    bool primed_ = false;
    bool readSinceSeek_ = false;
    double phase_ = 0;
    std::array<float, 2> cur_{}, next_{};
    std::array<float, 2 * kReadFrames> in_{};
    std::size_t inIndex_ = 0, inCount_ = 0;
};

// Our mixer: the sources, the two mixer graphs ("AudioMixer": Master with Voice, BGM, BGV, SFX,
// Movie and System and their volumes "volMaster" ... "volSystem" in dB; "AudioEffects": Master
// with Echo, BandPass and Reverb and their ten parameters), and the audio clock. One engine per
// process. A device (SDL output, the pull device of tests) calls Mix from its thread; with no
// device open the frame driver advances the clock silently so sounds still end.
//
// Real-time rules: Mix holds the engine lock for one block; the main thread takes that lock
// only for short state changes (never across a decode or a file read); Mix allocates nothing.
class AudioEngine {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr std::size_t kBlockFrames = 1024;

    static AudioEngine& Instance();

    // The mixer graph of that name ("AudioMixer", "AudioEffects"), or null.
    AudioMixer* LoadMixer(std::string_view name);
    AudioMixer& mainMixer() { return *main_; }
    AudioMixer& effectMixer() { return *effects_; }

    int sampleRate() const { return kSampleRate; }
    // The audio clock: frames and seconds mixed so far.
    std::int64_t dspFrames() const;
    double dspTime() const;

    // Mixes out.size() / 2 stereo frames into `out` (overwrites) and advances the clock.
    void Mix(std::span<float> out);

    // Devices say when they open and close; with none open, AdvanceWithoutDevice mixes and drops
    // up to 0.25 s per call (headless runs).
    void DeviceOpened();
    void DeviceClosed();
    bool hasDevice() const;
    void AdvanceWithoutDevice(double seconds);

    // Stops every source, clears effect memories, resets parameters, routing and the clock.
    void ResetForTests();

    std::mutex& lock() { return mutex_; }

private:
    friend class AudioSource;
    friend class AudioClip;
    AudioEngine();
    void MixBlock(float* out, std::size_t frames);
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    void DetachClip(const AudioClip* clip);

    mutable std::mutex mutex_;
    std::vector<AudioSource*> sources_;
    AudioSource* mixing_ = nullptr;  // the source being mixed (stopped when its stream throws)
    std::unique_ptr<AudioMixer> main_;
    std::unique_ptr<AudioMixer> effects_;
    std::int64_t frames_ = 0;
    int devices_ = 0;
    double owed_ = 0;  // fractional frames of AdvanceWithoutDevice
    std::vector<float> scratch_;
};

}  // namespace bramble::platform
