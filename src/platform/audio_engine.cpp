#include "platform/audio_engine.h"

#include <algorithm>
#include <cmath>

namespace bramble::platform {

namespace {

// The exposed parameters of the effect graph with their ranges and defaults.
struct EffectParameter {
    const char* name;
    AudioParameterRange range;
};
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

// --- AudioEngine --------------------------------------------------------------------------------

AudioEngine& AudioEngine::Instance() {
    static AudioEngine engine;
    return engine;
}

AudioEngine::AudioEngine()
    : main_(new AudioMixer("AudioMixer", *this)), effects_(new AudioMixer("AudioEffects", *this)) {
    AudioMixerGroup& master = main_->AddGroup("Master", nullptr, "volMaster");
    main_->AddGroup("Voice", &master, "volVoice");
    main_->AddGroup("BGM", &master, "volBgm");
    main_->AddGroup("BGV", &master, "volBgv");
    main_->AddGroup("SFX", &master, "volSfx");
    main_->AddGroup("Movie", &master, "volMovie");
    main_->AddGroup("System", &master, "volSystem");

    AudioMixerGroup& fxMaster = effects_->AddGroup("Master", nullptr, "");
    for (const EffectParameter& p : kEffectParameters) effects_->AddParameter(p.name, p.range);
    auto param = [&](const char* name) { return &effects_->parameters_.find(name)->second.value; };
    AudioMixerGroup& echo = effects_->AddGroup("Echo", &fxMaster, "");
    echo.effect_ = std::make_unique<EchoEffect>(kSampleRate, 5000.0f, param("echoDelay"), param("echoFeedbackGain"),
                                                param("echoMixGain"), param("echoDecay"));
    AudioMixerGroup& band = effects_->AddGroup("BandPass", &fxMaster, "");
    band.effect_ = std::make_unique<BandPassEffect>(kSampleRate, param("bandPassLowCutoff"), param("bandPassHighCutoff"));
    AudioMixerGroup& reverb = effects_->AddGroup("Reverb", &fxMaster, "");
    reverb.effect_ = std::make_unique<ReverbEffect>(kSampleRate, 500.0f, param("reverbHFMixGain"),
                                                    param("reverbLFMixGain"), param("reverbDelay"),
                                                    param("reverbDecayTime"));
    effects_->output_ = main_->FindMatchingGroups("Voice").front();
    main_->ResizeBuffers(2 * kBlockFrames);
    effects_->ResizeBuffers(2 * kBlockFrames);
    sources_.reserve(64);
}

AudioMixer* AudioEngine::LoadMixer(std::string_view name) {
    if (name == main_->name()) return main_.get();
    if (name == effects_->name()) return effects_.get();
    return nullptr;
}

std::int64_t AudioEngine::dspFrames() const {
    std::lock_guard guard(mutex_);
    return frames_;
}

double AudioEngine::dspTime() const { return static_cast<double>(dspFrames()) / kSampleRate; }

void AudioEngine::Mix(std::span<float> out) {
    std::lock_guard guard(mutex_);
    std::size_t done = 0;
    const std::size_t frames = out.size() / 2;
    try {
        while (done < frames) {
            const std::size_t n = std::min(kBlockFrames, frames - done);
            MixBlock(out.data() + 2 * done, n);
            done += n;
        }
    } catch (...) {
        // A stream that fails on the audio thread silences this buffer; nothing escapes into
        // the device's thread. Its source is stopped so that it does not fail again.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * done), out.end(), 0.0f);
        if (mixing_) {
            mixing_->playing_ = false;
            mixing_->ResetStream();
            mixing_ = nullptr;
        }
        frames_ += static_cast<std::int64_t>(frames - done);
        return;
    }
    if (out.size() % 2 != 0) out.back() = 0.0f;
}

void AudioEngine::MixBlock(float* out, std::size_t frames) {
    const std::size_t floats = 2 * frames;
    for (AudioMixer* m : {effects_.get(), main_.get()}) {
        for (auto& g : m->groups_) {
            if (g->fed_) std::fill_n(g->buffer_.begin(), floats, 0.0f);
            g->fed_ = false;
        }
    }
    AudioMixerGroup& mainMaster = main_->master();
    for (AudioSource* s : sources_) {
        AudioMixerGroup* g = s->group_ ? s->group_ : &mainMaster;
        mixing_ = s;
        if (s->MixInto(std::span<float>(g->buffer_.data(), floats), frames_, kSampleRate)) g->fed_ = true;
    }
    mixing_ = nullptr;
    // The effect graph first: its master feeds a group of the main graph. A group that got
    // nothing (and whose effect has stopped ringing) is passed over.
    constexpr std::int64_t kEffectTail = 30 * kSampleRate;
    for (AudioMixer* m : {effects_.get(), main_.get()}) {
        for (auto it = m->groups_.rbegin(); it != m->groups_.rend(); ++it) {
            AudioMixerGroup& g = **it;
            if (g.effect_) {
                if (g.fed_) {
                    g.tailFrames_ = kEffectTail;
                } else if (g.tailFrames_ > 0) {
                    g.tailFrames_ -= static_cast<std::int64_t>(frames);
                    g.fed_ = true;  // its buffer is all zeros: the effect rings on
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
            if (!target && m == effects_.get()) target = effects_->output_;
            if (target) {
                float* t = target->buffer_.data();
                for (std::size_t i = 0; i < floats; ++i) t[i] += block[i];
                target->fed_ = true;
            }
        }
    }
    if (mainMaster.fed_) {
        std::copy_n(mainMaster.buffer_.begin(), floats, out);
    } else {
        std::fill_n(out, floats, 0.0f);
    }
    frames_ += static_cast<std::int64_t>(frames);
}

void AudioEngine::DeviceOpened() {
    std::lock_guard guard(mutex_);
    ++devices_;
}

void AudioEngine::DeviceClosed() {
    std::lock_guard guard(mutex_);
    if (devices_ > 0) --devices_;
}

bool AudioEngine::hasDevice() const {
    std::lock_guard guard(mutex_);
    return devices_ > 0;
}

void AudioEngine::AdvanceWithoutDevice(double seconds) {
    if (hasDevice() || !(seconds > 0)) return;
    owed_ += std::min(seconds, 0.25) * kSampleRate;
    const auto frames = static_cast<std::size_t>(owed_);
    if (frames == 0) return;
    owed_ -= static_cast<double>(frames);
    scratch_.resize(2 * kBlockFrames);
    std::lock_guard guard(mutex_);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kBlockFrames, frames - done);
        MixBlock(scratch_.data(), n);
        done += n;
    }
}

void AudioEngine::ResetForTests() {
    {
        std::lock_guard guard(mutex_);
        for (AudioSource* s : sources_) {
            s->playing_ = false;
            s->paused_ = false;
            s->group_ = nullptr;
        }
        for (AudioMixer* m : {effects_.get(), main_.get()}) {
            for (auto& g : m->groups_) {
                if (g->effect_) g->effect_->Reset();
                g->tailFrames_ = 0;
                g->fed_ = true;  // cleared on the next block
            }
        }
        frames_ = 0;
        owed_ = 0;
        effects_->output_ = main_->FindMatchingGroups("Voice").front();
    }
    main_->ResetParameters();
    effects_->ResetParameters();
}

void AudioEngine::Register(AudioSource* source) {
    std::lock_guard guard(mutex_);
    sources_.push_back(source);
}

void AudioEngine::Unregister(AudioSource* source) {
    std::lock_guard guard(mutex_);
    std::erase(sources_, source);
}

void AudioEngine::DetachClip(const AudioClip* clip) {
    std::lock_guard guard(mutex_);
    for (AudioSource* s : sources_) {
        if (s->clip_ == clip) {
            s->clip_ = nullptr;
            s->playing_ = false;
            s->primed_ = false;
        }
    }
}

// --- AudioSource --------------------------------------------------------------------------------

AudioSource::AudioSource() : engine_(AudioEngine::Instance()) { engine_.Register(this); }

AudioSource::AudioSource(const AudioSource& other) : Component(other), engine_(other.engine_) {
    {
        std::lock_guard guard(engine_.mutex_);
        clip_ = other.clip_;
        group_ = other.group_;
        volume_ = other.volume_;
        pan_ = other.pan_;
        pitch_ = other.pitch_;
        loop_ = other.loop_;
    }
    engine_.Register(this);
}

AudioSource::~AudioSource() { engine_.Unregister(this); }

AudioClip* AudioSource::clip() const {
    std::lock_guard guard(engine_.mutex_);
    return clip_;
}

void AudioSource::SetClip(AudioClip* clip) {
    std::lock_guard guard(engine_.mutex_);
    clip_ = clip;
    playing_ = false;
    paused_ = false;
    primed_ = false;
    position_ = 0;
    pendingSeek_ = -1;
    readSinceSeek_ = false;
}

void AudioSource::Play() { PlayScheduled(-1.0); }

void AudioSource::PlayScheduled(double dspTime) {
    std::lock_guard guard(engine_.mutex_);
    if (!clip_) return;
    if (playing_ && !paused_) {
        // Playing again restarts from the beginning.
        position_ = 0;
        pendingSeek_ = 0;
        primed_ = false;
    }
    playing_ = true;
    paused_ = false;
    const auto at = dspTime < 0 ? engine_.frames_ : static_cast<std::int64_t>(std::llround(dspTime * AudioEngine::kSampleRate));
    startFrame_ = std::max(at, engine_.frames_);
}

void AudioSource::Stop() {
    std::lock_guard guard(engine_.mutex_);
    playing_ = false;
    paused_ = false;
    ResetStream();
}

void AudioSource::ResetStream() {
    position_ = 0;
    primed_ = false;
    pendingSeek_ = readSinceSeek_ ? 0 : -1;
}

void AudioSource::Pause() {
    std::lock_guard guard(engine_.mutex_);
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    std::lock_guard guard(engine_.mutex_);
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    std::lock_guard guard(engine_.mutex_);
    return playing_ && !paused_ && clip_ != nullptr;
}

float AudioSource::volume() const {
    std::lock_guard guard(engine_.mutex_);
    return volume_;
}
void AudioSource::SetVolume(float v) {
    std::lock_guard guard(engine_.mutex_);
    volume_ = std::isfinite(v) ? v : 0.0f;
}
float AudioSource::panStereo() const {
    std::lock_guard guard(engine_.mutex_);
    return pan_;
}
void AudioSource::SetPanStereo(float pan) {
    std::lock_guard guard(engine_.mutex_);
    pan_ = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
}
float AudioSource::pitch() const {
    std::lock_guard guard(engine_.mutex_);
    return pitch_;
}
void AudioSource::SetPitch(float pitch) {
    std::lock_guard guard(engine_.mutex_);
    pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 1.0f / 16, 16.0f) : 1.0f;
}
bool AudioSource::loop() const {
    std::lock_guard guard(engine_.mutex_);
    return loop_;
}
void AudioSource::SetLoop(bool loop) {
    std::lock_guard guard(engine_.mutex_);
    loop_ = loop;
}

std::int64_t AudioSource::timeSamples() const {
    std::lock_guard guard(engine_.mutex_);
    if (pendingSeek_ >= 0 && !primed_) return pendingSeek_;
    return position_;
}

void AudioSource::SetTimeSamples(std::int64_t frame) {
    std::lock_guard guard(engine_.mutex_);
    if (!clip_) return;
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(0, clip_->samples() - 1));
    pendingSeek_ = frame;
    primed_ = false;
}

