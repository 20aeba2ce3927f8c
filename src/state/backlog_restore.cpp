// A backlog entry's snapshot of the running game, and the restore of one (a load, a jump from
// the backlog screen, the previous-line buttons).

#include <algorithm>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "media/audio/audio_channel.h"
#include "media/image/animator.h"
#include "media/image/cutin.h"
#include "media/image/frame_seq.h"
#include "media/image/image_obj.h"
#include "media/image/imaging.h"
#include "media/image/layer_effects.h"
#include "media/image/screen_effects.h"
#include "media/video/video.h"
#include "ops/script_ops.h"
#include "platform/render.h"
#include "platform/transform.h"
#include "screens/ui_adv.h"
#include "script/run_stack.h"
#include "script/script_bramble.h"
#include "script/script_flags.h"
#include "state/backlog.h"
#include "state/game_stage.h"
#include "state/record_text.h"

namespace bramble {

namespace {

// A name read from a save is looked up through the asset lists only: it never names a path of
// its own.
bool SafeName(std::string_view name) {
    // Forward slashes inside a name are allowed: "bg/room" passes, while "/room", "a..b" and
    // "c:room" are refused.
    return name.find("..") == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !name.starts_with('/') &&
           name.find(':') == std::string_view::npos;
}

// A missing name passes, since an empty slot or silent channel has nothing to look up.
void CheckName(const std::optional<std::string>& name, std::string_view what) {
    if (name && !SafeName(*name))
        throw FormatError("A saved " + std::string(what) + " name is refused: \"" + *name + "\"");
}

}  // namespace

// Imports the stack and flags texts into throwaway objects, so that a malformed one throws here
// and not after the running game has been partly changed. ExecEntry relies on this and calls it
// before its first change.
void BacklogEntry::Validate(const BacklogEntry& e) {
    {
        RunStack probe;
        probe.Import(e.scr.stack);
        for (const auto& c : probe.context()) CheckName(c.scrname, "script");
    }
    {
        ScriptFlags probe(true);
        probe.Import(e.localflag);
    }
    CheckName(e.bg.fn, "picture");
    for (const ImgEntry& i : e.img) CheckName(i.fn, "picture");
    for (const AudioEntry& a : e.aud) CheckName(a.fn, "sound");
    // An archive list joins its names with "+". An empty list splits into one empty piece, which
    // passes the check.
    for (std::string_view piece : record::Split(e.arc, '+')) CheckName(std::string(piece), "archive");
}

namespace {

// Puts one recorded sprite back into its slot. ExecEntry calls it only for slots it did not keep,
// after the flush of the old sprites, and catches what it throws so that one bad slot does not
// stop the others.
void RestoreSlot(ScriptOps& ops, ImageObj& c, std::int32_t slot, const ImgEntry& r) {
    c.data1 = r.d1;
    c.data2 = r.d2;
    // An animated slot gets its place, order and active group but no picture. Without a recorded
    // position it stands at the origin with scale 1.
    if (r.anim) {
        const auto p = r.pos.value_or(std::array<float, 5>{0, 0, 1, 0, 0});
        c.SetPosAndScale(p[0], p[1], p[2]);
        c.SetOrder(r.order, true);
        c.group.SetActive(true);
        log::Warning("The character animation of " + r.id + " cannot be rebuilt here; the slot keeps its place");
        return;
    }
    // No picture and order 0 together mean the slot was empty. A slot without a picture but with
    // another order still goes through Op_char.
    if (!(r.fn && !r.fn->empty()) && r.order == 0)
        return;
    const auto p = r.pos.value_or(std::array<float, 5>{0, 0, 0, 0, 0});
    ops.Op_char(r.fn, slot, p[0], p[1], p[2], 0, 0, false, false);
    // The recorded pivot offset goes in after Op_char has set up the slot. Position and scale are
    // then applied again from the slot's current values, so that they are set with the new pivot
    // in place.
    c.pivdif = platform::Vector2(p[3], p[4]);
    c.UpdatePivot(-1, -1);
    c.SetPosAndScale(c.curpos.x, c.curpos.y, c.m_scale);
    c.SetOrder(r.order, true);
    c.SwapShader(r.shader, true);
    c.SetRotate(r.rot);
    c.SetColor(r.color);
    if (r.clip)
        Cutin::Create(c).Import(*r.clip);
}

// Brings one channel to its recorded sound. An empty name counts as no name, both in the
// comparison and in the calls below.
void RestoreChannel(ScriptOps& ops, AudioChannel& ch, const AudioEntry& r) {
    const std::optional<std::string> name = r.fn && !r.fn->empty() ? r.fn : std::nullopt;
    // The effect is set before the early return below, so a channel that keeps playing still gets
    // its recorded effect. The parameters are imported before the effect is switched on.
    if (r.effect != AudioEffect::None) {
        if (r.effectParamStr)
            MixerGroups::Import(*r.effectParamStr);
        MixerGroups::SetEffect(ch, r.effect);
    }
    // A channel already playing this sound at the same volume and loop setting is left running, so
    // going back to a line does not start its music again.
    if (ch.active() && ch.fn == name && ch.Vol() == r.vol && ch.loop() == r.loop)
        return;
    ch.Stop();
    // The id picks the operation and the offset within its group: 2 to 9 are voices 0 to 7 and 12
    // to 15 are effects 0 to 3, so id 13 plays as effect 1. Ids outside these branches, such as 1
    // and 11, are only stopped.
    const std::int32_t id = r.id;
    if (id == 0)
        ops.Op_bgm(name, 0, -1.0f, r.vol, 0);
    else if (id >= 2 && id <= 9)
        ops.Op_voice(name, id - 2);
    else if (id == 10)
        ops.Op_bgv(name, r.vol, 0);
    else if (id >= 12 && id <= 15)
        ops.Op_sfx(name, id - 12, r.vol, r.pan, 0, r.loop, 0, 0, 1.0f);
}

// Reads the "anm|" lines that Snapshot joined. The text up to the first comma is the kind, and
// Again receives the whole text after the tag, kind included. An unknown kind is skipped.
void RestartAnimations(const std::string& animeta) {
    for (std::string_view line : record::Split(animeta, '\n')) {
        if (line.size() <= 4)
            continue;
        const std::string_view meta = line.substr(4);
        const std::size_t comma = meta.find(',');
        const std::string_view kind = meta.substr(0, comma);
        // The try block is inside the loop, so a line that fails does not keep later ones from
        // starting.
        try {
            if (kind == "fspr")
                FrameseqSprite::Again(meta);
            else if (kind == "fseq")
                Frameseq::Again(meta);
            else if (kind == "scrollspr")
                ScrollSprite::Again(meta);
            else if (kind == "float")
                FloatAnim::Again(meta);
            else if (kind == "shake")
                ShakeAnim::Again(meta);
        } catch (const std::exception& ex) {
            log::Warning("An animation of the restored line did not restart: " + std::string(ex.what()));
        }
    }
}

}  // namespace

BacklogEntry BacklogEntry::Snapshot(const GameStage& st) {
    BacklogEntry e;
    // The stack is recorded only when a script is active as well; otherwise it stays empty.
    if (st.runstack && st.actscr)
        e.scr.stack = st.runstack->Export();
    if (st.actscr) {
        e.scr.chaptername = st.actscr->chaptername;
        e.scr.episodenumber = st.actscr->episodeNumber;
    }
    if (st.adv) {
        e.scr.charname = st.adv->histtmp()[0];
        e.scr.text = st.adv->histtmp()[1];
        e.adv = static_cast<std::int32_t>(st.adv->BgType());
    }
    for (std::size_t i = 0; i < kChannels; ++i)
        if (st.channels[i])
            e.aud[i] = AudioEntry(*st.channels[i]);
    if (st.bg) {
        e.bg = ImgEntry(*st.bg);
        // The id is forced to "BG" because BacklogEntry::Parse tells the background from the slots
        // by that id alone. ExecEntry does the same before it compares backgrounds.
        e.bg.id = "BG";
    }
    for (std::size_t i = 0; i < kSlots; ++i)
        if (st.chars[i])
            e.img[i] = ImgEntry(*st.chars[i]);
    if (st.camera) {
        const platform::Vector3 p = st.camera->gameObject().transform().localPosition();
        e.cam.position = platform::Vector2(p.x, p.y);
        e.camfov = st.camera->orthographicSize;
    }
    if (st.imaging) {
        e.arc = st.imaging->GetOpenArchives();
        e.lig = st.imaging->light();
    }
    if (st.expose) {
        e.camxp = st.expose->targetexp();
        e.invert = st.expose->targetinv();
        e.desat = st.expose->desat;
    }
    if (st.blur)
        e.camblur = st.blur->targetv();
    if (st.ops)
        e.localflag = st.ops->flags().Export(false);
    if (st.anim) {
        std::string meta;
        for (const Animator* a : st.anim->Live()) {
            // Looping interface animations are left out, as are those without a description to
            // restart from.
            if (!a->meta || (a->uianim && a->loop))
                continue;
            if (!meta.empty())
                meta += '\n';
            // Line feeds are stripped so that each animation stays on one line. Nested separators
            // are kept because a description may hold a group.
            meta += "anm|" + record::StripSeparators(*a->meta, true);
        }
        if (!meta.empty())
            e.animeta = std::move(meta);
    }
    return e;
}

void Backlog::AddEntrySnapshot() {
    if (!stage_)
        return;
    AddEntrySnapshot(BacklogEntry::Snapshot(*stage_));
}

// Finds the entry, checks it, then restores the game part by part: script position, pictures,
// camera and screen effects, sound, flags, text and animations. Failures in archives, pictures and
// channels are logged and the restore goes on; an exception elsewhere leaves the function before
// the list is trimmed.
bool Backlog::ExecEntry(std::int32_t index) {
    if (entries.empty()) {
        log::Warning("There is no backlog entry to go back to");
        return false;
    }
    const auto count = static_cast<std::int32_t>(entries.size());
    // Negative indexes count from the end. With 5 entries, -1 gives 4 and -5 gives 0, while -6
    // gives -1 and is refused below.
    const std::int32_t at = index < 0 ? count + index : index;
    if (at < 0 || at >= count) {
        log::Warning("There is no backlog entry " + std::to_string(index) + " (the backlog holds " +
                     std::to_string(count) + ")");
        return false;
    }
    if (!stage_)
        throw InvalidOperation("The backlog has no game to restore");
    const GameStage& st = *stage_;
    // A copy, so the restore does not depend on the list staying unchanged while it runs.
    const BacklogEntry e = entries[static_cast<std::size_t>(at)];
    BacklogEntry::Validate(e);
    // True only for the index -1. With 5 entries, index 4 restores the same entry but takes the
    // other path: Resume gets the jump distance, and the erase at the end has nothing to remove.
    const bool last = index == -1;

    // Script position.
    if (st.runstack) {
        const RunStack::JumpDistance d = st.runstack->Import(e.scr.stack);
        st.runstack->Resume(last ? std::nullopt : std::optional<RunStack::JumpDistance>(d));
    }
    if (st.actscr) {
        st.actscr->episodeNumber = e.scr.episodenumber;
        st.actscr->chaptername = e.scr.chaptername;
    }
    if (st.showChapter)
        st.showChapter(e.scr.chaptername);
    ScriptOps* ops = st.ops;
    // A layer that already shows what the entry recorded is left as it is (no new decode, no
    // flicker); every other sprite slot is hidden first.
    std::array<bool, BacklogEntry::kSlots> keep{};
    // The live sprite and the recorded one are compared by their record text, so a difference that
    // the text does not carry cannot force a reload. Hidden, animated or pictureless slots are not
    // kept.
    for (std::size_t i = 0; i < BacklogEntry::kSlots; ++i)
        keep[i] = st.chars[i] && st.chars[i]->visible() && !st.chars[i]->anim && e.img[i].fn &&
                  ImgEntry(*st.chars[i]).Export() == e.img[i].Export();
    bool keepBg = false;
    if (st.bg && st.bg->visible() && e.bg.fn) {
        ImgEntry now(*st.bg);
        now.id = "BG";
        keepBg = now.Export() == e.bg.Export();
    }
    if (ops) {
        ops->InvalidateSprites();
        // The marks are written after InvalidateSprites and before the flush, which goes by them
        // to spare the kept slots.
        for (std::size_t i = 0; i < BacklogEntry::kSlots; ++i) ops->sceneSpriteValid[i] = keep[i] ? 1 : 0;
        ops->FlushInactiveSprites(false);
    }
    // Compares the joined names as text, so the same archives in another order count as different
    // and are closed and opened again. It is computed once, before CloseAllArchives changes the
    // answer.
    const bool sameArchives = st.imaging && st.imaging->GetOpenArchives() == e.arc;
    if (st.imaging) {
        if (!sameArchives)
            st.imaging->CloseAllArchives();
        st.imaging->ChangeLight(e.lig);
        // Archives are opened before the background and sprites are loaded, so that pictures
        // inside them can be found. One that fails is logged and the rest are still tried.
        for (std::string_view piece : record::Split(e.arc, '+')) {
            if (piece.empty() || sameArchives)
                continue;
            try {
                st.imaging->LoadArchive(piece, true);
            } catch (const std::exception& ex) {
                log::Error("The archive \"" + std::string(piece) + "\" of the restored line could not open: " + ex.what());
            }
        }
    }
    // Background; one recorded without a position stands at the origin, unscaled.
    if (ops && st.bg && !keepBg) {
        try {
            // An entry without a background picture shows "black", which replaces whatever the
            // running game had there.
            ops->Op_scene(e.bg.fn ? e.bg.fn : std::optional<std::string>("black"), std::nullopt, 0, true);
            const auto p = e.bg.pos.value_or(std::array<float, 5>{0, 0, 1, 0, 0});
            ops->Op_scene_zoom(platform::Vector2(p[0], p[1]), e.bg.pos ? e.bg.scale : 1.0f, e.bg.shader != 0,
                               e.bg.wobble ? *e.bg.wobble : Wobble::None(), 0);
            st.bg->SetColor(e.bg.color);
        } catch (const std::exception& ex) {
            log::Error("The background of the restored line could not be shown: " + std::string(ex.what()));
        }
    }
    if (ops) {
        for (std::size_t i = 0; i < BacklogEntry::kSlots; ++i) {
            if (!st.chars[i] || keep[i])
                continue;
            try {
                RestoreSlot(*ops, *st.chars[i], static_cast<std::int32_t>(i), e.img[i]);
            } catch (const std::exception& ex) {
                log::Error("Sprite slot " + std::to_string(i) + " of the restored line could not be shown: " + ex.what());
            }
        }
        ops->InvalidateSprites();
    }
    if (st.camera) {
        st.camera->gameObject().transform().SetLocalPosition(platform::Vector3(e.cam.position.x, e.cam.position.y, 0.0f));
        st.camera->orthographicSize = e.camfov;
    }
    if (st.expose) {
        st.expose->SetExpose(e.camxp);
        st.expose->desat = e.desat;
        st.expose->invert = e.invert;
    }
    if (st.blur)
        st.blur->SetBlur(e.camblur);
    if (st.resetAudioEffects)
        st.resetAudioEffects();
    if (ops) {
        // The channel is found by the record's id, not by its place in the array, so that id must
        // stay below the number of channels.
        for (const AudioEntry& a : e.aud) {
            AudioChannel* ch = st.channels[static_cast<std::size_t>(a.id)];
            if (!ch)
                continue;
            try {
                RestoreChannel(*ops, *ch, a);
            } catch (const std::exception& ex) {
                log::Error("Audio channel " + std::string(AudioChannel::ChNameText(ch->ch)) +
                           " of the restored line could not play: " + ex.what());
            }
        }
        ops->flags().Import(e.localflag);
    }
    if (st.adv) {
        st.adv->NameGrp_Hide(0);
        st.adv->ClearText();
        // The line is marked as read before ShowText puts it back in the window.
        if (st.actscr)
            st.actscr->lineHasRead = true;
        st.adv->ShowText(e.scr.text, e.scr.charname);
        st.adv->SetBgType(static_cast<UIAdv::Type>(e.adv));
    }
    // Animations restart after the pictures are back, since they act on what the slots then show.
    if (e.animeta)
        RestartAnimations(*e.animeta);
    if (st.video)
        st.video->Hide();
    // Later entries go only after the restore has finished. Restoring index 1 of 5 leaves entries
    // 0 and 1, and the game records new lines from there.
    if (!last)
        entries.erase(entries.begin() + at + 1, entries.end());
    return true;
}

}  // namespace bramble
