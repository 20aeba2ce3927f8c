/*
 * Turns the script's '@' commands into calls on the engine. Each group function registers handlers
 * with ScriptCommands; a handler reads its text arguments by index, converts them and acts on the
 * layer, window, channel or flow it gets from the host. A part the host does not have is usually
 * passed over without an error, while an unknown name or a slot out of range throws. The handler's
 * result steers the script: true lets it run on, false holds or ends it. The parsing helpers in
 * the at namespace change no engine state.
 */
#include "ops/at_commands.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/random.h"
#include "core/utf8.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/cutin.h"
#include "media/image/frame_seq.h"
#include "media/image/imaging.h"
#include "media/image/layer_effects.h"
#include "media/image/image_obj.h"
#include "media/video/video.h"
#include "platform/render.h"
#include "platform/render_shaders.h"
#include "ops/animation_commands.h"
#include "ops/command_args.h"
#include "ops/command_host.h"
#include "ops/commands_flow.h"
#include "ops/pending_ops.h"
#include "ops/script_commands.h"
#include "ops/script_ops.h"
#include "screens/ui_adv.h"
#include "script/script_bramble.h"
#include "script/script_flags.h"
#include "ui/ui_flow.h"

namespace bramble {

namespace at {

// Drops the first word, turns commas into blanks and reads what is left as x, y, time in ms, z,
// transparency and rotation. "@RegisterRouteInfo 100,50,600" gives x 100, y 50 and 0.6 s, with z
// 0, transparency -1 and rotation 0; without the third field the time is 0.3 s. Empty fields are
// dropped and hold no place.
std::optional<RouteStep> ParseRouteInfo(std::string_view cleanedLine) {
    const auto blank = cleanedLine.find(' ');
    std::string rest = blank == std::string_view::npos ? std::string() : std::string(cleanedLine.substr(blank + 1));
    for (char& c : rest)
        if (c == ',') c = ' ';
    std::vector<std::string> fields;
    for (auto& w : utf8::Split(rest, " "))
        if (!w.empty()) fields.push_back(std::move(w));
    if (fields.size() < 2) return std::nullopt;
    const auto field = [&fields](std::size_t i, float fallback) {
        return i < fields.size() ? command_args::ToFloat(fields[i], "route field " + std::to_string(i)) : fallback;
    };
    RouteStep step;
    step.x = field(0, 0.0f);
    step.y = field(1, 0.0f);
    step.time = field(2, 300.0f) / 1000.0f;
    step.z = field(3, 0.0f);
    step.transparency = field(4, -1.0f);
    step.rotation = field(5, 0.0f);
    return step;
}

// "a=1&b=0.5" gives two entries, and empty text gives none. A name given twice keeps its last
// value.
std::map<std::string, float, std::less<>> ParseEffectParameters(std::string_view text) {
    std::map<std::string, float, std::less<>> out;
    if (text.empty()) return out;
    for (const auto& pair : utf8::Split(text, "&")) {
        const auto eq = pair.find('=');
        // A part without '=' fails the whole command instead of being skipped, so no half-read set
        // of parameters reaches the mixer.
        if (eq == std::string::npos) throw FormatError("Audio effect parameter \"" + pair + "\" has no value");
        out[pair.substr(0, eq)] = command_args::ToFloat(std::string_view(pair).substr(eq + 1), pair.substr(0, eq));
    }
    return out;
}

// CutinAnim casts these numbers to Cutin::Animation, so they must agree with the values of that
// enum.
std::int32_t CutinAnimation(std::string_view name) {
    if (name == "Scroll") return 0;
    if (name == "Fade") return 1;
    if (name == "Zoom") return 2;
    throw std::invalid_argument("Not a cut-in animation: \"" + std::string(name) + "\"");
}

// Pairs the images from argument 3 on with the voice positions from 0 on, and stops at the end of
// the shorter list. Positions count samples at 48000 per second, so 96000 becomes 2 seconds.
std::vector<ThumbStep> ThumbnailSteps(const std::vector<std::string>& args, const std::vector<std::int64_t>& positions) {
    std::vector<ThumbStep> out;
    for (std::size_t k = 3; k < args.size() && k - 3 < positions.size(); ++k) {
        std::string image = args[k];
        // Commas already separate the command's arguments, so an image name that needs one is
        // written with a colon.
        for (char& ch : image)
            if (ch == ':') ch = ',';
        out.push_back({std::move(image), static_cast<float>(positions[k - 3]) / 48000.0f});
    }
    return out;
}

// Scales a value from 0 to 1 to a whole number below the bound: 0.5 with bound 6 gives 3. A value
// of exactly 1 would give 6 and is brought down to 5. A bound of zero or less gives 0.
std::int32_t RandomBelow(float value, std::int32_t bound) {
    if (bound <= 0) return 0;
    auto v = static_cast<std::int32_t>(value * static_cast<float>(bound));
    if (v >= bound) v = bound - 1;
    return v < 0 ? 0 : v;
}

}  // namespace at

namespace {

using Args = std::vector<std::string>;

// The argument's index serves as its label in the conversion. These three do not check k, so a
// handler must stay within the count it registers or test a.size() first.
std::int32_t I(const Args& a, std::size_t k) { return command_args::ToInt(a[k], std::to_string(k)); }
float F(const Args& a, std::size_t k) { return command_args::ToFloat(a[k], std::to_string(k)); }
bool B(const Args& a, std::size_t k) { return command_args::ToBool(a[k], std::to_string(k)); }

// A sprite index n addresses character slot n + 10; a slot index addresses slot n (0 to 17).
std::int32_t Sprite(const Args& a, std::size_t k) {
    const std::int32_t n = I(a, k);
    // Tested before the shift, so sprite 7 becomes slot 17, the last one, and 8 throws.
    if (n < 0 || n > 7) throw std::out_of_range("Sprite " + std::to_string(n) + " is not 0 to 7");
    return n + 10;
}
std::int32_t Slot(const Args& a, std::size_t k) {
    const std::int32_t n = I(a, k);
    if (n < 0 || n > 17) throw std::out_of_range("Slot " + std::to_string(n) + " is not 0 to 17");
    return n;
}

std::string ColonsToCommas(std::string s) {
    for (char& c : s)
        if (c == ':') c = ',';
    return s;
}

// The script does the waiting when there is one; otherwise a plain wait operation takes its place,
// and a time of zero or less then waits for nothing.
void WaitForAnim(ScriptCommands& c, std::int32_t t) {
    if (ScriptBramble* s = c.host().Script()) {
        s->WaitForAnim(t);
    } else if (t > 0) {
        c.ops().Op_wait(t);
    }
}

void HideWindow(CommandHost& host, bool forced) {
    if (UIAdv* adv = host.Adv()) adv->AdvGrp_Hide(forced, true);
}

AudioChannel::ChName ChannelByName(std::string_view name) {
    // Walks the enum up to its end marker and compares texts, so a new channel is found here as
    // soon as ChNameText knows it.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(AudioChannel::ChName::end); ++i) {
        const auto ch = static_cast<AudioChannel::ChName>(i);
        if (AudioChannel::ChNameText(ch) == name) return ch;
    }
    throw std::invalid_argument("Not an audio channel: \"" + std::string(name) + "\"");
}

AudioEffect EffectByName(std::string_view name) {
    if (name == "None") return AudioEffect::None;
    if (name == "Echo") return AudioEffect::Echo;
    if (name == "BandPass") return AudioEffect::BandPass;
    if (name == "Reverb") return AudioEffect::Reverb;
    throw std::invalid_argument("Not an audio effect: \"" + std::string(name) + "\"");
}

UIAdv::Type AdvTypeByName(std::string_view name) {
    if (name == "Default") return UIAdv::Type::Default;
    if (name == "AlternativePerspective") return UIAdv::Type::AlternativePerspective;
    throw std::invalid_argument("Not a text window type: \"" + std::string(name) + "\"");
}

// --- Sprites, move lists, cut-ins, character animations, other layers ---

// "draw": the image on the slot at the legacy position over the time, no delay, no thumbnail.
void Draw(ScriptCommands& c, const std::optional<std::string>& image, std::int32_t slot, float x, float y, float z,
          std::int32_t time) {
    // An empty optional draws no image, which is how FadeSprite takes a picture away over the
    // time.
    c.ops().Op_char(image, slot, x, y, z, time, 0, false, true);
}

// Shader 0 is the plain mode, 1 the additive one (mode 3); other values keep the layer's shader.
void ApplyShader(ImageObj& layer, std::int32_t shader) {
    if (shader == 0) layer.SwapShader(0, true);
    if (shader == 1) layer.SwapShader(3, true);
}

// The layer's alpha; a fade in the draw started ends there instead of at full opacity. (Under the
// cross-fade shader the alpha mixes the old picture into the new one, and that fade keeps its end.)
void SetDrawnAlpha(ImageObj& layer, float alpha) {
    AnimatorList* list = AnimatorList::Current();
    // The fade is looked up by name, so this must be called after the draw that starts it.
    Animator* fadeIn = list ? list->FindFirst("fi_" + layer.Name()) : nullptr;
    if (fadeIn && fadeIn->IsActive()) {
        if (layer.curshader == 1) return;
        fadeIn->RetargetFadeIn(alpha);
    } else {
        layer.SetAlpha(alpha);
    }
}

Cutin::Animation CutinAnim(std::string_view name) { return static_cast<Cutin::Animation>(at::CutinAnimation(name)); }

// The handlers keep a reference to c, so the commands object must outlive them. Most of them
// convert their arguments before touching a layer, so that a bad argument leaves the picture as it
// was.
void RegisterLayerCommands(ScriptCommands& c) {
    c.AddAt("DrawSprite", 16, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        const float x = F(a, 3), y = F(a, 4), z = F(a, 5), px = F(a, 6), py = F(a, 7);
        const std::int32_t shader = I(a, 11);
        const float transparency = F(a, 12);
        const std::int32_t order = I(a, 13), time = I(a, 14);
        const bool wait = B(a, 15);
        ImageObj* layer = c.host().Layer(slot);
        // Running animations are brought to their end first, so they do not go on moving the new
        // picture.
        if (layer) layer->FinishObjAnim();
        Draw(c, a[1], slot, x, y, z, time);
        if (layer) {
            layer->SetPivotAbs(px, py);
            ApplyShader(*layer, shader);
            // The argument is a transparency: 64 gives alpha 0.75 and 256 gives 0. DrawSpriteEx
            // takes an opacity instead.
            SetDrawnAlpha(*layer, 1.0f - transparency / 256.0f);
            layer->SetOrder(order, false);
        }
        if (wait) WaitForAnim(c, time);
        return true;
    });
    c.AddAt("DrawSpriteEx", 19, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        // Exactly 1 loops the sequence; any other number plays it without looping.
        const bool loop = I(a, 2) == 1;
        const float x = F(a, 4), y = F(a, 5), z = F(a, 6), px = F(a, 7), py = F(a, 8);
        const std::int32_t shader = I(a, 14);
        const float opacity = F(a, 15);
        const std::int32_t order = I(a, 16), time = I(a, 17);
        const bool wait = B(a, 18);
        ImageObj* layer = c.host().Layer(slot);
        if (layer) layer->FinishObjAnim();
        const std::string& image = a[1];
        // An image ending in ".bm" names a list of frames. Other names are drawn as a single
        // picture.
        if (image.ends_with(".bm")) {
            std::vector<std::string> frames;
            std::int32_t fps = 0;
            // A missing sequence list ends the command.
            if (!ImgSeqData::GetSeqList(image, frames, fps) || frames.empty()) return true;
            // The first frame is drawn like any picture, so the fade, pivot and alpha below work
            // the same for a sequence, which then runs on the slot.
            Draw(c, frames.front(), slot, x, y, z, time);
            Frameseq(slot).Run(frames, fps, loop);
        } else {
            Draw(c, image, slot, x, y, z, time);
        }
        if (layer) {
            layer->SetPivotAbs(px, py);
            ApplyShader(*layer, shader);
            // The argument is an opacity: 192 gives alpha 0.75.
            SetDrawnAlpha(*layer, opacity / 256.0f);
            layer->SetOrder(order, false);
        }
        if (wait) WaitForAnim(c, time);
        return true;
    });
    c.AddAt("FadeSprite", 3, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        const std::int32_t time = I(a, 1);
        const bool wait = B(a, 2);
        const ImageObj* layer = c.host().Layer(slot);
        // The empty draw repeats the layer's own position, so the picture fades where it stands
        // and does not jump.
        const platform::Vector3 at = layer ? layer->legacypos() : platform::Vector3(0.0f, 0.0f, 0.0f);
        Draw(c, std::nullopt, slot, at.x, at.y, at.z, time);
        if (wait) WaitForAnim(c, time);
        return true;
    });
    c.AddAt("HideButKeepState", 1, [&c](const Args& a) {
        if (ImageObj* layer = c.host().Layer(Slot(a, 0))) {
            // Movement is stopped before the picture is cleared. Nothing here resets position,
            // scale or order, so a later draw finds them as they were left.
            layer->CancelAnimPos();
            layer->ClearImageData();
        }
        return true;
    });
    c.AddAt("AnimateSprite", 19, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        const std::int32_t count = I(a, 2), interval = I(a, 3);
        const float x = F(a, 6), y = F(a, 7), z = F(a, 8), px = F(a, 9), py = F(a, 10);
        const std::int32_t order = I(a, 16), time = I(a, 17);
        // Comes before the width is read, because the frame size below is taken from the picture
        // now on the layer.
        Draw(c, a[1], slot, x, y, z, time);
        ImageObj* layer = c.host().Layer(slot);
        if (!layer) return true;
        layer->SetOrder(order, false);
        const std::int32_t w = layer->txwidth();
        // A picture 800 wide with 4 frames gives 200. A count of -1 passes the whole width as a
        // negative number, -800, and other counts give 0, which also avoids dividing by zero.
        const std::int32_t frameWidth = count > 0 ? w / count : count == -1 ? -w : 0;
        layer->SetPivotRel(px, py, frameWidth, -1);
        layer->SwapShader(0, true);
        FrameseqSprite(*layer, count, interval, platform::Vector2(0.0f, -1.0f), false);
        return true;
    });
    // The line is read again with blanks as separators too, so its fields count, not its
    // comma-separated arguments: fewer than two fields do nothing.
    c.AddAt("RegisterRouteInfo", 1, SIZE_MAX, [&c](const Args&) {
        ScriptBramble* s = c.host().Script();
        if (!s || s->scrExecLine < 1 || static_cast<std::size_t>(s->scrExecLine) > s->lines.size()) return true;
        const auto step =
            at::ParseRouteInfo(ScriptBramble::CmdClean(s->lines[static_cast<std::size_t>(s->scrExecLine - 1)]));
        // The step joins a list kept by Animator itself and not by a layer. The layer is chosen
        // later, by StartMovementOfBSByRouteInfo.
        if (step) Animator::AddMove(step->x, step->y, step->z, step->rotation, step->transparency, step->time);
        return true;
    });
    c.AddAt("StartMovementOfBSByRouteInfo", 1, [&c](const Args& a) {
        ImageObj* layer = c.host().Layer(Slot(a, 0));
        AnimatorList* list = c.host().Animators();
        if (!layer) return true;
        // Moves and rotations still running on the layer would pull against the new route, so they
        // are cancelled first.
        if (list) {
            list->CancelName("mv_" + layer->Name());
            list->CancelName("ro_" + layer->Name());
        }
        // The carrier just ties the collected steps to this layer and is gone when the handler
        // returns.
        Animator carrier(*layer, "ml_" + layer->Name());
        carrier.ExecMoveList();
        return true;
    });
    c.AddAt("ShowCutin", 10, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const float x = F(a, 2), y = F(a, 3), zoom = F(a, 4), a6 = F(a, 6), a7 = F(a, 7);
        const Cutin::Animation anim = CutinAnim(a[5]);
        const std::int32_t moveTime = I(a, 8);
        const bool honorLight = B(a, 9);
        ImageObj* layer = c.host().Layer(slot);
        if (!layer) return true;
        layer->CancelAnimPos();
        // The layer itself goes to the origin at scale 1, because the cut-in's own start position
        // and zoom place the picture.
        layer->SetPosAndScale(0.0f, 0.0f, 1.0f);
        Cutin& cut = Cutin::Create(*layer);
        // The time and light setting must be in place before one of the Run calls below uses them.
        cut.MoveTime = static_cast<float>(moveTime) / 1000.0f;
        cut.HonorLight = honorLight;
        cut.Activate(zoom, c.ops().stage().grabImage ? c.ops().stage().grabImage(a[1]) : nullptr);
        // Arguments 6 and 7 change meaning with the animation. Zoom passes argument 6 to RunZoom,
        // Fade uses neither, and Scroll starts at both and moves to x and y.
        switch (anim) {
            case Cutin::Animation::Zoom:
                cut.StartPos = platform::Vector2(x, y);
                cut.RunZoom(a6);
                break;
            case Cutin::Animation::Fade:
                cut.StartPos = platform::Vector2(x, y);
                cut.RunFadein();
                break;
            case Cutin::Animation::Scroll:
                cut.StartPos = platform::Vector2(a6, a7);
                cut.RunScroll(platform::Vector2(x, y));
                break;
        }
        return true;
    });
    c.AddAt("HideCutin", 5, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const Cutin::Animation anim = CutinAnim(a[1]);
        const float a2 = F(a, 2), a3 = F(a, 3);
        const std::int32_t time = I(a, 4);
        ImageObj* layer = c.host().Layer(slot);
        if (!layer) return true;
        layer->CancelAnimPos();
        Cutin* cut = layer->clip.get();
        if (!cut) return true;
        // The cut-in's present zoom and end position are the defaults. Zoom replaces just the
        // first, Scroll just the second, and Fade keeps both, so it fades in place.
        float endZoom = cut->Zoom;
        platform::Vector2 endPos = cut->EndPos;
        if (anim == Cutin::Animation::Zoom) endZoom = a2;
        if (anim == Cutin::Animation::Scroll) endPos = platform::Vector2(a2, a3);
        cut->MoveTime = static_cast<float>(time) / 1000.0f;
        cut->Fadeout(endPos, endZoom);
        return true;
    });
    c.AddAt("RestoreCutin", 3, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const float alpha = F(a, 1);
        const std::int32_t time = I(a, 2);
        ImageObj* layer = c.host().Layer(slot);
        Cutin* cut = layer ? layer->clip.get() : nullptr;
        if (!cut) return true;
        // Starts where the last movement ended, so the cut-in comes back in that place and not at
        // its first position.
        cut->StartPos = cut->EndPos;
        cut->MoveTime = static_cast<float>(time) / 1000.0f;
        // Set before the fade in starts; 128 gives an alpha of 0.5.
        layer->SetAlpha(alpha / 256.0f);
        cut->RunFadein();
        return true;
    });
    c.AddAt("DeleteCutin", 1, [&c](const Args& a) {
        ImageObj* layer = c.host().Layer(Slot(a, 0));
        if (layer && layer->clip) layer->clip->Destroy();
        return true;
    });
    c.AddAt("ScrollCutin", 6, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const float x = F(a, 1), y = F(a, 2), transparency = F(a, 4);
        const std::int32_t time = I(a, 3);
        const bool wait = B(a, 5);
        ImageObj* layer = c.host().Layer(slot);
        Cutin* cut = layer ? layer->clip.get() : nullptr;
        if (!cut) return true;
        cut->MoveTime = static_cast<float>(time) / 1000.0f;
        // Time and end alpha are set before the scroll starts. A transparency of 64 ends at 0.75.
        cut->EndAlpha = 1.0f - transparency / 256.0f;
        cut->ScrollFromCurrentPos(platform::Vector2(x, y));
        if (wait) WaitForAnim(c, time);
        return true;
    });
    c.AddAt("ShowAnimation", 6, 8, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        // The scale is a percentage, so 150 becomes 1.5.
        const float x = F(a, 3), y = F(a, 4), scale = F(a, 5) / 100.0f;
        // Scripts may leave out the last two arguments: clipping is then on and waiting off.
        const bool clip = a.size() > 6 ? B(a, 6) : true;
        const bool wait = a.size() > 7 ? B(a, 7) : false;
        ImageObj* layer = c.host().Layer(slot);
        if (!layer) return true;
        // The result is passed on, because false has to hold the script until the character's data
        // has arrived.
        return anim_commands::ShowAnimation(*layer, a[1], I(a, 2), x, y, scale, clip, wait);
    });
    c.AddAt("SetAnimationDiff", 3, 5, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const std::int32_t diff = I(a, 1), time = I(a, 2);
        float delay = 0.0f;
        // The number of arguments picks the source of the delay. A fourth one names a voice
        // position in samples, and at 48 samples per ms 96000 becomes 2000 ms. With five the last
        // is already in ms and the fourth is not read; with three there is no delay.
        if (a.size() == 4) delay = static_cast<float>(flow::VoicePosition(c.host(), I(a, 3), "SetAnimationDiff")) / 48.0f;
        if (a.size() == 5) delay = static_cast<float>(I(a, 4));
        if (ImageObj* layer = c.host().Layer(slot)) anim_commands::SetAnimationDiff(*layer, diff, time, delay);
        return true;
    });
    c.AddAt("SetAnimationGrayscale", 2, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        if (ImageObj* layer = c.host().Layer(slot)) anim_commands::SetAnimationGrayscale(*layer, F(a, 1));
        return true;
    });
    c.AddAt("FadeAnimation", 3, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const std::int32_t time = I(a, 1);
        const float target = F(a, 2);
        if (ImageObj* layer = c.host().Layer(slot)) anim_commands::FadeAnimation(*layer, time, target);
        return true;
    });
    c.AddAt("ActivateNoise", 3, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        const std::int32_t order = I(a, 1);
        const float alpha = F(a, 2);
        ImageObj* layer = c.host().Layer(slot);
        if (!layer) return true;
        // The noise needs a picture to be drawn on, so a plain black one is taken when the stage
        // can supply pictures.
        const auto& grab = c.ops().stage().grabImage;
        layer->SetImageData(grab ? grab("#000000") : nullptr, true, true);
        // The material is the layer's own, so the noise shader does not spread to other layers.
        if (layer->sr) layer->sr->SetOwnMaterial(std::make_shared<platform::Material>(platform::Shader::Find(platform::shaders::kNoise)));
        layer->SetOrder(order, false);
        // Divided by 255 here and not by 256 as in the draw commands, so 255 is fully opaque.
        layer->SetAlpha(alpha / 255.0f);
        return true;
    });
    c.AddAt("ScrollSpriteContinuously", 2, [&c](const Args& a) {
        const std::int32_t slot = Sprite(a, 0);
        const std::int32_t speed = I(a, 1);
        if (ImageObj* layer = c.host().Layer(slot)) ScrollSprite(*layer).Run(speed);
        return true;
    });
    c.AddAt("FloatBustshot", 10, [](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        const std::int32_t amplitude = I(a, 1);
        const float frequency = F(a, 2);
        // Half the amplitude is passed on. The division is in whole numbers, so 7 gives 3.
        FloatAnim(slot).Run(frequency, static_cast<float>(amplitude / 2));
        return true;
    });
    c.AddAt("StopBustshotFloating", 1, [&c](const Args& a) {
        const std::int32_t slot = Slot(a, 0);
        ImageObj* layer = c.host().Layer(slot);
        AnimatorList* list = c.host().Animators();
        // The floating is found by the layer's name, so without a layer there is nothing to
        // cancel.
        if (layer && list) list->CancelName("fl_" + layer->Name());
        return true;
    });
}

