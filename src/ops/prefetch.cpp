/*
 * Turns upcoming script lines into load requests before the script reaches them. Gather drives the
 * work: no more often than the given interval, it picks the lines not yet scanned and hands them
 * to DoCmd or DoCmd2, which pass names to the Add functions to be registered in the asset cache
 * under a line number. Gather then drops the assets of passed lines and lets the cache load.
 * alreadyprefetched_ carries the scanned range from one call to the next, and Reset empties it,
 * also when the script jumps back.
 */
#include "ops/prefetch.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

#include "core/log.h"
#include "media/assets/asset_cache.h"
#include "media/image/asset_cache_image.h"
#include "media/image/imaging.h"
#include "script/script_bramble.h"

namespace bramble {

namespace {

// Runs of spaces give no empty words, so "a  b" yields "a" and "b". The views point into text,
// which must outlive them.
std::vector<std::string_view> SplitSpaces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i <= text.size()) {
        const std::size_t space = text.find(' ', i);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > i) out.push_back(text.substr(i, end - i));
        if (space == std::string_view::npos) break;
        i = space + 1;
    }
    return out;
}

// Empty fields are kept so that argument positions hold: "a,,b" gives three fields, and an empty
// text gives one.
std::vector<std::string> SplitComma(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        out.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::shared_ptr<AssetCache::Asset> MakeTrack(AssetCache&, const std::string& name) {
    return std::make_shared<AssetCache::Track>(name);
}

}  // namespace

// FrameCount reads hooks_, which is declared before lastcheck_ and so is already set here. The
// first scan waits minInterval frames from construction.
Prefetchable::Prefetchable(ScriptBramble& scr, AssetCache& cache, Imaging* imaging, Hooks hooks)
    : scr_(scr), cache_(cache), imaging_(imaging), hooks_(std::move(hooks)), lastcheck_(FrameCount()) {}

// Without the hook the count stays 0, so Gather scans only when minInterval is 0 or less.
std::int64_t Prefetchable::FrameCount() const { return hooks_.frameCount ? hooks_.frameCount() : 0; }

// resetComplete_ goes back to false so that the next Long gather frees unused assets once more,
// and the boost is held until a Long gather finds loading finished.
void Prefetchable::Reset() {
    prefetchLine_ = 0;
    alreadyprefetched_ = IntegerRange(0, 0);
    lastScanned_ = IntegerRange(0, 0);
    cache_.ClearUsedLines();
    resetComplete_ = false;
    lastCurLine_ = 0;
    if (!boost_.activated()) boost_.Activate();
}

bool Prefetchable::Fetch() { return cache_.TryLoadAssets(prefetchLine_); }

