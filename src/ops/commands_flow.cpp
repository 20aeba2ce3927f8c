/*
 * Turns the words of a script line into calls on ScriptOps and CommandHost for effects, sound,
 * movies, choices and waits. RegisterFlowCommands binds each command word to a handler, which
 * reads its arguments through CommandArgs and looks up voice positions or sound labels where a key
 * asks for one. The conversions and the choice parser sit apart in the flow namespace and hold no
 * state, while the handlers reach theirs through the ScriptCommands they are given. Bad arguments
 * leave as exceptions, and a handler's return value is 0 or 1. Script times are milliseconds and
 * most animation calls take seconds, whereas voice positions and sound labels are sample frames.
 */
#include "ops/commands_flow.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/obj_timing.h"
#include "core/utf8.h"
#include "media/assets/util_text.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/layer_effects.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "ops/command_args.h"
#include "ops/command_host.h"
#include "ops/pending_ops.h"
#include "ops/script_commands.h"
#include "ops/script_ops.h"
#include "screens/ui_adv.h"
#include "script/script_bramble.h"
#include "script/script_text.h"

namespace bramble {

namespace flow {

// Negative numbers count as 0, so "voice" and "voice0" both use audio channel 2. Voice repeats
// this clamp when it calls Op_voice, and the two have to stay alike.
std::int32_t VoiceChannel(std::int32_t ch) { return (ch < 0 ? 0 : ch) + 2; }

// Without a digit "se" passes -1 and "streamse" passes 0, and SfxChannel maps both to channel 12.
// With a digit they part: "se1" gives slot 1, "streamse1" gives slot 2.
std::int32_t SfxSlot(std::string_view command, std::int32_t ch) { return command == "streamse" ? ch + 1 : ch; }

// Slot 2 gives channel 14. Slots outside the two tested cases, such as -1, 0 or 4, share channel
// 12, so they also share its sound.
std::int32_t SfxChannel(std::int32_t slot) {
    if (slot >= 1 && slot <= 3) return 12 + slot;
    if (slot == -2) return 11;
    return 12;
}

// Slot 1 owns channel 13: if that loops, 14 is returned, without asking whether 14 loops as well.
// Slot 3 owns the last channel, so a looping sound there gives nothing to wait for.
std::optional<std::int32_t> SfxWaitChannel(std::int32_t slot, const std::function<bool(std::int32_t)>& looping) {
    const std::int32_t channel = SfxChannel(slot);
    if (!looping(channel)) return channel;
    // The looping sound is not the one to wait for: the next channel, when there is one.
    if (channel + 1 > static_cast<std::int32_t>(AudioChannel::ChName::sfx3)) return std::nullopt;
    return channel + 1;
}

// 64 is the middle: 64 / 128 - 0.5 is 0. 96 gives 0.5 and 0 gives -1. Values outside 0 to 128 are
// not clamped.
float PanFromScript(float pan) { return (pan / 128.0f - 0.5f) * 2.0f; }

// `what` only names the argument in the error text. The index counts from 0, so a list of three
// positions accepts 0 to 2.
std::int64_t VoicePosition(CommandHost& host, std::int32_t index, std::string_view what) {
    const auto positions = host.VoicePositionsAhead();
    if (!positions) throw std::out_of_range(std::string(what) + ": no voice with positions ahead");
    if (index < 0 || static_cast<std::size_t>(index) >= positions->size())
        throw std::out_of_range(std::string(what) + ": voice position " + std::to_string(index) + " does not exist");
    return (*positions)[static_cast<std::size_t>(index)];
}

// The labels are fetched anew on each call, with "opus" as the extension. The result is a 64-bit
// position, which callers that need 32 bits narrow themselves.
std::int64_t SoundLabel(CommandHost& host, const std::string& track, const std::string& label) {
    const auto labels = host.SoundLabels(track, "opus");
    const auto it = labels.find(label);
    if (it == labels.end())
        throw std::out_of_range("The sound label \"" + label + "\" is not in " + track + ".opus.sli");
    return it->second;
}

// The sound's name is needed only for START, whose label is looked up in that sound's own list. A
// key left out keeps the default from SoundArgs, so a bare "se" plays at pitch 1, centred and at
// full volume.
SoundArgs ReadSoundArgs(const CommandArgs& a, CommandHost& host, const std::string& name) {
    SoundArgs out;
    if (const auto label = a.Get("START")) out.pos = static_cast<std::int32_t>(SoundLabel(host, name, *label));
    out.time = a.Int("TIME", 0);
    // DELAYMS is a count of sample frames, as DELAY is: 500 is 500 samples, not 500 ms.
    out.delay = a.Int("DELAYMS", 0);
    // Read after DELAYMS, so DELAY wins when a line has both.
    if (const auto n = a.OptInt("DELAY")) out.delay = static_cast<std::int32_t>(VoicePosition(host, *n, "DELAY"));
    // PITCH:150 becomes 1.5. VOL below is scaled by 128 instead, so VOL:64 becomes 0.5.
    if (a.Has("PITCH")) out.pitch = a.Float("PITCH", 100.0f) / 100.0f;
    if (a.Has("PAN")) out.pan = PanFromScript(a.Float("PAN", 64.0f));
    if (a.Has("VOL")) out.vol = a.Float("VOL", 128.0f) / 128.0f;
    return out;
}

// Works in three passes: split the line into language variants, read each variant's key:value
// words into options and a prompt, then join the prompts. A line that does not start with the
// language separator is one variant.
SelectMenu ParseSelect(std::string_view raw) {
    std::vector<std::string> variants;
    if (raw.starts_with(utf8::kCmdLangSep)) {
        // The leading separator is cut off first, since splitting with it in place would give an
        // empty variant ahead of the real ones.
        for (auto& v : utf8::Split(raw.substr(utf8::kCmdLangSep.size()), utf8::kCmdLangSep))
            variants.push_back(ScriptBramble::CmdClean(v, 0));
    } else {
        variants.push_back(ScriptBramble::CmdClean(raw, 0));
    }
    SelectMenu menu;
    std::vector<std::string> prompts;
    for (const std::string& variant : variants) {
        std::vector<std::string> options;
        std::string prompt;
        const std::string_view v = variant;
        // After the command word "select".
        std::size_t i = utf8::Length(v) > 6 ? utf8::ByteOffset(v, 6) : v.size();
        while (i < v.size()) {
            while (i < v.size() && v[i] == ' ') ++i;
            // Blanks at the end of the line stop the loop here instead of being reported as a word
            // with no key.
            if (i >= v.size()) break;
            const auto colon = v.find(':', i);
            if (colon == std::string_view::npos)
                throw std::invalid_argument("select: \"" + std::string(v.substr(i)) + "\" has no key");
            const std::string key(v.substr(i, colon - i));
            std::string value;
            i = colon + 1;
            // Quotes let a value hold blanks and colons: 0:"Go: now" is one option.
            if (i < v.size() && v[i] == '"') {
                const auto close = v.find('"', i + 1);
                // Without a closing quote the value runs to the end of the variant.
                if (close == std::string_view::npos) {
                    value = std::string(v.substr(i + 1));
                    i = v.size();
                } else {
                    // The length leaves out both quotes: in "Yes" the opening quote is at 0 and
                    // the closing one at 4, so 4 - 0 - 1 = 3 characters are taken.
                    value = std::string(v.substr(i + 1, close - i - 1));
                    i = close + 1;
                }
            } else {
                // An unquoted value ends at the next blank, so several words need quotes.
                const auto blank = v.find(' ', i);
                const auto end = blank == std::string_view::npos ? v.size() : blank;
                value = std::string(v.substr(i, end - i));
                i = end;
            }
            // Only the last character of the key counts. Options keep the order in which they are
            // written, not the order of their digits: 1:No 0:Yes lists No first. An empty key
            // falls through to the error below.
            const char last = key.empty() ? '\0' : key.back();
            if (last == '0' || last == '1' || last == '2') {
                options.push_back(std::move(value));
            } else if (last == 'E') {
                static constexpr std::string_view kClose = "\u3011";  // 】
                // Text up to and including the first closing bracket is dropped, so a prompt
                // 【A】Hello becomes Hello. A later E key replaces an earlier prompt.
                const auto cut = value.find(kClose);
                prompt = cut == std::string::npos ? value : value.substr(cut + kClose.size());
            } else {
                throw std::out_of_range("select: the key \"" + key + "\" is not an option or prompt key");
            }
        }
        // Added even when empty, so that prompts and option lists keep the same index for a
        // variant.
        prompts.push_back(std::move(prompt));
        menu.options.push_back(std::move(options));
    }
    for (std::size_t k = 0; k < prompts.size(); ++k) {
        // The separator goes between prompts only, and also next to an empty one, so the position
        // of each language in the joined text holds.
        if (k) menu.prompt += utf8::kTextLangSep;
        menu.prompt += prompts[k];
    }
    // A reader's language with no variant of its own sees the first one.
    while (menu.options.size() < kLanguages) menu.options.push_back(menu.options.front());
    return menu;
}

}  // namespace flow

namespace {

using flow::kLanguages;

// Waits for an animation of t ms (a live one of that span, or a plain wait).
void WaitForAnim(ScriptCommands& c, std::int32_t t) {
    // Without an interpreter the wait falls back to a plain one, and a time of 0 or less then sets
    // no wait at all.
    if (ScriptBramble* s = c.host().Script()) {
        s->WaitForAnim(t);
    } else if (t > 0) {
        c.ops().Op_wait(t);
    }
}

// The animators "execute" looks at: not looping, cancellable, active and not of the UI.
std::vector<Animator*> StoryAnimators(CommandHost& host) {
    // The matches are copied into a vector first, so Execute can call Finish on them without
    // walking the live list at the same time.
    std::vector<Animator*> out;
    if (AnimatorList* list = host.Animators())
        for (Animator* a : list->Live())
            if (!a->loop && a->allowCancel && a->IsActive() && !a->uianim) out.push_back(a);
    return out;
}

// Handles "quake" and "quakeex" alike. The shake covers the whole view, lasts 500 ms unless TIME
// says otherwise, and does not make the script wait.
std::int32_t Quake(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    for (const auto& w : a.unkeyed())
        if (w == "stop") return 1;
    const std::int32_t level = a.Int("LEVEL", 0);
    const std::int32_t vector = a.Int("VECTOR", 0);
    const std::int32_t time = a.Int("TIME", 500);
    float delayMs = static_cast<float>(a.Int("DELAYMS", 0));
    // DELAY replaces DELAYMS. A voice position is in sample frames, 48 to the millisecond, so
    // 24000 becomes 500 ms. Unlike in ReadSoundArgs, DELAYMS really is milliseconds here.
    if (const auto n = a.OptInt("DELAY")) delayMs = static_cast<float>(flow::VoicePosition(c.host(), *n, "DELAY")) / 48.0f;
    ShakeAnim(ShakeAnim::kWholeView)
        .Run(static_cast<float>(time) / 1000.0f, vector, level, delayMs / 1000.0f);
    c.host().VibratePad();
    return 1;
}

std::int32_t Sight(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    const auto xw = a.Unkeyed();
    const std::int32_t x = xw ? command_args::ToInt(*xw, "x") : 0;
    const std::int32_t y = a.Int("Y", 0);
    const std::int32_t time = a.Int("TIME", 0);
    // An explicit WAIT beats the line's own no-wait mark, which only supplies the default.
    const bool wait = a.Bool("WAIT", !cmd.noWait);
    c.ops().MoveCam(platform::Vector2(static_cast<float>(x), static_cast<float>(y)), static_cast<float>(time) / 1000.0f);
    if (wait) WaitForAnim(c, time);
    return 1;
}

std::int32_t Flash(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    const std::int32_t pulse = a.Int("INT", 100);
    const std::int32_t rep = a.Int("REP", 1);
    if (UIAdv* adv = c.host().Adv()) adv->AdvGrp_Hide(false, true);
    FlashAnim(static_cast<float>(pulse) / 1000.0f, rep).Run();
    // The wait covers two pulses more than REP: with the defaults 100 * (1 + 2) = 300 ms, and with
    // REP:3 it is 500 ms.
    WaitForAnim(c, pulse * (rep + 2));
    return 1;
}

std::int32_t Film(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    const std::int32_t time = a.Int("TIME", 0);
    const float t = static_cast<float>(time) / 1000.0f;
    ScreenExpose* expose = c.host().Expose();
    // "erase" takes both effects back over TIME, whichever was on, and returns without waiting,
    // even when TIME is given.
    for (const auto& w : a.unkeyed()) {
        if (w != "erase") continue;
        if (expose) {
            expose->SetInvert(0.0f, t);
            expose->SetDesat(0.0f, t);
        }
        return 1;
    }
    const std::int32_t type = a.Int("TYPE", 0);
    // Setting one effect leaves the other as it was. A TYPE other than 3 or 4 changes nothing on
    // screen, yet the wait below still runs.
    if (expose) {
        if (type == 4) expose->SetInvert(1.0f, t);
        if (type == 3) expose->SetDesat(1.0f, t);
    }
    if (time > 0) WaitForAnim(c, time);
    return 1;
}

// Holds the script until the story animations are over. While skipping it finishes them at once
// instead, and does not read the arguments.
std::int32_t Execute(ScriptCommands& c, const ScriptCommand& cmd) {
    CommandHost& host = c.host();
    if (host.Skipping()) {
        for (Animator* a : StoryAnimators(host)) a->Finish(false);
        c.ops().InvalidateSprites();
        return 1;
    }
    const CommandArgs a(cmd);
    if (a.Has("WAIT") && !a.Bool("WAIT", true)) return 1;
    // -1 means no animator was found, which sets no wait. Otherwise the latest end counts: 0.2 s
    // delay with a 0.5 s span beats 0 with 0.6, giving 700 ms.
    float longest = -1.0f;
    for (Animator* an : StoryAnimators(host)) longest = std::max(longest, an->delay + an->timer->te);
    if (longest >= 0.0f) WaitForAnim(c, static_cast<std::int32_t>(std::lround(longest * 1000.0f)));
    c.ops().InvalidateSprites();
    return 1;
}

// Sets a script wait for the rest of the channel's clip.
void WaitForRest(ScriptCommands& c, const AudioChannel& channel) {
    // Length and position are in seconds: a clip of 3.2 s that stands at 1.2 s gives a wait of
    // 2000 ms.
    c.ops().Op_wait(static_cast<std::int32_t>(std::lround((channel.length() - channel.pos()) * 1000.0f)));
}

std::int32_t Voice(ScriptCommands& c, const ScriptCommand& cmd) {
    if (cmd.words.size() < 2) return 1;
    const std::string& arg = cmd.words[1];
    AudioChannel* channel = c.host().Channel(flow::VoiceChannel(cmd.ch));
    if (arg == "stop") {
        if (channel) channel->Stop();
        return 1;
    }
    if (arg == "wait") {
        // A silent channel sets no wait but still returns 0, whereas Sfx returns 1 in that case.
        if (channel && channel->active()) WaitForRest(c, *channel);
        return 0;
    }
    c.ops().Op_voice(arg, cmd.ch < 0 ? 0 : cmd.ch);
    return 1;
}

std::int32_t Bgm(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    // With no bare word this is an empty string, which goes to Op_bgm as the track name.
    const std::string word = a.Unkeyed().value_or("");
    const std::int32_t time = a.Int("TIME", 0);
    const float vol = static_cast<float>(a.Int("VOL", 128)) / 128.0f;
    ScriptOps& ops = c.ops();
    if (word == "stop" || word == "fadeout") {
        ops.Op_bgm(std::nullopt, time, -1.0f, 0.0f, 0);
    } else if (word == "volume") {
        // VOL takes effect only here; a started track is passed -1 in its place.
        ops.Op_bgm(std::string(":v"), time, -1.0f, vol, 0);
    } else {
        std::int32_t delay = 0;
        if (const auto n = a.OptInt("DELAY"))
            delay = static_cast<std::int32_t>(flow::VoicePosition(c.host(), *n, "DELAY"));
        ops.Op_bgm(word, time, 0.0f, -1.0f, delay);
    }
    if (const auto label = a.Get("START")) {
        // Looked up after Op_bgm has been called, so a missing label throws with the track change
        // already requested.
        const std::int64_t position = flow::SoundLabel(c.host(), word, *label);
        if (AudioChannel* bgm = c.host().Channel(static_cast<std::int32_t>(AudioChannel::ChName::bgm)))
            bgm->SetPosSamples(position);
    }
    return 1;
}

std::int32_t Sfx(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    CommandHost& host = c.host();
    const std::int32_t slot = flow::SfxSlot(cmd.command, cmd.ch);
    const bool loop = cmd.command == "streamse";
    const std::string word = a.Unkeyed().value_or("");
    if (word == "wait") {
        // The lambda reports a missing channel as not looping, so the slot's own channel is
        // returned and the null test below ends the command without a wait.
        const auto index = flow::SfxWaitChannel(slot, [&host](std::int32_t i) {
            const AudioChannel* ch = host.Channel(i);
            return ch && ch->loop();
        });
        AudioChannel* channel = index ? host.Channel(*index) : nullptr;
        if (!channel || !channel->active()) return 1;
        WaitForRest(c, *channel);
        return 0;
    }
    // Read after the "wait" branch, so a wait ignores sound keys. For "stop" and "volume" they are
    // still read and can throw.
    const flow::SoundArgs sa = flow::ReadSoundArgs(a, host, word);
    const std::int32_t time = sa.time, pos = sa.pos, delay = sa.delay;
    const float pitch = sa.pitch, pan = sa.pan, vol = sa.vol;
    ScriptOps& ops = c.ops();
    if (word == "stop" || word == "fadeout") {
        ops.Op_sfx(std::nullopt, slot, 0.0f, 1.0f, time, false, 0, 0, 1.0f);
    } else if (word == "volume") {
        ops.Op_sfx(std::string(":v"), slot, vol, 0.0f, time, loop, 0, 0, 1.0f);
    } else {
        ops.Op_sfx(word, slot, vol, pan, time, loop, pos, delay, pitch);
    }
    return 1;
}

std::int32_t Movie(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    CommandHost& host = c.host();
    const std::string name = a.Unkeyed().value_or("");
    const bool wait = a.Bool("WAIT", !cmd.noWait);
    const std::string key = script_text::AsciiLower(name);
    const auto& infos = ScriptBramble::videoInfos();
    const auto it = infos.find(key);
    if (it == infos.end()) throw std::out_of_range("The movie \"" + name + "\" is not in the movie table");
    const ScriptBramble::VideoInfo& info = it->second;
    // Unlocked ahead of the skip test, so a movie passed over by skipping still counts as
    // unlocked.
    host.UnlockItem(info.ReplayItem);
    if (host.Skipping() && !info.StopsSkipping) return 1;
    const std::string file = Video::FileName(key, info.Extension);
    // A movie that is not bundled and not yet available leaves the current line unconsumed and
    // returns 0, so nothing after this point has happened.
    if (!info.Bundled && !host.RequireVideo(file)) {
        if (ScriptBramble* s = host.Script()) s->dontconsumecurrentline = true;
        return 0;
    }
    Video* video = host.Movie();
    if (!video) {
        pending::NotBuilt("The movie player");
        return 1;
    }
    if (!video->loaded() && !video->Load(file)) return 1;  // Load logged why and hid the movie
    // Skipping ends only once the movie is loaded; a failed load leaves it running.
    host.StopSkipping();
    if (!video->Play(static_cast<float>(info.RealFramerate()))) return 1;
    if (wait) host.SetScriptWait(std::make_unique<ObjTiming>(video->len(), false, "movie"));
    return 1;
}

std::int32_t Select(ScriptCommands& c, const ScriptCommand& cmd) {
    CommandHost& host = c.host();
    ScriptBramble* script = host.Script();
    // The choice's id is the label line two above, without its colon.
    const std::int32_t line = script ? script->scrExecLine - 1 : -1;
    // With scrExecLine 10, line is 9 and the label is lines[7]. A null script gives -1 and is
    // caught here, before it is used. line may equal the size, since only line - 2 is read.
    if (line < 2 || static_cast<std::size_t>(line) > script->lines.size())
        throw std::invalid_argument("select: a choice needs its label line two lines above");
    std::string id = script->lines[static_cast<std::size_t>(line - 2)];
    // pop_back on an empty string is undefined, hence the test.
    if (!id.empty()) id.pop_back();
    const flow::SelectMenu menu = flow::ParseSelect(cmd.raw);
    // The prompt is sent before the menu is looked for, so it goes out even when there is no menu
    // to open.
    c.ops().Op_text(menu.prompt, "", false);
    UIAdv* adv = host.Adv();
    if (!adv || !adv->hasChoice()) {
        pending::NotBuilt("The choice menu");
        return 0;
    }
    adv->choice().ShowMenu(menu.options, id);
    return 0;
}

std::int32_t Wait(ScriptCommands& c, const ScriptCommand& cmd) {
    const CommandArgs a(cmd);
    std::int32_t value = 0;
    if (a.Has("TIME")) {
        value = a.Int("TIME", 0);
    } else if (const auto w = a.Unkeyed()) {
        value = command_args::ToInt(*w, "time");
    }
    c.ops().InvalidateSprites();
    // A negative time is a wait only a click ends.
    c.ops().Op_wait(value < 0 ? INT_MAX : value);
    return 1;
}

}  // namespace

// The effect, audio, movie, choice, wait and control commands.
void RegisterFlowCommands(ScriptCommands& commands) {
    using Fn = std::int32_t (*)(ScriptCommands&, const ScriptCommand&);
    // Words that share a handler are told apart, where it matters, by cmd.command: Sfx loops for
    // "streamse" only.
    const std::pair<const char*, Fn> table[] = {
        {"quake", Quake}, {"quakeex", Quake}, {"sight", Sight},   {"flash", Flash},   {"film", Film},
        {"execute", Execute}, {"voice", Voice}, {"bgm", Bgm},     {"se", Sfx},        {"streamse", Sfx},
        {"movie", Movie}, {"select", Select}, {"wait", Wait},
    };
    // The lambdas outlive this function, so fn is copied out of the local table. commands is held
    // by reference and must live as long as its handlers.
    for (const auto& [word, fn] : table)
        commands.AddPlain(word, [&commands, fn = fn](const ScriptCommand& cmd) { return fn(commands, cmd); });
    commands.AddPlain("cancelskipping", [&commands](const ScriptCommand&) {
        commands.host().StopSkipping();
        return 1;
    });
    commands.AddPlain("clear", [&commands](const ScriptCommand&) {
        commands.ops().Op_clear();
        return 1;
    });
}

}  // namespace bramble