// --- Speaker thumbnail, view and window, images and light ---

void RegisterViewCommands(ScriptCommands& c) {
    c.AddAt("SetSpeakerThumbnail", 3, SIZE_MAX, [&c](const Args& a) {
        CommandHost& host = c.host();
        ScriptBramble* s = host.Script();
        const std::int32_t time = I(a, 0);
        const bool fadeFirst = B(a, 1);
        // With character portraits switched off the command does nothing, and the script goes on.
        if (!s || !s->ports().engine->CharPortraits()) return true;
        const float fade = static_cast<float>(time) / 1000.0f;
        // The first image changes at once; the images after it are queued below and timed to the
        // voice.
        s->UpdateThumb(ColonsToCommas(a[2]), fadeFirst, fade);
        if (a.size() < 4) return true;
        const auto positions = host.VoicePositionsAhead();
        ImageObj* thumb = host.SpeakerThumb();
        AnimatorList* list = host.Animators();
        // Without voice positions there are no times to change at, so the first image stays.
        if (!positions || !thumb || !list) return true;
        std::vector<std::unique_ptr<Animator::MultiFadeStep>> steps;
        for (const at::ThumbStep& t : at::ThumbnailSteps(a, *positions)) {
            auto step = std::make_unique<Animator::MultiFadeStep>();
            step->Name = t.image;
            step->Time = t.time;
            step->FadeTime = fade;
            // These steps change just the picture on the thumbnail layer and leave the speaker's
            // thumbnail setting alone.
            step->ChangeSpeakerThumb = false;
            steps.push_back(std::move(step));
        }
        auto anim = std::make_unique<Animator>(*thumb, "mq_speakerthumb");
        anim->InitMultiFade(std::move(steps));
        // One animator carries all the steps, so cancelling its name drops the remaining changes
        // together.
        list->Queue(std::move(anim), 0.0f, true, false);
        return true;
    });
    c.AddAt("SuppressSpeakerThumbnail", 0, SIZE_MAX, [&c](const Args&) {
        // The picture goes now, while the flag and the zero height are left in the shared
        // operations for later thumbnail work.
        if (ImageObj* thumb = c.host().SpeakerThumb()) thumb->ClearImageData();
        c.ops().SpeakerThumbSuppressed = true;
        c.ops().SpeakerThumbHeight = 0.0f;
        return true;
    });
    // Exposure: black, white, white, normal.
    const std::pair<const char*, std::int32_t> exposures[] = {
        {"Blackout", 0}, {"Whiteout", 1}, {"WhiteoutBySA", 1}, {"FadeFilm", 2}};
    for (const auto& [name, mode] : exposures) {
        // The mode is copied because the handler runs long after the loop variable is gone.
        c.AddAt(name, 2, [&c, mode = mode](const Args& a) {
            const std::int32_t time = I(a, 0);
            const bool wait = B(a, 1);
            c.ops().Op_cameraExp(time, mode, 0.0f);
            if (wait) WaitForAnim(c, time);
            return true;
        });
    }
    c.AddAt("DrawFilm", 8, [&c](const Args& a) {
        const std::int32_t level = I(a, 4), time = I(a, 6);
        // The level becomes a negative fraction, so 128 gives -0.5. This command has no wait,
        // unlike the exposures above.
        c.ops().Op_cameraExp(time, 3, -static_cast<float>(level) / 256.0f);
        return true;
    });
    c.AddAt("ZoomCamera", 3, [&c](const Args& a) {
        const std::int32_t time = I(a, 0);
        const float zoom = F(a, 1);
        const bool wait = B(a, 2);
        // The zoom is a percentage: 150 becomes 1.5.
        c.ops().Op_cameraZoom(time, zoom / 100.0f);
        if (wait) WaitForAnim(c, time);
        return true;
    });
    c.AddAt("DisableWindow", 0, [&c](const Args&) {
        HideWindow(c.host(), true);
        // The wait is the same with or without a text window, so the script's timing does not
        // depend on it.
        WaitForAnim(c, 200);
        return true;
    });
    c.AddAt("EnableWindow", 0, [&c](const Args&) {
        if (UIAdv* adv = c.host().Adv()) adv->AdvGrp_Show(false, true);
        WaitForAnim(c, 200);
        return true;
    });
    c.AddAt("HideVideo", 0, SIZE_MAX, [&c](const Args&) {
        if (Video* video = c.host().Movie()) video->Hide();
        // The text window is hidden even when there is no video.
        HideWindow(c.host(), true);
        return true;
    });
    c.AddAt("SetAdvType", 1, [&c](const Args& a) {
        // Read before the window is looked up, so a misspelt type throws even when no window
        // exists.
        const UIAdv::Type type = AdvTypeByName(a[0]);
        if (UIAdv* adv = c.host().Adv()) adv->SetBgType(type);
        return true;
    });
    c.AddAt("SetChapterName", 1, [&c](const Args& a) {
        if (ScriptBramble* s = c.host().Script()) {
            // Kept in the script as well as shown, so the name is still known after the display
            // has gone.
            s->chaptername = a[0];
            s->ports().ui->ShowChapter(a[0]);
        }
        return true;
    });
    c.AddAt("OpenArchive", 1, [&c](const Args& a) {
        if (Imaging* images = c.host().Images()) images->LoadArchive(a[0], true);
        return true;
    });
    c.AddAt("CloseArchive", 1, [&c](const Args& a) {
        if (Imaging* images = c.host().Images()) images->CloseArchive(a[0]);
        return true;
    });
    c.AddAt("SetLight", 3, [&c](const Args& a) {
        if (ScriptBramble* s = c.host().Script()) s->ports().imaging->ChangeLight(a);
        return true;
    });
}