void Prefetchable::Gather(std::int32_t maxdist, std::int32_t minInterval) {
    // Finished decodes are taken in every frame, so their budget slots come back at once.
    AssetCache::Image::PollDecodes();
    if (FrameCount() - lastcheck_ < minInterval) return;

    const auto count = static_cast<std::int32_t>(scr_.lines.size());
    const std::int32_t cur = std::clamp(scr_.scrCurLine, 0, count);
    // A jump back within the script (a loop): the lines ahead are registered afresh, as after a
    // new script, since the assets of the lines passed on the way have been freed.
    if (cur < lastCurLine_) Reset();
    lastCurLine_ = cur;
    const IntegerRange window(cur, std::min(count, cur + std::max(0, maxdist)));
    const IntegerRange& done = alreadyprefetched_;

    // Only the part not yet covered is scanned. With done [10, 60) and a window of [20, 70) the
    // scan is [60, 70); with done [10, 210) it is the empty [70, 70).
    IntegerRange scan = window;
    if (!done.Empty() && done.Start <= window.Start && window.Start < done.End) {
        scan = IntegerRange(std::min(done.End, window.End), window.End);
    } else if (!done.Empty() && window.Start < done.Start && done.Start < window.End) {
        scan = IntegerRange(window.Start, done.Start);
    }

    std::optional<std::int32_t> stoppedAt;
    for (std::int32_t l = scan.Start; l < scan.End; ++l) {
        const std::string& line = scr_.lines[static_cast<std::size_t>(l)];
        if (line.empty() || line.front() == '/') continue;
        // go stays true when a reader throws, so a malformed line, such as a non-numeric episode
        // given to std::stoi, does not end the scan.
        bool go = true;
        try {
            go = line.front() == '@' ? DoCmd(line, l) : DoCmd2(line, l);
        } catch (const std::exception& e) {
            // A line the prefetcher does not understand registers nothing.
            log::Debug("Prefetch passed over line " + std::to_string(l + 1) + ": " + e.what());
        }
        if (!go) {
            stoppedAt = l;
            break;
        }
    }
    // A line that stopped the scan is left out, so that a later gather can try it again: a scan of
    // [60, 70) stopped at 65 records [60, 65).
    const IntegerRange scanned(scan.Start, stoppedAt ? *stoppedAt : scan.End);
    lastScanned_ = scanned;
    // The range records only lines actually scanned: joined to the earlier range when the two
    // touch, else it replaces it.
    if (done.Empty()) {
        alreadyprefetched_ = scanned;
    } else if (scanned.Start <= done.End && done.Start <= scanned.End) {
        if (stoppedAt && scanned.Start >= done.Start) {
            alreadyprefetched_ = IntegerRange(done.Start, scanned.End);
        } else {
            alreadyprefetched_ = IntegerRange(std::min(done.Start, scanned.Start), std::max(done.End, scanned.End));
        }
    } else if (!scanned.Empty() || stoppedAt) {
        alreadyprefetched_ = scanned;
    }

    lastcheck_ = FrameCount();
    cache_.RemoveUnneededAssets(0, cur - 1);
    const bool finished = Fetch();

    // Only a gather of exactly the Long distance cleans up and ends the boost; other distances
    // leave both pending.
    if (maxdist == static_cast<std::int32_t>(PrefetchDistance::Long)) {
        if (!resetComplete_) {
            // Runs once after a Reset, and not before the scan has registered the lines ahead.
            cache_.FreeUnusedAssets();
            resetComplete_ = true;
        }
        if (finished) {
            boost_.Dispose();
            AssetCache::Image::CreateTexturesForLoadedImages();
            AssetCache::CharacterAnimation::LoadFinishedAnimations();
        }
    }
}

bool Prefetchable::DoCmd(std::string_view line, std::int32_t lineNo) {
    std::string_view body = line.substr(1);
    const std::size_t space = body.find(' ');
    const std::string name(body.substr(0, space));
    if (space == std::string_view::npos) return true;
    std::string_view rest = body.substr(space + 1);
    // The comment is cut before the split, so commas inside it do not change the argument counts
    // tested below.
    if (const std::size_t comment = rest.find("//"); comment != std::string_view::npos) rest = rest.substr(0, comment);
    std::vector<std::string> args = SplitComma(rest);
    for (std::string& a : args) a = Trim(a);
    if (name == "ShowAnimation" && args.size() >= 6 && args.size() <= 8) {
        AddAnimation(args[1], lineNo);
    } else if (name == "OpenArchive" && args.size() == 1) {
        if (imaging_ != nullptr) imaging_->LoadArchive(args[0], true);
    } else if (name == "ShowCutin" && args.size() == 10) {
        Add(args[1], lineNo);
    } else if (name == "CheckEpisodeOwn" && args.size() == 1) {
        const std::int32_t episode = std::stoi(args[0]);
        // An episode that is not owned stops the scan here, so this gather registers nothing
        // beyond it. Without the hook only episode 0 passes.
        const bool owned = hooks_.episodeOwned ? hooks_.episodeOwned(episode) : episode == 0;
        return owned;
    }
    return true;
}

