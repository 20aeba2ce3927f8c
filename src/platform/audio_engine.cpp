/*
 * Plays sources through two mixer graphs, with the main thread and the audio thread linked by a
 * command queue and atomics. An AudioSource call changes its own fields under mutex_ and pushes a
 * full copy of them; ApplyCommands hands the copies to the voices on the audio thread. FillAll
 * decodes for the voices, either from DecodeThread or from Feed on the calling thread. Mix and
 * AdvanceWithoutDevice run MixBlock, which sums voices into groups, passes the effect graph into
 * the main graph and advances the frame clock. Voices are pooled and return to the pool through a
 * Release command.
 */
#include "platform/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <thread>

#include "platform/audio_voice.h"

namespace bramble::platform {

namespace {

// The exposed parameters of the effect graph with their ranges and defaults.
struct EffectParameter {
    const char* name;
    AudioParameterRange range;
};
// The maxima of echoDelay and reverbDelay match the 5000 and 500 ms given to the effect
// constructors, which size the delay lines; a larger maximum here alone would be clamped in
// Process.
constexpr EffectParameter kEffectParameters[] = {
    {"echoDelay", {1.0f, 5000.0f, 300.0f}},          // ms
    {"echoFeedbackGain", {0.0f, 0.95f, 0.5f}},       // linear
    {"echoMixGain", {0.0f, 1.0f, 0.5f}},             // linear
    {"echoDecay", {0.0f, 1.0f, 0.8f}},               // linear, per repeat
    {"bandPassLowCutoff", {10.0f, 22000.0f, 300.0f}},    // Hz
    {"bandPassHighCutoff", {10.0f, 22000.0f, 3400.0f}},  // Hz
    {"reverbHFMixGain", {0.0f, 2.0f, 0.3f}},         // linear
    {"reverbLFMixGain", {0.0f, 2.0f, 0.5f}},         // linear
    {"reverbDelay", {0.0f, 500.0f, 20.0f}},          // ms
    {"reverbDecayTime", {0.1f, 20.0f, 1.5f}},        // s to -60 dB
};

float DbToGain(float db) { return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0)); }

}  // namespace

// --- the command queue -------------------------------------------------------------------------

// One source's whole state as the main thread last set it; the audio thread copies it.
struct AudioEngine::Command {
    enum class Kind : std::uint8_t { Attach, Release, State } kind = Kind::State;
    AudioVoice* voice = nullptr;
    AudioMixerGroup* group = nullptr;
    float volume = 1, pan = 0, pitch = 1;
    bool loop = false, playing = false, paused = false;
    int frequency = 0;
    std::int64_t length = 0;
    std::int64_t startFrame = 0;
    std::int64_t runStart = 0;
    // A changed number marks a new start or a new seek, so repeated State copies with the same
    // numbers neither restart nor rewind the voice.
    std::uint32_t playGen = 0, runGen = 0;
};

// Single consumer (the audio thread), producers serialised by the engine's main-thread lock.
struct AudioEngine::CommandQueue {
    // head and tail only grow and are reduced by the modulo; a power of two keeps the slot order
    // unbroken even when the counters wrap.
    static constexpr std::size_t kCapacity = 8192;
    std::unique_ptr<Command[]> slots{new Command[kCapacity]};
    std::atomic<std::size_t> head{0};  // next to read
    std::atomic<std::size_t> tail{0};  // next to write

    // The acquire on head ensures that the consumer has finished copying a slot before it is
    // reused, and the release on tail publishes the slot's contents. Returns false when 8192
    // commands are waiting.
    bool TryPush(const Command& c) {
        const std::size_t t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) >= kCapacity) return false;
        slots[t % kCapacity] = c;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    bool TryPop(Command& c) {
        const std::size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire)) return false;
        c = slots[h % kCapacity];
        head.store(h + 1, std::memory_order_release);
        return true;
    }
};

