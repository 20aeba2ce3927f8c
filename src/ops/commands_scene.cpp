// The scene, background, bust-shot and sprite commands.

#include "ops/commands_scene.h"

#include <cmath>
#include <stdexcept>

#include "core/error.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_effects.h"
#include "ops/command_args.h"
#include "ops/script_commands.h"
#include "ops/script_ops.h"
#include "ops/sound_labels.h"
#include "script/script_bramble.h"

namespace bramble {

namespace scene_commands {

// Reads one coordinate, with axis 0, 1 and 2 for x, y and z and 3 for the rotation. A direction
// sign may come first and "@" second, the latter making the value an offset from where the layer
// is now. "<120" is -120, while "@30" is 30 further on.
float ParsePositionArg(ImageObj& layer, std::int32_t axis, std::string_view sv) {
    float sign = 1.0f;
    if (!sv.empty()) {
        const char c = sv.front();
        // Each sign belongs to one axis. A "<" in a y value is not removed and goes to ToFloat
        // with the number.
        if ((axis == 0 && (c == '<' || c == '>')) || (axis == 1 && (c == '^' || c == '_'))) {
            sign = c == '<' || c == '^' ? -1.0f : 1.0f;
            sv.remove_prefix(1);
        }
    }
    const bool relative = sv.starts_with("@");
    if (relative) sv.remove_prefix(1);
    const float v = command_args::ToFloat(sv, "position");
    // The rotation needs no position, so a running move is left alone.
    if (axis == 3) return relative ? v + layer.rotate : v;
    if (!relative) return v * sign;
    // Comes before the position is read, so the base is where the cancelled move leaves the layer.
    // Parsing a relative value therefore stops a running move. From x 200, "<@30" gives -30 + 200
    // = 170.
    layer.CancelAnimPos();
    const platform::Vector3 p = layer.curlegacypos;
    const float base = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    return sign * v + base;
}

void AnimPosShort(ScriptOps& ops, std::int32_t slot, std::string_view fn, std::int32_t timeMs, bool wait) {
    // A slot outside 0 to 17 or with no layer is passed over without an error.
    ImageObj* layer = slot >= 0 && slot < 18 ? ops.stage().chars[static_cast<std::size_t>(slot)] : nullptr;
    if (!layer) return;
    Animator::DefaultAnimStep step;
    Animator::ScheduleShortAnimation(*layer, fn, static_cast<float>(timeMs) / 1000.0f, step);
    // The wait is twice the given time: 300 ms of TIME holds the script for 600 ms.
    if (wait && ops.stage().interpreter) ops.stage().interpreter->WaitForAnim(2 * timeMs);
}

// Takes "@level,ms": "@5,300" shakes the slot at level 5 for 0.3 s. The first character is
// skipped, not checked; SpriteCommand has already tested it.
void VibratePosShort(std::int32_t slot, std::string_view fn) {
    // Steps over one whole character, which may be more than one byte. ByteOffset can answer npos,
    // which would make substr throw, so that becomes an empty rest and ends in the format error.
    const std::size_t skip = utf8::ByteOffset(fn, 1);
    const std::string_view rest = skip == std::string::npos ? std::string_view() : fn.substr(skip);
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) throw FormatError("A vibration needs \"level,ms\": " + std::string(fn));
    const std::int32_t level = command_args::ToInt(rest.substr(0, comma), "vibration level");
    const std::int32_t ms = command_args::ToInt(rest.substr(comma + 1), "vibration time");
    ShakeAnim(slot).Run(static_cast<float>(ms) / 1000.0f, 4, level, 0.0f);
}

}  // namespace scene_commands