bool Prefetchable::DoCmd2(std::string_view line, std::int32_t lineNo) {
    // words holds views into cleaned, so cleaned must stay alive and unchanged while they are
    // used.
    const std::string cleaned = ScriptBramble::CmdClean(line);
    const std::vector<std::string_view> words = SplitSpaces(cleaned);
    if (words.empty()) return true;
    std::string cmd(words[0]);
    if (cmd.size() <= 1 || cmd.back() == ':') return true;
    if (cmd.front() == '.') cmd.erase(0, 1);
    // One trailing digit, the slot, is dropped: ".sprite3" is read as "sprite".
    if (!cmd.empty() && std::isdigit(static_cast<unsigned char>(cmd.back()))) cmd.pop_back();

    std::vector<std::string> plain;
    std::optional<std::string> mask;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view w = words[i];
        const std::size_t colon = w.find(':');
        // A word with exactly one colon is an option, of which only MASK is kept. "MASK:fog" sets
        // mask to "fog", while "a:b:c" has two colons and goes to plain as "a".
        if (colon != std::string_view::npos && w.find(':', colon + 1) == std::string_view::npos) {
            if (w.substr(0, colon) == "MASK") mask = std::string(w.substr(colon + 1));
        } else {
            plain.emplace_back(w.substr(0, colon));
        }
    }

    if (cmd == "scene" || cmd == "bg") {
        if (words.size() > 1) {
            const std::string_view second = words[1];
            if (second == "enlarge" || second == "scroll" || second == "wait" || second == "erase") return true;
        }
        if (!plain.empty()) Add(plain.back(), lineNo);
        if (mask) Add(*mask, lineNo);
    } else if (cmd == "bustshot" || cmd == "sprite") {
        if (plain.empty()) return true;
        const std::string& arg = plain.front();
        if (arg == "erase" || arg == "quake" || arg == "quakestop" || arg == "mono") return true;
        if (arg == "change") {
            const auto count = static_cast<std::int32_t>(scr_.lines.size());
            // The parts of a change are registered under the next text line: a change at index 10
            // with the next text at 13 registers for 13. The search may run past the gather
            // window, and with no text line left nothing is registered.
            for (std::int32_t l = lineNo + 1; l < count; ++l) {
                if (!ScriptBramble::IsTextLine(scr_.lines[static_cast<std::size_t>(l)])) continue;
                for (std::size_t i = 2; i < words.size(); ++i) AddCompositeSpriteParts(words[i], l);
                break;
            }
        } else {
            AddCompositeSpriteParts(arg, lineNo);
        }
    } else if (cmd == "bgm") {
        if (plain.empty()) return true;
        const std::string& arg = plain.front();
        if (arg == "stop" || arg == "fadeout" || arg == "volume") return true;
        AddTrack(arg + ".opus", lineNo);
    } else if (cmd == "movie") {
        // A busy player stops the scan, so that this line can be read again on a later gather
        // instead of its movie being passed over.
        if (hooks_.movieLoading && hooks_.movieLoading()) return false;
        if (plain.empty()) return true;
        const auto& infos = ScriptBramble::videoInfos();
        const auto it = infos.find(Lower(plain.front()));
        if (it != infos.end() && hooks_.prepareMovie) hooks_.prepareMovie(plain.front() + it->second.Extension);
    }
    return true;
}

void Prefetchable::AddCompositeSpriteParts(std::string_view text, std::int32_t line) {
    if (text.empty()) return;
    const char first = text.front();
    if (first == '^' || first == '<' || first == '>' || first == '_' || first == '@') return;
    // This mark takes several bytes in UTF-8, so it cannot be tested as a single char like those
    // above.
    if (text.starts_with("\u2327")) return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        const std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        // A part counts up to its first '>': "a+b>c" registers "a" and "b".
        Add(part.substr(0, part.find('>')), line);
        if (plus == std::string_view::npos) return;
        start = plus + 1;
    }
}

void Prefetchable::Add(std::string_view name, std::int32_t line) {
    if (name.empty() || name.starts_with("ev")) return;
    std::string id(name);
    if (imaging_ != nullptr) {
        const auto lookup = [&](const std::string& key) -> std::optional<std::string> {
            const auto it = imaging_->faceidx.find(key);
            if (it == imaging_->faceidx.end()) return std::nullopt;
            // The upper 16 bits of the index entry give the sheet number: 0x00030005 leads to
            // facedef[3]. A number outside facedef counts as not found.
            const std::size_t sheet = it->second >> 16;
            if (sheet >= imaging_->facedef.size()) return std::nullopt;
            return imaging_->facedef[sheet].id;
        };
        // As the compositor picks it: the hi-res twin when there is one, else the part's own.
        std::optional<std::string> sheet;
        if (!imaging_->neverHi) sheet = lookup("hi/" + id);
        if (!sheet) sheet = lookup(id);
        if (sheet) id = *sheet;
    }
    cache_.AddAssetUseLine(id, line, &AssetCache::Image::Make);
}

void Prefetchable::AddTrack(std::string_view name, std::int32_t line) { cache_.AddAssetUseLine(name, line, &MakeTrack); }

void Prefetchable::AddAnimation(std::string_view name, std::int32_t line) {
    cache_.AddAssetUseLine(name, line, [](AssetCache& cache, const std::string& n) {
        return std::make_shared<AssetCache::CharacterAnimation>(cache, n);
    });
}

}  // namespace bramble