// --- Audio ---

void RegisterAudioCommands(ScriptCommands& c) {
    c.AddAt("PlaySysVoice", 1, [&c](const Args& a) {
        c.ops().Op_voice_sys(a[0], 0);
        return true;
    });
    c.AddAt("PlanToPlayVoice", 2, [&c](const Args& a) {
        const std::int32_t channel = I(a, 0);
        // Blanks around the voice name are removed, since it is used as a name and must match
        // exactly.
        c.ops().Op_voice(std::string(utf8::Trim(a[1])), channel);
        return true;
    });
    c.AddAt("SetBackgroundMoan", 1, [&c](const Args& a) {
        c.ops().Op_bgv(a[0], 1.0f, 0);
        return true;
    });
    c.AddAt("StopBackgroundMoan", 0, [&c](const Args&) {
        // No name and volume 0 end the voice that SetBackgroundMoan started through the same
        // operation.
        c.ops().Op_bgv(std::nullopt, 0.0f, 0);
        return true;
    });
    c.AddAt("SetAudioEffect", 3, [&c](const Args& a) {
        // Both names and the parameters are read before the channel is looked up, so a mistake in
        // the script throws even when the channel does not exist.
        const AudioChannel::ChName name = ChannelByName(a[0]);
        const AudioEffect effect = EffectByName(a[1]);
        const auto parameters = at::ParseEffectParameters(a[2]);
        if (AudioChannel* ch = c.host().Channel(static_cast<std::int32_t>(name))) {
            try {
                MixerGroups::SetEffect(*ch, effect, parameters);
            } catch (const std::invalid_argument& e) {
                // Only the first voice and sound-effect channels feed an effect mixer; the
                // channel still records the effect asked for.
                log::Error(std::string("SetAudioEffect: ") + e.what());
            }
        }
        return true;
    });
    c.AddAt("ResetAudioEffects", 0, [&c](const Args&) {
        c.host().ResetAudioEffects();
        return true;
    });
}

