/*
 * Builds backlog entries and packs them into the bytes of slot and system save files. An entry's
 * index picks its names, texts and positions, the filler runs that index up from zero, and the
 * slot file exports the filled backlog into one segment beside a pseudo-random thumbnail. Both
 * file makers pass the current ticks to the meta info, so only the segment contents are sure to
 * repeat between calls.
 */
#include "saves/save_fixtures.h"

#include "state/save_container.h"

namespace bramble::fixtures {

BacklogEntry FullEntry(int i) {
    const std::string n = std::to_string(i);
    // Entries 0, 3, 6 and so on have an empty speaker name. The text holds a comma and a pipe,
    // which other fields below use as separators.
    BacklogEntry e(i % 3 == 0 ? "" : "Mina", "Line " + n + ": the rain, the glass | the young plants, and the shed.");
    e.scr.stack = "main^" + std::to_string(10 + i) + "^^";
    e.scr.chaptername = "Chapter " + std::to_string(1 + i / 100);
    e.scr.episodenumber = 1;
    e.bg.fn = "bg/greenhouse" + std::to_string(i % 4);
    e.bg.pos = std::array<float, 5>{static_cast<float>(i % 7) * 1.5f, -2.25f, 1.0f + static_cast<float>(i % 5) * 0.1f, 0, 0};
    e.bg.scale = (*e.bg.pos)[2];
    for (int s = 0; s < 3; ++s) {
        ImgEntry& c = e.img[static_cast<std::size_t>(s)];
        c.fn = "chara/ch" + std::to_string(s) + "_" + std::to_string(i % 6);
        c.d1 = "ch" + std::to_string(s);
        c.order = s + 1;
        c.pos = std::array<float, 5>{-400.0f + 400.0f * static_cast<float>(s), -30.5f, 0.85f, 1.5f, -2.0f};
        c.scale = 0.85f;
        c.rot = s == 1 ? 3.75f : 0.0f;
        // The literals are split after each \x0e because a hex escape takes in all the hex digits
        // that follow, so "\x0e120" would not be the separator and then 120.
        if (s == 2)
            c.clip = std::string("clp,masks/round\x0e" "1.25\x0e" "120\x0e" "-40\x0e" "255");
    }
    e.aud[0].fn = "bgm/rain";
    e.aud[0].vol = 0.8f;
    e.aud[0].loop = true;
    e.aud[2].fn = "voice/mina_" + n;
    e.aud[2].effect = AudioEffect::Reverb;
    e.aud[2].effectParamStr = "0.5|0.25|1|1|1|1|1|1|1|1";
    e.aud[12].fn = "se/drip";
    e.aud[12].vol = 0.6f;
    e.aud[12].pan = -0.25f;
    e.cam.position = platform::Vector2(static_cast<float>(i % 9), -3.0f);
    e.camfov = 540.0f;
    e.lig = std::make_shared<const LightEntry>(platform::Color{1.0f, 0.9f, 0.8f, 1.0f}, 32, 280);
    e.arc = "faces";
    e.camxp = i % 2 ? -0.125f : 0.0f;
    e.animeta = "anm|float,1,0.5,2\nanm|shake,-222,-1,0,3";
    e.localflag = "lfl,0," + std::to_string(i % 2) + ",3,0,0,0,0,0,0,0," + std::to_string(i % 3) + "\n";
    return e;
}

void FillBacklog(Backlog& backlog, int count) {
    for (int i = 0; i < count; ++i) backlog.AddEntrySnapshot(FullEntry(i));
}

std::vector<std::uint8_t> ThumbnailBytes(std::size_t size) {
    std::vector<std::uint8_t> b(size);
    std::uint32_t x = 2463534242u;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    // The JPEG start and end markers go over the noise. Below four bytes they would overlap, and
    // size - 2 would wrap around for sizes 0 and 1.
    if (size >= 4) {
        b[0] = 0xff, b[1] = 0xd8, b[size - 2] = 0xff, b[size - 1] = 0xd9;
    }
    return b;
}

std::vector<std::uint8_t> SlotFile(const Backlog& backlog, const std::string& message) {
    SaveWriter w(SaveMetaInfo::Fresh("1", NowTicks()));
    w.WriteSegment("CMT2", message);
    w.WriteSegment("LOGS", backlog.Export());
    w.WriteSegment("PATH", "root scene1 choice1");
    const auto thumb = ThumbnailBytes(2000);
    w.WriteSegment("PICT", std::span<const std::uint8_t>(thumb));
    return w.Finish();
}

std::vector<std::uint8_t> SystemFile() {
    SaveWriter w(SaveMetaInfo::Fresh("GLOBAL_SYSDATA", NowTicks()));
    w.WriteSegment("GFLG", "gfl,0,1,0,3\n");
    w.WriteSegment("PREF", "textspeed=60\nPlayTime=1200\n");
    w.WriteSegment("LTRK", "main=0-12\n");
    w.WriteSegment("FLOW", "root scene1\nroot scene1\n10000");
    w.WriteSegment("IMGT", "cg01\n");
    w.WriteSegment("XTRA", "an unknown segment");
    return w.Finish();
}

}  // namespace bramble::fixtures