namespace {

using scene_commands::ParsePositionArg;

// An empty result means WOBBLE was not given, which SpriteCommand treats differently from a wobble
// of amplitude 0: only a given one is applied.
std::optional<Wobble> WobbleArg(const CommandArgs& args) {
    const auto text = args.Get("WOBBLE");
    if (!text) return std::nullopt;
    return Wobble::Parse(utf8::Split(*text, "|"));
}

// Without an interpreter there is nothing to hold up, so the call does nothing.
void Wait(ScriptOps& ops, std::int32_t ms) {
    if (ScriptBramble* interp = ops.stage().interpreter) interp->WaitForAnim(ms);
}

// A move over the time; none at once, so a short move right after it starts from there.
void MoveTo(ImageObj& c, float x, float y, float z, float seconds) {
    if (seconds > 0.0f) {
        c.AnimPos(x, y, z, seconds, 1.7f, 0, 0.0f);
        return;
    }
    // A move still running would carry on from its own values and undo the position set next.
    c.CancelAnimPos();
    c.SetPos(x, y, z);
    c.targetpos = c.curpos;
    c.targetscale = c.m_scale;
}

// Where the layer's running fade in or out ends, when one runs.
std::optional<float> RunningFadeEnd(const std::string& lname) {
    // An animator that has no fade end does not stop the search, so the second prefix is still
    // tried. The prefixes must match the ids SpriteCommand builds for its fades.
    AnimatorList* list = AnimatorList::Current();
    if (!list) return std::nullopt;
    for (const char* prefix : {"fi_", "fo_"})
        if (const Animator* a = list->FindFirst(prefix + lname))
            if (auto end = a->FadeEnd()) return end;
    return std::nullopt;
}

// Serves "scene" and "bg", which differ only in the isScene flag passed on. The first bare word
// picks the path: "enlarge" zooms, "scroll" moves the background, and other words name the new
// picture.
std::int32_t SceneCommand(ScriptOps& ops, const ScriptCommand& cmd) {
    if (cmd.words.size() > 1 && cmd.words[1] == "wait") return 1;
    const bool isScene = cmd.command == "scene";
    const CommandArgs args(cmd);
    const std::optional<std::string> word = args.Unkeyed(0);
    const std::int32_t time = args.Int("TIME", 0);
    const std::int32_t style = args.Int("STYLE", 0);
    const std::optional<std::string> mask = args.Get("MASK");
    const std::optional<bool> grayscale = args.OptBool("GRAYSCALE");
    const std::int32_t blur = args.Int("BLUR", 0);
    const std::optional<std::int32_t> mag = args.OptInt("MAG");
    // 256 is full size, so MAG:512 is 2.0. Without MAG the scale stays 0, and the uses below have
    // to guard against that.
    const float scale = mag ? static_cast<float>(*mag) / 256.0f : 0.0f;
    float x = args.Float("X", 0.0f);
    float y = args.Float("Y", 0.0f);
    // BGOX and BGOY replace X and Y with the sign turned round: BGOX:100 moves the picture to x
    // -100.
    if (args.Has("BGOX")) x = -args.Float("BGOX", 0.0f);
    if (args.Has("BGOY")) y = -args.Float("BGOY", 0.0f);
    const std::optional<Wobble> wobble = WobbleArg(args);
    const bool jitter = args.Bool("JITTER", false);
    const bool whiten = args.Bool("WHITEN", false);
    ImageObj* bg = ops.stage().bg;

    if (word == "enlarge") {
        // Has to come before the division by scale in the next call.
        if (!mag || *mag == 0) throw std::invalid_argument("\"enlarge\" needs MAG (a scale above 0)");
        // The offset is divided by the scale: X:100 with MAG:512 passes 50.
        ops.Op_scene_zoom(platform::Vector2(x / scale, y / scale), scale, blur != 0, wobble, time);
        if (grayscale && bg) {
            bg->SetColor(*grayscale ? platform::Color(0.0f, 0.0f, 0.0f, 1.0f) : platform::Color::white());
        }
    } else if (word == "scroll") {
        if (bg) bg->AnimPos(x, y, 0.0f, static_cast<float>(time) / 1000.0f, 1.7f, 0, 0.0f);
        if (cmd.noWait) return 1;
    } else {
        // "erase" becomes no name at all.
        const std::optional<std::string> name = word == "erase" ? std::nullopt : word;
        // Only a picture change brings running animations to their end first; "enlarge" and
        // "scroll" leave them alone.
        if (AnimatorList* list = AnimatorList::Current()) list->FinishAll(true);
        // GRAYSCALE takes over from STYLE, even from a style that would be rejected below. The
        // picture is changed with time 0, and MASK and TIME go to the grayscale step instead.
        if (grayscale) {
            ops.Op_scene(name, std::nullopt, 0, true);
            ops.Op_scene_grayscale(*grayscale, mask, time);
        } else {
            // Mosaic and turn are given "black" for an erase, while the plain change is given the
            // empty name. Styles 16 and 17 make the plain change first and add their glitch to it.
            switch (style) {
                case 0: ops.Op_scene(name, mask, time, isScene); break;
                case 8: ops.Op_scene_mosaic(name.value_or("black"), time, isScene); break;
                case 12: ops.Op_scene_turn(name.value_or("black"), time); break;
                case 16:
                    ops.Op_scene(name, mask, time, isScene);
                    ops.Op_scene_glitch_fade(jitter, whiten);
                    break;
                case 17:
                    ops.Op_scene(name, mask, time, isScene);
                    ops.Op_scene_glitch_trans();
                    break;
                default: throw std::invalid_argument("Unrecognized scene change style " + std::to_string(style));
            }
        }
        if (blur != 0) {
            // Without MAG the background keeps its size (a scale of 0 would hide it).
            ops.Op_scene_zoom(platform::Vector2(x, y), mag ? scale : 1.0f, true, wobble, 0);
        }
    }
    if (!cmd.noWait) Wait(ops, time);
    return 1;
}

enum class SpriteChangeMethod : std::int32_t { None = 0, Turn = 1, Ripple = 2 };

// Names must match exactly, including case. A missing METHOD is the same as "None".
SpriteChangeMethod MethodArg(const CommandArgs& args) {
    const auto m = args.Get("METHOD");
    if (!m || *m == "None") return SpriteChangeMethod::None;
    if (*m == "Turn") return SpriteChangeMethod::Turn;
    if (*m == "Ripple") return SpriteChangeMethod::Ripple;
    throw std::invalid_argument("Unknown METHOD \"" + *m + "\"");
}

bool IsMoveChar(char c) { return c == '_' || c == '^' || c == '<' || c == '>'; }

// "bustshot N change step step ... TIME:ms": image changes timed by the voice ahead.
void VoiceSynchronisedChange(ScriptOps& ops, ImageObj& c, std::int32_t slot, const ScriptCommand& cmd) {
    ScriptBramble* interp = ops.stage().interpreter;
    if (!interp) return;
    float fade = 0.2f;
    // Found before any step is built, because each step stores the fade time. The first TIME: word
    // counts, and without one the fade is 0.2 s.
    for (std::size_t i = 2; i < cmd.words.size(); ++i) {
        if (cmd.words[i].starts_with("TIME:")) {
            fade = static_cast<float>(command_args::ToInt(cmd.words[i].substr(5), "TIME")) / 1000.0f;
            break;
        }
    }
    // No list means no change at all, whereas an empty list still runs every step, at time 0.
    const auto positions = sound_labels::ParseSoundSli(*interp);
    if (!positions) return;
    const bool thumb = interp->ShouldUpdateThumb(slot);
    std::vector<std::unique_ptr<Animator::MultiFadeStep>> steps;
    std::size_t index = 0;
    for (std::size_t w = 2; w < cmd.words.size(); ++w) {
        const std::string& word = cmd.words[w];
        // Key words are passed over without moving index, so they use up no voice position.
        if (word.find(':') != std::string::npos || word.empty()) continue;
        // A word with a plus extends the layer's data1: "+b" on "a1" gives "a1+b".
        const std::string name = word.starts_with("+") ? c.data1 + word : word;
        std::unique_ptr<Animator::MultiFadeStep> step;
        const char32_t first = utf8::At(word, 0);
        // The range test must come before the cast. Cut to one byte, U+013C would become 0x3C and
        // pass for "<".
        if (first < 0x80 && IsMoveChar(static_cast<char>(first))) {
            step = std::make_unique<Animator::MultiFadeMoveStep>();
        } else if (first == U'@') {
            // The whole word has to match to stop a vibration; other words with "@" start one.
            if (word == "@\u2BC3") {
                step = std::make_unique<Animator::MultiFadeStopVibrateStep>();
            } else {
                step = std::make_unique<Animator::MultiFadeVibrateStep>();
            }
        } else if (first == U'\u2327') {
            step = std::make_unique<Animator::MultiFadeEraseStep>();
        } else {
            step = std::make_unique<Animator::MultiFadeStep>();
        }
        step->Name = name;
        step->FadeTime = fade;
        step->ChangeSpeakerThumb = thumb;
        // Positions are sample frames at 48000 a second, so 72000 is 1.5 s.
        if (positions->empty()) {
            step->Time = 0.0f;
        } else if (index < positions->size()) {
            step->Time = static_cast<float>((*positions)[index]) / 48000.0f;
        } else {
            // With two positions and steps A, B, C, D, C replaces B at the second position and D
            // then replaces C, leaving A and D.
            step->Time = static_cast<float>(positions->back()) / 48000.0f;
            if (!steps.empty()) steps.pop_back();  // this step takes the place of the last one
        }
        steps.push_back(std::move(step));
        ++index;
    }
    if (steps.empty()) return;
    // InitMultiFade and then QueueAnimator take ownership, so neither steps nor a may be used
    // afterwards.
    auto a = std::make_unique<Animator>(c, "mq_" + c.Name());
    a->InitMultiFade(std::move(steps));
    QueueAnimator(std::move(a), 0.0f, true, false);
}

// Runs in order: read the arguments against the layer's present state, deal with the words that
// are whole commands (such as "quake" or "change"), then set the image or position, rotation,
// pivot, shader and at last the alpha. The state taken at the top has to be read before the image
// changes, as the fade at the end starts from it.
std::int32_t SpriteCommand(ScriptOps& ops, const ScriptCommand& cmd, bool sprite) {
    if (cmd.ch < 0) {
        throw std::invalid_argument("\"" + cmd.command + "\" needs a slot digit (" + cmd.command + "0 to " + cmd.command +
                                    "9)");
    }
    // Both commands share one array: "bustshot3" is slot 3 and "sprite3" is slot 13.
    const std::int32_t slot = sprite ? cmd.ch + 10 : cmd.ch;
    ImageObj* cp = ops.stage().chars[static_cast<std::size_t>(slot)];
    if (!cp) return 1;
    ImageObj& c = *cp;
    ScriptBramble* interp = ops.stage().interpreter;
    const std::string& lname = c.Name();

    // A layer without an image counts as fully transparent, so its first image fades in from 0.
    const float prevAlpha = c.image ? c.alpha() : 0.0f;
    // A fade already on its way counts where it ends: a second one queued behind it still
    // changes the target.
    const float endAlpha = c.image ? RunningFadeEnd(lname).value_or(prevAlpha) : prevAlpha;
    // The present position is the default for coordinates left out. Halves go to the even
    // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    float x = static_cast<float>(number::RoundHalfEven(c.curlegacypos.x));
    float y = static_cast<float>(number::RoundHalfEven(c.curlegacypos.y));
    float z = static_cast<float>(number::RoundHalfEven(c.curlegacypos.z));

    // The arguments up to "change" (which ends the scan); the last unkeyed word is the name.
    std::vector<std::string> scanned{cmd.words.empty() ? std::string() : cmd.words[0]};
    std::optional<std::string> unkeyed;
    for (std::size_t i = 1; i < cmd.words.size(); ++i) {
        scanned.push_back(cmd.words[i]);
        // Exactly one colon makes a key:value word. Anything else may be the name, including a
        // word with two colons.
        if (utf8::Split(cmd.words[i], ":").size() != 2) unkeyed = cmd.words[i];
        // The words after "change" are steps and must not be read as arguments;
        // VoiceSynchronisedChange goes through them itself.
        if (cmd.words[i] == "change") break;
    }
    const CommandArgs args(scanned);
    const bool fileGiven = unkeyed.has_value();
    // A line of keys alone falls back to its first word here, so whether an image was named has to
    // be asked of fileGiven, not of name.
    std::optional<std::string> name = unkeyed ? unkeyed : (cmd.words.size() > 1 ? std::optional(cmd.words[1]) : std::nullopt);

    bool posGiven = false;
    for (const auto& [key, value] : args.keyed()) {
        if (key == "X") x = ParsePositionArg(c, 0, value), posGiven = true;
        if (key == "Y") y = ParsePositionArg(c, 1, value), posGiven = true;
        if (key == "Z") z = ParsePositionArg(c, 2, value), posGiven = true;
    }
    const bool initGiven = args.Has("IX") || args.Has("IY") || args.Has("IZ");
    // A start coordinate left out equals the target, so IX alone gives a purely sideways entry.
    const float ix = args.Has("IX") ? static_cast<float>(args.Int("IX", 0)) : x;
    const float iy = args.Has("IY") ? static_cast<float>(args.Int("IY", 0)) : y;
    const float iz = args.Float("IZ", z);
    // -5555 stands for "not given" and is tested again where the pivot is set.
    const std::int32_t ox = args.Int("OX", -5555);
    const std::int32_t oy = args.Int("OY", -5555);
    const std::int32_t time = args.Int("TIME", 0);
    std::int32_t delay = args.Int("DELAY", 0);
    const bool wait = args.Bool("WAIT", !cmd.noWait);
    const std::optional<std::int32_t> tp = args.OptInt("TP");
    const std::int32_t order = args.Int("ORDER", 0);
    const std::optional<std::string> bankText = args.Get("BANK");
    const std::optional<std::int32_t> blur = args.OptInt("BLUR");
    const std::optional<std::string> mask = args.Get("MASK");
    const std::optional<Wobble> wobble = WobbleArg(args);
    const std::int32_t level = args.Int("LEVEL", 0);
    const std::int32_t vector = args.Int("VECTOR", -1);
    const bool thumbOnly = args.Bool("THUMBONLY", false);
    const SpriteChangeMethod method = MethodArg(args);
    const bool hasBank = bankText.has_value();
    const float bank = hasBank ? ParsePositionArg(c, 3, *bankText) : 0.0f;

    const std::string n = name.value_or(std::string());
    if (n == "quake") {
        // A TIME of 0 or none gives 500 ms, and the wait uses the same value.
        const std::int32_t t = time != 0 ? time : 500;
        ShakeAnim(slot).Run(static_cast<float>(t) / 1000.0f, vector, level, 0.0f);
        if (sprite && ops.stage().vibratePad) ops.stage().vibratePad();
        if (wait) Wait(ops, t);
        return 1;
    }
    if (n == "quakestop") {
        CancelAnimator("qk_" + lname);
        return 1;
    }
    if (n == "mono") {
        c.SwapShader(6, true);
        c.SetColor(platform::Color(0.0f, 0.0f, 0.0f, 1.0f));
        return 1;
    }
    if (n == "change") {
        VoiceSynchronisedChange(ops, c, slot, cmd);
        return 1;
    }
    // Testing one byte is enough: these signs are ASCII, and the bytes of longer UTF-8 characters
    // are 0x80 or above.
    if (!n.empty() && IsMoveChar(n.front())) {
        scene_commands::AnimPosShort(ops, slot, n, time, wait);
        return wait ? 0 : 1;
    }
    if (n.starts_with("@")) {
        scene_commands::VibratePosShort(slot, n);
        return 1;
    }
    const bool erase = n == "erase";
    // fileGiven stays true for "erase", so the image branches below still run, with an empty name.
    // Pivot and alpha are left out for it.
    if (erase) {
        name.reset();
        // A timed erase with a position moves the layer while it goes.
        if (time >= 1 && posGiven) {
            c.AnimPos(x, y, z, static_cast<float>(time) / 1000.0f, 2.0f, 1, static_cast<float>(delay) / 1000.0f);
            if (ops.stage().speakerThumb) ops.stage().speakerThumb->group.SetActive(false);
        }
    }
    if (const auto label = args.Get("DELAYNAME")) {
        if (!interp) throw std::invalid_argument("DELAYNAME needs the voices ahead");
        const auto labels = sound_labels::ParseMultipleSli(*interp);
        const auto it = labels.find(*label);
        if (it == labels.end()) throw std::invalid_argument("No voice ahead has the label \"" + *label + "\"");
        // Replaces DELAY. The label is in sample frames, so 24000 / 48 gives 500 ms.
        delay = static_cast<std::int32_t>(it->second / 48);
    }
    const bool thumb = interp && interp->ShouldUpdateThumb(slot);
    // Turn ends the command here, so BANK, BLUR, TP, the pivot and the wait have no effect with
    // it. Ripple carries on through the steps below.
    if (method == SpriteChangeMethod::Turn) {
        ops.Op_char_turn(name, slot, x, y, z, time);
        c.SetOrder(order, false);
        return 1;
    }
    if (method == SpriteChangeMethod::Ripple) ops.Op_char_ripple(name, slot, time);

    const float seconds = static_cast<float>(time) / 1000.0f;
    // The order decides between the cases: with a mask the start position is ignored.
    if (fileGiven && mask) {
        if (posGiven) c.SetPos(x, y, z);
        ops.Op_char_mask(name, slot, *mask, time);
    } else if (fileGiven && initGiven) {
        // IX:0 X:200 TIME:500 places the image at 0 and slides it to 200 in half a second.
        ops.Op_char(name, slot, ix, iy, iz, time, delay, thumb, true);
        MoveTo(c, x, y, z, seconds);
    } else if (fileGiven) {
        ops.Op_char(name, slot, x, y, z, time, delay, thumb, true);
    } else if (posGiven) {
        MoveTo(c, x, y, z, seconds);
        if (thumbOnly && c.image && interp) interp->UpdateThumb(c.image->fn, false, 0.0f);
    }

    if (hasBank) {
        // A new image takes its angle at once, and targetrotate is set to agree with it. Without
        // one, the layer turns over TIME.
        if (fileGiven) {
            c.SetRotate(bank);
            c.targetrotate = bank;
        } else {
            c.AnimRotate(bank, seconds, 1.7f, 0, 0.0f);
        }
    }
    if (fileGiven && !erase) {
        // For a 600 by 800 texture the pivot is (300, 400) in slots from 10 up or on a clipped
        // layer, and (300, 800) otherwise. OX and OY each replace their own half.
        const bool half = slot >= 10 || c.clip;
        const float px = ox != -5555 ? static_cast<float>(ox) : static_cast<float>(c.txwidth()) / 2.0f;
        const float py = oy != -5555 ? static_cast<float>(oy)
                                     : (half ? static_cast<float>(c.txheight()) / 2.0f : static_cast<float>(c.txheight()));
        c.SetPivotAbs(px, py);
    }
    c.SetOrder(order, false);
    // Without BLUR the shader stays as it is. BLUR:0 takes the blur off, leaving the wobble shader
    // if a wobble with an amplitude is given.
    if (blur) {
        if (*blur != 0) {
            c.SwapShader(5, true);
        } else if (wobble && wobble->Amplitude != 0) {
            c.SwapShader(7, true);
        } else {
            c.SwapShader(0, true);
        }
    }
    if (wobble) {
        // Apply works on a copy, since the parsed value is const.
        Wobble w = *wobble;
        w.Apply(c);
    }
    c.body.SetLayer(thumbOnly ? 9 : 8);

    if (!erase) {
        // TP counts transparency in 256ths: 64 gives alpha 0.75 and 256 gives 0. Without TP the
        // layer goes to full alpha.
        const float target = tp ? 1.0f - static_cast<float>(*tp) / 256.0f : 1.0f;
        // Nothing is done when the layer is already at the target or on its way there. A target
        // outside 0 to 1, as from TP:300, is accepted only while the layer is partly transparent.
        if (target != endAlpha && ((target >= 0.0f && target <= 1.0f) || (prevAlpha > 0.0f && prevAlpha < 1.0f))) {
            c.EndCrossFade();
            if (time < 1) {
                // Both fades are cancelled, whichever one runs, or it would go on changing the
                // alpha set here.
                CancelAnimator("fi_" + lname);
                CancelAnimator("fo_" + lname);
                c.SetAlpha(target);
            } else {
                const std::string id = (fileGiven ? "fi_" : "fo_") + lname;
                CancelAnimator("fi_" + lname);
                CancelAnimator("fo_" + lname);
                auto a = std::make_unique<Animator>(c.body, id);
                // A rise passes the target itself, a drop passes the distance: from 1.0 to 0.25
                // that is 0.75. Both start from the alpha read before the image was changed.
                if (target >= prevAlpha) {
                    a->InitFade(seconds, true, target, 1.0f, prevAlpha);
                } else {
                    a->InitFade(seconds, false, prevAlpha - target, 1.0f, prevAlpha);
                }
                QueueAnimator(std::move(a), 0.0f, true, false);
            }
        }
    }
    if (wait) {
        // Only TIME is waited for; DELAY is not added.
        Wait(ops, time);
        ops.InvalidateSprites();
    }
    return 1;
}

}  // namespace

// The handlers keep a reference to the ScriptOps, which must outlive them. "scene" and "bg" share
// one handler, and the last two differ only in the flag that shifts the slot.
void RegisterSceneCommands(ScriptCommands& commands) {
    ScriptOps& ops = commands.ops();
    // A command's error goes to the interpreter, which reports it with the script and line and
    // passes the line over.
    const auto scene = [&ops](const ScriptCommand& cmd) { return SceneCommand(ops, cmd); };
    commands.AddPlain("scene", scene);
    commands.AddPlain("bg", scene);
    commands.AddPlain("bustshot", [&ops](const ScriptCommand& cmd) { return SpriteCommand(ops, cmd, false); });
    commands.AddPlain("sprite", [&ops](const ScriptCommand& cmd) { return SpriteCommand(ops, cmd, true); });
}

}  // namespace bramble
