#pragma once

// The rules of the effect, audio, movie and choice commands that the tests look at on their own:
// channel tables, value conversions and the choice line's parser.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class CommandArgs;
class CommandHost;

namespace flow {

// The four reading languages (en, jp, cn, tc).
inline constexpr std::size_t kLanguages = 4;

// "voice" N: voice channel N (0 without a digit) is audio channel N + 2.
std::int32_t VoiceChannel(std::int32_t ch);
// The sound-effect slot given to the operation: "se" N passes N, "streamse" N passes N + 1
// (N is -1 without a digit).
std::int32_t SfxSlot(std::string_view command, std::int32_t ch);
// The audio channel of a slot: 1 to 3 are sfx1 to sfx3, -2 the system channel, others sfx0.
std::int32_t SfxChannel(std::int32_t slot);
// The channel "se wait" / "streamse wait" waits on: the slot's own channel, or the next one
// when that one loops; nothing when the looping one is the last channel.
std::optional<std::int32_t> SfxWaitChannel(std::int32_t slot, const std::function<bool(std::int32_t)>& looping);
// PAN 0 .. 128 to -1 (left) .. 1 (right).
float PanFromScript(float pan);

// Position `index` of the voice position list ahead (sample frames); std::out_of_range when the
// list or the position does not exist.
std::int64_t VoicePosition(CommandHost& host, std::int32_t index, std::string_view what);
// The sample position of a label of the track's ".opus.sli"; std::out_of_range when missing.
std::int64_t SoundLabel(CommandHost& host, const std::string& track, const std::string& label);

// The keyed arguments of "se" / "streamse" for the sound `name`.
struct SoundArgs {
    std::int32_t pos = 0;    // START: sample frames
    std::int32_t time = 0;   // TIME: fade-in ms
    std::int32_t delay = 0;  // DELAY (a voice position) or DELAYMS, both in sample frames
    float pitch = 1.0f;      // PITCH / 100
    float pan = 0.0f;        // PAN 0 .. 128 as -1 .. 1
    float vol = 1.0f;        // VOL / 128
};
SoundArgs ReadSoundArgs(const CommandArgs& a, CommandHost& host, const std::string& name);

// A parsed "select" line: the prompts joined with U+2402 (in variant order) and one option list
// per reading language (a language without a variant of its own gets the first one).
struct SelectMenu {
    std::string prompt;
    std::vector<std::vector<std::string>> options;
};
// std::out_of_range for a key whose last character is not 0, 1, 2 or E; std::invalid_argument
// for a word with no key.
SelectMenu ParseSelect(std::string_view raw);

}  // namespace flow
}  // namespace bramble
