/*
 * Plays repeating or one-off picture animations on sprite layers in three ways: a list of pictures
 * shown in turn, a strip whose texture offset jumps from frame to frame, and a texture that slides
 * without end. Each queues a callback driven by a progress r from 0 to 1. The callbacks own their
 * state and watch the layer's lifetime, so the object that started them may go at once, as it does
 * in the Again methods. Looping animations carry a meta text, from which the matching Again starts
 * them anew.
 */
#include "media/image/frame_seq.h"

#include <cmath>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "core/utf8.h"
#include "media/assets/util_text.h"
#include "media/image/animator.h"
#include "media/image/image_obj.h"
#include "media/image/layer_context.h"
#include "platform/render.h"

namespace bramble {

namespace {

// Drops the first two characters of the layer's name, so "ab12" gives "12". The Again methods read
// this text as the slot number, so the rest of the name has to be one.
std::string SlotText(const ImageObj& layer) {
    const std::string& n = layer.Name();
    return n.size() > 2 ? n.substr(2) : std::string();
}

// The prefix includes its comma: "scrollspr,3,5" gives the fields "3" and "5". Surplus fields are
// let through, since only the minimum is checked.
std::vector<std::string> Fields(std::string_view text, std::string_view prefix, std::size_t count) {
    if (!text.starts_with(prefix)) {
        throw FormatError("A state text must begin with \"" + std::string(prefix) + "\": " + std::string(text));
    }
    std::vector<std::string> p = utf8::Split(text.substr(prefix.size()), ",");
    if (p.size() < count) throw FormatError("A state text has too few fields: " + std::string(text));
    return p;
}

ImageObj& NeedSlot(std::int32_t n) {
    ImageObj* layer = LayerContext::Get().Slot(n);
    if (!layer) throw FormatError("No sprite slot " + std::to_string(n));
    return *layer;
}

std::shared_ptr<platform::Material> NewTexStatic(ImageObj& layer) {
    std::shared_ptr<platform::Material> old = layer.sr->drawnMaterial();
    auto m = std::make_shared<platform::Material>(platform::Shader::Find("TexStatic"), "TexStatic");
    // Drawn one step after the material it replaces, or at 3001 when there was none. The old
    // material is therefore looked up before the new one is set.
    m->renderQueue = (old ? old->renderQueue : 3000) + 1;
    layer.sr->SetSharedMaterial(m);
    return m;
}

}  // namespace

// The first line is the frame rate and the others are picture ids, with blank lines skipped: "12",
// "a", "", "b" gives 12 and two ids. False means that there is no such list; fnlist is then empty
// and fps is 1.
bool ImgSeqData::GetSeqList(std::string_view name, std::vector<std::string>& fnlist, std::int32_t& fps) {
    fnlist.clear();
    fps = 1;
    const std::optional<UtilText::LineList> lines = UtilText::TxtToList(name, AssetIO::SubDir::img);
    if (!lines) return false;
    if (lines->empty()) throw FormatError("An image sequence list begins with its frame rate: " + std::string(name));
    fps = number::ParseInt((*lines)[0]);
    for (std::size_t i = 1; i < lines->size(); ++i) {
        if (!(*lines)[i].empty()) fnlist.push_back((*lines)[i]);
    }
    return true;
}

// --- Frame sequence ------------------------------------------------------------------------------

Frameseq::Frameseq(std::int32_t layer) : c(LayerContext::Get().Slot(layer)) {}

void Frameseq::Run(std::vector<std::string> fnamelist, std::int32_t fps, bool loop) {
    // Missing slots, empty lists and rates of 0 or less end here quietly, which also keeps the
    // divisions below from meeting a zero.
    if (!c || fnamelist.empty() || fps <= 0) return;
    fnlist = std::move(fnamelist);
    numframe = static_cast<std::int32_t>(fnlist.size());
    frame = 0;
    struct State {
        ImageObj* layer;
        std::weak_ptr<void> life;
        std::vector<std::string> list;
        std::int32_t frame = 0;
        bool loop;
        bool lastShown = false;
    };
    // Shared with the callback, which goes on after this Frameseq is gone; that is why the list is
    // copied instead of read from the member.
    auto st = std::make_shared<State>(State{c, c->lifetime(), fnlist, 0, loop});
    auto show = [](State& s, std::size_t i) {
        s.layer->SetImageData(LayerContext::Get().Grab(s.list[i]), true, true);
    };
    // One pass lasts as long as its pictures at the given rate: 24 pictures at 12 per second take
    // 2 seconds.
    auto a = MakeCallback("fs_" + c->Name(), static_cast<float>(numframe) / static_cast<float>(fps),
                          [st, show](float r) {
                              if (st->life.expired()) return;
                              const auto n = static_cast<std::int32_t>(st->list.size());
                              if (!st->loop && r >= 1.0f) {
                                  // Ended (or cut short by a click or skipping): the last picture.
                                  if (!st->lastShown) show(*st, st->list.size() - 1);
                                  // Further calls at the end must not load the last picture again.
                                  st->lastShown = true;
                                  return;
                              }
                              // frame is the next picture to show, and a call shows one at most.
                              // With four pictures, r 0.5 gives target 2, so a callback still at
                              // frame 0 needs two calls to catch up, and no picture is skipped.
                              const auto target = static_cast<std::int32_t>(static_cast<float>(n) * r);
                              if (st->frame == target) return;
                              show(*st, static_cast<std::size_t>(st->frame));
                              st->frame = (st->frame + 1) % n;
                          });
    // Only a loop gets a state text. The ids are joined with "|", as in "fseq,3,12,a|b", so an id
    // must not contain that character.
    if (loop) {
        std::string ids;
        for (std::size_t i = 0; i < fnlist.size(); ++i) ids += (i ? "|" : "") + fnlist[i];
        a->meta = "fseq," + SlotText(*c) + "," + std::to_string(fps) + "," + ids;
    }
    QueueAnimator(std::move(a), 0.0f, !loop, loop);
}

void Frameseq::Again(std::string_view meta) {
    if (!meta.starts_with("fseq,")) throw FormatError("A sequence state text begins with \"fseq,\"");
    const std::string_view rest = meta.substr(5);
    const auto c1 = rest.find(',');
    // A missing first comma is carried on as npos, so the one test below covers both commas. For
    // "3,12,a|b" they stand at 1 and 4, which cuts out "3" and "12".
    const auto c2 = c1 == std::string_view::npos ? c1 : rest.find(',', c1 + 1);
    if (c2 == std::string_view::npos) throw FormatError("A sequence state text has three fields");
    const std::int32_t slot = number::ParseInt(rest.substr(0, c1));
    const std::int32_t fps = number::ParseInt(rest.substr(c1 + 1, c2 - c1 - 1));
    // The ids are the rest of the text: an id may hold commas of its own.
    Frameseq(slot).Run(utf8::Split(rest.substr(c2 + 1), "|"), fps, true);
}

// --- Sprite strip --------------------------------------------------------------------------------

FrameseqSprite::FrameseqSprite(ImageObj& c, std::int32_t framecount, std::int32_t interval,
                               platform::Vector2 frameDir, bool uianim)
    : numframes(framecount), obj(&c.body) {
    // Checked before the layer's material is replaced, and before count serves as a divisor here
    // and in Again.
    if (framecount <= 0) throw FormatError("A sprite strip needs at least one frame");
    mat = NewTexStatic(c);
    Prep(frameDir);
    struct State {
        std::weak_ptr<void> life;
        std::shared_ptr<platform::Material> mat;
        platform::Vector2 delta;
        std::int32_t count;
        std::int32_t prev = 0;
    };
    auto st = std::make_shared<State>(State{c.lifetime(), mat, frameDelta, framecount, 0});
    auto a = MakeCallback("fs_" + c.Name(),
                          static_cast<float>(framecount) * static_cast<float>(interval) / 1000.0f,
                          [st](float r) {
                              if (st->life.expired()) return;
                              // The remainder brings r 1 back to the first frame: with 8 frames,
                              // 0.5 gives frame 4 and 1 gives 8, which becomes 0.
                              const std::int32_t cur = static_cast<std::int32_t>(static_cast<float>(st->count) * r) % st->count;
                              if (cur == st->prev) return;
                              st->mat->mainTextureOffset = st->delta * static_cast<float>(cur);
                              st->prev = cur;
                          });
    a->uianim = uianim;
    // The direction is saved as whole numbers, so a component such as 0.5 would come back as 0.
    a->meta = "fspr," + SlotText(c) + "," + std::to_string(framecount) + "," + std::to_string(interval) + "," +
              std::to_string(static_cast<std::int32_t>(frameDir.x)) + "," +
              std::to_string(static_cast<std::int32_t>(frameDir.y)) + "," + (uianim ? "True" : "False");
    QueueAnimator(std::move(a), 0.0f, false, true);
    // Shrinks the body to one frame's share of the strip, so the frame is not stretched over the
    // whole picture's area. It relies on frameDelta, which Prep has set.
    const platform::Vector2 s = GetScale();
    obj->transform().SetLocalScale(platform::Vector3(s.x, s.y, 1.0f));
}

void FrameseqSprite::Prep(platform::Vector2 frameDir) {
    // Comes first because GetScale and SetUV both read it. Direction (1, 0) with 8 frames gives
    // 0.125 across and 0 down.
    frameDelta = frameDir / static_cast<float>(numframes);
    mat->mainTextureScale = GetScale();
    SetUV(0);
}

// An axis without movement shows the texture in full. The sign matters only to the offset: a delta
// of -0.25 steps backwards but still shows a quarter.
platform::Vector2 FrameseqSprite::GetScale() const {
    return platform::Vector2(frameDelta.x == 0.0f ? 1.0f : std::fabs(frameDelta.x),
                             frameDelta.y == 0.0f ? 1.0f : std::fabs(frameDelta.y));
}

void FrameseqSprite::SetUV(std::int32_t curframe) {
    mat->mainTextureOffset = frameDelta * static_cast<float>(curframe);
    prevframe = curframe;
}

void FrameseqSprite::Again(std::string_view meta) {
    const std::vector<std::string> p = Fields(meta, "fspr,", 6);
    ImageObj& layer = NeedSlot(number::ParseInt(p[0]));
    const std::int32_t count = number::ParseInt(p[1]);
    const std::int32_t interval = number::ParseInt(p[2]);
    const platform::Vector2 dir(static_cast<float>(number::ParseInt(p[3])), static_cast<float>(number::ParseInt(p[4])));
    const std::optional<bool> ui = number::TryParseBool(p[5]);
    if (!ui) throw FormatError("A sprite strip's UI flag is \"True\" or \"False\"");
    // A local object is enough, since the queued callback holds the material and the counters
    // itself.
    FrameseqSprite strip(layer, count, interval, dir, *ui);
    layer.SetAlpha(1.0f);
    // One frame's size: a horizontal strip divides the width, a vertical one the height.
    const std::int32_t w = dir.x != 0.0f ? layer.txwidth() / count : layer.txwidth();
    // Only one side is divided, and the horizontal direction wins if both are set. A strip 800
    // wide with 8 frames gives a frame 100 wide at full height.
    const std::int32_t h = dir.x == 0.0f && dir.y != 0.0f ? layer.txheight() / count : layer.txheight();
    layer.UpdatePivot(w, h);
    layer.UpdatePos();
}

// --- Texture scroll ------------------------------------------------------------------------------

ScrollSprite::ScrollSprite(ImageObj& objc) : c(&objc) {}

void ScrollSprite::Run(std::int32_t xspeed) {
    if (xspeed == 0) {
        log::Warning("A texture scroll of speed 0 does not move; " + c->Name() + " is left as it is");
        return;
    }
    if (c->txwidth() <= 0) {
        log::Warning("A texture scroll needs a picture on the layer; " + c->Name() + " shows none and is left as it is");
        return;
    }
    mat = NewTexStatic(*c);
    dx = xspeed <= 0 ? -1.0f : 1.0f;
    // The speed's size sets the time for one picture width and its sign the direction: 1920 wide
    // at -240 takes 8 and moves the offset down. The checks above keep both numbers from being 0.
    const float span = static_cast<float>(c->txwidth()) / std::fabs(static_cast<float>(xspeed));
    std::weak_ptr<void> life = c->lifetime();
    auto m = mat;
    const float d = dx;
    auto a = MakeCallback("sr_" + c->Name(), span, [life, m, d](float r) {
        if (life.expired()) return;
        // One pass shifts the texture by exactly its own width, so the jump from r 1 back to 0 is
        // not seen. The vertical offset is kept.
        m->mainTextureOffset = platform::Vector2(d * r, m->mainTextureOffset.y);
    });
    a->meta = "scrollspr," + SlotText(*c) + "," + std::to_string(xspeed);
    QueueAnimator(std::move(a), 0.0f, false, true);
    // The shifted view reads past the texture's edge, at offset 0.3 for the last 0.3 of its width,
    // and wrapping fills that part from the other side.
    c->TextureWrap(true);
}

// A text such as "scrollspr,5,-240" starts slot 5 again at speed -240, from the beginning of a
// pass, because the progress is not saved.
void ScrollSprite::Again(std::string_view meta) {
    const std::vector<std::string> p = Fields(meta, "scrollspr,", 2);
    ScrollSprite(NeedSlot(number::ParseInt(p[0]))).Run(number::ParseInt(p[1]));
}

}  // namespace bramble
