#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/audio/audio_decode.h"

namespace bramble::testing {

// Frame f of a sound: (f + 1, -(f + 1)), so 0 means silence and every frame tells where it came
// from.
inline float FrameValue(std::int64_t f) { return static_cast<float>(f + 1); }

// A decode that hands out its sound in chunks of a fixed size and keeps what overflows a read,
// as the media decoder does; reads past the end give silence.
class FakeDecode final : public AudioDecode {
public:
    FakeDecode(std::int64_t frames, std::size_t chunkFloats, std::int32_t rate = 48000)
        : frames_(frames), chunk_(chunkFloats), rate_(rate) {}

    std::int64_t length() const override { return frames_; }
    std::int32_t freq() const override { return rate_; }

    std::int32_t TakeLeftoverSamples(std::span<float> slice, std::size_t& index) override {
        const std::size_t n = std::min(kept_.size(), slice.size() - index);
        std::copy_n(kept_.begin(), n, slice.begin() + static_cast<std::ptrdiff_t>(index));
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(n));
        index += n;
        return static_cast<std::int32_t>(n / 2);
    }

    void ReadAudio(std::span<float> slice) override {
        std::size_t delivered = TakeKept(slice);
        while (delivered < slice.size()) {
            std::vector<float> chunk = NextChunk();
            if (chunk.empty()) {
                std::fill(slice.begin() + static_cast<std::ptrdiff_t>(delivered), slice.end(), 0.0f);
                return;
            }
            const std::size_t n = std::min(chunk.size(), slice.size() - delivered);
            std::copy_n(chunk.begin(), n, slice.begin() + static_cast<std::ptrdiff_t>(delivered));
            delivered += n;
            kept_.assign(chunk.begin() + static_cast<std::ptrdiff_t>(n), chunk.end());
        }
    }

    void Seek(std::int64_t frame) override {
        next_ = frame;
        kept_.clear();
        seeks.push_back(frame);
    }

    std::vector<std::int64_t> seeks;

private:
    std::size_t TakeKept(std::span<float> slice) {
        std::size_t index = 0;
        TakeLeftoverSamples(slice, index);
        return index;
    }
    std::vector<float> NextChunk() {
        std::vector<float> chunk;
        for (std::size_t i = 0; i < chunk_ / 2 && next_ < frames_; ++i, ++next_) {
            chunk.push_back(FrameValue(next_));
            chunk.push_back(-FrameValue(next_));
        }
        return chunk;
    }

    std::int64_t frames_;
    std::size_t chunk_;
    std::int32_t rate_;
    std::int64_t next_ = 0;
    std::vector<float> kept_;
};

}  // namespace bramble::testing
