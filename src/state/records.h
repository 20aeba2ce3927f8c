#pragma once

// The part records of a backlog entry: one image layer (ImgEntry), one audio channel
// (AudioEntry) and the character light, each with its snapshot of the live object, its one-line
// text and its parser. Parsers throw FormatError (or std::invalid_argument for a wrong prefix or
// field count) with a message naming the record.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio/audio_channel.h"
#include "media/image/layer_effects.h"
#include "media/image/light_entry.h"
#include "platform/math.h"

namespace bramble {

class ImageObj;

class ImgEntry {
public:
    ImgEntry() = default;
    // Snapshot of a layer.
    explicit ImgEntry(ImageObj& layer);
    // Parses a layer line ("img," and 5 or 13 to 17 fields).
    static ImgEntry Parse(std::string_view line);
    std::string Export() const;
    bool ShouldSave() const { return fn.has_value() || anim.has_value() || order != 0; }

    std::string id;
    std::optional<std::string> fn;
    std::string d1, d2;
    std::optional<std::string> clip;
    std::optional<std::string> anim;
    std::int32_t order = 0;
    std::optional<std::array<float, 5>> pos;  // x, y, scale, pivot x, pivot y
    float scale = 1.0f;
    float rot = 0.0f;
    std::optional<Wobble> wobble;
    platform::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t shader = 0;
};

class AudioEntry {
public:
    AudioEntry() = default;
    explicit AudioEntry(std::int32_t channel) : id(channel) {}
    // Snapshot of a channel.
    explicit AudioEntry(const AudioChannel& channel);
    // Parses "ach," and 5 or 7 comma-separated fields; a comma inside the file name survives.
    static AudioEntry Parse(std::string_view line);
    std::string Export() const;

    std::int32_t id = 0;
    std::optional<std::string> fn;
    float vol = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    AudioEffect effect = AudioEffect::None;
    std::optional<std::string> effectParamStr;
};

// The light line: "lig,", the colour text, U+000F, brightness, U+000F, contrast.
std::string ExportLight(const LightEntry& light);
LightEntry ParseLight(std::string_view line);

// The names of the audio effects and channels as the records write them.
std::string_view AudioEffectName(AudioEffect effect);
std::optional<AudioEffect> AudioEffectFromName(std::string_view name);
std::optional<std::int32_t> ChannelFromName(std::string_view name);

}  // namespace bramble
