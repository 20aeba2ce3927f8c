/*
 * Keeps the list of open packages as an immutable snapshot that is replaced whole. Lookups copy
 * the group_ pointer and search without a lock, while Open and TryOpen copy the list, edit the
 * copy and Publish it. A new package is fully built before the list is touched, so an exception
 * while reading it changes nothing.
 */
#include "media/assets/pk_main.h"

#include <stdexcept>

#include "core/error.h"
#include "media/assets/android_resource_stream.h"
#include "media/assets/offset_stream.h"
#include "media/assets/package_file_stream.h"
#include "platform/packaged_assets.h"

namespace bramble {

// group_ starts as an empty list, never null, so the lookups dereference it unchecked.
PkMain::PkMain(Settings settings) : settings_(std::move(settings)), group_(std::make_shared<const Group>()) {
    settings_.scramble.Validate();
}

PkMain::~PkMain() = default;

std::shared_ptr<const PkMain::Group> PkMain::group() const {
    std::lock_guard lock(mutex_);
    return group_;
}

// The caller must hold writeMutex_ from copying the group until this call; otherwise two writers
// could start from the same list and one change would be lost.
void PkMain::Publish(std::shared_ptr<const Group> next) {
    std::lock_guard lock(mutex_);
    group_ = std::move(next);
}

std::size_t PkMain::RawBufferSize() const { return settings_.systemMemoryMB <= 2560 ? 4096 : 1048576; }

std::unique_ptr<Stream> PkMain::OpenInternal(const std::filesystem::path& path) const {
    return std::make_unique<PackageFileStream>(path, RawBufferSize());
}

bool PkMain::Open(std::string_view name, PackageType type, std::int64_t offset) {
    std::shared_ptr<PRead> package;
    if (type == PackageType::Bundled) {
        if (!settings_.packagedAssets) throw IoError("no packaged assets to open '" + std::string(name) + "' from");
        auto stream = std::make_unique<AndroidResourceStream>(*settings_.packagedAssets, name);
        // The size is taken before the move leaves `stream` null.
        const auto size = stream->MappedSize();
        package = std::make_shared<PRead>(std::move(stream), std::string(name), settings_.scramble, size);
    } else if (type == PackageType::AbsolutePath) {
        auto raw = OpenInternal(std::filesystem::path(std::string(name)));
        if (offset != 0) {
            auto wrapped = std::make_unique<OffsetStream>(std::move(raw), offset);
            // It has to be passed on explicitly, because PRead would otherwise ask for Length(),
            // which OffsetStream refuses.
            const auto size = wrapped->AvailableLength();
            package = std::make_shared<PRead>(std::move(wrapped), std::string(name), settings_.scramble, size);
        } else {
            package = std::make_shared<PRead>(std::move(raw), std::string(name), settings_.scramble);
        }
    } else {
        throw std::invalid_argument("unknown package type");
    }
    std::lock_guard write(writeMutex_);
    // Opening C on [A, B] gives [C, A, B]. An open package of the same name is not removed, only
    // searched later.
    auto next = std::make_shared<Group>(*group());
    next->insert(next->begin(), std::move(package));
    Publish(std::move(next));
    return true;
}

bool PkMain::TryOpen(const std::filesystem::path& path, bool overridesOtherArchives) {
    const std::string name = path.filename().string();
    std::unique_ptr<Stream> raw;
    // Only the opening of the file is inside the try block, so false means a missing file and
    // nothing else.
    try {
        raw = OpenInternal(path);
    } catch (const FileNotFoundError&) {
        return false;
    }
    auto package = std::make_shared<PRead>(std::move(raw), name, settings_.scramble);

    std::lock_guard write(writeMutex_);
    auto next = std::make_shared<Group>(*group());
    std::shared_ptr<PRead> old;
    std::size_t index = 0;
    // Searched under writeMutex_, so index stays right for this copy. Replacing B in [A, B, C]
    // erases it to [A, C] and inserts the new one at 1, giving [A, B', C].
    for (std::size_t i = 0; i < next->size(); ++i) {
        if ((*next)[i]->name() == name) {
            // This reference outlives Publish, so the replaced package is not destroyed while
            // mutex_ is held.
            old = (*next)[i];
            index = i;
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (!old && !overridesOtherArchives) next->push_back(std::move(package));
    else if (overridesOtherArchives) next->insert(next->begin(), std::move(package));
    else next->insert(next->begin() + static_cast<std::ptrdiff_t>(index), std::move(package));
    Publish(std::move(next));
    // The old package closes once nothing uses it: lookups that started before the swap and
    // entry streams still being read keep it (and its raw stream) alive until they finish.
    return true;
}

std::uint32_t PkMain::GetPackageVersion(std::string_view name) const {
    const auto g = group();
    for (const auto& p : *g)
        if (p->name() == name) return p->Version();
    throw InvalidOperation("No package named '" + std::string(name) + "' is open.");
}

// A package that lacks the entry, or has been disposed, yields null and the search moves on. The
// returned stream shares ownership of its raw source, so it outlasts the snapshot.
std::unique_ptr<PRead::PkStream> PkMain::Get(std::string_view name) const {
    const auto g = group();
    for (const auto& p : *g)
        if (auto s = p->Data(name)) return s;
    return nullptr;
}

}  // namespace bramble