double AudioSource::time() const {
    std::lock_guard guard(engine_.mutex_);
    if (!clip_) return 0.0;
    const std::int64_t at = pendingSeek_ >= 0 && !primed_ ? pendingSeek_ : position_;
    return static_cast<double>(at) / clip_->frequency();
}

AudioMixerGroup* AudioSource::outputAudioMixerGroup() const {
    std::lock_guard guard(engine_.mutex_);
    return group_;
}

void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
    std::lock_guard guard(engine_.mutex_);
    group_ = group;
}

void AudioSource::NextFrame(float* frame) {
    if (inIndex_ >= inCount_) {
        clip_->reader_(std::span<float>(in_.data(), in_.size()));
        inIndex_ = 0;
        inCount_ = kReadFrames;
    }
    frame[0] = in_[2 * inIndex_];
    frame[1] = in_[2 * inIndex_ + 1];
    ++inIndex_;
}

void AudioSource::Prime() {
    if (pendingSeek_ >= 0) {
        if (clip_->seeker_) clip_->seeker_(pendingSeek_);
        position_ = pendingSeek_;
        pendingSeek_ = -1;
    }
    inIndex_ = inCount_ = 0;
    phase_ = 0;
    NextFrame(cur_.data());
    NextFrame(next_.data());
    readSinceSeek_ = true;
    primed_ = true;
}

