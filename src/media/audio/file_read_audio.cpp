// AssetIO::FileReadAudio lives with the audio streams it makes (they sit above the asset lookup).
#include <string>
#include <vector>

#include "core/log.h"
#include "media/assets/asset_io.h"
#include "media/audio/audio_stream.h"
#include "media/audio/ffmpeg_audio_decode.h"

namespace bramble {

std::unique_ptr<AudioStream> AssetIO::FileReadAudio(std::string_view path) {
    // The asset cache keeps no prefetched tracks yet, so every sound comes from the snd list.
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
