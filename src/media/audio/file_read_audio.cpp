// AssetIO::FileReadAudio lives with the audio streams it makes (they sit above the asset lookup).
#include <string>
#include <vector>

#include "core/log.h"
#include "media/assets/asset_cache.h"
#include "media/assets/asset_io.h"
#include "media/audio/audio_stream.h"
#include "media/audio/ffmpeg_audio_decode.h"

namespace bramble {

std::unique_ptr<AudioStream> AssetIO::FileReadAudio(std::string_view path) {
    // A preloaded track is decoded from the cache's bytes, which the stream shares: they stay
    // alive after the cache frees the track while the music still plays.
    std::shared_ptr<AssetCache::Track> track;
    if (AssetCache* cache = AssetCache::Current(); cache != nullptr && cache->TryGetAsset(path, track)) {
        if (auto bytes = track->GetBuffer()) {
            auto decode = std::make_unique<FFmpegAudioDecode>(std::make_unique<SharedBufferStream>(std::move(bytes)));
            if (decode->freq() > 0 && decode->length() >= 0) return std::make_unique<AudioStream>(std::move(decode));
        }
    }
    std::unique_ptr<Stream> found = FileRead(path, SubDir::snd);
    if (!found) return nullptr;
    // Read whole here: the audio thread then decodes from memory and never takes a package lock.
    auto memory = std::make_unique<MemoryStream>();
    StreamUtils::Copy(*found, *memory);
    found.reset();
    memory->SetPosition(0);
    auto decode = std::make_unique<FFmpegAudioDecode>(std::move(memory));
    if (decode->freq() <= 0 || decode->length() < 0) {
        log::Warning("\"" + std::string(path) + "\" holds no sound the decoder can read.");
        return nullptr;
    }
    return std::make_unique<AudioStream>(std::move(decode));
}

}  // namespace bramble
