#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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
struct AudioVoice;

// A player of one clip on a scene object: volume, stereo pan (-1 left .. 1 right, a balance law:
// the far side is scaled by 1 - |pan|), pitch (resampling, 1/16 .. 16), loop, play, stop, pause,
// a start scheduled on the audio clock, and its position in sample frames.
//
// The source is used from the main thread. Its state is kept here and sent to the audio thread
// as commands on a lock-free queue; the clip's samples are decoded ahead of the device into the
// source's ring buffer (by the engine's decode thread, or by the pulling thread of a test
// device), so neither the device's callback nor these calls wait for a decode.
class AudioSource final : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    AudioClip* clip() const { return clip_; }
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

    float volume() const { return volume_; }
    void SetVolume(float v);  // no clamping: the gain is used as given (negative flips the phase)
    float panStereo() const { return pan_; }
    void SetPanStereo(float pan);  // clamped to -1..1
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);  // clamped to 1/16..16
    bool loop() const { return loop_; }
    void SetLoop(bool loop);

    // Position in sample frames of the clip (wraps at the clip length when looping). Setting it
    // moves the clip's stream there before the next samples are heard.
    std::int64_t timeSamples() const;
    void SetTimeSamples(std::int64_t frame);
    double time() const;  // seconds

    // The group this source feeds (null: the main mixer's master).
    AudioMixerGroup* outputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group);

private:
    friend class AudioEngine;
    void SendState();
    // Starts a new run of the ring: the stream seeks to `frame` first (-1: no seek).
    void Restart(std::int64_t frame);

    AudioEngine& engine_;
    AudioVoice* voice_ = nullptr;  // the audio-thread side, from the engine's pool
    AudioClip* clip_ = nullptr;
    AudioMixerGroup* group_ = nullptr;
    float volume_ = 1;
    float pan_ = 0;
    float pitch_ = 1;
    bool loop_ = false;
    bool playing_ = false;
    bool paused_ = false;
    std::uint32_t playGen_ = 0;  // counts starts; the audio thread reports the one that ended
    std::uint32_t runGen_ = 0;   // counts ring runs (clip changes and seeks)
    std::int64_t seekFrame_ = 0; // where the latest run starts
    std::int64_t startFrame_ = 0; // engine frame at which playback begins
};

// Our mixer: the sources, the two mixer graphs ("AudioMixer": Master with Voice, BGM, BGV, SFX,
// Movie and System and their volumes "volMaster" ... "volSystem" in dB; "AudioEffects": Master
// with Echo, BandPass and Reverb and their ten parameters), and the audio clock. One engine per
// process. A device (SDL output, the pull device of tests) calls Mix from its thread; with no
// device open the frame driver advances the clock silently so sounds still end.
//
// Real-time rules: Mix takes no lock and allocates nothing. It applies the commands the main
// thread queued, reads decoded samples from the sources' ring buffers and mixes them through
// the groups. Decoding (clip readers, seeks, resampling to the engine's rate) happens on the
// decode thread a threaded device starts, or in Feed, called by the pulling thread of a test
// device and by the headless clock before they mix.
class AudioEngine {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr std::size_t kBlockFrames = 1024;

    static AudioEngine& Instance();
    ~AudioEngine();

    // The mixer graph of that name ("AudioMixer", "AudioEffects"), or null.
    AudioMixer* LoadMixer(std::string_view name);
    AudioMixer& mainMixer() { return *main_; }
    AudioMixer& effectMixer() { return *effects_; }

    int sampleRate() const { return kSampleRate; }
    // The audio clock: frames and seconds mixed so far.
    std::int64_t dspFrames() const { return frames_.load(std::memory_order_acquire); }
    double dspTime() const;

    // Mixes out.size() / 2 stereo frames into `out` (overwrites) and advances the clock.
    // The device callback: lock-free and allocation-free.
    void Mix(std::span<float> out);
    // For a pulling device, on its own thread before each Mix: applies the queued commands and
    // decodes ahead for every source (clip reads, seeks, resampling) until the rings are full.
    void Feed();

    // Devices say when they open and close. A threaded device (its callback on a thread of its
    // own) makes the engine run its decode thread while it is open; a pulling device calls Feed
    // itself. With none open, AdvanceWithoutDevice mixes and drops up to 0.25 s per call
    // (headless runs).
    void DeviceOpened(bool threaded = false);
    void DeviceClosed(bool threaded = false);
    bool hasDevice() const { return devices_.load(std::memory_order_acquire) > 0; }
    void AdvanceWithoutDevice(double seconds);

    // Stops every source, clears effect memories, resets parameters, routing and the clock.
    void ResetForTests();
    // Called with each source as it starts, in the state the audio thread first hears (tests).
    void SetStartObserverForTests(std::function<void(const AudioSource&)> observer);

    // The main thread's lock: it orders the calls that queue commands; the audio thread never
    // takes it.
    std::mutex& lock() { return mutex_; }
    // Frames a source had to skip because its decode was not ready (a decode-ahead underrun).
    std::int64_t underrunFrames() const { return underruns_.load(std::memory_order_relaxed); }

private:
    friend class AudioSource;
    friend class AudioClip;
    friend class AudioMixer;
    struct Command;
    struct CommandQueue;
    AudioEngine();
    void MixBlock(float* out, std::size_t frames);
    void ApplyCommands();
    void FillAll();  // the decode thread's part of Feed
    void Push(const Command& c);
    AudioVoice* AcquireVoice();
    void DetachClip(const AudioClip* clip);
    void StartDecodeThread();
    void StopDecodeThread();

    mutable std::mutex mutex_;
    std::vector<AudioSource*> sources_;  // main thread
    std::unique_ptr<CommandQueue> commands_;
    std::vector<std::unique_ptr<AudioVoice>> pool_;  // main thread; voices are never freed
    std::unique_ptr<std::atomic<AudioVoice*>[]> voices_;  // the pool as the decode thread sees it
    std::atomic<std::size_t> voiceCount_{0};
    std::vector<AudioVoice*> active_;  // audio thread: the voices that mix
    std::unique_ptr<AudioMixer> main_;
    std::unique_ptr<AudioMixer> effects_;
    std::atomic<std::int64_t> frames_{0};
    std::atomic<int> devices_{0};
    std::atomic<std::int64_t> underruns_{0};
    double owed_ = 0;  // fractional frames of AdvanceWithoutDevice
    std::vector<float> scratch_;
    std::mutex feedMutex_;  // one Feed at a time
    struct DecodeThread;
    std::unique_ptr<DecodeThread> decodeThread_;
    int threadedDevices_ = 0;
    std::function<void(const AudioSource&)> startObserver_;
};

}  // namespace bramble::platform
