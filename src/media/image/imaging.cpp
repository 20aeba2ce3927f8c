/*
 * Picture requests try the asset-cache hook first and fall back to a fresh load, while archive
 * lookups walk the open archives in opening order. Construction publishes the store as the current
 * one and reads the face-part sheets; destruction closes the archives and withdraws that pointer
 * only if no newer store has replaced it. The layers above are reached through optional hooks, so
 * those called here are tested first. The mutex covers the hand-over lists and the set of reported
 * missing ids; the archive list, light and face tables are touched without it.
 */
#include "media/image/imaging.h"

#include <atomic>
#include <utility>

#include "core/error.h"
#include "core/log.h"
#include "core/number.h"
#include "media/assets/util_text.h"
#include "media/image/imaging_pida.h"
#include "platform/render.h"
#include "platform/render_shaders.h"

namespace bramble {

namespace {

std::atomic<Imaging*>& CurrentStore() {
    static std::atomic<Imaging*> current{nullptr};
    return current;
}

// Empty fields are kept, so "a,,b" gives three parts and an empty text gives one empty part; the
// field count check in ReadFaceDefs relies on this. For the last field `at` is npos, and substr
// clamps the oversized length to the end of the text.
std::vector<std::string> SplitComma(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(',', start);
        parts.emplace_back(text.substr(start, at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

std::optional<std::uint16_t> U16(std::string_view text) {
    const auto v = number::TryParseUInt(text);
    if (!v || *v > 0xFFFFu) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
}

}  // namespace

// The budget is in KiB: 2048 MB of memory gives 153600, while 2560 MB or more gives 204800.
Imaging::Imaging(std::int32_t systemMemoryMB) : cachesize_(systemMemoryMB < 2560 ? 150 * 1024 : 200 * 1024) {
    CurrentStore().store(this);
    InitFaceDef();
}

Imaging::~Imaging() {
    CloseAllArchives();
    Imaging* self = this;
    CurrentStore().compare_exchange_strong(self, nullptr);
    // What was handed over goes with the store.
    std::lock_guard lock(mutex_);
    for (auto& rt : destroyrt_) rt->Release();
    destroyrt_.clear();
    destroyables_.clear();
}

Imaging* Imaging::Current() { return CurrentStore().load(); }

const char* Imaging::LanguageFolder(std::int32_t lang) {
    switch (lang) {
        case 0: return "en";
        case 1: return "jp";
        case 2: return "cn";
        case 3: return "tc";
        default: return nullptr;
    }
}

void Imaging::WarnMissingOnce(std::string_view id) {
    {
        std::lock_guard lock(mutex_);
        // The insert doubles as the test: it fails for an id already reported. The lock ends with
        // this block, so logging runs outside it.
        if (!warnedMissing_.emplace(id).second) return;
    }
    log::Warning("Image \"" + std::string(id) + "\" is missing; it shows as gray");
}

// The unlock hook runs before the lookup, so the id is reported even when no picture is found. A
// cached entry without a texture counts as a miss and leads to a fresh load.
std::shared_ptr<ImageData> Imaging::ImgCacheGrabFile(std::string_view fname) {
    if (hooks.unlock) hooks.unlock(fname);
    if (auto cached = ImgCacheGrab(fname)) return cached;
    auto image = std::make_shared<ImageData>();
    image->ImageFromFile(fname);
    if (!image->tx) return nullptr;
    return image;
}

std::shared_ptr<ImageData> Imaging::ImgCacheGrab(std::string_view id) {
    if (!hooks.cacheGrab) return nullptr;
    auto image = hooks.cacheGrab(id);
    if (image && !image->tx) return nullptr;
    return image;
}

std::optional<PidaArchive::ImageDelta> Imaging::TryLoadFromArchive(std::string_view fname) {
    for (auto& archive : openArchives_) {
        if (!archive->HasImage(fname)) continue;
        // An image that does not decode is logged by the archive; the search goes on.
        if (auto delta = archive->FindImage(fname)) return delta;
    }
    return std::nullopt;
}

ImageData::Mode Imaging::GetLayerMode(std::string_view fname) const {
    return multiplylayers.count(fname) != 0 ? ImageData::Mode::Multiply : ImageData::Mode::Normal;
}

bool Imaging::ReadMultiplyLayers() {
    const std::optional<UtilText::LineList> lines = UtilText::TxtToList("fgimage/multiplylayers.txt", AssetIO::SubDir::img);
    if (!lines) {
        log::Warning("fgimage/multiplylayers.txt is missing: no layer is drawn in multiply mode.");
        return false;
    }
    for (const std::string& line : *lines) {
        if (!line.empty()) multiplylayers.insert(line);
    }
    return true;
}

// Both texts fill the same tables: the second continues the sheet numbering of the first, and its
// keys get the "hi/" prefix so that equal part names do not collide. Either text may be absent.
void Imaging::InitFaceDef() {
    if (auto lines = UtilText::TxtToList("sprites/defs.txt", AssetIO::SubDir::imghi)) {
        ReadFaceDefs(*lines, 1, "sprites/defs.txt");
    }
    if (auto lines = UtilText::TxtToList("sprites_hi/defs.txt", AssetIO::SubDir::imghi)) {
        ReadFaceDefs(*lines, 2, "sprites_hi/defs.txt");
    }
}

// A line starting with '>' opens a sheet: an id and six numbers. Each other non-empty line names
// the next cell of that sheet, so the order of the lines matters. A malformed sheet or a repeated
// part throws FormatError, and entries added before it stay in the tables.
void Imaging::ReadFaceDefs(const std::vector<std::string>& lines, std::uint16_t scalever, std::string_view source) {
    const std::string prefix = scalever == 2 ? "hi/" : "";
    // The sheet the part lines belong to (none before the first sheet line, or after a bad one).
    bool haveSheet = false;
    std::size_t current = 0;
    std::uint32_t ordinal = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty()) continue;
        const std::string where = std::string(source) + " line " + std::to_string(n + 1);
        if (line.front() == '>') {
            const auto fields = SplitComma(std::string_view(line).substr(1));
            FaceDef def;
            bool ok = fields.size() == 7 && !fields[0].empty();
            std::uint16_t* numbers[6] = {&def.sw, &def.sh, &def.x, &def.y, &def.w, &def.h};
            for (std::size_t i = 0; ok && i < 6; ++i) {
                const auto v = U16(fields[i + 1]);
                if (!v) ok = false;
                else *numbers[i] = *v;
            }
            if (!ok) throw FormatError("Malformed face-part sheet (" + where + "): \"" + line + "\"");
            if (facedef.size() >= 0xFFFF) {
                log::Warning("Face-part sheet skipped (" + where + "): \"" + line + "\"");
                haveSheet = false;  // its parts are skipped with it
                continue;
            }
            def.id = fields[0];
            def.scalever = scalever;
            facedef.push_back(std::move(def));
            current = facedef.size() - 1;
            haveSheet = true;
            ordinal = 0;
            continue;
        }
        if (!haveSheet) {
            log::Warning("Face part without a sheet skipped (" + where + "): \"" + line + "\"");
            continue;
        }
        if (ordinal > 0xFFFF) {
            log::Warning("Face part past the sheet's last cell skipped (" + where + ")");
            continue;
        }
        // The sheet index sits in the high 16 bits and the cell in the low 16: cell 3 of sheet 2
        // becomes 2 * 65536 + 3 = 131075. The limits checked above keep the two from running into
        // each other.
        const std::uint32_t index = static_cast<std::uint32_t>(current) * 65536u + ordinal;
        if (!faceidx.emplace(prefix + line, index).second) {
            throw FormatError("Repeated face part (" + where + "): \"" + line + "\"");
        }
        ++ordinal;
    }
}

// Lights are compared by value, so an equal light in another object returns early and the held
// pointer stays the old one. The slot refresh comes after the keyword is off and light_ is null,
// so the hook sees the new state.
void Imaging::ChangeLight(std::shared_ptr<const LightEntry> light) {
    const bool same = (!light && !light_) || (light && light_ && *light == *light_);
    if (same) return;
    light_ = std::move(light);
    const std::string keyword(platform::kLightKeyword);
    if (light_) {
        platform::Shader::EnableKeyword(keyword);
    } else {
        platform::Shader::DisableKeyword(keyword);
    }
    if (!light_ && hooks.refreshSlotMaterials) hooks.refreshSlotMaterials();
}

// An archive of the same name already open makes this a no-op, whatever `loading` says. Failure to
// find or open the file throws before the list is changed.
void Imaging::LoadArchive(std::string_view fname, bool loading) {
    for (const auto& archive : openArchives_) {
        if (archive->Name == fname) return;
    }
    const std::string path = ImagingPida::FindArchivePath(fname);
    auto stream = ImagingPida::TryReadArchive(path);
    if (!stream) throw IoError("Archive not found: " + std::string(fname));
    openArchives_.push_back(ImagingPida::Open(std::string(fname), std::move(stream), loading));
}

void Imaging::AddOpenArchive(std::unique_ptr<PidaArchive> archive) {
    if (archive) openArchives_.push_back(std::move(archive));
}

// Every archive of that name goes, since AddOpenArchive does not check for duplicates.
void Imaging::CloseArchive(std::string_view fname) {
    std::erase_if(openArchives_, [&](const std::unique_ptr<PidaArchive>& archive) {
        if (archive->Name != fname) return false;
        archive->Dispose();
        return true;
    });
}

void Imaging::CloseAllArchives() {
    for (auto& archive : openArchives_) archive->Dispose();
    openArchives_.clear();
}

bool Imaging::IsInArchive(std::string_view fname) const {
    for (const auto& archive : openArchives_) {
        if (archive->HasImage(fname)) return true;
    }
    return false;
}

std::string Imaging::GetOpenArchives() const {
    std::string out;
    for (const auto& archive : openArchives_) {
        if (!out.empty()) out += "+";
        out += archive->Name;
    }
    return out;
}

void Imaging::DestroyablesAdd(std::shared_ptr<void> item) {
    if (!item) return;
    std::lock_guard lock(mutex_);
    destroyables_.push_back(std::move(item));
}

// A render texture goes into both lists: one entry for Release, the other for destroying the
// object and counting it once.
void Imaging::DestroyablesAddRT(std::shared_ptr<platform::RenderTexture> item) {
    if (!item) return;
    std::lock_guard lock(mutex_);
    destroyrt_.push_back(item);
    destroyables_.push_back(std::move(item));
}

std::size_t Imaging::DestroyablesCleanup() {
    std::lock_guard lock(mutex_);
    for (auto& rt : destroyrt_) {
        try {
            rt->Release();
        } catch (...) {
            // A release that fails is let go.
        }
    }
    // This drops only the extra references; destroyables_ still holds each texture until its turn
    // below.
    destroyrt_.clear();
    const std::size_t count = destroyables_.size();
    // Oldest first: each object is the last reference to what it holds.
    for (auto& item : destroyables_) item.reset();
    destroyables_.clear();
    return count;
}

void Imaging::ShaderIdle() {
    if (hooks.idleSlots) hooks.idleSlots();
}

}  // namespace bramble