// The decode thread of a threaded device: fills the rings every 2 ms.
struct AudioEngine::DecodeThread {
    // Declared before thread, so it is initialised by the time the new thread reads it.
    std::atomic<bool> stop{false};
    std::thread thread;
    explicit DecodeThread(AudioEngine& engine)
        : thread([this, &engine] {
              while (!stop.load(std::memory_order_acquire)) {
                  engine.FillAll();
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    // The join waits for a fill or sleep in progress, after which this thread no longer touches
    // the engine.
    ~DecodeThread() {
        stop.store(true, std::memory_order_release);
        thread.join();
    }
};

// --- AudioEngine --------------------------------------------------------------------------------

namespace {
constexpr std::size_t kMaxVoices = 1024;
}

AudioEngine& AudioEngine::Instance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine()
    : commands_(std::make_unique<CommandQueue>()), voices_(new std::atomic<AudioVoice*>[kMaxVoices]),
      main_(new AudioMixer("AudioMixer", *this)), effects_(new AudioMixer("AudioEffects", *this)) {
    for (std::size_t i = 0; i < kMaxVoices; ++i) voices_[i].store(nullptr, std::memory_order_relaxed);
    AudioMixerGroup& master = main_->AddGroup("Master", nullptr, "volMaster");
    main_->AddGroup("Voice", &master, "volVoice");
    main_->AddGroup("BGM", &master, "volBgm");
    main_->AddGroup("BGV", &master, "volBgv");
    main_->AddGroup("SFX", &master, "volSfx");
    main_->AddGroup("Movie", &master, "volMovie");
    main_->AddGroup("System", &master, "volSystem");

    AudioMixerGroup& fxMaster = effects_->AddGroup("Master", nullptr, "");
    for (const EffectParameter& p : kEffectParameters) effects_->AddParameter(p.name, p.range);
    // The effects keep these addresses and read the audio copy, which MixBlock refreshes for each
    // block. The name has to come from kEffectParameters, added just above, because the lookup
    // expects to find it.
    auto param = [&](const char* name) { return &effects_->parameters_.find(name)->second.audio; };
    AudioMixerGroup& echo = effects_->AddGroup("Echo", &fxMaster, "");
    echo.effect_ = std::make_unique<EchoEffect>(kSampleRate, 5000.0f, param("echoDelay"), param("echoFeedbackGain"),
                                                param("echoMixGain"), param("echoDecay"));
    AudioMixerGroup& band = effects_->AddGroup("BandPass", &fxMaster, "");
    band.effect_ = std::make_unique<BandPassEffect>(kSampleRate, param("bandPassLowCutoff"), param("bandPassHighCutoff"));
    AudioMixerGroup& reverb = effects_->AddGroup("Reverb", &fxMaster, "");
    reverb.effect_ = std::make_unique<ReverbEffect>(kSampleRate, 500.0f, param("reverbHFMixGain"),
                                                    param("reverbLFMixGain"), param("reverbDelay"),
                                                    param("reverbDecayTime"));
    // Effect output joins the Voice group, so that group's volume scales it too.
    effects_->output_.store(main_->FindMatchingGroups("Voice").front());
    main_->ResizeBuffers(2 * kBlockFrames);
    effects_->ResizeBuffers(2 * kBlockFrames);
    sources_.reserve(64);
    active_.reserve(kMaxVoices);
}

AudioEngine::~AudioEngine() { decodeThread_.reset(); }

AudioMixer* AudioEngine::LoadMixer(std::string_view name) {
    if (name == main_->name()) return main_.get();
    if (name == effects_->name()) return effects_.get();
    return nullptr;
}

double AudioEngine::dspTime() const { return static_cast<double>(dspFrames()) / kSampleRate; }

// Waits for room rather than dropping a command. Since the caller holds mutex_ while waiting, the
// audio thread must never take that lock on its way to ApplyCommands.
void AudioEngine::Push(const Command& c) {
    // Called with mutex_ held.
    while (!commands_->TryPush(c)) {
        if (threadedDevices_ == 0) {
            // No device thread consumes the queue: the caller is the audio thread.
            ApplyCommands();
        } else {
            std::this_thread::yield();
        }
    }
}

void AudioEngine::ApplyCommands() {
    Command c;
    while (commands_->TryPop(c)) {
        AudioVoice& v = *c.voice;
        switch (c.kind) {
            // playGen and consumeGen keep their values from the voice's last owner. The counters
            // behind them live in the voice as well, so the next owner's starts and seeks get
            // fresh numbers.
            case Command::Kind::Attach:
                v.attached = true;
                v.playing = v.paused = false;
                v.position = 0;
                active_.push_back(&v);  // reserved for every voice: no allocation
                break;
            case Command::Kind::Release:
                v.attached = false;
                v.playing = false;
                std::erase(active_, &v);
                // Set last: AcquireVoice may give the voice to a new source as soon as it sees
                // this.
                v.free.store(true, std::memory_order_release);
                break;
            case Command::Kind::State:
                v.group = c.group;
                v.volume = c.volume;
                v.pan = c.pan;
                v.pitch = c.pitch;
                v.loop = c.loop;
                v.frequency = c.frequency;
                v.length = c.length;
                v.paused = c.paused;
                // Only a new run moves the position here. SetVolume at frame 5000 sends the same
                // runGen, so the voice plays on from 5000.
                if (c.runGen != v.consumeGen) {
                    v.consumeGen = c.runGen;
                    v.position = static_cast<double>(c.runStart);
                }
                // Only a new playGen can switch playing on. After the clip has ended, a volume
                // change still carries playing = true with the old playGen, and the other branch
                // keeps the voice stopped.
                if (c.playGen != v.playGen) {
                    v.playGen = c.playGen;
                    v.playing = c.playing;
                    v.startFrame = c.startFrame;
                } else {
                    v.playing = v.playing && c.playing;  // an end the audio thread saw stays
                }
                if (c.frequency <= 0) v.playing = false;
                break;
        }
    }
    for (AudioVoice* v : active_) v->Adopt();
}

void AudioEngine::Feed() {
    ApplyCommands();
    FillAll();
    // A run that began in this fill (a seek, a new clip) is taken up now, so its frames follow
    // before the mix.
    for (AudioVoice* v : active_) v->Adopt();
    FillAll();
}

// Walks voices_ rather than active_, which belongs to the audio thread, and so visits free voices
// too. feedMutex_ keeps two threads from filling at once.
void AudioEngine::FillAll() {
    std::lock_guard guard(feedMutex_);
    const std::size_t count = voiceCount_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (AudioVoice* v = voices_[i].load(std::memory_order_acquire)) v->Fill();
    }
}

// Group buffers hold one block, so a longer request is cut into pieces of at most kBlockFrames.
// Commands are applied once per call, so a change waits for the start of the next call.
void AudioEngine::Mix(std::span<float> out) {
    ApplyCommands();
    std::size_t done = 0;
    const std::size_t frames = out.size() / 2;
    while (done < frames) {
        const std::size_t n = std::min(kBlockFrames, frames - done);
        MixBlock(out.data() + 2 * done, n);
        done += n;
    }
    if (out.size() % 2 != 0) out.back() = 0.0f;
}

// frames must not exceed kBlockFrames, the size the group buffers were given. The whole of out is
// written, with silence when nothing reached the main master.
void AudioEngine::MixBlock(float* out, std::size_t frames) {
    const std::size_t floats = 2 * frames;
    for (AudioMixer* m : {effects_.get(), main_.get()}) {
        // The values the main thread set, for this whole block.
        for (auto& [name, p] : m->parameters_) p.audio = p.value.load(std::memory_order_relaxed);
        // While fed_ is false the buffer still holds an earlier block and must not be read.
        for (auto& g : m->groups_) g->fed_ = false;
    }
    // Every group starts the block from silence, whatever the last block's size: it is cleared
    // over the whole block when it is first fed in it.
    auto feed = [floats](AudioMixerGroup& g) {
        if (!g.fed_) std::fill_n(g.buffer_.begin(), floats, 0.0f);
        g.fed_ = true;
    };
    AudioMixerGroup& mainMaster = main_->master();
    const std::int64_t blockStart = frames_.load(std::memory_order_relaxed);
    std::int64_t underruns = 0;
    for (AudioVoice* v : active_) {
        if (!v->playing || v->paused) continue;
        AudioMixerGroup* g = v->group ? v->group : &mainMaster;
        feed(*g);
        v->MixInto(std::span<float>(g->buffer_.data(), floats), blockStart, kSampleRate, underruns);
    }
    if (underruns) underruns_.fetch_add(underruns, std::memory_order_relaxed);
    // The effect graph first: its master feeds a group of the main graph. A group that got
    // nothing (and whose effect has stopped ringing) is passed over.
    constexpr std::int64_t kEffectTail = 30 * kSampleRate;
    AudioMixerGroup* effectOutput = effects_->output_.load(std::memory_order_acquire);
    for (AudioMixer* m : {effects_.get(), main_.get()}) {
        // Backwards, so that each child is added to its parent before the parent is processed;
        // parents have to stand before their children in groups_.
        for (auto it = m->groups_.rbegin(); it != m->groups_.rend(); ++it) {
            AudioMixerGroup& g = **it;
            if (g.effect_) {
                if (g.fed_) {
                    // Each block with input sets the tail back to 30 s. At 48000 Hz with blocks of
                    // 1024 frames, for example, it then lasts 1407 silent blocks, the last one
                    // taking the count below zero.
                    g.tailFrames_ = kEffectTail;
                } else if (g.tailFrames_ > 0) {
                    g.tailFrames_ -= static_cast<std::int64_t>(frames);
                    feed(g);  // silence in: the effect rings on
                }
            }
            if (!g.fed_) continue;
            std::span<float> block(g.buffer_.data(), floats);
            if (g.effect_) g.effect_->Process(block);
            if (g.volumeDb_) {
                const float gain = DbToGain(*g.volumeDb_);
                for (float& v : block) v *= gain;
            }
            AudioMixerGroup* target = g.parent_;
            // The effect master has no parent and joins the chosen main group, which is walked
            // only afterwards. The main master gets no target: its buffer is the result.
            if (!target && m == effects_.get()) target = effectOutput;
            if (target) {
                float* t = target->buffer_.data();
                if (target->fed_) {
                    for (std::size_t i = 0; i < floats; ++i) t[i] += block[i];
                } else {
                    std::copy_n(block.data(), floats, t);
                    target->fed_ = true;
                }
            }
        }
    }
    if (mainMaster.fed_) {
        std::copy_n(mainMaster.buffer_.begin(), floats, out);
    } else {
        std::fill_n(out, floats, 0.0f);
    }
    frames_.store(blockStart + static_cast<std::int64_t>(frames), std::memory_order_release);
}

void AudioEngine::DeviceOpened(bool threaded) {
    std::lock_guard guard(mutex_);
    devices_.fetch_add(1, std::memory_order_acq_rel);
    if (threaded && threadedDevices_++ == 0) decodeThread_ = std::make_unique<DecodeThread>(*this);
}

// Closing the last threaded device takes the thread out under the lock but joins it afterwards, so
// other callers needing mutex_ don't wait for a fill to end. threaded must be the value given to
// DeviceOpened, or the counts drift.
void AudioEngine::DeviceClosed(bool threaded) {
    std::unique_ptr<DecodeThread> stopped;
    {
        std::lock_guard guard(mutex_);
        if (devices_.load() > 0) devices_.fetch_sub(1, std::memory_order_acq_rel);
        if (threaded && threadedDevices_ > 0 && --threadedDevices_ == 0) stopped = std::move(decodeThread_);
    }
    stopped.reset();  // joined outside the lock
}

void AudioEngine::AdvanceWithoutDevice(double seconds) {
    if (hasDevice() || !(seconds > 0)) return;
    // Fractions of a frame are carried over so that rounding doesn't build up: at 48000 Hz a step
    // of 1/144 s owes 333.33 frames, mixes 333 and keeps a third. The 0.25 s cap limits the work
    // after a long stall.
    owed_ += std::min(seconds, 0.25) * kSampleRate;
    const auto frames = static_cast<std::size_t>(owed_);
    if (frames == 0) return;
    owed_ -= static_cast<double>(frames);
    scratch_.resize(2 * kBlockFrames);
    // No device: this thread is the audio thread.
    for (std::size_t done = 0; done < frames;) {
        Feed();
        const std::size_t n = std::min(kBlockFrames, frames - done);
        // The mixed samples are not used; the call is for the clock and the voices' progress.
        MixBlock(scratch_.data(), n);
        done += n;
    }
}

// Drains the queue on the calling thread, so no audio thread may be running: the queue allows one
// consumer.
void AudioEngine::ResetForTests() {
    std::lock_guard guard(mutex_);
    for (AudioSource* s : sources_) {
        s->playing_ = false;
        s->paused_ = false;
        s->group_ = nullptr;
        s->SendState();
    }
    ApplyCommands();
    for (AudioMixer* m : {effects_.get(), main_.get()}) {
        for (auto& g : m->groups_) {
            if (g->effect_) g->effect_->Reset();
            g->tailFrames_ = 0;
        }
    }
    frames_.store(0);
    owed_ = 0;
    startObserver_ = nullptr;
    effects_->output_.store(main_->FindMatchingGroups("Voice").front());
    main_->ResetParameters();
    effects_->ResetParameters();
}

void AudioEngine::SetStartObserverForTests(std::function<void(const AudioSource&)> observer) {
    std::lock_guard guard(mutex_);
    startObserver_ = std::move(observer);
}

// Reuses a free voice before making a new one, and gives nullptr once kMaxVoices are taken; a
// source without a voice keeps its settings but makes no sound. Voices are never removed from
// pool_, so raw pointers to them stay valid while the engine lives.
AudioVoice* AudioEngine::AcquireVoice() {
    // Called with mutex_ held.
    for (auto& v : pool_) {
        if (v->free.load(std::memory_order_acquire)) {
            v->free.store(false, std::memory_order_relaxed);
            v->feedPitch.store(1.0f, std::memory_order_relaxed);
            return v.get();
        }
    }
    if (pool_.size() >= kMaxVoices) {
        // Every voice is taken and none has been released yet: let the audio thread catch up.
        if (threadedDevices_ == 0) ApplyCommands();
        for (auto& v : pool_) {
            if (v->free.load(std::memory_order_acquire)) {
                v->free.store(false, std::memory_order_relaxed);
                v->feedPitch.store(1.0f, std::memory_order_relaxed);
                return v.get();
            }
        }
        return nullptr;
    }
    pool_.push_back(std::make_unique<AudioVoice>());
    AudioVoice* v = pool_.back().get();
    v->free.store(false, std::memory_order_relaxed);
    // The pointer is published before the count that lets FillAll reach it.
    voices_[pool_.size() - 1].store(v, std::memory_order_release);
    voiceCount_.store(pool_.size(), std::memory_order_release);
    return v;
}

// Taking clipMutex waits for a decode that is using the clip; the lock order is mutex_ first, then
// clipMutex, as in SetClip and the source's destructor. With clip_ cleared, SendState sends
// frequency 0, which stops the voice.
void AudioEngine::DetachClip(const AudioClip* clip) {
    std::lock_guard guard(mutex_);
    for (AudioSource* s : sources_) {
        if (s->clip_ != clip) continue;
        if (s->voice_) {
            std::lock_guard clipGuard(s->voice_->clipMutex);
            s->voice_->feedClip = nullptr;
        }
        s->clip_ = nullptr;
        s->playing_ = false;
        s->SendState();
    }
}

// --- AudioSource --------------------------------------------------------------------------------

AudioSource::AudioSource() : engine_(AudioEngine::Instance()) {
    std::lock_guard guard(engine_.mutex_);
    voice_ = engine_.AcquireVoice();
    engine_.sources_.push_back(this);
    if (voice_) {
        AudioEngine::Command c;
        c.kind = AudioEngine::Command::Kind::Attach;
        c.voice = voice_;
        engine_.Push(c);
    }
}

// The copy gets a voice of its own, stopped at the start of the clip; play state, position and
// scheduled start stay with the original.
AudioSource::AudioSource(const AudioSource& other) : AudioSource() {
    SetClip(other.clip_);
    group_ = other.group_;
    volume_ = other.volume_;
    pan_ = other.pan_;
    pitch_ = other.pitch_;
    loop_ = other.loop_;
    std::lock_guard guard(engine_.mutex_);
    SendState();
}

// Leaves sources_ first, so DetachClip no longer finds it, and sends Release last, because the
// voice may go to another source once that is applied.
AudioSource::~AudioSource() {
    std::lock_guard guard(engine_.mutex_);
    std::erase(engine_.sources_, this);
    if (!voice_) return;
    {
        // The decoder is not inside this source's clip once this returns.
        std::lock_guard clipGuard(voice_->clipMutex);
        voice_->feedClip = nullptr;
    }
    AudioEngine::Command c;
    c.kind = AudioEngine::Command::Kind::Release;
    c.voice = voice_;
    engine_.Push(c);
}

void AudioSource::SendState() {
    // Called with the engine's lock held.
    if (!voice_) return;
    AudioEngine::Command c;
    c.kind = AudioEngine::Command::Kind::State;
    c.voice = voice_;
    c.group = group_;
    c.volume = volume_;
    c.pan = pan_;
    c.pitch = pitch_;
    c.loop = loop_;
    c.playing = playing_;
    c.paused = paused_;
    c.frequency = clip_ ? clip_->frequency() : 0;
    c.length = clip_ ? clip_->samples() : 0;
    c.startFrame = 0;
    c.runStart = seekFrame_;
    c.playGen = playGen_;
    c.runGen = runGen_;
    c.startFrame = startFrame_;
    engine_.Push(c);
}

// Begins a new run and stores it for the decoder at once; callers follow with SendState to bring
// the same run to the audio thread. seekFrame_ is held at 0 or above, while PackRun gets frame as
// given, -1 included.
void AudioSource::Restart(std::int64_t frame) {
    runGen_ = voice_ ? ++voice_->nextRunGen : runGen_ + 1;
    seekFrame_ = std::max<std::int64_t>(frame, 0);
    if (voice_) voice_->run.store(AudioVoice::PackRun(runGen_, frame), std::memory_order_release);
}

void AudioSource::SetClip(AudioClip* clip) {
    std::lock_guard guard(engine_.mutex_);
    if (voice_) {
        std::lock_guard clipGuard(voice_->clipMutex);
        // Clip and run change together under clipMutex, so a holder of that lock can't see the new
        // clip with the old run.
        voice_->feedClip = clip;
        Restart(-1);
    } else {
        Restart(-1);
    }
    clip_ = clip;
    playing_ = false;
    paused_ = false;
    SendState();
}

void AudioSource::Play() { PlayScheduled(-1.0); }

void AudioSource::PlayScheduled(double dspTime) {
    std::lock_guard guard(engine_.mutex_);
    if (!clip_) return;
    const bool ended = voice_ && playGen_ != 0 && voice_->endedPlayGen.load(std::memory_order_acquire) == playGen_;
    // Playing again restarts from the beginning, as does a start after the clip ended.
    if ((playing_ && !paused_) || ended) Restart(0);
    playGen_ = voice_ ? ++voice_->nextPlayGen : playGen_ + 1;
    playing_ = true;
    paused_ = false;
    const std::int64_t now = engine_.dspFrames();
    // A negative time means now, and the next line moves a past time up to now. 2.5 s at 48000 Hz
    // becomes frame 120000.
    const auto at = dspTime < 0 ? now : static_cast<std::int64_t>(std::llround(dspTime * AudioEngine::kSampleRate));
    startFrame_ = std::max(at, now);
    if (engine_.startObserver_) engine_.startObserver_(*this);
    SendState();
}

void AudioSource::Stop() {
    std::lock_guard guard(engine_.mutex_);
    const bool wasStarted = playGen_ != 0;
    playing_ = false;
    paused_ = false;
    // A source never started keeps a position set beforehand: SetTimeSamples(1000) and then Stop
    // leaves 1000.
    if (wasStarted) Restart(0);
    SendState();
}

void AudioSource::Pause() {
    std::lock_guard guard(engine_.mutex_);
    if (playing_) paused_ = true;
    SendState();
}

void AudioSource::UnPause() {
    std::lock_guard guard(engine_.mutex_);
    paused_ = false;
    SendState();
}

// The audio thread reports an end by play number, so a late report about an earlier play doesn't
// count against the current one. A start that is still scheduled counts as playing, a paused
// source doesn't.
bool AudioSource::isPlaying() const {
    if (!playing_ || paused_ || !clip_) return false;
    return !(voice_ && voice_->endedPlayGen.load(std::memory_order_acquire) == playGen_);
}

void AudioSource::SetVolume(float v) {
    std::lock_guard guard(engine_.mutex_);
    volume_ = std::isfinite(v) ? v : 0.0f;
    SendState();
}
void AudioSource::SetPanStereo(float pan) {
    std::lock_guard guard(engine_.mutex_);
    pan_ = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    SendState();
}
void AudioSource::SetPitch(float pitch) {
    std::lock_guard guard(engine_.mutex_);
    pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 1.0f / 16, 16.0f) : 1.0f;
    // Stored directly as well, because commands reach only the audio thread and the decoder needs
    // the pitch too.
    if (voice_) voice_->feedPitch.store(pitch_, std::memory_order_relaxed);
    SendState();
}
void AudioSource::SetLoop(bool loop) {
    std::lock_guard guard(engine_.mutex_);
    loop_ = loop;
    SendState();
}

// Until the audio thread reports on the current run, the requested frame is returned, so
// SetTimeSamples(1000) reads back as 1000 at once and not as the old position. A clip that has
// ended reads 0.
std::int64_t AudioSource::timeSamples() const {
    if (!voice_ || voice_->reportedGen.load(std::memory_order_acquire) != runGen_) return seekFrame_;
    if (!isPlaying() && playGen_ != 0 && voice_->endedPlayGen.load(std::memory_order_acquire) == playGen_) return 0;
    return voice_->reportedPosition.load(std::memory_order_relaxed);
}

void AudioSource::SetTimeSamples(std::int64_t frame) {
    std::lock_guard guard(engine_.mutex_);
    if (!clip_) return;
    // With 48000 samples a request for 60000 becomes 47999; a length of 0 gives 0.
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, clip_->samples() - 1));
    Restart(frame);
    SendState();
}

double AudioSource::time() const {
    if (!clip_) return 0.0;
    return static_cast<double>(timeSamples()) / clip_->frequency();
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    std::lock_guard guard(engine_.mutex_);
    group_ = group;
    SendState();
}

}  // namespace bramble::platform
