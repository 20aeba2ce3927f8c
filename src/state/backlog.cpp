/*
 * Writes backlog entries as lines of tagged text and rebuilds them from it. Backlog::Export wraps
 * each entry in log markers and leaves the body to BacklogEntry::Export, which starts a recorded
 * part with a four-character tag. ParseLog finds the markers and hands the lines between them to
 * BacklogEntry::Parse, which picks a reader by that tag. Parsing starts from a default entry, so
 * parts that Export leaves out come back as defaults. ParseLog builds a separate list, and the
 * held one stays as it was until a caller installs the result.
 */
#include "state/backlog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "state/record_text.h"

namespace bramble {

namespace {

std::string EscapeLine(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char ch : text) {
        if (ch == '\n')
            s += "\\n";
        else if (ch != '\r')
            s.push_back(ch);
    }
    return s;
}

// A line of four characters or fewer gives an empty view. The view points into the line, so it
// must not outlive the line's text.
std::string_view Rest(std::string_view line) {
    return line.size() > 4 ? line.substr(4) : std::string_view();
}

// NaN and infinities are written as 0, and a fraction is lost: 540.4 becomes "540".
std::string WholeNumber(float v) {
    return std::to_string(number::RoundHalfEven(std::isfinite(v) ? v : 0.0f));
}

// Only 1 has its own name; another value is written as "Default" and comes back as 0.
std::string_view AdvName(std::int32_t adv) {
    return adv == 1 ? "AlternativePerspective" : "Default";
}

}  // namespace

// --- ScriptEntry ---

ScriptEntry ScriptEntry::Parse(std::string_view line) {
    // Splitting stops at five pieces, so "scr|s|c|3|Ann|a|b" keeps "a|b" as the message. Fewer
    // than five is an error, checked before a field is used.
    const auto f = record::SplitMax(Rest(line), '|', 5);
    if (line.substr(0, 4) != "scr|" || f.size() != 5)
        throw std::invalid_argument("A script record has five fields");
    ScriptEntry e;
    e.stack = std::string(f[0]);
    e.chaptername = std::string(f[1]);
    e.episodenumber = record::ReadInt(f[2], "episode number");
    e.charname = std::string(f[3]);
    e.text = std::string(f[4]);
    return e;
}

std::string ScriptEntry::Export() const {
    // This only logs, and the record is still written. The name "Ann|B" with the message "Hi"
    // reads back as the name "Ann" and the message "B|Hi".
    if (charname.find('|') != std::string::npos)
        log::Warning("A speaker name holding \"|\" cannot be read back whole: \"" + charname + "\"");
    std::string s = "scr|";
    s += EscapeLine(stack);
    s += '|';
    s += EscapeLine(chaptername);
    s += '|';
    s += std::to_string(episodenumber);
    s += '|';
    s += EscapeLine(charname);
    s += '|';
    s += EscapeLine(text);
    return s;
}

// --- CameraEntry ---

CameraEntry CameraEntry::Parse(std::string_view line) {
    const auto f = record::Split(Rest(line), record::kField);
    if (f.size() != 2)
        throw std::invalid_argument("A camera record has two numbers");
    CameraEntry c;
    c.position = platform::Vector2(static_cast<float>(record::ReadInt(f[0], "camera position")),
                                   static_cast<float>(record::ReadInt(f[1], "camera position")));
    return c;
}

std::string CameraEntry::Export() const {
    return "cam," + WholeNumber(position.x) + record::kField + WholeNumber(position.y);
}

// --- BacklogEntry ---

const std::array<std::string, BacklogEntry::kSlots>& BacklogEntry::SlotNames() {
    static const std::array<std::string, kSlots> names = [] {
        std::array<std::string, kSlots> n;
        for (std::size_t i = 0; i < kSlots; ++i) n[i] = "ch" + std::to_string(i);
        return n;
    }();
    return names;
}

BacklogEntry::BacklogEntry() {
    for (std::size_t i = 0; i < kChannels; ++i) aud[i].id = static_cast<std::int32_t>(i);
    bg.id = "BG";
    // Empty slots get their ids too, because Parse places a saved picture by comparing its id with
    // these.
    for (std::size_t i = 0; i < kSlots; ++i) img[i].id = SlotNames()[i];
}

BacklogEntry::BacklogEntry(std::string charname_, std::string text_) : BacklogEntry() {
    scr.charname = std::move(charname_);
    scr.text = std::move(text_);
}

std::string BacklogEntry::Export() const {
    std::string s;
    s.reserve(512);
    auto line = [&s](std::string_view l) {
        s += l;
        s += '\n';
    };
    line(scr.Export());
    line(bg.Export());
    line(cam.Export());
    // Slots and channels with nothing to save get no line; the constructor's defaults stand in for
    // them on reading.
    for (const ImgEntry& e : img)
        if (e.ShouldSave())
            line(e.Export());
    for (const AudioEntry& a : aud)
        if (a.fn)
            line(a.Export());
    line("arc|" + record::StripSeparators(arc));
    line("cfv|" + WholeNumber(camfov));
    line(std::string("adv|") + std::string(AdvName(adv)));
    if (lig)
        line(ExportLight(*lig));
    // The four effects are left out at exactly 0, which is also their default. Other values go
    // through Num and keep their fraction, unlike the camera size above.
    if (camxp != 0.0f)
        line("cxp|" + record::Num(camxp));
    if (camblur != 0.0f)
        line("cbl|" + record::Num(camblur));
    if (desat != 0.0f)
        line("dsa|" + record::Num(desat));
    if (invert != 0.0f)
        line("inv|" + record::Num(invert));
    // This may hold several "anm|" lines joined by line feeds, so only the last one still needs
    // its line end.
    if (animeta)
        line(*animeta);
    s += localflag.empty() ? std::string("lfl,0\n") : localflag;
    if (s.back() != '\n')
        s += '\n';
    return s;
}

