/*
 * Takes snapshots of live layers and audio channels, writes them and the light as one line of
 * text, and rebuilds the entries from such a line. Export and Parse agree by field position:
 * optional fields sit at the end, so one can be left out only if those after it are left out too.
 * Export strips separators from names before joining them, and Parse counts the fields before it
 * indexes them. A change on one side needs the same change on the other.
 */
#include "state/records.h"

#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "media/image/cutin.h"
#include "media/image/image_obj.h"
#include "platform/render.h"
#include "state/record_text.h"

namespace bramble {

namespace {

// Exact values that mark a layer without a target; a float holds both exactly, so ImgEntry can
// compare them with != and needs no tolerance.
constexpr float kNoTargetPos = -5555.0f;
constexpr float kNoTargetRot = -5400.0f;

// Names and data strings come from scripts; a separator inside one would tear the line.
std::string Clean(std::string_view text, std::string_view what, bool nested = false) {
    std::string s = record::StripSeparators(text, nested);
    // A shorter result is the sign that something was dropped; the text is still used without it,
    // so a bad name costs a warning and not the whole record.
    if (s.size() != text.size())
        log::Warning("A record separator in the " + std::string(what) + " \"" + s + "\" was dropped");
    return s;
}

}  // namespace

ImgEntry::ImgEntry(ImageObj& layer) {
    id = layer.group.name();
    d1 = layer.data1;
    d2 = layer.data2;
    order = layer.order;
    if (layer.visible()) {
        fn = layer.txid();
        // A moving layer is recorded where it is heading: with curpos.x at 0 and targetpos.x at
        // 100, 100 is stored. targetpos.x alone decides for both axes and for the scale inside
        // pos, while the separate scale field keeps the current m_scale.
        const bool target = layer.targetpos.x != kNoTargetPos;
        const platform::Vector2 p = target ? layer.targetpos : layer.curpos;
        pos = std::array<float, 5>{p.x, p.y, target ? layer.targetscale : layer.m_scale, layer.pivdif.x,
                                   layer.pivdif.y};
        scale = layer.m_scale;
        rot = layer.targetrotate != kNoTargetRot ? layer.targetrotate : layer.rotate;
        if (auto m = layer.mat(); m && m->HasProperty("_Wobble"))
            wobble = Wobble::ImportFromMaterial(layer);
        color = layer.targetcolor ? *layer.targetcolor : layer.color();
        shader = layer.permshader();
        if (layer.clip)
            clip = layer.clip->Export();
    } else {
        // A hidden layer leaves fn and pos unset, and the unset pos is what makes Export stop
        // after five fields.
        color = platform::Color{1.0f, 1.0f, 1.0f, 1.0f};
        shader = 0;
        rot = 0.0f;
    }
}

std::string ImgEntry::Export() const {
    using record::kField;
    std::string s;
    s.reserve(160);
    s += "img,";
    s += Clean(id, "layer name");
    s += kField;
    if (fn)
        s += Clean(*fn, "image name");
    s += kField;
    s += Clean(d1, "layer data");
    s += kField;
    s += Clean(d2, "layer data");
    s += kField;
    s += std::to_string(order);
    if (!pos)
        return s;
    for (float v : *pos) {
        s += kField;
        s += record::Num(v);
    }
    s += kField;
    s += record::Num(scale);
    s += kField;
    s += std::to_string(shader);
    s += kField;
    s += record::Num(rot);
    const bool tail = clip.has_value() || anim.has_value();
    // Fields after the rotation are found by position, so a clip or anim needs a colour and a
    // wobble in front of it. A white layer with a clip and no wobble gets a zero wobble here,
    // which also forces the colour out: 13 fields plus colour, wobble and clip make 16, and Parse
    // finds the clip at index 15. Working on a copy keeps the entry itself unchanged.
    std::optional<Wobble> w = wobble;
    if (tail && !w)
        w = Wobble{0, 0, 0.0f};
    if (!record::IsWhite(color) || w) {
        s += kField;
        s += record::ColorText(color);
    }
    if (w)
        s += w->Export();  // carries its own leading field separator
    if (tail) {
        s += kField;
        if (clip)
            s += Clean(*clip, "cut-in text", true);
    }
    if (anim) {
        s += kField;
        s += *anim;
    }
    return s;
}

ImgEntry ImgEntry::Parse(std::string_view line) {
    if (line.substr(0, 4) != "img,")
        throw std::invalid_argument("A layer record begins with \"img,\"");
    const auto f = record::Split(line.substr(4), record::kField);
    // The position block goes out whole: five fields, then five position values, scale, shader and
    // rotation make 13. A count from 6 to 12 would therefore mean a torn block.
    if (f.size() != 5 && (f.size() < 13 || f.size() > 17))
        throw std::invalid_argument("A layer record has 5 or 13 to 17 fields, not " + std::to_string(f.size()));
    ImgEntry e;
    e.id = std::string(f[0]);
    if (!f[1].empty())
        e.fn = std::string(f[1]);
    e.d1 = std::string(f[2]);
    e.d2 = std::string(f[3]);
    e.order = record::ReadInt(f[4], "layer order");
    if (f.size() == 5)
        return e;  // no position: white and at scale 1, as the layer was when hidden
    std::array<float, 5> p{};
    for (std::size_t i = 0; i < 5; ++i) p[i] = record::ReadFloat(f[5 + i], "layer position");
    e.pos = p;
    e.scale = record::ReadFloat(f[10], "layer scale");
    e.shader = record::ReadInt(f[11], "layer shader");
    e.rot = record::ReadFloat(f[12], "layer rotation");
    if (f.size() > 13)
        e.color = record::ReadColor(f[13]);
    if (f.size() > 14)
        e.wobble = Wobble::Import(f[14]);
    // An empty field stands for no clip; Export writes one when an anim follows without a clip.
    if (f.size() > 15 && !f[15].empty())
        e.clip = std::string(f[15]);
    if (f.size() > 16)
        e.anim = std::string(f[16]);
    return e;
}

std::string_view AudioEffectName(AudioEffect effect) {
    switch (effect) {
        case AudioEffect::None: return "None";
        case AudioEffect::Echo: return "Echo";
        case AudioEffect::BandPass: return "BandPass";
        case AudioEffect::Reverb: return "Reverb";
    }
    return "None";
}

std::optional<AudioEffect> AudioEffectFromName(std::string_view name) {
    for (auto e : {AudioEffect::None, AudioEffect::Echo, AudioEffect::BandPass, AudioEffect::Reverb})
        if (AudioEffectName(e) == name)
            return e;
    return std::nullopt;
}

std::optional<std::int32_t> ChannelFromName(std::string_view name) {
    for (std::int32_t i = 0; i < 16; ++i)
        if (AudioChannel::ChNameText(static_cast<AudioChannel::ChName>(i)) == name)
            return i;
    return std::nullopt;
}

AudioEntry::AudioEntry(const AudioChannel& channel) {
    id = static_cast<std::int32_t>(channel.ch);
    // A channel without an active target is stored with no file name. The volume is the target
    // value, so a change still under way is recorded at its end.
    if (channel.targetActive)
        fn = channel.fn;
    vol = channel.targetVol;
    pan = channel.Pan();
    loop = channel.loop();
    effect = channel.effect;
    if (effect != AudioEffect::None)
        effectParamStr = MixerGroups::Export();
}

std::string AudioEntry::Export() const {
    std::string s = "ach,";
    s += AudioChannel::ChNameText(static_cast<AudioChannel::ChName>(id));
    s += ',';
    if (fn)
        s += Clean(*fn, "sound name");
    s += ',';
    s += record::Num(vol);
    s += ',';
    s += record::Num(pan);
    s += loop ? ",1" : ",0";
    if (effect != AudioEffect::None) {
        s += ',';
        s += AudioEffectName(effect);
        // This comma is written even when there is no parameter text, so a record with an effect
        // keeps its seven fields.
        s += ',';
        if (effectParamStr)
            s += Clean(*effectParamStr, "effect text");
    }
    return s;
}

AudioEntry AudioEntry::Parse(std::string_view line) {
    if (line.substr(0, 4) != "ach,")
        throw std::invalid_argument("An audio record begins with \"ach,\"");
    const auto f = record::Split(line.substr(4), ',');
    const std::size_t n = f.size();
    // The channel comes first and the numbers last; a comma in the file name stays in the name.
    auto numbersAt = [&](std::size_t last) {
        return number::TryParseFloat(f[last - 2]) && number::TryParseFloat(f[last - 1]) &&
               number::TryParseInt(f[last]);
    };
    std::size_t tail = 0;  // fields after the file name
    // The tail is counted from the end because commas in the name shift everything counted from
    // the front. With the six fields c,a,b.ogg,1,0,1 the tail is 3, and fields 1 and 2 join again
    // as a,b.ogg. The test n >= 7 must come first: it keeps the index last - 2 from going below
    // zero.
    if (n >= 7 && AudioEffectFromName(f[n - 2]) && numbersAt(n - 3))
        tail = 5;
    else if (n >= 5)
        tail = 3;
    if (tail == 0 || n < tail + 2)
        throw std::invalid_argument("An audio record has 5 or 7 fields, not " + std::to_string(n));
    AudioEntry e;
    const auto ch = ChannelFromName(f[0]);
    if (!ch)
        throw FormatError("Unknown audio channel \"" + std::string(f[0]) + "\" in a backlog record");
    e.id = *ch;
    std::string name;
    for (std::size_t i = 1; i < n - tail; ++i) {
        if (i > 1)
            name += ',';
        name += f[i];
    }
    if (!name.empty())
        e.fn = std::move(name);
    const std::size_t v = n - tail;
    e.vol = record::ReadFloat(f[v], "volume");
    e.pan = record::ReadFloat(f[v + 1], "pan");
    e.loop = record::ReadInt(f[v + 2], "loop") == 1;
    if (tail == 5) {
        e.effect = *AudioEffectFromName(f[v + 3]);
        e.effectParamStr = std::string(f[v + 4]);
    }
    return e;
}

std::string ExportLight(const LightEntry& light) {
    std::string s = "lig,";
    s += record::ColorText(light.light);
    s += record::kField;
    s += std::to_string(light.brightness);
    s += record::kField;
    s += std::to_string(light.contrast);
    return s;
}

LightEntry ParseLight(std::string_view line) {
    if (line.substr(0, 4) != "lig,")
        throw std::invalid_argument("A light record begins with \"lig,\"");
    const auto f = record::Split(line.substr(4), record::kField);
    if (f.size() != 3)
        throw std::invalid_argument("A light record has 3 fields, not " + std::to_string(f.size()));
    return LightEntry(record::ReadColor(f[0]), record::ReadInt(f[1], "light brightness"),
                      record::ReadInt(f[2], "light contrast"));
}

}  // namespace bramble