bool AudioSource::MixInto(std::span<float> out, std::int64_t blockStart, int outputRate) {
    if (!clip_ || !playing_ || paused_) return false;
    const auto frames = static_cast<std::int64_t>(out.size() / 2);
    const std::int64_t offset = std::max<std::int64_t>(0, startFrame_ - blockStart);
    if (offset >= frames) return false;
    if (!primed_) Prime();
    const double step = static_cast<double>(clip_->frequency()) / outputRate * pitch_;
    const float left = volume_ * (pan_ > 0 ? 1.0f - pan_ : 1.0f);
    const float right = volume_ * (pan_ < 0 ? 1.0f + pan_ : 1.0f);
    const std::int64_t length = clip_->samples();
    // The state lives in locals for the loop (the output buffer could alias members otherwise).
    float c0 = cur_[0], c1 = cur_[1], n0 = next_[0], n1 = next_[1];
    double phase = phase_;
    std::int64_t position = position_;
    float* o = out.data();
    if (step == 1.0) {
        // Same rate, no pitch: runs without the phase arithmetic, refilling between runs.
        const auto p = static_cast<float>(phase);
        const float* in = in_.data();
        std::int64_t i = offset;
        while (i < frames) {
            if (position >= length) {
                if (!loop_ || length == 0) {
                    playing_ = false;
                    ResetStream();
                    return true;
                }
                position -= length;
            }
            if (inIndex_ >= inCount_) {
                clip_->reader_(std::span<float>(in_.data(), in_.size()));
                inIndex_ = 0;
                inCount_ = kReadFrames;
            }
            const std::int64_t run = std::min({frames - i, length - position,
                                               static_cast<std::int64_t>(inCount_ - inIndex_)});
            std::size_t k = inIndex_;
            for (std::int64_t e = i + run; i < e; ++i, ++k) {
                o[2 * i] += (c0 + (n0 - c0) * p) * left;
                o[2 * i + 1] += (c1 + (n1 - c1) * p) * right;
                c0 = n0;
                c1 = n1;
                n0 = in[2 * k];
                n1 = in[2 * k + 1];
            }
            inIndex_ = k;
            position += run;
        }
        cur_ = {c0, c1};
        next_ = {n0, n1};
        position_ = position;
        return true;
    }
    for (std::int64_t i = offset; i < frames; ++i) {
        if (position >= length) {
            if (!loop_ || length == 0) {
                playing_ = false;
                ResetStream();
                return true;
            }
            position -= length;
        }
        const auto p = static_cast<float>(phase);
        o[2 * i] += (c0 + (n0 - c0) * p) * left;
        o[2 * i + 1] += (c1 + (n1 - c1) * p) * right;
        phase += step;
        while (phase >= 1.0) {
            phase -= 1.0;
            c0 = n0;
            c1 = n1;
            if (inIndex_ >= inCount_) {
                clip_->reader_(std::span<float>(in_.data(), in_.size()));
                inIndex_ = 0;
                inCount_ = kReadFrames;
            }
            n0 = in_[2 * inIndex_];
            n1 = in_[2 * inIndex_ + 1];
            ++inIndex_;
            ++position;
        }
    }
    cur_ = {c0, c1};
    next_ = {n0, n1};
    phase_ = phase;
    position_ = position;
    return true;
}

}  // namespace bramble::platform