BacklogEntry BacklogEntry::Parse(const std::vector<std::string_view>& lines, std::size_t begin, std::size_t end) {
    BacklogEntry e;
    for (std::size_t i = begin; i < end; ++i) {
        const std::string_view l = lines[i];
        if (l.empty())
            continue;
        // The tag decides, not the order of lines. Unknown tags are skipped, and a repeated record
        // replaces the earlier one, except "anm|" lines, which are collected in order.
        const std::string_view p = l.substr(0, 4);
        if (p == "scr|") {
            e.scr = ScriptEntry::Parse(l);
        } else if (p == "img,") {
            ImgEntry im = ImgEntry::Parse(l);
            if (im.id == "BG") {
                e.bg = std::move(im);
            } else {
                // A picture whose id matches no slot is dropped without an error.
                auto it = std::find_if(e.img.begin(), e.img.end(), [&](const ImgEntry& x) { return x.id == im.id; });
                if (it != e.img.end())
                    *it = std::move(im);
            }
        } else if (p == "cam,") {
            e.cam = CameraEntry::Parse(l);
        } else if (p == "ach,") {
            AudioEntry a = AudioEntry::Parse(l);
            e.aud[static_cast<std::size_t>(a.id)] = std::move(a);
        } else if (p == "lig,") {
            e.lig = std::make_shared<const LightEntry>(ParseLight(l));
        } else if (p == "arc|") {
            e.arc = std::string(Rest(l));
        } else if (p == "cfv|") {
            e.camfov = record::ReadFloat(Rest(l), "camera size");
        } else if (p == "adv|") {
            // An unknown tag is ignored, but an unknown window kind under a known tag rejects the
            // whole entry.
            const std::string_view v = Rest(l);
            if (v == "Default")
                e.adv = 0;
            else if (v == "AlternativePerspective")
                e.adv = 1;
            else
                throw FormatError("Unknown text window kind \"" + std::string(v) + "\" in a backlog record");
        } else if (p == "cxp|") {
            e.camxp = record::ReadFloat(Rest(l), "exposure");
        } else if (p == "cbl|") {
            e.camblur = record::ReadFloat(Rest(l), "blur");
        } else if (p == "dsa|") {
            e.desat = record::ReadFloat(Rest(l), "desaturation");
        } else if (p == "inv|") {
            e.invert = record::ReadFloat(Rest(l), "inversion");
        } else if (p == "anm|") {
            e.animeta = e.animeta ? *e.animeta + "\n" + std::string(l) : std::string(l);
        } else if (p == "lfl,") {
            e.localflag = std::string(l) + "\n";
        }
    }
    return e;
}

// --- Backlog ---

Backlog::Backlog(std::int32_t maxEntries) : maxEntries_(std::max(maxEntries, 1)) {}

// A loop, because Replace can install a list longer than the limit. With a limit of 3 and 5
// entries held, three are dropped and the new one makes 3. The limit is at least 1, so the loop
// ends before the list is empty.
void Backlog::AddEntrySnapshot(BacklogEntry entry) {
    while (static_cast<std::int32_t>(entries.size()) >= maxEntries_) entries.pop_front();
    entries.push_back(std::move(entry));
}

std::string Backlog::Export() const {
    std::string s;
    s.reserve(153600);
    char head[32];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::snprintf(head, sizeof head, "<log%03zu>\n", i);
        s += head;
        // The entry's text already ends in a line feed, so a blank line comes before "</log>";
        // BacklogEntry::Parse skips it.
        s += entries[i].Export();
        s += "\n</log>\n";
    }
    return s;
}

std::deque<BacklogEntry> Backlog::ParseLog(std::string_view text) const {
    const auto lines = record::Split(text, '\n');
    std::deque<BacklogEntry> list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        if (l.size() <= 4 || l.substr(0, 4) != "<log")
            continue;
        // The closing line must be exactly "</log>". Text between entries is ignored, and the
        // outer loop goes on after the closing line.
        std::size_t close = i + 1;
        while (close < lines.size() && lines[close] != "</log>") ++close;
        if (close >= lines.size())
            throw std::invalid_argument("A backlog entry has no closing </log>");
        list.push_back(BacklogEntry::Parse(lines, i + 1, close));
        // Trimming after each entry keeps the newest ones and stops a long text from building a
        // list far over the limit.
        if (static_cast<std::int32_t>(list.size()) > maxEntries_)
            list.pop_front();
        i = close;
    }
    return list;
}

}  // namespace bramble
