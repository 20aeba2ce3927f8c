/*
 * Plays one decode as a stream that wraps at its loop points. Read takes the decode's kept samples
 * first and then decodes up to the loop end, where CheckLoop seeks back to the loop start.
 * position_ follows the decode by counting the frames taken, and Seek sets it anew. The loop
 * points reach the reader packed in one atomic, so it cannot pair an old start with a new end.
 */
#include "media/audio/audio_stream.h"

#include <algorithm>
#include <string>

#include "core/log.h"

namespace bramble {

AudioStream::AudioStream(std::unique_ptr<AudioDecode> decode) : decode_(std::move(decode)), loop_(Pack(BgmLoop{})) {}

AudioStream::~AudioStream() { DestroyClip(); }

// A sits in the high 32 bits and B in the low ones. The casts through uint32_t keep a negative B
// from sign-extending over A.
std::uint64_t AudioStream::Pack(const BgmLoop& loop) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(loop.A)) << 32) |
           static_cast<std::uint32_t>(loop.B);
}

BgmLoop AudioStream::Unpack(std::uint64_t bits) {
    return BgmLoop{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32)),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(bits & 0xffffffffu))};
}

BgmLoop AudioStream::looppoints() const { return Unpack(loop_.load()); }

void AudioStream::SetLooppoints(const BgmLoop& loop) {
    BgmLoop::Check(loop);
    if (loop.hasEnd() && loop.B > decode_->length()) {
        log::Warning("Loop end " + std::to_string(loop.B) + " lies past the sound's end (" +
                     std::to_string(decode_->length()) + " frames); silence plays before each wrap.");
    }
    loop_.store(Pack(loop));
}

platform::AudioClip* AudioStream::GetAudioClip() {
    if (!clip_) {
        // A clip made again (after the last one was destroyed) plays from the start.
        if (clipMadeBefore_) Seek(0);
        clipMadeBefore_ = true;
        clip_ = platform::AudioClip::CreateStreamed(
            "", decode_->length(), 2, decode_->freq(), [this](std::span<float> b) { Read(b); },
            [this](std::int64_t frame) { Seek(frame); });
    }
    return clip_.get();
}

void AudioStream::DestroyClip() { clip_.reset(); }

void AudioStream::Seek(std::int64_t frame) {
    decode_->Seek(frame);
    position_.store(frame, std::memory_order_relaxed);
}

void AudioStream::CheckLoop(const BgmLoop& loop, std::size_t& bufferpos) {
    const std::int64_t position = position_.load(std::memory_order_relaxed);
    if (!loop.hasEnd() || position < loop.B) return;
    // Frames delivered beyond the loop end are overwritten next (never more than this buffer holds).
    const auto back = static_cast<std::size_t>(2 * (position - loop.B));
    // With B = 1000 and position 1020, back is 40 floats, so a bufferpos of 60 returns to 20 and
    // those 20 frames are written again from A on. The min covers a position that lay past B
    // before this buffer began.
    bufferpos -= std::min(back, bufferpos);
    Seek(loop.A);
}

void AudioStream::Read(std::span<float> buffer) {
    // The loop points are read once, whole, for the whole buffer.
    const BgmLoop loop = Unpack(loop_.load());
    std::size_t bufferpos = 0;
    const std::int32_t moved = decode_->TakeLeftoverSamples(buffer, bufferpos);
    position_.fetch_add(moved, std::memory_order_relaxed);
    CheckLoop(loop, bufferpos);
    const std::size_t size = buffer.size();
    while (bufferpos < size) {
        std::size_t n = size - bufferpos;
        if (loop.hasEnd()) {
            const std::int64_t left = loop.B - position_.load(std::memory_order_relaxed);
            n = std::min<std::size_t>(n, static_cast<std::size_t>(2 * std::max<std::int64_t>(left, 0)));
        }
        if (n > 0) {
            decode_->ReadAudio(buffer.subspan(bufferpos, n));
            position_.fetch_add(static_cast<std::int64_t>(n / 2), std::memory_order_relaxed);
            bufferpos += n;
        }
        CheckLoop(loop, bufferpos);
        // Without a loop end the single ReadAudio above has filled the rest of the buffer.
        if (!loop.hasEnd()) break;
    }
}

}  // namespace bramble
