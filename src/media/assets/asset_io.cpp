/*
 * Builds candidate paths from ordered folder lists and asks the package group for one after
 * another until a stream comes back. FileRead walks the list chosen by Lookup, and FileReadPGroup
 * normalises a candidate and passes it to the group. The lists and the group pointer are
 * process-wide: the pointer is atomic, but the lists have no lock, so they must be settled before
 * other threads look anything up.
 */
#include "media/assets/asset_io.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "core/stream_utils.h"
#include "media/assets/asset_name.h"
#include "media/assets/pk_main.h"

namespace bramble {

namespace {

using List = std::vector<std::string>;

// Order decides which file wins when several folders hold the same name: "sprites_hi" stands ahead
// of "sprites", so the high-resolution picture is found first. The closing "" tries the bare name
// after the folders.
List DefaultImgHi() {
    return {"fgimage", "sprites_hi", "sprites", "bgimage", "bg_hi", "bg", "rule", "event_hi", "event",
            "evcg_hi", "evcg", "hevcg_hi", "hevcg", "sd_hi", "sd", "effects_hi", "effects", "animation_hi",
            "animation", "thumbnails", "hthumbnails", "ui_hi", "ui", "image_hi", "image", ""};
}
List DefaultImg() {
    return {"fgimage", "sprites", "bgimage", "bg", "rule", "event", "evcg", "hevcg", "sd",
            "effects", "animation", "thumbnails", "hthumbnails", "ui_hi", "ui", "image", ""};
}

struct Lists {
    List img = DefaultImg();
    List imghi = DefaultImgHi();
    List snd = {"voice", "bgm", "sound", "se", ""};
    List ext = {"scripts", "def", ""};
    List ar = {"event", "ui"};
};

// Built on the first call, which the language makes safe when threads race for it.
Lists& TheLists() {
    static Lists lists;
    return lists;
}

// The release store and acquire load pair up, so a thread that sees the pointer also sees the
// group as set up before it was stored.
std::atomic<PkMain*>& TheGroup() {
    static std::atomic<PkMain*> group{nullptr};
    return group;
}

}  // namespace

void AssetIO::SetPackageGroup(PkMain* group) { TheGroup().store(group, std::memory_order_release); }

PkMain* AssetIO::PackageGroup() { return TheGroup().load(std::memory_order_acquire); }

// The reference points into the shared list: inserting while someone iterates it would break their
// loop.
const std::vector<std::string>& AssetIO::Lookup(SubDir kind) {
    auto& l = TheLists();
    switch (kind) {
        case SubDir::img: return l.img;
        case SubDir::imghi: return l.imghi;
        case SubDir::snd: return l.snd;
        case SubDir::ext: return l.ext;
        case SubDir::ar: return l.ar;
    }
    // Reached when an integer outside the enum was cast to SubDir.
    throw std::out_of_range("unknown lookup list " + std::to_string(static_cast<int>(kind)));
}

void AssetIO::SetLookupPriorityAA(std::string_view subdir, std::string_view before) {
    auto& l = TheLists();
    for (List* list : {&l.img, &l.imghi}) {
        if (std::find(list->begin(), list->end(), subdir) != list->end()) continue;
        const auto at = std::find(list->begin(), list->end(), before);
        // Inserting directly before the anchor keeps call order: two folders placed before
        // "evcg_hi" in turn end up as first, second, "evcg_hi".
        if (at != list->end()) list->insert(at, std::string(subdir));
    }
}

void AssetIO::UseCensoredFolders() {
    // The high-resolution list holds both forms of a folder: the censored ones both go ahead of
    // the first uncensored one.
    SetLookupPriorityAA("evcg_censor_hi", "evcg_hi");
    SetLookupPriorityAA("evcg_censor", "evcg_hi");
    // The plain list has no "evcg_hi", so this call is the one that places the folder there; the
    // high-resolution list already holds it and skips it.
    SetLookupPriorityAA("evcg_censor", "evcg");
    SetLookupPriorityAA("thumbnails_censor_hi", "thumbnails_hi");
    SetLookupPriorityAA("thumbnails_censor", "thumbnails");
}

std::unique_ptr<Stream> AssetIO::FileReadPGroup(std::string_view path) {
    PkMain* group = PackageGroup();
    if (!group) return nullptr;
    // The "" folder yields candidates such as "/bgm.csv"; without this they would be looked up
    // with a slash in front.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return group->Get(LowerName(path));
}

std::unique_ptr<Stream> AssetIO::FileRead(std::string_view path, SubDir kind, std::optional<std::string>& foundPath) {
    foundPath.reset();
    for (const auto& dir : Lookup(kind)) {
        std::string candidate;
        candidate.reserve(dir.size() + 1 + path.size());
        candidate.append(dir).append("/").append(path);
        if (auto stream = FileReadPGroup(candidate)) {
            foundPath = std::move(candidate);
            return stream;
        }
    }
    return nullptr;
}

std::unique_ptr<Stream> AssetIO::FileRead(std::string_view path, SubDir kind) {
    std::optional<std::string> found;
    return FileRead(path, kind, found);
}

void AssetIO::Reset() {
    // Assigns into the same object, so references from Lookup stay valid but show the default
    // contents.
    TheLists() = Lists{};
    SetPackageGroup(nullptr);
}

}  // namespace bramble