// --- Story flow and state ---

void RegisterStoryCommands(ScriptCommands& c) {
    c.AddAt("OpenTitleMenu", 0, SIZE_MAX, [&c](const Args&) {
        if (UIFlow* f = c.host().Flow()) f->OpenTitleMenu();
        return true;
    });
    c.AddAt("TerminateExecutionOfScript", 0, SIZE_MAX, [&c](const Args&) {
        // Global data is saved before the title opens, and the false result then keeps the script
        // from running on behind it.
        c.host().SaveGlobalData();
        if (UIFlow* f = c.host().Flow()) f->OpenTitleMenu();
        return false;
    });
    c.AddAt("SetEndOfScene", 0, SIZE_MAX, [&c](const Args& a) {
        CommandHost& host = c.host();
        // A scene run on its own ends here and unlocks nothing. In the running story the item, if
        // one is given, is unlocked and the script goes on.
        if (host.ScriptRunSingle()) {
            if (ScriptBramble* s = host.Script()) s->isEnded = true;
            return false;
        }
        if (!a.empty()) host.UnlockItem(a[0]);
        return true;
    });
    c.AddAt("UnlockItem", 1, [&c](const Args& a) {
        c.host().UnlockItem(a[0]);
        return true;
    });
    c.AddAt("CheckEpisodeOwn", 1, [&c](const Args& a) {
        CommandHost& host = c.host();
        const std::int32_t n = I(a, 0);
        ScriptBramble* s = host.Script();
        if (host.RequireEpisode(n)) {
            // The episode number changes only once the episode is there, so a refused one leaves
            // the old number in place.
            if (s) s->episodeNumber = n;
            return true;
        }
        // The download screen is open for the package; the line runs again afterwards.
        host.StopSkipping();
        c.ops().Op_bgm(std::nullopt, 1000, -1.0f, 0.0f, 0);
        // The handler returns true here too; this flag, not the result, is what makes the line
        // repeat.
        if (s) s->dontconsumecurrentline = true;
        return true;
    });
    c.AddAt("GetRandomNumber", 1, [&c](const Args& a) {
        // The generator is seeded once at start-up: calls within one clock tick differ.
        c.ops().flags().SetVal(ScriptFlags::lwrkbase, false, at::RandomBelow(random::Value(), I(a, 0)));
        return true;
    });
    c.AddAt("GetRoutesDone", 0, SIZE_MAX, [&c](const Args&) {
        ScriptFlags& f = c.ops().flags();
        // Adds up global flags 1 to 5. If three of them are 1 and two are 0, the work flag gets 3.
        std::int32_t sum = 0;
        for (std::int32_t g = 1; g <= 5; ++g) sum += f.GetVal(g, true);
        f.SetVal(ScriptFlags::lwrkbase, false, sum);
        return true;
    });
    c.AddAt("SetTitleMenuBackground", 1, [&c](const Args& a) {
        // Scripts count the backgrounds from 1 and the host from 0, so 2 selects index 1.
        c.host().SetTitleBackground(I(a, 0) - 1);
        return true;
    });
    c.AddAt("SetCharacterOfTitleCall", 1, [&c](const Args& a) {
        // The argument names a variable, whose value is read now; changing the variable later does
        // not change the character.
        c.host().SetTitleCallCharacter(c.ops().flags().ReadNamedVar(a[0]));
        return true;
    });
    c.AddAt("LoadLate", 0, [&c](const Args&) {
        c.host().LoadLate();
        return true;
    });
    // Accepted with any arguments and without effect, so scripts that contain it run on.
    c.AddAt("UnlockTrophy", 0, SIZE_MAX, [](const Args&) { return true; });
}

}  // namespace

// The '@' commands, by group.
void RegisterAtCommands(ScriptCommands& commands) {
    RegisterLayerCommands(commands);
    RegisterViewCommands(commands);
    RegisterAudioCommands(commands);
    RegisterStoryCommands(commands);
}

}  // namespace bramble
